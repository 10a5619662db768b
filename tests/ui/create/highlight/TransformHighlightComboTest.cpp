/*
 * Tests the highlight combo that is tied to one arrangement row: it names the row's motion
 * transform, hands a remembered motion to chord clips that enter the row, and asks a pop-up to
 * step the motion. Tests change the row through clips and the master track, then read back the
 * combo's text, its uid or the transforms attached to a clip. A remembered motion has to be set on
 * the combo before the clip under test arrives, because the hand-over happens on arrival.
 */
#include "ui/create/highlight/TransformHighlightCombo.h"

#include "sequencer/model/Project.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/MotionTransform.h"

#include "tests/ui/create/sections/SectionTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;

// The fixture member is declared first, so it is built before row and master, which the
// constructor takes from it, and is destroyed after them.
struct TransformHighlightComboTest : ::testing::Test
{
    TransformHighlightComboTest()
    {
        // Holding the locked pointer keeps the arrangement alive for the whole test. The result is
        // used unchecked, so a new fixture must already have sketch row 0.
        row = fixture.sections()->getSketchArrangement (0).lock();
        master = row->getMasterTrack();
    }

    std::unique_ptr<TransformHighlightCombo> makeCombo()
    {
        auto combo = std::make_unique<TransformHighlightCombo> (fixture.processor(), row);
        combo->setBounds (0, 0, 184, 31);
        return combo;
    }

    unsigned int makeTransform (const char* typeName)
    {
        return project().createTransform (typeName, true, ActionContext::allClear());
    }

    unsigned int makeArpeggio()
    {
        return project().createTransform<Core::Sequencer::Arpeggio::Transform> (true, ActionContext::allClear());
    }

    Core::Sequencer::Project& project() { return row->getProject(); }

    /** The uids of the clip's motion transforms, in attachment order. */
    std::vector<unsigned int> motionsOf (const Testing::SectionFixture::ClipPtr& clip)
    {
        std::vector<unsigned int> motions;
        // A uid does not tell what kind of transform it names, so each one is looked up and cast.
        // A uid whose transform is gone locks to null, fails the cast and is left out.
        for (const auto uid : clip->getNoteSequence()->getAttachedTransformUids())
            if (std::dynamic_pointer_cast<Core::Sequencer::MotionTransform> (project().getTransform (uid).lock()))
                motions.push_back (uid);
        return motions;
    }

    // Unlike motionsOf, this compares bare uids, so it also finds modifiers that are not motions.
    bool carries (const Testing::SectionFixture::ClipPtr& clip, unsigned int transformUid)
    {
        const auto& uids = clip->getNoteSequence()->getAttachedTransformUids();
        return std::find (uids.begin(), uids.end(), transformUid) != uids.end();
    }

    Testing::SectionFixture fixture;
    std::shared_ptr<Core::Sequencer::Arrangement> row;
    std::shared_ptr<Core::Sequencer::Track> master;
};

TEST_F (TransformHighlightComboTest, NamesTheFirstNamedMotionOfTheRow)
{
    auto combo = makeCombo();
    // "Motion" is the text for a row in which no named motion is found.
    EXPECT_EQ (combo->getText(), "Motion");

    const auto clip = fixture.addChord (*row, "C maj", 0.0, fixture.step());
    clip->getNoteSequence()->attachTransform (makeArpeggio(), {});
    // The name is refreshed explicitly once the arpeggio is attached; "Up" is what a newly created
    // arpeggio is called.
    combo->refreshMotionName();
    EXPECT_EQ (combo->getText(), "Up");

    // Built on a row that already carries it, the combo names it at once.
    EXPECT_EQ (makeCombo()->getText(), "Up");
}

TEST_F (TransformHighlightComboTest, ExpiredArrangementLeavesAPlainField)
{
    // The weak pointer is empty from the start, so there is no row to read a name from. The text
    // stays at the base field's placeholder instead of becoming "Motion".
    TransformHighlightCombo combo (fixture.processor(), std::weak_ptr<Core::Sequencer::Arrangement>());
    EXPECT_EQ (combo.getText(), "Lorem Ipsum");
    bool stepped = false;
    combo.stepMotionInPopUp = [&] (PopUpComponent::Request, bool) { stepped = true; };
    // The handler is set, so an unchanged flag means that stepMotion returned before reaching it.
    combo.stepMotion (true);
    EXPECT_FALSE (stepped);
}

TEST_F (TransformHighlightComboTest, DroppedClipTakesTheRowMotionAndKeepsItsModifiers)
{
    auto combo = makeCombo();
    fixture.addChord (*row, "C maj", 0.0, fixture.step());
    const auto rowMotion = makeArpeggio();
    combo->setTransformUid (rowMotion);

    // The dropped clip carries its own motion and a modifier.
    const auto ownMotion = makeArpeggio();
    const auto octaves = makeTransform ("octaveModifierTransform");
    // The clip gets both transforms while it is still off the master track, so the attachClip call
    // below is the step that brings it into the row with its own motion already in place.
    const auto uid = row->createChordClip (Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol ("F maj"),
                                           ActionContext::allClear());
    auto* sequence = row->getClip (uid)->getNoteSequence();
    sequence->attachTransform (ownMotion, ActionContext::allClear());
    sequence->attachTransform (octaves, ActionContext::allClear());

    master->attachClip (uid, fixture.step(), fixture.step(), {});
    // Comparing the whole list shows that rowMotion replaced ownMotion; had it merely been added,
    // the list would hold two uids.
    EXPECT_EQ (motionsOf (row->getClip (uid)), (std::vector<unsigned int> {rowMotion}));
    EXPECT_TRUE (carries (row->getClip (uid), octaves));

    // Undo takes the drop back as a whole; redo brings the row's motion back without the old one.
    fixture.undo().undo();
    // One undo has to remove the clip, so attaching it and swapping its motion must share a single
    // undo step.
    EXPECT_FALSE (master->hasClip (uid));
    fixture.undo().redo();
    // The checks below look at the clip again, so the test stops here if redo did not bring it
    // back.
    ASSERT_TRUE (master->hasClip (uid));
    EXPECT_EQ (motionsOf (row->getClip (uid)), (std::vector<unsigned int> {rowMotion}));
    EXPECT_TRUE (carries (row->getClip (uid), octaves));
}

TEST_F (TransformHighlightComboTest, ClearedRowResetsTheNameAndTheRememberedMotion)
{
    auto combo = makeCombo();
    const auto clip = fixture.addChord (*row, "C maj", 0.0, fixture.step());
    clip->getNoteSequence()->attachTransform (makeArpeggio(), {});
    combo->refreshMotionName();
    // The remembered arpeggio is a second one, separate from the one on the clip, so the shown
    // name and the stored uid are two things that have to be reset.
    combo->setTransformUid (makeArpeggio());
    ASSERT_EQ (combo->getText(), "Up");

    row->deleteClip (clip->getUid(), {});
    EXPECT_EQ (combo->getText(), "Motion");
    // Zero stands for no remembered motion.
    EXPECT_EQ (combo->getTransformUid(), 0u);

    // A chord that enters the emptied row must stay bare, which shows that the old motion is no
    // longer handed on.
    const auto later = fixture.addChord (*row, "G maj", 0.0, fixture.step());
    EXPECT_TRUE (motionsOf (later).empty());
}

TEST_F (TransformHighlightComboTest, MotionThatIsGoneIsNotAttached)
{
    auto combo = makeCombo();
    fixture.addChord (*row, "C maj", 0.0, fixture.step());
    // The test creates no transform with this uid, so the later chord must end up without a motion
    // instead of carrying a uid that leads nowhere.
    combo->setTransformUid (987654u);
    const auto later = fixture.addChord (*row, "G maj", fixture.step(), fixture.step());
    EXPECT_TRUE (motionsOf (later).empty());
}

TEST_F (TransformHighlightComboTest, ArrowsShowWhileTheMouseIsOverTheCombo)
{
    auto combo = makeCombo();
    auto& previous = combo->getPreviousButton();
    EXPECT_FALSE (previous.isVisible());

    combo->mouseEnter (Testing::mouseAt (*combo, {60.0f, 10.0f}));
    EXPECT_TRUE (previous.isVisible());
    EXPECT_TRUE (combo->getNextButton().isVisible());
    // The label gives up 172 - 130 = 42 pixels to the arrows here, against 172 - 120 = 52 in the
    // plain HighlightCombo, so the two layouts must not be assumed equal.
    EXPECT_EQ (combo->getLabel().getBounds(), juce::Rectangle<int> (12, 0, 130, 28));

    // Moving onto an arrow leaves the combo's own area only for the button: still inside.
    combo->mouseExit (Testing::mouseAt (*combo, {140.0f, 10.0f}));
    EXPECT_TRUE (previous.isVisible());

    // An x of 200 is beyond the width of 184, so this exit hides the arrows, whereas the exit at
    // 140 was still within the bounds.
    combo->mouseExit (Testing::mouseAt (*combo, {200.0f, 10.0f}));
    EXPECT_FALSE (previous.isVisible());
    EXPECT_FALSE (combo->getNextButton().isVisible());
    EXPECT_EQ (combo->getLabel().getBounds(), juce::Rectangle<int> (12, 0, 172, 28));
}

TEST_F (TransformHighlightComboTest, ArrowsStepTheRowMotionThroughTheMotionPopUp)
{
    auto combo = makeCombo();
    // The requests are moved into the vector so that they can be inspected after the clicks have
    // returned.
    std::vector<std::pair<PopUpComponent::Request, bool>> steps;
    combo->stepMotionInPopUp = [&] (PopUpComponent::Request request, bool forwards)
    { steps.emplace_back (std::move (request), forwards); };

    Testing::click (combo->getNextButton());
    EXPECT_TRUE (steps.empty()) << "an empty row has no motion to step";

    fixture.addChord (*row, "C maj", 0.0, fixture.step());
    Testing::click (combo->getPreviousButton());
    Testing::click (combo->getNextButton());

    ASSERT_EQ (steps.size(), 2u);
    // The flag is the direction: false from the previous button, true from the next button.
    EXPECT_FALSE (steps[0].second);
    EXPECT_TRUE (steps[1].second);
    const auto& request = steps[1].first;
    // The request names the row by its track and arrangement uids and leaves the clip list empty,
    // so it points at the row as a whole. The casts match the signed fields of the request.
    EXPECT_EQ (request.trackUid, (int) master->getUid());
    EXPECT_EQ (request.arrangementUid, (int) row->getUid());
    EXPECT_EQ (request.highlightCombo, combo.get());
    EXPECT_TRUE (request.clipUids.empty());
    EXPECT_EQ (request.secondExtra, -1);
}

} // namespace
} // namespace Quorel::UI::Components
