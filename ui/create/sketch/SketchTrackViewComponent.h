#pragma once

#include "theory/core/Chord.h"
#include "ui/timeline/TrackViewComponent.h"

#include <memory>
#include <vector>

namespace Quorel::UI::Components
{

/**
    The eight-step lane of a sketch row: every attached clip becomes one step long, nothing stays
    at or beyond step 8 nor past the eighth clip, and a click on the light bulb after the last clip
    fills the free steps with suggestions. Message thread.
*/
class SketchTrackViewComponent : public Base::TrackViewComponent
{
public:
    using ChordList = std::vector<std::shared_ptr<Core::MusicTheory::Chord>>;

    static constexpr int numSteps = 8;
    static constexpr float suggestionAreaHeight = 52.0f;
    static constexpr int explorePickOctave = 3;

    SketchTrackViewComponent (Plugin::PluginAudioProcessor& processor,
                              const std::shared_ptr<Core::Sequencer::Track>& trackToShow, ClipSelection* selection,
                              float extraSteps, bool stepFromDivision);
    ~SketchTrackViewComponent() override;

    /** Appends one-step chord clips after the last clip until the row is full, as one undo step. */
    void fillWithSuggestions (const ChordList& chords);

    /** An empty row gets the first chords of a random Explore set, moved to the Browse key; a row
        ending with a chord gets the suggestions that follow it. */
    void suggestChords();

    juce::Rectangle<float> getSuggestionArea() const noexcept { return suggestionArea; }

    /** What picks the Explore set of an empty row; the system's generator unless replaced. */
    void setRandom (juce::Random& randomToUse) noexcept { random = &randomToUse; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void onClipAttached (Core::Sequencer::Track&, unsigned int clipUid) override;

private:
    std::shared_ptr<Core::Sequencer::Track> getMasterTrack() const;
    float getScrollX();

    std::weak_ptr<Core::Sequencer::Track> shownTrack;
    juce::Image lightBulb;
    juce::Rectangle<float> suggestionArea;
    juce::Random* random = &juce::Random::getSystemRandom();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SketchTrackViewComponent)
};

} // namespace Quorel::UI::Components
