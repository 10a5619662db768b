#pragma once

#include "ui/timeline/TrackViewComponent.h"

#include <memory>

namespace Quorel::UI::Components
{

/** A lane of the circle-of-fifths section: the master track of one of its three arrangements
    (0 chord suggestions, 1 circle-of-fifths chords, 2 search results) over eight empty slots. The
    lane rebuilds its clips only when the section manager replaces them. */
class CircleFifthsTrackViewComponent : public Base::TrackViewComponent
{
public:
    static constexpr int suggestionsKind = 0;
    static constexpr int chordsKind = 1;
    static constexpr int searchKind = 2;
    static constexpr int numSlots = 8;

    CircleFifthsTrackViewComponent (Plugin::PluginAudioProcessor& processor, int kind, ClipSelection* selection);

    int getKind() const noexcept { return kind; }
    std::shared_ptr<Core::Sequencer::Arrangement> getArrangement() const { return arrangement.lock(); }

    void paint (juce::Graphics&) override;

private:
    static std::shared_ptr<Core::Sequencer::Track> masterTrackOf (Plugin::PluginAudioProcessor& processor, int kind);

    Plugin::PluginAudioProcessor& processor;
    const int kind;
    std::weak_ptr<Core::Sequencer::Arrangement> arrangement;
    std::weak_ptr<Core::Sequencer::Track> track;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleFifthsTrackViewComponent)
};

} // namespace Quorel::UI::Components
