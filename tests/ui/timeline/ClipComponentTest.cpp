/*
 * Checks a timeline clip block from the outside: the note rectangles it lays out, the pixels it
 * paints, and what it does to the track, selection, undo history and audition engine when it is
 * clicked or dragged. Each test puts clips into a real processor through the fixture, wraps them
 * in blocks and then reads back either the block or the model. The blocks of a test share one
 * selection and one hover subject, so a change made there or through one block can show on
 * another. Expected positions are worked out for blocks 120 wide and 60 high.
 */
#include "ui/timeline/ClipComponent.h"

#include "sequencer/model/Project.h"
#include "transforms/motion/Arpeggio.h"
#include "ui/style/Cursors.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;
using Core::Sequencer::Clip;
using ClipPtr = std::shared_ptr<Clip>;

struct ClipComponentTest : ::testing::Test
{
    Testing::TimelineFixture fixture;
    // Bound to the processor's own selection, so it must be declared after the fixture that owns
    // the processor.
    ClipComponent::ClipSelection& selection = fixture.processor().getClipSelection();
    ClipComponent::ClipHover hover;

    // The body runs before the members are destroyed, so the processor behind the reference still
    // exists when the selection is emptied.
    ~ClipComponentTest() override { selection.clearSelection (false); }

    // Builds a block on the shared selection and hover subject. It refers to both and to the
    // processor, so a test keeps it only as a local, which goes before the fixture does.
    std::unique_ptr<ClipComponent> block (const ClipPtr& clip, juce::Rectangle<float> bounds = {0, 0, 120, 60})
    {
        auto made = std::make_unique<ClipComponent> (fixture.processor(), clip, &selection, &hover, true);
        made->setFloatBounds (bounds);
        return made;
    }

    juce::StringArray undoSteps() { return fixture.processor().getUndoManager().getUndoDescriptions(); }
};

// The pitch range in semitones divides the height, and the lowest note's top is one such row above
// the bottom. For {60, 67} that is 6 + 50 - 50 / 7 = 48.86; for {60, 61} the single row is the
// whole height, so both notes start at 6.
TEST_F (ClipComponentTest, DrawsEachNoteAsARowOfTheClipsPitchRange)
{
    // At float bounds (1, 1, 120, 60) the note area is b = 50 high from y 6; each key is a note of
    // half the clip, in order.
    struct Row
    {
        const char* name;
        std::initializer_list<int> keys;
        std::vector<float> tops;
    };
    const Row rows[] {
        {"one pitch lies in the top row", {60, 60}, {6.0f, 6.0f}},
        {"a semitone counts as one row", {60, 61}, {6.0f, 6.0f}},
        {"an octave: the lower note's row top is b / 12 above the bottom",
         {60, 72},
         {6.0f + 50.0f - 50.0f / 12.0f, 6.0f}},
        {"a fifth: seven rows", {60, 67}, {6.0f + 50.0f - 50.0f / 7.0f, 6.0f}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0, row.keys);
        const auto shown = block (clip, {1, 1, 120, 60});
        // An assertion rather than an expectation, because the loop below indexes the rectangles
        // by this count.
        ASSERT_EQ (shown->getNoteRects().getNumRectangles(), (int) row.tops.size());

        for (int i = 0; i < (int) row.tops.size(); ++i)
        {
            const auto rect = shown->getNoteRects().getRectangle (i);
            EXPECT_NEAR (rect.getY(), row.tops[(size_t) i], 1e-3f);
            EXPECT_NEAR (rect.getHeight(), 50.0f / 12.0f, 1e-3f) << "rows are b / 12 high";
            // Each note spans 480 of 960 ticks, which is 60 of the 120 pixels; the rectangle is
            // one pixel narrower.
            EXPECT_NEAR (rect.getWidth(), 59.0f, 1e-3f);
        }
    }
}

TEST_F (ClipComponentTest, CutsNotesAtTheClipsEnd)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 1920.0, {60, 64, 67, 72});
    // Only the length on the track shrinks; the four notes stay in the sequence, so the cut has to
    // come from the block's layout.
    fixture.keys()->setClipLength (clip->getUid(), 1200.0, ActionContext::notifyOnly());
    const auto shown = block (clip, {0, 0, 120, 60});
    shown->refresh();
    // Notes of 480 ticks: 0 and 480 are whole, 960 is cut at 1200, 1440 starts after the end.
    ASSERT_EQ (shown->getNoteRects().getNumRectangles(), 3);
    // The 1200 ticks now fill the 120 pixels, so the third note starts at 96 and its cut end falls
    // exactly on the right edge.
    EXPECT_NEAR (shown->getNoteRects().getRectangle (2).getRight(), 120.0f, 1e-3f);

    const auto empty = fixture.addClip (fixture.main(), *fixture.keys(), 4000.0, 960.0, {});
    EXPECT_TRUE (block (empty)->getNoteRects().isEmpty());
}

TEST_F (ClipComponentTest, PaintsTheNotesInTheTrackFollowingDetachedAndMutedColours)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0, {60, 60});
    const auto shown = block (clip, {0, 0, 120, 60});
    // Two pixels below the top of the note row, which spans about y 6 to 10, and well inside the
    // first of the two notes.
    const juce::Point<int> inNote (30, 8);

    // Takes a new snapshot on every call, so each check sees the colours after the latest model
    // change.
    auto pixel = [&]
    { return shown->createComponentSnapshot (shown->getLocalBounds()).getPixelAt (inNote.x, inNote.y); };
    EXPECT_EQ (pixel(), juce::Colour (0xFF377CD9));

    clip->getNoteSequence()->setDetached (true, ActionContext::notifyOnly());
    EXPECT_EQ (pixel(), juce::Colour (0xFFD42D09));

    clip->getProperties().set ("clipMute", true, ActionContext::notifyOnly());
    // 30 % opacity is 76.5 of 255; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR (pixel().getAlpha(), 255 * 0.3f, 2);
    EXPECT_EQ (shown->getNameLabel().getText(), "clip (muted)");
}

TEST_F (ClipComponentTest, SelectionAndHoverShowTheNameAndTheDeleteButton)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto shown = block (clip);
    EXPECT_FALSE (shown->getNameLabel().isVisible());

    // Hover is set through the shared subject, without any mouse event reaching the block.
    hover.setHoverItem (clip);
    EXPECT_TRUE (shown->getDeleteButton().isVisible());
    EXPECT_TRUE (shown->getNameLabel().isVisible());
    hover.setHoverItem (nullptr);
    EXPECT_FALSE (shown->getDeleteButton().isVisible());
    EXPECT_FALSE (shown->getNameLabel().isVisible());

    selection.addItem (clip, true);
    EXPECT_TRUE (shown->isSelected());
    EXPECT_TRUE (shown->getNameLabel().isVisible());
    // The selected block has a white outline over its selection fill.
    const auto image = shown->createComponentSnapshot (shown->getLocalBounds());
    // The point lies at the top centre, above the note area that starts at y 6, so no note can
    // colour it.
    EXPECT_GT (image.getPixelAt (60, 2).getBrightness(), 0.8f);
}

// The button on one block removes the whole selection, but only as far as it belongs to that
// block's arrangement.
TEST_F (ClipComponentTest, DeletingTheSelectedClipsIsOneNamedUndoStep)
{
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), 960.0, 960.0);
    auto& other = *fixture.processor().getChordSetArrangement();
    const auto foreign = other.getClip (other.createNoteSequenceClip ("foreign", false, ActionContext::allClear()));
    selection.addItem (a, false);
    selection.addItem (b, false);
    selection.addItem (foreign, false);
    // Counted after the clips are added, so that the setup cannot pass for the deletion's step.
    const auto steps = undoSteps().size();

    const auto shown = block (a);
    shown->getDeleteButton().triggerClick();
    // triggerClick posts its click as a message, so nothing is deleted until the queue has run.
    Testing::drainMessages();

    EXPECT_FALSE (fixture.keys()->hasClip (a->getUid()));
    EXPECT_FALSE (fixture.keys()->hasClip (b->getUid()));
    EXPECT_NE (other.getClip (foreign->getUid()), nullptr) << "a clip of another page is never deleted here";
    EXPECT_TRUE (selection.getSelection().empty());
    ASSERT_EQ (undoSteps().size(), steps + 1);
    EXPECT_EQ (fixture.processor().getUndoManager().getUndoDescription(), "ClipComponent::deleteButtonPressed");

    // A single undo has to bring both clips back, which shows that they were removed in one
    // transaction.
    fixture.processor().getUndoManager().undo();
    EXPECT_TRUE (fixture.keys()->hasClip (a->getUid()));
    EXPECT_TRUE (fixture.keys()->hasClip (b->getUid()));
}

TEST_F (ClipComponentTest, DeletingOnTheDetectionTrackClosesTheGap)
{
    const auto analyse = fixture.processor().getAnalyseArrangement().lock();
    ASSERT_NE (analyse, nullptr);
    const auto track = analyse->getMasterTrack();
    const auto first = fixture.addClip (*analyse, *track, 0.0, 3840.0);
    const auto second = fixture.addClip (*analyse, *track, 3840.0, 3840.0);
    const auto third = fixture.addClip (*analyse, *track, 7680.0, 3840.0);

    // Called directly, so there is no message to wait for. Nothing is selected, and the block
    // removes its own clip. The later clips each move 3840 ticks earlier: 3840 becomes 0 and 7680
    // becomes 3840.
    block (first)->deleteButtonPressed();
    EXPECT_EQ (track->getClipStart (second->getUid()), 0.0);
    EXPECT_EQ (track->getClipStart (third->getUid()), 3840.0);
}

TEST_F (ClipComponentTest, APressAuditionsTheClipThroughTheLiveEngine)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto shown = block (clip);
    shown->mouseDown (Testing::buttonEvent (*shown, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (shown->getDragImage().getImage().isValid()) << "a press prepares the single-clip drag image";

    auto state = fixture.preview.advance();
    EXPECT_EQ (state.clipUid, clip->getUid());
    EXPECT_EQ (state.arrangementUid, fixture.main().getUid());

    shown->mouseUp (Testing::buttonEvent (*shown, juce::ModifierKeys::leftButtonModifier));
    state = fixture.preview.advance();
    // A clip uid of 0 means that nothing is being auditioned, so the release has ended what the
    // press began.
    EXPECT_EQ (state.clipUid, 0u);
}

TEST_F (ClipComponentTest, ADraggedSelectionStaysInViewOnlyWhileAltCopies)
{
    juce::Component lane;
    lane.setSize (400, 60);
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), 960.0, 960.0);
    // Mouse events go only to the first block; the second is there to show that the rest of the
    // selection follows it.
    const auto dragged = block (a), other = block (b, {130, 0, 120, 60});
    lane.addAndMakeVisible (*dragged);
    lane.addAndMakeVisible (*other);
    selection.addItem (a, false);
    selection.addItem (b, true);

    const auto left = juce::ModifierKeys::leftButtonModifier;
    dragged->mouseDown (Testing::buttonEvent (*dragged, left));
    dragged->mouseDrag (Testing::buttonEvent (*dragged, left, {40, 5}, true));
    EXPECT_TRUE (dragged->isBeingDragged());

    dragged->mouseDrag (Testing::buttonEvent (*dragged, left, {50, 5}, true));
    EXPECT_FALSE (dragged->isVisible()) << "a moved clip leaves its place";
    EXPECT_FALSE (other->isVisible());
    {
        // The event still carries only the left button. Alt comes from this scope, and ends with
        // it.
        const Testing::ScopedModifiers alt (left | juce::ModifierKeys::altModifier);
        dragged->mouseDrag (Testing::buttonEvent (*dragged, left, {60, 5}, true));
        EXPECT_TRUE (dragged->isVisible()) << "a copied clip stays";
        EXPECT_TRUE (other->isVisible());
    }
    // With alt released the blocks hide again, so move or copy is decided anew on each drag event
    // and not fixed when the drag starts.
    dragged->mouseDrag (Testing::buttonEvent (*dragged, left, {70, 5}, true));
    EXPECT_FALSE (dragged->isVisible());

    dragged->mouseUp (Testing::buttonEvent (*dragged, left, {70, 5}, true));
    EXPECT_FALSE (dragged->isBeingDragged());
    EXPECT_TRUE (dragged->isVisible());
    EXPECT_TRUE (other->isVisible());
}

TEST_F (ClipComponentTest, DoubleClickShowsTheMidiEditor)
{
    auto& parameters = fixture.processor().getParameterManager();
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto shown = block (clip);

    // Starts from the other mode, so that the 0 read below can only come from the double click.
    parameters.setValue (Plugin::ParameterIds::arrangeEditMode, Core::Parameters::AttachmentValue (1.0f), false);
    shown->mouseDoubleClick (Testing::buttonEvent (*shown, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (parameters.getValue (Plugin::ParameterIds::arrangeEditMode), 0.0f);
}

TEST_F (ClipComponentTest, AMotionNamesItsClip)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto shown = block (clip);
    auto* project = fixture.processor().getProject();
    // The project holds the transform and the note sequence refers to it by uid, so it is created
    // before it is attached.
    const auto uid = project->createTransform<Core::Sequencer::Arpeggio::Transform> (true, ActionContext {});
    clip->getNoteSequence()->attachTransform (uid, ActionContext {});
    EXPECT_EQ (clip->getName(), "Up");
}

TEST_F (ClipComponentTest, EditModesSetTheCursor)
{
    const auto shown = block (fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0));
    shown->setEditMode (1);
    EXPECT_EQ (shown->getMouseCursor(), Style::getCutCursor());
    shown->setEditMode (2);
    EXPECT_EQ (shown->getMouseCursor(), Style::getMuteCursor());
    // A mode with no cursor of its own falls back to the normal one, also straight after a mode
    // that had set another.
    shown->setEditMode (7);
    EXPECT_EQ (shown->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

} // namespace
} // namespace Quorel::UI::Components
