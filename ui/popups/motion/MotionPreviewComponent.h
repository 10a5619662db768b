#pragma once

#include "playback/live/LivePlaybackEngine.h"
#include "sequencer/observers/ScopedObserver.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The picture of one motion in the motion pop-up's preview list: the notes of a clip of the
    preview arrangement drawn as bars, time to the right and pitch upwards. The clip plays while
    the mouse holds it down, and a light fill sweeps over the bars as far as playback has come.
    Message thread. */
class MotionPreviewComponent : public juce::Component,
                               public juce::Timer,
                               public ::Quorel::Playback::LivePlaybackEngine::Observer
{
public:
    static constexpr int timerIntervalMs = 33;

    MotionPreviewComponent (Plugin::PluginAudioProcessor& processor, unsigned int clipUid);
    ~MotionPreviewComponent() override;

    /** When set and true, the bars are drawn dark. */
    std::function<bool()> isHighlighted;

    bool isPlaying() const noexcept { return playing; }
    float getProgress() const noexcept { return progress; }
    const std::vector<juce::Rectangle<float>>& getNoteRects() const noexcept { return noteRects; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t trackUid, std::uint32_t clipUid,
                                int kind) override;

private:
    std::uint32_t previewArrangementUid() const;
    bool clipExists() const;
    void stop();
    void setPlaying (bool shouldPlay);

    Plugin::PluginAudioProcessor* processor;
    unsigned int clipUid;
    juce::MidiMessageSequence sequence;
    std::vector<juce::Rectangle<float>> noteRects;
    juce::Path notesPath;
    bool playing = false;
    float progress = 0.0f;
    std::optional<Core::Sequencer::ScopedObserver<::Quorel::Playback::LivePlaybackEngine::Observer,
                                                  ::Quorel::Playback::LivePlaybackEngine>>
        liveEngineObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPreviewComponent)
};

} // namespace Quorel::UI::Components
