#pragma once

namespace Quorel::Plugin
{
class PluginAudioProcessor;
struct ProcessorParameters;

/** Connects the parameter records to the parts of the processor they switch. Most callbacks run
    on the audio thread: they store values, or hand the work to the message thread. The callbacks
    hold the processor, which outlives its records.
*/
class ParameterCallbacks
{
public:
    explicit ParameterCallbacks (PluginAudioProcessor& owner) : processor (owner) {}

    /** The processor's own records, then the global, state-model, playback and recording ones. */
    void install (ProcessorParameters& own);

    /** Makes sure the project has a global voicing transform, switched and set as the global
        voicing parameters say; message thread. */
    void ensureGlobalVoicingTransform();

private:
    void installOwn (ProcessorParameters& own);
    void installRecording (ProcessorParameters& own);

    /** The global parameters that edit global transforms: the motion switch, the arpeggio step and
        the two voicing settings. */
    void installGlobalTransforms();
    void installStateModels();
    void installPlayback();

    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
