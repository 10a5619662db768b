#pragma once

#include "processor/FixedArrangements.h"
#include "processor/parameters/ParameterManager.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace Quorel::State
{
class BrowseTrackManager;
}

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** The "chord_set" and "scale_chord_set" master tracks, kept equal to the Browse selection. The
    tracks are rebuilt on the message thread after the chord-set lock changed. */
class BrowseTrackManagers : public Core::Parameters::ParameterManager::Listener, public juce::AsyncUpdater
{
public:
    explicit BrowseTrackManagers (PluginAudioProcessor& owner);
    ~BrowseTrackManagers() override;

    /** Replaces each manager whose track exists by one on that track. */
    void rebuild();

    /** Drops both managers. */
    void reset();

    /** Gives both managers the chord length in beats. */
    void setChordLength (float beats);

    void parameterChanged (const juce::String&, float) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

private:
    std::unique_ptr<State::BrowseTrackManager> make (FixedArrangements::Slot slot, bool chordSetMode);

    PluginAudioProcessor& processor;
    std::unique_ptr<State::BrowseTrackManager> chordSetTrackManager, scaleTrackManager;

    // The lock the tracks were last built with; a value announced again rebuilds nothing. Message thread.
    bool builtWithLockOn = false;
};

} // namespace Quorel::Plugin
