/*
 * Checks the fretboard component on a real processor: its tuning, the mapping from mouse to fret,
 * the labels, the notes it plays, chord editing and the lit positions. The fretboard writes to the
 * processor's MIDI keyboard state, and a listener on that same state records what was sent. The
 * expected fret numbers depend on the size the fixture gives, 323 by 46, at which a fret is about
 * 20 pixels wide.
 */
#include "ui/instrument/Fretboard.h"

#include "sequencer/undo/UndoManager.h"
#include "theory/scales/ScalesData.h"
#include "ui/instrument/Keyboard.h"

#include "tests/ui/instrument/InstrumentTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Testing
{
using Components::Fretboard;

namespace
{

// Keeps note-ons and note-offs in one list, a note-off as the negative note number, so a test can
// check their order as well. Note 0 would look the same both ways.
struct NoteCounter : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { events.push_back (note); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { events.push_back (-note); }
    std::vector<int> events;
};

struct FretboardTest : ::testing::Test
{
    FretboardTest()
    {
        fretboard.setBounds (0, 0, 323, 46);
        processor().getKeyboardState().addListener (&counter);
    }
    // Runs before the members are destroyed, so the keyboard state never holds a pointer to a dead
    // counter.
    ~FretboardTest() override { processor().getKeyboardState().removeListener (&counter); }

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }

    void selectScale (const juce::String& name)
    {
        auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_NE (scale, nullptr);
        fretboard.selectedScaleChanged (scale);
    }

    // Must stay first: the initialisers of selection and fretboard call processor(), and in
    // reverse order the fretboard is destroyed before the processor it uses.
    PreviewProcessor preview;
    Fretboard::ClipSelection& selection = processor().getClipSelection();
    Fretboard fretboard {processor(), processor().getKeyboardState(), &selection};
    NoteCounter counter;
};
} // namespace

TEST_F (FretboardTest, BuildsTheStringsOfATuning)
{
    ASSERT_EQ (fretboard.getNumStrings(), 6) << "the model's default is the standard tuning";
    EXPECT_EQ (fretboard.getString (0).getOpenPitch(), 64);
    // String 0 is the highest one, and each fret adds a semitone: 64 + 3 = 67.
    EXPECT_EQ (fretboard.getString (0).getPosition (3).getPitch(), 67);
    EXPECT_EQ (fretboard.getString (5).getOpenPitch(), 40);

    // The model names the tuning by its uuid.
    processor().getFretboardModel().setFretboardTuningUuid (juce::Uuid ("d6c39b71-6b3a-4107-b680-81fd43140ac9"));
    ASSERT_EQ (fretboard.getNumStrings(), 4);
    EXPECT_EQ (fretboard.getString (0).getOpenPitch(), 43);
    // Pitch 45 is fret 2 on the string open at 43, fret 7 on the one at 38 and fret 12 on the one
    // at 33.
    EXPECT_EQ (fretboard.getPositions (45), (std::vector<Fretboard::Position> {{0, 2}, {1, 7}, {2, 12}}));

    fretboard.setTuning (12345);
    EXPECT_EQ (fretboard.getNumStrings(), 0) << "an unknown tuning builds no strings";
    // Passes if painting copes with having no strings.
    fretboard.paint (*std::make_unique<juce::Graphics> (juce::Image (juce::Image::ARGB, 323, 46, true)));
}

TEST_F (FretboardTest, MapsPointsToFretsForBothHands)
{
    struct Row
    {
        bool leftHanded;
        float x, y;
        int expected;
    };
    // At x = 43 the point is on fret 2, so the top string gives 64 + 2 = 66 and the lowest 40 + 2
    // = 42. Left-handed the x axis is mirrored: 323 - 280 = 43 gives 66 again. Points outside the
    // width give -1.
    const Row rows[] = {{false, 10, 3, 64},  {false, 43, 3, 66}, {false, 43, 40, 42}, {false, -1, 3, -1},
                        {false, 324, 3, -1}, {true, 313, 3, 64}, {true, 280, 3, 66}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.x) + (row.leftHanded ? " left" : " right"));
        processor().getFretboardModel().setLeftHanded (row.leftHanded);
        EXPECT_EQ (fretboard.getNoteAtPosition ({row.x, row.y}), row.expected);
        EXPECT_EQ (fretboard.getString (0).getPosition (0).getX(), row.leftHanded ? 303 : 0) << "the open string";
    }

    // Too small to hold six rows or a fret: nothing is under the mouse (no division by zero).
    for (const auto size : {juce::Point<int> (323, 5), juce::Point<int> (20, 46)})
    {
        // Five pixels cannot hold six rows, and 20 pixels of width are too few for the frets.
        fretboard.setSize (size.x, size.y);
        EXPECT_EQ (fretboard.getNoteAtPosition ({2, 2}), -1);
    }
}

TEST_F (FretboardTest, LabelsByNameDegreeOrInterval)
{
    selectScale ("C Major scale");
    auto& top = fretboard.getString (0);    // E4, string index 0
    auto& second = fretboard.getString (1); // B3
    const auto label = [] (Components::FretboardString& string, int fret)
    { return string.getPosition (fret).getLabel(); };

    EXPECT_EQ (label (top, 1), "F");
    EXPECT_EQ (label (top, 2), "F#/Gb") << "not in C major: the plain name";

    processor().getFretboardModel().setFretboardViewId (2);
    // B3 is 59, so fret 3 is 62, a D and the second degree of C major. Fret 2 is 61, outside the
    // scale, and shows a dash until it sounds.
    EXPECT_EQ (label (second, 3), "ii");
    EXPECT_EQ (label (top, 3), "V");
    EXPECT_EQ (label (second, 2), "-");
    second.getPosition (2).setSounding (true);
    EXPECT_EQ (label (second, 2), "C#/Db");

    processor().getFretboardModel().setFretboardViewId (3);
    // The same G that read "V" is now the fifth, "5", and the F a semitone above the open string
    // is "4".
    EXPECT_EQ (label (top, 3), "5");
    EXPECT_EQ (label (top, 1), "4");
}

TEST_F (FretboardTest, PressAndSlidePlayNotesWithSeveralSources)
{
    const juce::Point<float> e4 {10, 3}, fSharp4 {43, 3};
    // The last argument numbers the source of the press. A note goes off only when no source holds
    // it any more.
    fretboard.updateNoteUnderMouse (e4, true, 0);
    EXPECT_EQ (counter.events, (std::vector<int> {64}));
    fretboard.updateNoteUnderMouse (fSharp4, true, 0);
    // Sliding releases the old note before it starts the new one.
    EXPECT_EQ (counter.events, (std::vector<int> {64, -64, 66}));

    // A second source pressing the held note sends nothing, and releasing it leaves the note on.
    counter.events.clear();
    fretboard.updateNoteUnderMouse (fSharp4, true, 1);
    fretboard.updateNoteUnderMouse (fSharp4, false, 1);
    EXPECT_TRUE (counter.events.empty());
    fretboard.updateNoteUnderMouse (fSharp4, false, 0);
    EXPECT_EQ (counter.events, (std::vector<int> {-66}));

    // Sources beyond the first 32 are tracked too.
    fretboard.updateNoteUnderMouse (e4, true, 40);
    fretboard.updateNoteUnderMouse (e4, false, 40);
    // The list was not cleared after the previous check, so it still begins with -66.
    EXPECT_EQ (counter.events, (std::vector<int> {-66, 64, -64}));
}

TEST_F (FretboardTest, EditModeTogglesChordNotesWithoutSliding)
{
    enterChordEditMode (processor());
    auto chord = processor().getMainArrangement()->getClip (preview.chordUid);
    selection.addItem (chord, true);

    // Fret 2 of the top string is 66, which the chord lacks, so the press adds it.
    const auto press = mouseAt (fretboard, {43, 3});
    fretboard.mouseDown (press);
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 66, 67}));
    EXPECT_EQ (processor().getUndoManager().getUndoDescription(), Components::Keyboard::editTransactionName);

    // 67 is in the chord and is marked here as held by the note-edit owner. The next press, at x =
    // 70 on fret 3, is on that note and takes it out.
    processor().getKeyboardStateManager().setKeyState (67, KeyboardStateManager::noteEditOwner, true);
    fretboard.mouseUp (press);
    fretboard.mouseDown (mouseAt (fretboard, {10 + 3 * 20, 3}));
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 66}));

    // Each press was a transaction of its own, so it takes two undos to return to 60, 64, 67.
    processor().getUndoManager().undo();
    processor().getUndoManager().undo();
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 67}));
}

TEST_F (FretboardTest, TimerMarksEveryPositionOfAPitch)
{
    juce::Component window;
    window.setSize (323, 46);
    window.addAndMakeVisible (fretboard);
    // JUCE counts a component as showing only inside a visible window on the desktop, so the
    // fretboard is put into one.
    window.addToDesktop (0);
    window.setVisible (true);

    auto& keyStates = processor().getKeyboardStateManager();
    keyStates.setKeyState (45, KeyboardStateManager::highlightOwner, true);
    keyStates.setKeyState (50, KeyboardStateManager::livePlaybackOwner, true);
    // Called directly, so the test neither waits for the timer nor depends on its rate.
    fretboard.timerCallback();

    for (const auto& p : fretboard.getPositions (45))
        EXPECT_TRUE (fretboard.getString (p.string).getPosition (p.fret).isChordLit());
    // 57 is 45 plus an octave: the same pitch class, but not the highlighted note itself.
    for (const auto& p : fretboard.getPositions (57))
        EXPECT_TRUE (fretboard.getString (p.string).getPosition (p.fret).isClassLit());
    for (const auto& p : fretboard.getPositions (50))
        EXPECT_TRUE (fretboard.getString (p.string).getPosition (p.fret).isSounding());
    // The open top string is an E, which shares its class with neither 45 nor 50.
    EXPECT_FALSE (fretboard.getString (0).getPosition (0).isClassLit());
    window.removeFromDesktop();
}

} // namespace Quorel::UI::Testing
