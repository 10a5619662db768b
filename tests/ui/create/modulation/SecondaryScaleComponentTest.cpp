/*
 * Runs the secondary scale tool on a real processor and checks where its rows and step buttons
 * stand, when it announces a destination scale, and how its rows follow the main track. SetUp
 * picks C major, builds and shows the tool, and attaches an observer that counts announcements.
 * Each test then sets a destination key and acts through parameters, clicks or main track edits.
 * Results are read back from the tool's rows, the Create state and the section arrangements.
 */
#include "ui/create/modulation/SecondaryScaleComponent.h"

#include "ui/timeline/TrackComponent.h"
#include "ui/timeline/TrackViewComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;
namespace Ids = Plugin::ParameterIds;

/** The chord blocks of a track view that its visible horizontal scrollbar lies over. */
int blocksUnderTheBar (Base::TrackViewComponent& view)
{
    // Each block's bounds are converted into the viewport's coordinates, where the bar's own
    // bounds lie, so the current scroll position is taken into account. A hidden bar covers
    // nothing and gives 0.
    auto& viewport = *view.getViewport();
    const auto& bar = viewport.getHorizontalBar();
    int covered = 0;

    if (bar.isVisible())
        for (const auto& box : view.getTrackComponent()->getClipComponents())
            if (viewport.getLocalArea (box.get(), box->getLocalBounds()).intersects (bar.getBounds()))
                ++covered;

    return covered;
}

/** Counts the destination announcements. */
struct DestinationCounter : State::Create::Observer
{
    void selectedDestinationScaleChanged (State::Create::ScalePtr, State::Create::ScalePtr) override { ++count; }
    int count = 0;
};

// Members are destroyed in reverse order: the observer registration goes first, while the counter
// and the Create state it links still exist, then the tool, and the processor last.
struct SecondaryScaleComponentTest : ::testing::Test
{
    ModulationFixture fixture;
    std::unique_ptr<SecondaryScaleComponent> tool;
    DestinationCounter announcements;
    std::optional<Core::Sequencer::ScopedObserver<DestinationCounter, State::Create>> counting;

    void SetUp() override
    {
        fixture.setBrowseScale ("C Major scale");
        tool = std::make_unique<SecondaryScaleComponent> (fixture.processor(), fixture.selection());
        tool->setBounds (0, 0, 1292, 456);
        tool->setVisible (true);
        // Registered after the tool is built and shown, so nothing announced during construction
        // reaches the counter.
        counting.emplace (&announcements, &fixture.create());
    }

    // Takes the difference around the gesture, so earlier announcements don't matter. No message
    // loop runs here, so only announcements made before the gesture returns are counted.
    int countAnnouncements (const std::function<void()>& gesture)
    {
        const int before = announcements.count;
        gesture();
        return announcements.count - before;
    }
};

// No row's scrollbar lies over a chord: the one-chord rows never scroll and show none, the
// pathway and destination rows run theirs below their chords.
TEST_F (SecondaryScaleComponentTest, NoRowsScrollbarCoversAChord)
{
    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    // Gives the message loop 20 ms to deliver pending updates before the layout is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (const auto row : {SecondaryScaleComponent::preDominantRow, SecondaryScaleComponent::dominantRow,
                           SecondaryScaleComponent::pathwayRow, SecondaryScaleComponent::destinationRow})
    {
        SCOPED_TRACE (row);
        auto& view = tool->getRow (row);
        // An empty row would pass the overlap check below without proving anything.
        EXPECT_GT (view.getTrackComponent()->getNumClips(), 0);
        EXPECT_EQ (blocksUnderTheBar (view), 0);
    }
}

// The pair of one-chord rows slides 80 pixels per degree. For index 3 the pre-dominant row starts
// at 426 + 240 = 666 and ends at 746, so the previous button spans 622 to 666 and the next button
// starts at 746, each touching the chord. The caption is 20 pixels wider than the chord and starts
// 10 to its left, at 656, which centres it.
TEST_F (SecondaryScaleComponentTest, TheOneChordRowsStandAboveTheChosenDegreeAndTheButtonsStepItWithinTheScale)
{
    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    auto& create = fixture.create();

    for (int index = 0; index < 7; ++index)
    {
        SCOPED_TRACE (index);
        create.setSelectedSecScaleIndex (index);
        const auto pre = tool->getRow (SecondaryScaleComponent::preDominantRow).getBounds();
        EXPECT_EQ (pre, juce::Rectangle<int> (426 + 80 * index, 227, 80, 52));
        EXPECT_EQ (tool->getRow (SecondaryScaleComponent::dominantRow).getBounds(),
                   juce::Rectangle<int> (426 + 80 * index, 287, 80, 52));
        EXPECT_EQ (tool->getSecondaryCaption().getBounds(), juce::Rectangle<int> (pre.getX() - 10, 200, 100, 29));
        EXPECT_EQ (tool->getPreviousChordButton().getBounds(), juce::Rectangle<int> (pre.getX() - 44, 231, 44, 44));
        EXPECT_EQ (tool->getNextChordButton().getBounds(), juce::Rectangle<int> (pre.getRight(), 231, 44, 44));
        // The row above holds the chord leading to the destination chord under it.
        EXPECT_EQ (tool->getRow (SecondaryScaleComponent::dominantRow).getTrackComponent()->getNumClips(), 1);
    }

    // The loop left index 6 selected, so this click has to stop there and not wrap to 0.
    Testing::click (tool->getNextChordButton());
    EXPECT_EQ (create.getSelectedSecScaleIndex(), 6) << "next on the last degree";
    // Six clicks lead from 6 to 0; the two extra ones show that the first degree is a stop as
    // well.
    for (int i = 0; i < 8; ++i)
        Testing::click (tool->getPreviousChordButton());
    EXPECT_EQ (create.getSelectedSecScaleIndex(), 0);
    EXPECT_EQ (tool->getChosenIndex(), 0);
    EXPECT_EQ (tool->getRow (SecondaryScaleComponent::preDominantRow).getX(), 426);
}

TEST_F (SecondaryScaleComponentTest, TheVoicingAndMainTrackEditsAnnounceTheDestinationOnlyWhileTheToolIsShown)
{
    // Each call below passes a new value, so a count of 0 can't come from repeating the previous
    // one.
    const auto changeVoicing = [this] (float value) { fixture.setParameter (Ids::secScaleVoicing, value); };
    const auto addMainChord = [this] { fixture.addMainChord ({62, 65, 69}, 2); };

    EXPECT_EQ (countAnnouncements ([&] { changeVoicing (1.0f); }), 0) << "no destination to announce";

    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    EXPECT_EQ (countAnnouncements ([&] { changeVoicing (2.0f); }), 1);
    EXPECT_EQ (countAnnouncements (addMainChord), 1);
    EXPECT_EQ (ModulationFixture::notesOf (
                   *ModulationFixture::clipsOf (fixture.sections().getSecondaryScaleArrangement (2)).front())
                   .size(),
               5u)
        << "the pre-dominant follows the voicing (9th chords)";

    // The destination stays set, so the zeros below come from the tool being hidden, unlike the
    // first zero above.
    tool->setVisible (false);
    EXPECT_EQ (countAnnouncements ([&] { changeVoicing (3.0f); }), 0);
    EXPECT_EQ (countAnnouncements (addMainChord), 0);
}

TEST_F (SecondaryScaleComponentTest, UndoingAMainTrackEditRefreshesTheRowsAndLeavesTheHistoryWhole)
{
    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    auto& undo = fixture.processor().getUndoManager();
    auto& main = *fixture.processor().getMainArrangement();
    const auto carried = [this]
    { return ModulationFixture::clipsOf (fixture.sections().getProgressionArrangement (2)).size(); };
    ASSERT_EQ (carried(), 1u);
    // The baseline for the undo loop: the number of steps one chord adds is not assumed.
    const auto steps = undo.getUndoDescriptions().size();

    // An undoable chord on the main track: its notification re-announces the destination from inside
    // the edit, and the sections' own edits stay out of the history.
    const auto uid = main.createChordClip (
        ModulationFixture::scale ("C Major scale")->buildChordOnNote (ModulationFixture::note (2), 3, 4), {});
    main.getMasterTrack()->attachClip (uid, 1920.0, 960.0, {});
    EXPECT_EQ (carried(), 2u);
    ASSERT_GT (undo.getUndoDescriptions().size(), steps);

    // The assertion also ends the loop: an undo that fails would leave the count above the
    // baseline for good.
    while (undo.getUndoDescriptions().size() > steps)
        ASSERT_TRUE (undo.undo());
    EXPECT_EQ (carried(), 1u);
    EXPECT_EQ (main.getMasterTrack()->getClipUids().size(), 1u);

    // Redoes until nothing is left. The second chord can return only if the refreshes set off by
    // the undos kept the redo steps in place.
    while (undo.redo())
        ;
    EXPECT_EQ (main.getMasterTrack()->getClipUids().size(), 2u);
    EXPECT_EQ (carried(), 2u);
}

TEST_F (SecondaryScaleComponentTest, ChoosingTheDestinationFillsThePathwayAndTheDestinationChords)
{
    // Note 9 with true reads as A minor below, so the number counts semitones up from C and the
    // first flag chooses minor.
    tool->setDestinationKey (ModulationFixture::note (9), true, false);

    EXPECT_EQ (tool->getDestinationChooser().getText(), "A Minor scale");
    EXPECT_EQ (tool->getPageStepper().getText(), "1 / 6");
    EXPECT_EQ (tool->getRow (SecondaryScaleComponent::destinationRow).getTrackComponent()->getNumClips(), 7);
    EXPECT_GT (tool->getRow (SecondaryScaleComponent::pathwayRow).getTrackComponent()->getNumClips(), 0);
}

} // namespace
} // namespace Quorel::UI::Layout
