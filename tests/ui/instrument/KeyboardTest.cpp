/*
 * Tests the on-screen keyboard on a real desktop window, with a preview processor behind it. Mouse
 * events and parameter changes go in; the tests then read the key states, the chord clip, the undo
 * history or the drawn pixels. Edits reach the clip through the shared selection, so the editing
 * tests first enter chord edit mode and then select the chord. Where a result depends on a timer,
 * the test calls timerCallback itself, which keeps the moment of the update under its control.
 */
#include "ui/instrument/Keyboard.h"

#include "detection/midi/MidiAnalyser.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundManager.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/UndoManager.h"

#include "tests/playback/sampler/RenderedBank.h"
#include "tests/ui/instrument/InstrumentTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Testing
{
using Components::Keyboard;
namespace Ids = Plugin::ParameterIds;

namespace
{
struct KeyboardTest : ::testing::Test
{
    KeyboardTest()
    {
        // The framework keyboard finds the key under the mouse only on a window on the desktop.
        window.setSize (Keyboard::designWidth, 96);
        keyboard.setBounds (0, 0, Keyboard::designWidth, 96);
        window.addAndMakeVisible (keyboard);
        window.addToDesktop (0);
        window.setVisible (true);
        chord = main().getClip (preview.chordUid);
    }
    ~KeyboardTest() override { window.removeFromDesktop(); }

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }
    Core::Sequencer::Arrangement& main() { return *processor().getMainArrangement(); }
    KeyboardStateManager& keyStates() { return processor().getKeyboardStateManager(); }

    /** A press and release of a key, through the framework keyboard's mouse handling. */
    void clickKey (int note, float y = 80.0f)
    {
        // The default y of 80 in a height of 96 lies below the black keys, so the centre of a
        // white key is hit. A black key would need a smaller y.
        const auto area = keyboard.getRectangleForKey (note);
        const auto event = mouseAt (keyboard, {area.getCentreX(), y});
        keyboard.mouseDown (event);
        keyboard.mouseUp (event);
    }

    // The order of these members matters: selection and keyboard call processor() in their
    // initialisers, so preview comes first. The keyboard is destroyed before the window that shows
    // it.
    PreviewProcessor preview;
    juce::Component window;
    Keyboard::ClipSelection& selection = processor().getClipSelection();
    Keyboard keyboard {processor(), processor().getKeyboardState(), &selection};
    std::shared_ptr<Core::Sequencer::Clip> chord;
};
} // namespace

TEST_F (KeyboardTest, FitsTheDesignWidthOrTheWholeRange)
{
    // 28 white keys are four octaves, so the design width shows keys 36 to 83.
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 1292.0f / 28.0f);
    EXPECT_LE (keyboard.getRectangleForKey (83).getRight(), 1292.5f);

    // All 52 white keys of 21..108 fit at 1292 / 28 each: the range is stretched over the width.
    keyboard.setSize (52 * 47 + 10, 96);
    // The width is 2454, while 52 keys at 46.14 need about 2400, so each key grows to about 47.19.
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 21);
    EXPECT_NEAR (keyboard.getRectangleForKey (108).getRight(), (float) keyboard.getWidth(), 0.01f);
}

TEST_F (KeyboardTest, PlayedKeysSoundAndAreDetected)
{
    // The master track's engine plays a small rendered sound bank.
    ASSERT_TRUE (::Quorel::Testing::RenderedBank::installInto (DataFolders::getSoundsFolder()));
    auto* engine = processor().getPlaybackEngineManager()->getEngineForTrack (preview.masterUid);
    ASSERT_NE (engine, nullptr);
    engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (::Quorel::Testing::RenderedBank::bankId));
    // Polls for up to 2000 * 10 ms = 20 seconds until the sampler holds a sound; the assertion
    // below ends the test if none arrives.
    for (int wait = 0; wait < 2000 && engine->getSampler()->getNumSounds() == 0; ++wait)
        juce::Thread::sleep (10);
    ASSERT_GT (engine->getSampler()->getNumSounds(), 0);
    preview.render (20);

    struct Detections : Core::Analysis::MidiAnalyser::Observer
    {
        void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& chord) override
        {
            // Notifications with a null chord are not counted, so held is the number of chords
            // actually reported.
            held += chord != nullptr ? 1 : 0;
        }
        int held = 0;
    } detections;
    // Declared after detections, so it is destroyed first and never outlives the observer it was
    // given.
    const Core::Sequencer::ScopedObserver<Detections, Core::Analysis::MidiAnalyser> observing (
        detections, processor().getMidiAnalyser());

    const auto area = keyboard.getRectangleForKey (60);
    const auto event = mouseAt (keyboard, {area.getCentreX(), 80.0f});
    // The key stays down while the blocks are rendered and the analyser runs; the release comes
    // only after both checks.
    keyboard.mouseDown (event);
    EXPECT_TRUE (processor().getKeyboardState().isNoteOn (1, 60));

    float peak = 0.0f;
    for (int block = 0; block < 10; ++block)
    {
        preview.render (1);
        // Keeps the loudest block, so the sound may begin in any of the ten.
        peak = juce::jmax (peak, preview.buffer.getMagnitude (0, 0, PreviewProcessor::blockSize));
    }
    // Called by hand so that the count does not depend on when the analyser's timer would fire.
    processor().getMidiAnalyser().timerCallback();
    EXPECT_GT (peak, 0.01f) << "the sampler plays the pressed key";
    EXPECT_EQ (detections.held, 1) << "the analyser hears the key like played MIDI";

    keyboard.mouseUp (event);
    EXPECT_FALSE (processor().getKeyboardState().isNoteOn (1, 60));
}

TEST_F (KeyboardTest, KeyswitchMarksFollowTheCreateTool)
{
    struct Row
    {
        int createMode, modulationTool, expected;
    };
    // In create mode 1 the modulation tool decides the count; for the other modes the tool stays
    // at 0. The step from 7 to 5 to 0 also shows that marks of the row before are taken away.
    const Row rows[] = {{4, 0, 7}, {3, 0, 5}, {0, 0, 0}, {2, 0, 0}, {1, 0, 3},
                        {1, 1, 2}, {1, 2, 7}, {1, 3, 4}, {1, 4, 4}};

    setParameter (processor(), Ids::mainTabs, 1.0f);
    setParameter (processor(), "bind_keyswitches_on", 1.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.createMode) + "/" + juce::String (row.modulationTool));
        setParameter (processor(), Ids::createModMode, (float) row.modulationTool);
        setParameter (processor(), Ids::createMode, (float) row.createMode);
        EXPECT_EQ (keyboard.getKeyswitchCount(), row.expected);
        // The marks run upwards from key 36: a count of 5 means 36 to 40 are marked while 41 and
        // 42 are not.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (keyStates().hasKeyState (36 + i, KeyboardStateManager::bindZoneSelectorOwner), i < row.expected);
    }

    // The last row left keys 36 to 39 marked, so the empty result shows that switching off clears
    // them.
    setParameter (processor(), "bind_keyswitches_on", 0.0f);
    EXPECT_TRUE (keyStates().getKeysWithState (KeyboardStateManager::bindZoneSelectorOwner, true).empty());
}

TEST_F (KeyboardTest, ChordEditClicksAddAndRemoveNotesOneUndoStepEach)
{
    enterChordEditMode (processor());
    ASSERT_TRUE (keyboard.isEditMode());
    selection.addItem (chord, true);
    auto& undo = processor().getUndoManager();

    clickKey (72);
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 67, 72}));
    EXPECT_EQ (undo.getUndoDescription(), Keyboard::editTransactionName);

    // Keys of the edited chord carry the note-edit mark: a click removes the note.
    keyStates().setKeyState (64, KeyboardStateManager::noteEditOwner, true);
    clickKey (64);
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 67, 72}));

    // The first undo brings back 64 and the second takes out 72, so each click is a step of its
    // own. The redo repeats only the first click.
    undo.undo();
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 67, 72}));
    undo.undo();
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 67}));
    undo.redo();
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 67, 72}));
}

TEST_F (KeyboardTest, VelocityClicksSetTheVelocityByHeight)
{
    enterChordEditMode (processor(), 1);
    selection.addItem (chord, true);
    const auto height = (float) keyboard.getHeight();

    struct Row
    {
        int note;
        float y;
        int expected;
    };
    // A black key reaches 127 at two thirds of the height.
    const Row rows[] = {{60, 0.0f, 1},
                        {60, height, 127},
                        {64, height / 2.0f, 63},
                        {61, (float) (int) (height * 0.666f), 127}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.note);
        Core::Sequencer::NoteSequence& sequence = *chord->getNoteSequence();
        // The note is passed in directly, so only the height of the event matters and its x of 10
        // selects no key.
        keyboard.editNoteVelocity (sequence, row.note, mouseAt (keyboard, {10.0f, row.y}));
        EXPECT_EQ ((int) keyStates().getKeyVelocity (row.note), row.expected);
    }

    // The rows above stored velocities only; a click sets them on the chord's notes of that key.
    clickKey (64, 95.0f);
    // For key 64 the click gives 95 / 96 * 127 = 125.7, cut to 125. Key 60 has the 127 of its
    // second row, which replaced the 1 of the first, and 67 keeps its 100.
    for (const auto& note : chord->getNoteSequence()->getSortedNotes())
        EXPECT_EQ ((int) note->velocity, note->key == 64   ? (int) (95.0f / height * 127.0f)
                                         : note->key == 60 ? 127 // set by the row at full height
                                                           : 100);
    EXPECT_EQ (processor().getUndoManager().getUndoDescription(), "NoteSequence::setVelocity");
}

TEST_F (KeyboardTest, AnEmptyMainTrackGetsAOneNoteChordFirst)
{
    enterChordEditMode (processor());
    auto master = main().getMasterTrack();
    // Takes the only clip off the master track, so the click below finds nothing to edit.
    master->detachClip (preview.chordUid, Core::Sequencer::ActionContext::notifyOnly());
    ASSERT_TRUE (master->getClipUids().empty());

    clickKey (62);
    ASSERT_EQ (master->getClipUids().size(), 1u);
    const auto created = main().getClip (master->getClipUids().back());
    // The new clip must be selected, because the next click adds its note to the selected clip.
    EXPECT_TRUE (selection.contains (created));
    EXPECT_EQ (chordKeys (*created), (std::vector<int> {62})) << "the creating click edits nothing";

    clickKey (65);
    EXPECT_EQ (chordKeys (*created), (std::vector<int> {62, 65}));
}

TEST_F (KeyboardTest, VoiceGroupingBlocksEditsAndAlertsOncePerStreak)
{
    int alerts = 0;
    // Counts the alerts in place of showing them, and checks the title of each.
    processor().showAlert = [&alerts] (const juce::String& title, const juce::String&)
    {
        EXPECT_EQ (title, "Voice Grouping Enabled");
        ++alerts;
    };
    enterChordEditMode (processor());
    selection.addItem (chord, true);

    setParameter (processor(), "global_voice_grouping_power", 1.0f);
    clickKey (72);
    clickKey (74);
    EXPECT_EQ (alerts, 1);
    EXPECT_EQ (chordKeys (*chord), (std::vector<int> {60, 64, 67}));

    // One click with grouping off comes between the blocked ones, so the next blocked click starts
    // a new streak and the count goes from 1 to 2.
    setParameter (processor(), "global_voice_grouping_power", 0.0f);
    clickKey (72);
    setParameter (processor(), "global_voice_grouping_power", 1.0f);
    clickKey (74);
    EXPECT_EQ (alerts, 2);
}

TEST_F (KeyboardTest, LeavingEditModeClearsTheEditMarks)
{
    enterChordEditMode (processor());
    keyStates().setKeysState ({60, 64}, KeyboardStateManager::noteEditOwner, true);

    // Still in edit mode, but for velocities: the marks of 60 and 64 move from one owner to the
    // other instead of vanishing.
    setParameter (processor(), Ids::noteEditMode, 1.0f);
    EXPECT_EQ (keyStates().getKeysWithState (KeyboardStateManager::velocityEditOwner, true),
               (std::vector<int> {60, 64}));
    EXPECT_TRUE (keyStates().getKeysWithState (KeyboardStateManager::noteEditOwner, true).empty());

    // A value other than 127, so that the check at the end proves the velocity was reset on
    // leaving edit mode.
    keyStates().setKeyVelocity (60, 20.0f);
    setParameter (processor(), Ids::createMode, 2.0f);
    EXPECT_TRUE (keyStates().getKeysWithState (KeyboardStateManager::velocityEditOwner, true).empty());
    EXPECT_FLOAT_EQ (keyStates().getKeyVelocity (60), 127.0f);
}

TEST_F (KeyboardTest, DrawsKeysFromTheStateCopyTakenByTheTimer)
{
    // At this width the whole range is visible; at the design width key 108 would lie outside it.
    window.setSize (52 * 47 + 10, 96);
    keyboard.setSize (window.getWidth(), 96);

    // The highest key of the range, a bound key and an in-scale pressed key.
    struct Row
    {
        int note, owner;
        std::uint32_t expected;
    };
    const Row rows[] = {{108, KeyboardStateManager::noteEditOwner, 0xFF43A17F},
                        {50, KeyboardStateManager::boundKeyOwner, 0xFFEFB465},
                        {53, KeyboardStateManager::scaleOwner, 0xFF5592E3},
                        {55, KeyboardStateManager::bindZoneSelectorOwner, 0xFFA3C051},
                        {57, KeyboardStateManager::chordToneKeyOwner, 0xFF906DF5}};
    // Samples the middle of the key two pixels above its lower edge, where the coloured bar is
    // drawn.
    const auto barPixel = [this] (int note)
    {
        const auto area = keyboard.getRectangleForKey (note).getSmallestIntegerContainer();
        return keyboard.createComponentSnapshot (area).getPixelAt (area.getWidth() / 2, area.getHeight() - 2).getARGB();
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.note);
        keyStates().setKeyState (row.note, row.owner, true);
        // The state is already set, but the pixel may change only after timerCallback has run.
        EXPECT_NE (barPixel (row.note), row.expected) << "drawn from the copy until the timer runs";
        keyboard.timerCallback();
        EXPECT_EQ (barPixel (row.note), row.expected);
    }

    // Key 53 still has its scale mark from the rows above; this adds the sounding state to it.
    keyStates().setKeyState (53, KeyboardStateManager::livePlaybackOwner, true);
    keyboard.timerCallback();
    const auto area = keyboard.getRectangleForKey (53).getSmallestIntegerContainer();
    const auto pressed =
        keyboard.createComponentSnapshot (area).getPixelAt (area.getWidth() / 2, area.getHeight() - 30);
    const juce::Colour scaleBlue (0xFF5592E3);
    // Adds the red and blue differences and allows 12 in total, since the fill need not match the
    // scale colour exactly.
    EXPECT_LE (std::abs (pressed.getRed() - scaleBlue.getRed()) + std::abs (pressed.getBlue() - scaleBlue.getBlue()),
               12)
        << "a sounding in-scale key is filled";

    // In edit mode a pass-through key is drawn without its bound colours.
    keyStates().setKeyState (50, KeyboardStateManager::boundKeyHighlightOwner, true);
    enterChordEditMode (processor());
    keyboard.timerCallback();
    EXPECT_NE (barPixel (50), 0xFFEFB465u);
}

} // namespace Quorel::UI::Testing
