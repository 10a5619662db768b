#pragma once

#include "sequencer/properties/ParamData.h"

#include <functional>
#include <memory>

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

    /** The change callback of a global parameter that edits the project's first global transform
        of kind T. It runs on the audio thread and only posts the value: on the message thread the
        setter gets that transform and the latest value, unless the processor is gone or the project
        has no such transform by then. Built on the message thread.
    */
    template <typename T>
    Core::Parameters::ParamData::ChangeCallback
    globalTransformCallback (std::function<void (std::shared_ptr<T>, float)> setter);

    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
