/*
 * Feeds mouse and key events to a note grid and its note boxes and compares the clip's notes
 * before and after. show() sets up the clip, a tool and a gesture follow, and document() gives the
 * result as text: attached or detached, then key@start+length for the notes, with -1 as the length
 * of a chord note. Edits are also judged by their undo step, its name and what undo and redo
 * restore. Some work is posted to the message queue, so tests call drain() before they look at
 * reselected notes or freed boxes. The preview tests at the end render audio blocks and read the
 * note events of the track's engine.
 */
#include "ui/pianoroll/MIDINotesComponent.h"

#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "processor/parameters/ProcessorParameters.h"

#include "tests/ui/pianoroll/PianoRollTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::pianoRollEvent;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int leftWithAlt = left | juce::ModifierKeys::altModifier;

struct MIDINotesComponentTest : ::testing::Test, Testing::PianoRollFixture
{
    /** Checks that the edit was one undo step of the given name and that undo and redo give back
        the documents before and after it. */
    void expectOneStep (const std::string& before, const juce::String& name)
    {
        // Taken before the undo, as the state that redo has to bring back. Had the gesture made
        // two steps, a single undo would stop short of the first document. The helper ends with
        // the edit redone, so a test can carry on from the edited state.
        const auto after = document();
        EXPECT_EQ (lastStep(), name);
        undo().undo();
        EXPECT_EQ (document(), before) << "undo of " << name;
        undo().redo();
        EXPECT_EQ (document(), after) << "redo of " << name;
    }

    void pressBox (const BoxPtr& shown, juce::Point<float> at = {5, 5}, int flags = left, int clicks = 1)
    {
        // Position and press position are the same, so the event carries no drag distance.
        shown->mouseDown (pianoRollEvent (*shown, at, at, flags, clicks));
    }

    /** A press, one drag event and a release of a box, positions in the box's coordinates at the press. */
    void dragBox (const BoxPtr& shown, juce::Point<float> from, juce::Point<float> to, int dragFlags = left,
                  int releaseFlags = left)
    {
        pressBox (shown, from);
        shown->mouseDrag (pianoRollEvent (*shown, to, from, dragFlags, 1, true));
        shown->mouseUp (pianoRollEvent (*shown, to, from, releaseFlags, 1, true));
    }

    // Takes a pointer to the handler of juce::Component; the call is still virtual, so the grid's
    // override runs.
    void gridEvent (void (juce::Component::*handler) (const juce::MouseEvent&), juce::Point<float> at,
                    juce::Point<float> down, bool dragged = false)
    {
        (grid.get()->*handler) (pianoRollEvent (*grid, at, down, left, 1, dragged));
    }
};

TEST_F (MIDINotesComponentTest, KeyForYReachesKey108AtMostAndKey24AtLeast)
{
    show ({});
    const struct
    {
        float y;
        // The figures fit rows of 10 pixels with key 120 at the top: y 605 is row 60, key 60, and
        // y 964 is row 96, key 24. Results are held between 24 and 108, so y 115, in the row of
        // key 109, gives 108, and y 2000 gives 24.
        int key;
    } rows[] {{0.0f, 108}, {115.0f, 108}, {125.0f, 108}, {605.0f, 60}, {964.0f, 24}, {2000.0f, 24}};

    for (const auto& row : rows)
        EXPECT_EQ (grid->keyForY (row.y), row.key) << "y " << row.y;
}

TEST_F (MIDINotesComponentTest, PencilDrawsASnappedNoteAndItsEndFollowsTheDragAsOneStep)
{
    show ({{64, 100, 0.0, 480.0}});
    grid->setEditTool (MIDINotesComponent::pencilTool);
    const auto before = document();
    // The project keeps its default velocity as a fraction, the note as a MIDI value up to 127.
    const int velocity = (int) (processor().getProject()->getDefaultVelocity() * 127.0f);

    // x 250 is tick 2500, on the 240 grid 2400; a drag to x 300 (tick 3000) ends it at 3120.
    gridEvent (&juce::Component::mouseDown, {250, 605}, {250, 605});
    // The note is in the clip on the press already, with a length of 480, before any drag.
    EXPECT_EQ (document(), "detached 60@2400+480 64@0+480");
    gridEvent (&juce::Component::mouseDrag, {300, 605}, {250, 605}, true);
    gridEvent (&juce::Component::mouseUp, {300, 605}, {250, 605}, true);

    EXPECT_EQ (document(), "detached 60@2400+720 64@0+480");
    // The drawn length, 3120 - 2400 = 720, is kept as the default length.
    EXPECT_EQ (grid->getDefaultNoteLength(), 720.0f);
    EXPECT_EQ (boxAt (60, 2400)->note.velocity, velocity);
    expectOneStep (before, "MIDINotesComponent::drawnNote");
}

TEST_F (MIDINotesComponentTest, PencilInAChordClipAddsAChordNoteWhateverTheX)
{
    show ({{60, 100, 0.0, -1.0}}, true);
    grid->setEditTool (MIDINotesComponent::pencilTool);
    // y 555 is the row of key 65. x 900 would be tick 9000, but a chord note starts at 0 and has
    // no length of its own.
    gridEvent (&juce::Component::mouseDown, {900, 555}, {900, 555});
    gridEvent (&juce::Component::mouseUp, {900, 555}, {900, 555});
    EXPECT_EQ (document(), "attached 60@0+-1 65@0+-1");
}

TEST_F (MIDINotesComponentTest, EraseDeletesThePressedNoteAndAnEraseDragEachNoteItPasses)
{
    show ({{60, 100, 0.0, 480.0}, {60, 100, 480.0, 480.0}, {60, 100, 960.0, 480.0}, {62, 100, 0.0, 480.0}});
    grid->setEditTool (MIDINotesComponent::eraseTool);
    const auto before = document();

    const auto pressed = boxAt (62, 0);
    pressBox (pressed);
    pressed->mouseUp (pianoRollEvent (*pressed, {5, 5}, {5, 5}));
    EXPECT_EQ (document(), "detached 60@0+480 60@480+480 60@960+480");
    // Ends with the deletion redone, so the drag below starts from the three notes that are left.
    expectOneStep (before, "MIDINotesComponent::draggingNotes");

    const auto afterPress = document();
    gridEvent (&juce::Component::mouseDown, {20, 605}, {20, 605});

    // At 10 ticks a pixel these are ticks 200, 700 and 1200, one inside each of the three notes on
    // key 60.
    for (const float x : {20.0f, 70.0f, 120.0f})
        gridEvent (&juce::Component::mouseDrag, {x, 605}, {20, 605}, true);

    EXPECT_EQ (document(), "detached");
    // The states after one, two and three undos, so the note erased last comes back first.
    const std::vector<std::string> undone {"detached 60@960+480", "detached 60@480+480 60@960+480", afterPress};

    for (const auto& expected : undone)
    {
        EXPECT_EQ (lastStep(), "MIDIEditor::deleteNotes");
        undo().undo();
        EXPECT_EQ (document(), expected) << "each note is its own step";
    }
}

TEST_F (MIDINotesComponentTest, ScissorsSplitOnlyStrictlyInsideANote)
{
    const struct
    {
        float x;
        // x is measured inside the box at 10 ticks a pixel. 48 cuts at 480; 30 is tick 300 and
        // snaps to 240; 0 and 96 fall on the note's own ends, where a cut would leave an empty
        // piece.
        const char* expected;
    } rows[] {
        {48.0f, "detached 60@0+480 60@480+480"},
        {30.0f, "detached 60@0+240 60@240+720"},
        {0.0f, "detached 60@0+960"},
        {96.0f, "detached 60@0+960"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        show ({{60, 100, 0.0, 960.0}});
        grid->setEditTool (MIDINotesComponent::scissorsTool);
        notes.setLocked (true);
        const auto before = document();
        pressBox (box (0), {row.x, 5});
        EXPECT_EQ (document(), row.expected);

        // The two rows at the ends must leave the clip as it was, so there is no step to check for
        // them.
        if (document() != before)
            expectOneStep (before, "MIDINotesComponent::draggingNotes");

        // The selection is shared by the rows, so the lock taken above is released before the next
        // one.
        notes.setLocked (false);
    }
}

TEST_F (MIDINotesComponentTest, GlueJoinsOnlyANoteStartingExactlyAtTheEnd)
{
    const struct
    {
        Core::Sequencer::NoteData next;
        // A joined note reaches to the end of the second one: 480 + 720 = 1200. A gap of a single
        // tick or a different key prevents the join.
        const char* expected;
    } rows[] {
        {{60, 100, 480.0, 720.0}, "detached 60@0+1200"},
        {{60, 100, 481.0, 479.0}, "detached 60@0+480 60@481+479"},
        {{61, 100, 480.0, 480.0}, "detached 60@0+480 61@480+480"},
    };

    for (const auto& row : rows)
    {
        show ({{60, 100, 0.0, 480.0}, row.next});
        grid->setEditTool (MIDINotesComponent::glueTool);
        pressBox (boxAt (60, 0));
        EXPECT_EQ (document(), row.expected);
    }
}

TEST_F (MIDINotesComponentTest, MovingNotesAppliesOnReleaseAsOneStep)
{
    show ({{60, 100, 0.0, 480.0}, {62, 100, 960.0, 480.0}});
    const auto before = document();
    // Only this box gets the mouse events, but both notes are selected and have to move together.
    const auto moved = boxAt (60, 0);
    notes.addItem (boxAt (62, 960), true);
    notes.addItem (moved, true);

    // Grabbed 10 pixels into the box, dragged 48 pixels right and one row up: +480 ticks, +1 key.
    pressBox (moved, {10, 5});
    moved->mouseDrag (pianoRollEvent (*moved, {58, -5}, {10, 5}, left, 1, true));
    EXPECT_EQ (document(), "detached 60@0+480 62@960+480") << "the drag itself does not edit the notes";
    // During the drag the keyboard already shows the target keys, 60 + 1 and 62 + 1, though the
    // notes are unchanged.
    EXPECT_EQ (keys.highlightedKeys, (std::set<std::uint8_t> {61, 63}));
    moved->mouseUp (pianoRollEvent (*moved, {58, -5}, {10, 5}, left, 1, true));

    EXPECT_EQ (document(), "detached 61@480+480 63@1440+480");
    EXPECT_TRUE (keys.highlightedKeys.empty());
    // The boxes are rebuilt by the edit and the selection is restored by a posted step, so it is
    // complete only once the queue has run.
    drain();
    EXPECT_EQ (notes.getSelection().size(), 2u) << "the moved notes are selected again";
    expectOneStep (before, "MIDINotesComponent::draggingNotes");
}

TEST_F (MIDINotesComponentTest, AltDragLeavesCopiesAtTheStartingPlacesOnlyWhenAltIsHeldAtTheRelease)
{
    const struct
    {
        int releaseFlags;
        // Alt is held during the drag in both rows, so only the release can make the difference.
        // The copy stays at 60@0 and the dragged note lands at 61@480.
        const char* expected;
    } rows[] {
        {leftWithAlt, "detached 60@0+480 61@480+480"},
        {left, "detached 61@480+480"},
    };

    for (const auto& row : rows)
    {
        show ({{60, 100, 0.0, 480.0}});
        const auto moved = box (0);
        pressBox (moved, {10, 5}, left);
        moved->mouseDrag (pianoRollEvent (*moved, {58, -5}, {10, 5}, leftWithAlt, 1, true));
        moved->mouseUp (pianoRollEvent (*moved, {58, -5}, {10, 5}, row.releaseFlags, 1, true));
        EXPECT_EQ (document(), row.expected);
        // Whatever the drag showed at the starting places has to be gone after the release, copy
        // or not.
        EXPECT_TRUE (grid->getGhostComponents().empty());
    }
}

TEST_F (MIDINotesComponentTest, DraggingAChordNoteSidewaysAppliesOnlyTheKey)
{
    show ({{60, 100, 0.0, -1.0}, {64, 100, 0.0, -1.0}}, true);
    const auto before = document();
    const auto moved = boxAt (60, 0);
    // 390 pixels to the right would be 3900 ticks, yet the start stays 0 and the length -1; only
    // the row upwards counts.
    dragBox (moved, {10, 5}, {400, -5});
    EXPECT_EQ (document(), "attached 61@0+-1 64@0+-1");
    expectOneStep (before, "MIDINotesComponent::draggingNotes");
}

TEST_F (MIDINotesComponentTest, TheFirstEditOfAClipThatFollowsItsTrackDetachesItInTheSameStep)
{
    using Gesture = std::function<void (MIDINotesComponentTest&)>;
    const struct
    {
        const char* name;
        int tool;
        Gesture gesture;
    } rows[] {
        {"draw", MIDINotesComponent::pencilTool,
         [] (auto& t)
         {
             t.gridEvent (&juce::Component::mouseDown, {250, 605}, {250, 605});
             t.gridEvent (&juce::Component::mouseUp, {250, 605}, {250, 605});
         }},
        {"erase", MIDINotesComponent::eraseTool, [] (auto& t) { t.pressBox (t.box (0)); }},
        {"move", MIDINotesComponent::selectTool,
         [] (auto& t) {
             t.dragBox (t.box (0), {10, 5}, {58, -5});
         }},
        {"transpose", MIDINotesComponent::selectTool,
         [] (auto& t)
         {
             t.notes.addItem (t.box (0), true);
             t.grid->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
         }},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The last argument leaves the clip following its track; the other tests use the default,
        // which gives a detached clip.
        show ({{60, 100, 0.0, 480.0}}, false, false);
        grid->setEditTool (row.tool);
        ASSERT_FALSE (sequence().isDetached());
        row.gesture (*this);
        EXPECT_TRUE (sequence().isDetached());
        undo().undo();
        EXPECT_FALSE (sequence().isDetached()) << "one undo gives the clip back to its track";
        // An empty history after one undo proves that the detaching and the edit were recorded
        // together.
        EXPECT_FALSE (undo().canUndo());
        notes.setLocked (false);
    }
}

TEST_F (MIDINotesComponentTest, EdgeDragsSnapBothEndsKeepTheMinimumAndAreOneStep)
{
    const struct
    {
        const char* name;
        Core::Sequencer::NoteData note;
        bool leftEdge;
        // Bounds the framework would propose, in grid pixels: 10 ticks a pixel across and y 600
        // for key 60.
        std::vector<juce::Rectangle<int>> proposals;
        const char* expected;
    } rows[] {
        // The framework stops a left edge at the right end, which the constrainer widens to 4 pixels.
        {"a left edge past the end leaves 240 ticks ending where it ended",
         {60, 100, 0.0, 480.0},
         true,
         {{24, 600, 24, 10}, {48, 600, 0, 10}},
         "detached 60@240+240"},
        {"the first move puts both ends of an off-grid note on the grid",
         {60, 100, 100.0, 500.0},
         false,
         {{10, 600, 53, 10}},
         "detached 60@0+720"},
        {"a right edge drag lengthens on the 240 grid",
         {60, 100, 0.0, 480.0},
         false,
         {{0, 600, 60, 10}, {0, 600, 80, 10}, {0, 600, 100, 10}},
         "detached 60@0+960"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        show ({row.note});
        const auto before = document();
        auto& edited = *box (0);
        auto& constrainer = edited.getConstrainer();
        // The calls mirror a real edge drag: start, a check for each proposed rectangle, then end.
        // The clip is read only after the end, when the drag must have become a single step.
        constrainer.resizeStart();

        // Copied on purpose, because checkBounds changes the rectangle it is given.
        for (auto bounds : row.proposals)
            constrainer.checkBounds (bounds, edited.getBounds(), {}, false, row.leftEdge, false, !row.leftEdge);

        constrainer.resizeEnd();
        EXPECT_EQ (document(), row.expected);
        expectOneStep (before, "MIDINotesComponent::edgeDragNotes");
    }
}

TEST_F (MIDINotesComponentTest, KeysTransposeAndDeleteTheSelectionAsOneStepEach)
{
    const struct
    {
        juce::KeyPress key;
        bool consumed;
        // Key 60 is the only selected note, so 64 stays in every row. Shift with the down key
        // still moves by one semitone here, and a key the grid does not consume must leave no undo
        // step.
        const char* expected;
    } rows[] {
        {juce::KeyPress (juce::KeyPress::upKey), true, "detached 61@0+480 64@0+480"},
        {juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), true,
         "detached 59@0+480 64@0+480"},
        {juce::KeyPress (juce::KeyPress::deleteKey), true, "detached 64@0+480"},
        {juce::KeyPress (juce::KeyPress::backspaceKey), true, "detached 64@0+480"},
        {juce::KeyPress ('a'), false, "detached 60@0+480 64@0+480"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.expected);
        show ({{60, 100, 0.0, 480.0}, {64, 100, 0.0, 480.0}});
        const auto before = document();
        notes.addItem (boxAt (60, 0), true);
        EXPECT_EQ (grid->keyPressed (row.key), row.consumed);
        EXPECT_EQ (document(), row.expected);

        if (row.consumed)
            expectOneStep (before, "MIDINotesComponent::keyPressed");
        else
            EXPECT_FALSE (undo().canUndo());
    }
}

TEST_F (MIDINotesComponentTest, APencilDoubleClickDeletesTheNoteAsAStepOfItsOwn)
{
    show ({{60, 100, 0.0, 480.0}, {64, 100, 0.0, 480.0}});
    grid->setEditTool (MIDINotesComponent::pencilTool);
    const auto before = document();
    const auto pressed = boxAt (60, 0);

    // The framework's order: press and release with two clicks, then the double click.
    pressBox (pressed, {5, 5}, left, 2);
    pressed->mouseUp (pianoRollEvent (*pressed, {5, 5}, {5, 5}, left, 2));
    pressed->mouseDoubleClick (pianoRollEvent (*pressed, {5, 5}, {5, 5}, left, 2));
    EXPECT_EQ (document(), "detached 64@0+480");
    // The press and release before the double click must not add steps of their own, or one undo
    // would not bring the note back.
    expectOneStep (before, "MIDIEditor::deleteNote");

    notes.setLocked (false);
    // Edits the note that is left, to show that the delete step is closed.
    notes.addItem (boxAt (64, 0), true);
    grid->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (lastStep(), "MIDINotesComponent::keyPressed") << "the next edit is not merged into the delete";
}

TEST_F (MIDINotesComponentTest, LassoSelectsExactlyTheBoxesItTouches)
{
    show ({{60, 100, 0.0, 480.0}, {62, 100, 960.0, 480.0}, {70, 100, 1920.0, 480.0}});
    // Selected beforehand and outside the lasso, so the lasso has to replace the selection and not
    // add to it.
    notes.addItem (boxAt (70, 1920), true);

    // From (10, 570) to (100, 605): the rows of keys 60 to 63 over ticks 100 to 1000.
    gridEvent (&juce::Component::mouseDown, {10, 570}, {10, 570});
    gridEvent (&juce::Component::mouseDrag, {100, 605}, {10, 570}, true);
    // The note at 960 is only just touched: its box starts at pixel 96 and the lasso ends at 100.
    EXPECT_EQ (notes.getSelection(), (std::set<BoxPtr> {boxAt (60, 0), boxAt (62, 960)}));

    // Pulled back to pixel 40, tick 400, which still touches the note at 0 but not the one at 960.
    gridEvent (&juce::Component::mouseDrag, {40, 605}, {10, 570}, true);
    EXPECT_EQ (notes.getSelection(), (std::set<BoxPtr> {boxAt (60, 0)})) << "a box the lasso leaves is dropped";
    gridEvent (&juce::Component::mouseUp, {40, 605}, {10, 570}, true);
    EXPECT_FALSE (undo().canUndo()) << "selecting edits nothing";
}

TEST_F (MIDINotesComponentTest, ABoxRemovedByItsOwnPressStaysAliveUntilTheHandlerHasReturned)
{
    show ({{60, 100, 0.0, 480.0}});
    grid->setEditTool (MIDINotesComponent::eraseTool);
    // A weak pointer, so that the test itself does not keep the box alive.
    std::weak_ptr<Components::NoteComponent> pressed = box (0);

    // The temporary shared pointer lasts only for this call. If the box is still alive afterwards,
    // something else must be holding it.
    pressBox (pressed.lock());
    ASSERT_EQ (document(), "detached");
    EXPECT_FALSE (pressed.expired()) << "the rebuild ran inside the box's own handler";
    // The box has already left the grid, although the release below still has to reach it.
    EXPECT_EQ (pressed.lock()->getParentComponent(), nullptr);
    pressed.lock()->mouseUp (pianoRollEvent (*pressed.lock(), {5, 5}, {5, 5}));
    drain();
    EXPECT_TRUE (pressed.expired()) << "freed once the posted step ran";
    EXPECT_TRUE (notes.getSelection().empty()) << "the posted restore skips boxes that are gone";
}

TEST_F (MIDINotesComponentTest, APostedSelectionRestoreOutlivedByItsGridDoesNothing)
{
    show ({{60, 100, 0.0, 480.0}});
    // The release posts the restoring of the selection, which is still in the queue when the grid
    // is destroyed on the next line.
    dragBox (box (0), {10, 5}, {58, 5});
    grid.reset();
    // Runs the posted step with the grid gone; it must neither touch the grid nor select anything.
    drain();
    EXPECT_TRUE (notes.getSelection().empty());
}
} // namespace
} // namespace Quorel::UI::Layout

namespace Quorel::UI::Layout
{
namespace
{
struct NotePreviewTest : MIDINotesComponentTest
{
    struct Event
    {
        int sample, key, velocity;
        // Lets whole event lists be compared with one EXPECT_EQ.
        bool operator== (const Event&) const = default;
    };

    /** Renders blocks of 512 samples and returns the note events the keys track's engine played, at
        samples counted from the first block; a note-off has velocity 0. */
    std::vector<Event> render (int blocks)
    {
        // Looks up the engine of the track that holds the clip, so the tests check the path of the
        // preview as well as its notes.
        auto* engine = processor().getPlaybackEngineManager()->getEngineForTrack (timelineFixture.preview.keysUid);
        std::vector<Event> events;

        for (int block = 0; block < blocks; ++block)
        {
            // One block at a time, because the engine's output is read after each and its
            // positions count from the start of that block. An event at position 10 of the third
            // block is reported as 2 * 512 + 10 = 1034.
            timelineFixture.preview.render (1);

            for (const auto metadata : engine->getMidiOutput())
                if (const auto message = metadata.getMessage(); message.isNoteOnOrOff())
                    events.push_back ({block * Testing::PreviewProcessor::blockSize + metadata.samplePosition,
                                       message.getNoteNumber(), message.isNoteOn() ? (int) message.getVelocity() : 0});
        }

        return events;
    }

    void setPreview (bool on)
    {
        processor().getParameterManager().setValue (Plugin::ParameterIds::midiNotePreview,
                                                    Core::Parameters::AttachmentValue (on ? 1.0f : 0.0f), false);
    }
};

TEST_F (NotePreviewTest, APressedNoteSoundsForItsLengthThroughItsTracksEngine)
{
    setPreview (true);
    show ({{60, 90, 0.0, 480.0}});
    pressBox (box (0));
    // 480 ticks at 120 bpm and 48 kHz: half a beat, 12000 samples.
    EXPECT_EQ (render (30), (std::vector<Event> {{1, 60, 90}, {12000, 60, 0}}));
    setPreview (false);
}

TEST_F (NotePreviewTest, AChordNoteWithoutALengthStillEndsAfterItsNoteOn)
{
    setPreview (true);
    show ({{64, 100, 0.0, -1.0}}, true);
    pressBox (box (0));
    // Without a length of its own the preview lasts one beat.
    EXPECT_EQ (render (50), (std::vector<Event> {{1, 64, 100}, {24000, 64, 0}}));
    setPreview (false);
}

TEST_F (NotePreviewTest, DraggingToAnotherKeyEndsThePreviousPreviewFirst)
{
    setPreview (true);
    show ({{60, 100, 0.0, 480.0}});
    const auto moved = box (0);
    pressBox (moved, {10, 5});
    // Renders the first preview's note-on before the drag, so that there is a sounding note to
    // end.
    ASSERT_EQ (render (1), (std::vector<Event> {{1, 60, 100}}));
    // Ten pixels up and none sideways: the key goes from 60 to 61 and the start stays.
    moved->mouseDrag (pianoRollEvent (*moved, {10, -5}, {10, 5}, left, 1, true));
    const auto events = render (1);
    // Guards the two index accesses below. Further events are allowed, since only the order of the
    // first two matters.
    ASSERT_GE (events.size(), 2u);
    // The note-off at sample 0 comes before the note-on at sample 1, so the two previews never
    // overlap.
    EXPECT_EQ (events[0], (Event {0, 60, 0})) << "the next render starts at sample 0";
    EXPECT_EQ (events[1], (Event {1, 61, 100}));
    setPreview (false);
}

TEST_F (NotePreviewTest, NothingSoundsWhilePreviewIsOff)
{
    setPreview (false);
    show ({{60, 100, 0.0, 480.0}});
    pressBox (box (0));
    // The same 30 blocks in which the first preview test hears both its note-on and its note-off.
    EXPECT_TRUE (render (30).empty());
}
} // namespace
} // namespace Quorel::UI::Layout
