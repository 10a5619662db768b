/*
 * Exercises CreateSection against a real processor: the table that builds one section per create
 * mode, the check that picks out the last played chords lane, and the search for the tool now on
 * show. The fixture owns the processor, and the sections and lanes are built from it inside the
 * test bodies, so they share its managers, scale selection and clip selection. Clips for the lane
 * check go into the arrangements of the processor's own manager, since that check compares a lane
 * with what the processor holds. The last test needs no processor state and uses bare JUCE
 * components.
 */
#include "ui/create/CreateSection.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "state/create/CreateArrangementManager.h"
#include "tests/ui/create/CreateTestSupport.h"
#include "theory/scales/ScalesData.h"
#include "ui/create/circle/CircleFifthsComponent.h"
#include "ui/create/circle/CircleOfFifths.h"
#include "ui/create/colours/ColoursComponent.h"
#include "ui/create/explore/ExploreComponent.h"
#include "ui/create/modulation/ModulationComponent.h"
#include "ui/create/sketch/SketchComponent.h"
#include "ui/timeline/TrackViewComponent.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
class CreateSectionTest : public ::testing::Test
{
protected:
    Plugin::PluginAudioProcessor& processor() { return *host.processor; }

    // The manager hands out a weak reference and callers dereference the locked result at once, so
    // kind must name an existing arrangement. The temporary pointer dies with the calling
    // expression; the arrangement lives on through its other owner.
    std::shared_ptr<Core::Sequencer::Arrangement> mediants (int kind)
    {
        return processor().getCreateArrangementManager()->getMediantsArrangement (kind).lock();
    }

    /** A lane on the arrangement's master track holding one chord clip. */
    std::unique_ptr<Base::TrackViewComponent> laneWithAClip (Core::Sequencer::Arrangement& arrangement)
    {
        const auto uid = arrangement.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                                 Core::Sequencer::ActionContext::allClear());
        // The note fills the same range, 0 to 960, that the clip gets on the track. It is written
        // outside the undo history.
        arrangement.getClip (uid)->getNoteSequence()->createNote ({60, 100, 0.0, 960.0},
                                                                  {.undoable = false, .newTransaction = false});
        arrangement.getMasterTrack()->attachClip (uid, 0.0, 960.0, Core::Sequencer::ActionContext::notifyOnly());
        // The clip is attached before this view exists, so the lane is refreshed by hand once it
        // has a size; callers can then read its clip count straight away.
        auto view =
            std::make_unique<Base::TrackViewComponent> (processor(), arrangement.getMasterTrack(), nullptr, 0.0f, true);
        view->setBounds (0, 0, 640, 60);
        view->refreshLaneClips();
        return view;
    }

    // Outlives the sections and lanes, which are locals of the test bodies and hold references
    // into the processor.
    Testing::PreviewProcessor host;
};

TEST_F (CreateSectionTest, StandardTableBuildsEverySectionWithItsTopOffset)
{
    auto sections = CreateSection::standardSections();
    for (int mode = 0; mode < CreateSection::numSections; ++mode)
    {
        auto section = sections[(size_t) mode].build (processor(), &processor().getClipSelection());
        ASSERT_NE (section, nullptr) << mode;
        sections[(size_t) mode].setTopOffset (*section, 52);
        // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so these cases check
        // the section's type as well as its offset. The pointer form in case 1 checks the type
        // alone.
        switch (mode)
        {
            case 0:
                EXPECT_EQ (dynamic_cast<CircleFifthsComponent&> (*section).getTopOffset(), 52);
                break;
            case 1:
                EXPECT_NE (dynamic_cast<ModulationComponent*> (section.get()), nullptr);
                break;
            case 2:
                EXPECT_EQ (dynamic_cast<ExploreComponent&> (*section).getTopOffset(), 52);
                break;
            case 3:
                EXPECT_EQ (dynamic_cast<ColoursComponent&> (*section).getTopOffset(), 52);
                break;
            // Takes mode 4 and anything above it, so a section added to the table needs a case of
            // its own or it is cast to SketchComponent here.
            default:
                EXPECT_EQ (dynamic_cast<SketchComponent&> (*section).getTopOffset(), 52);
                break;
        }
    }
}

// The modulation section's destination tools each hold a circle of fifths whose key chooses the destination.
TEST_F (CreateSectionTest, TheModulationToolsChooseTheirDestinationOnTheirOwnCircle)
{
    // The starting key is fixed before the section is built, so the destination chosen below
    // differs from it.
    processor().getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::getInstance()->getScaleByName ("C Major scale")->getScaleId());
    auto section = CreateSection::standardSections()[1].build (processor(), &processor().getClipSelection());
    auto& modulation = dynamic_cast<ModulationComponent&> (*section);
    modulation.setBounds (0, 0, 1160, 456);

    // Looks at direct children only and returns the first circle found, or null when the tool has
    // none.
    const auto circleOf = [] (juce::Component& tool) -> Components::CircleOfFifths*
    {
        for (auto* child : tool.getChildren())
            if (auto* circle = dynamic_cast<Components::CircleOfFifths*> (child))
                return circle;
        return nullptr;
    };

    auto& progression = modulation.getProgression();
    auto* circle = circleOf (progression);
    ASSERT_NE (circle, nullptr);
    ASSERT_NE (circleOf (modulation.getSecondaryScale()), nullptr);
    EXPECT_NE (circleOf (modulation.getSecondaryScale()), circle) << "each tool has a circle of its own";

    // Keys are indexed by semitones above C, so 7 is G. The handlers are called on the circle
    // itself while the event names the key as its component, which is how the circle learns what
    // was struck.
    circle->mouseDown (Testing::createMouseEvent (circle->getMajorKey (7), {10.0f, 10.0f}));
    circle->mouseUp (Testing::createMouseEvent (circle->getMajorKey (7), {10.0f, 10.0f}));
    EXPECT_EQ (progression.getPageStepper().getText(), "1 / 24") << "G major is the destination";
    EXPECT_GT (progression.getRow (1).getTrackComponent()->getNumClips(), 0);
}

TEST_F (CreateSectionTest, OnlyTheLastPlayedChordsLaneCountsForTheMediantsTool)
{
    // Both lanes get an identical clip, so only the arrangement behind them, kind 4 or kind 0, can
    // make the answers differ.
    const auto lastPlayed = laneWithAClip (*mediants (4));
    const auto firstRow = laneWithAClip (*mediants (0));
    ASSERT_EQ (lastPlayed->getTrackComponent()->getNumClips(), 1);

    EXPECT_TRUE (CreateSection::isLastPlayedChordsLane (processor(), *lastPlayed->getTrackComponent()));
    EXPECT_FALSE (CreateSection::isLastPlayedChordsLane (processor(), *firstRow->getTrackComponent()));
}

TEST_F (CreateSectionTest, TheActiveToolIsTheFirstVisibleChildBesideTheTabBar)
{
    juce::Component section, tabBar, hiddenTool, shownTool;
    juce::Label bar;
    // The label plays the tab bar: it is visible and comes first, yet must be skipped because its
    // type is the template argument. addChildComponent leaves hiddenTool invisible, so shownTool
    // is the first candidate left.
    section.addAndMakeVisible (bar);
    section.addChildComponent (hiddenTool);
    section.addAndMakeVisible (shownTool);
    EXPECT_EQ (CreateSection::activeTool<juce::Label> (section), &shownTool);

    // With no visible tool the result is null; neither the bar nor a hidden tool is used as a
    // fallback.
    shownTool.setVisible (false);
    EXPECT_EQ (CreateSection::activeTool<juce::Label> (section), nullptr);
}

} // namespace
} // namespace Quorel::UI::Layout
