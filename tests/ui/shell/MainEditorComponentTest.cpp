/*
 * Drives the editor's main component on a real processor and checks what a user would see: which
 * parts show and where, the chord name, detection from dropped or chosen files, the questions
 * before work is lost, and the MIDI file built from dragged clips. Input goes in as parameter
 * values, held keys, file drops or direct calls, and results are read from the components and the
 * processor's models. Changes that arrive through the message queue need drainMessages before they
 * can be read, and state refreshed by a timer or poll is brought up to date by calling that
 * callback by hand. Dialogs are answered by hooks, so no window waits for a user.
 */
#include "ui/shell/MainEditorComponent.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/UndoManager.h"
#include "state/Browse.h"
#include "theory/scales/ScalesData.h"
#include "ui/popups/about/AboutPopUpComponent.h"
#include "ui/shell/DraggedClipsMidiFile.h"

#include "tests/support/HeldKeys.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/browse/BrowseFixtures.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Layout
{
namespace
{

/** A main component on a real processor (a plug-in, not the standalone application) with the
    editor's pop-up manager, at its fixed size. */
class MainEditorComponentTest : public ::testing::Test
{
protected:
    // The size is set once the members exist, so the tests can compare bounds in fixed pixels.
    MainEditorComponentTest() { main.setBounds (0, 0, MainEditorComponent::width, MainEditorComponent::height); }

    // This body runs before the members are destroyed, so messages still queued are delivered
    // while the component, the pop-ups and the processor are alive.
    ~MainEditorComponentTest() override { UI::Testing::drainMessages(); }

    void setParameter (const char* id, float value) { processor.getParameterManager().setValue (id, value, false); }
    float parameter (const char* id) { return processor.getParameterManager().getValue (id); }

    // The keys are the whole set held from now on, not an addition to it: a test moves from chord
    // to chord with one call each, and an empty list releases them.
    void hold (std::initializer_list<int> keys) { Quorel::Testing::holdKeys (processor, keys); }

    // The order of these four members matters: the processor is built after the data root exists,
    // popUps needs the processor, and main needs both. Destruction runs the other way, so main
    // goes first and the data root last.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    PopUpManager popUps {processor};
    MainEditorComponent main {processor, popUps};
};

// Checks bounds and parent separately, because a part can have its place laid out without being a
// child of the main component.
TEST_F (MainEditorComponentTest, ShowsOnlyTheDisplayedPartsWhereTheLayoutPutsThem)
{
    // The bounds below hold for mode 0, where the keyboard is 48 pixels high; mode 1 would move
    // the keyboard and shorten the pages.
    setParameter ("key_fret_mode", 0.0f);
    UI::Testing::drainMessages();

    struct Row
    {
        juce::Component* part;
        juce::Rectangle<int> bounds;
        // Whether main is the direct parent. It is false for parts that keep their bounds but are
        // not shown, such as the tempo slider at rest here.
        bool child;
    };
    // The three pages share one rectangle, and only Browse is a child. The heights join up: a page
    // from 49 is 447 high and ends at 496, where the keyboard starts, and that ends at 496 + 48 =
    // 544.
    const Row rows[] = {
        {&main.getLogo(), {17, 12, 189, 26}, true},           {&main.getSettingsMenuToggle(), {1254, 11, 28, 28}, true},
        {&main.getChordLabel(), {731, 9, 202, 31}, true},     {&main.getOutputMeter(), {1137, 16, 72, 16}, true},
        {&main.getPageSwitch(), {134, 8, 146, 43}, false},    {&main.getPlayToggle(), {595, 11, 28, 28}, false},
        {&main.getTransportLabel(), {731, 9, 73, 31}, false}, {&main.getTempoSlider(), {864, 9, 69, 31}, false},
        {&main.getMidiCapture(), {302, 6, 290, 38}, false},   {main.getKeyboardPanel(), {1, 496, 1290, 48}, true},
        {main.getBrowsePage(), {1, 49, 1290, 447}, true},     {main.getCreatePage(), {1, 49, 1290, 447}, false},
        {main.getArrangePage(), {1, 49, 1290, 447}, false},
    };
    for (const auto& row : rows)
    {
        // The panels and pages come as pointers that can be null, so this must stop the test
        // before the name is read through one.
        ASSERT_NE (row.part, nullptr);
        SCOPED_TRACE (row.part->getName());
        EXPECT_EQ (row.part->getBounds(), row.bounds);
        // Compares two truth values, so a part that is a child but should not be fails as well.
        EXPECT_EQ (row.part->getParentComponent() == &main, row.child);
    }
    EXPECT_NE (main.getMainTrackPanel()->getParentComponent(), &main);
    EXPECT_TRUE (main.getBrowsePage()->isVisible());

    // The eleven pop-ups are hidden children over the whole area.
    for (auto* popUp : popUps.getPopUps())
    {
        EXPECT_EQ (popUp->getParentComponent(), &main);
        EXPECT_FALSE (popUp->isVisible());
        // The height of 543 from y = 1 ends at 544, the lower edge of the keyboard, so a pop-up
        // covers the header, the page and the keyboard.
        EXPECT_EQ (popUp->getBounds(), juce::Rectangle<int> (1, 1, 1290, 543));
    }
}

// Expects the layout and the visible page to follow parameter changes once the messages are
// drained, whichever thread made the change.
TEST_F (MainEditorComponentTest, PagesAndKeyboardFollowTheirParametersAlsoFromAnotherThread)
{
    setParameter ("key_fret_mode", 0.0f);
    UI::Testing::drainMessages();
    EXPECT_EQ (main.getKeyboardPanel()->getBounds(), juce::Rectangle<int> (1, 496, 1290, 48));
    EXPECT_EQ (main.getBrowsePage()->getBounds(), juce::Rectangle<int> (1, 49, 1290, 447));

    // The keyboard grows by 48 pixels upwards and the page gives up the same amount: 496 - 48 =
    // 448 for the keyboard's top, and 447 - 48 = 399 for the page's height, so the two still meet.
    setParameter ("key_fret_mode", 1.0f);
    UI::Testing::drainMessages();
    EXPECT_EQ (main.getKeyboardPanel()->getBounds(), juce::Rectangle<int> (1, 448, 1290, 96));
    EXPECT_EQ (main.getBrowsePage()->getBounds(), juce::Rectangle<int> (1, 49, 1290, 399));

    for (const float tab : {1.0f, 2.0f})
    {
        // The join ends the other thread before the drain, so the value is certainly set and the
        // test does not race with it. The components are then read from the test's own thread.
        std::thread ([this, tab] { setParameter ("main_tabs", tab); }).join();
        UI::Testing::drainMessages();
        EXPECT_FALSE (main.getBrowsePage()->isVisible()) << tab;
    }

    setParameter ("main_tabs", 0.0f);
    UI::Testing::drainMessages();
    EXPECT_TRUE (main.getBrowsePage()->isVisible());
}

TEST_F (MainEditorComponentTest, TheDetectedChordIsNamedInTheHeader)
{
    // A scale is chosen first because the spelling of a chord name depends on it: the same Db F Ab
    // reads "C#/Db maj" with no scale and "C# maj" in C major.
    processor.getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());

    // The notes C, E and G, with the root lowest. The name takes the place of the tempo and
    // transport parts, which are therefore expected to be hidden.
    hold ({60, 64, 67});
    EXPECT_TRUE (main.getChordLabel().isVisible());
    EXPECT_EQ (main.getChordLabel().getText(), "C maj");
    EXPECT_FALSE (main.getTempoSlider().isVisible());
    EXPECT_FALSE (main.getTransportLabel().isVisible());

    // The same three pitch classes with E (64) as the lowest note, so the name gains the bass
    // after a slash.
    hold ({64, 67, 72});
    EXPECT_EQ (main.getChordLabel().getText(), "C maj / E") << "the bass is named when it is not the root";

    hold ({62});
    EXPECT_TRUE (main.getChordLabel().getText().contains ("Unison"));

    // With nothing held the chord name goes and the tempo and time signature come back.
    hold ({});
    EXPECT_FALSE (main.getChordLabel().isVisible());
    EXPECT_TRUE (main.getTempoSlider().isVisible());
    EXPECT_TRUE (main.getTimeSignatureSlider().isVisible());
}

TEST_F (MainEditorComponentTest, ADroppedFileStartsTheDetectionItsKindAsks)
{
    // TemporaryFile supplies an unused path here; the directory itself is made by createDirectory.
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    folder.createDirectory();

    // The upper-case extension checks that the kind of file is recognised whatever the case.
    const auto midiFile = folder.getChildFile ("Progression.MID");
    {
        juce::MidiMessageSequence notes;
        for (const int key : {60, 64, 67})
        {
            // addEvent keeps the sequence in time order, so the pairs can be added key by key: the
            // three note-ons still come before the note-offs at 1920.
            notes.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0.0);
            notes.addEvent (juce::MidiMessage::noteOff (1, key), 1920.0);
        }
        juce::MidiFile file;
        // At 960 ticks per quarter note, the 1920 ticks of the chord are two beats.
        file.setTicksPerQuarterNote (960);
        file.addTrack (notes);
        // The stream closes at the end of this block, so the file is complete on disk before it is
        // dropped.
        juce::FileOutputStream stream (midiFile);
        ASSERT_TRUE (file.writeTo (stream));
    }

    const auto flacFile = folder.getChildFile ("Chord.flac");
    {
        juce::FlacAudioFormat flac;
        // The writer owns the stream. Both go at the end of the block, which finishes the FLAC
        // file before anything reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::FileOutputStream (flacFile), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // One second of a mono sine at middle C: 44100 samples at 44100 Hz.
        juce::AudioBuffer<float> sound (1, 44100);
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (0, i,
                             0.3f * std::sin (juce::MathConstants<float>::twoPi * 261.63f * (float) i / 44100.0f));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples()));
    }

    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    // The test creates none of the /tmp files yet expects some to be accepted, so the answer must
    // come from the extension. Two files together are refused although either would do alone.
    const Case cases[] = {
        {{midiFile.getFullPathName()}, true},
        {{flacFile.getFullPathName()}, true},
        {{"/tmp/a.wav"}, true},
        {{"/tmp/a.MP3"}, true},
        {{"/tmp/a.aiff"}, true},
        {{"/tmp/a.xml"}, false},
        {{"/tmp/a.txt"}, false},
        {{midiFile.getFullPathName(), flacFile.getFullPathName()}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (main.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");
        // The hover mark must agree with the interest, so a refused drag leaves no mark. The exit
        // below ends one case's drag before the next begins.
        main.fileDragEnter (c.files, 10, 10);
        EXPECT_EQ (main.isFileDragHovering(), c.interested);
        main.fileDragExit (c.files);
    }

    // Recording is switched on beforehand so that the 0 expected after the drop shows that the
    // drop turned it off.
    setParameter ("detect_rec", 1.0f);
    main.filesDropped ({midiFile.getFullPathName()}, 10, 10);
    EXPECT_EQ (parameter ("rec_modes"), 0.0f);
    EXPECT_EQ (parameter ("detect_rec"), 0.0f);
    EXPECT_EQ (parameter ("section_A_track_type_chordset_or_analyse"), 1.0f);
    // The arrangement is handed out as a weak pointer; locking it keeps it alive for the check
    // that follows.
    const auto analysed = processor.getAnalyseArrangement().lock();
    ASSERT_NE (analysed, nullptr);
    EXPECT_EQ (analysed->getMasterTrack()->getClipUids().size(), 1u) << "the file's one chord is detected";

    // An audio file switches rec_modes to 1, where the MIDI file left 0.
    main.filesDropped ({flacFile.getFullPathName()}, 10, 10);
    EXPECT_EQ (parameter ("rec_modes"), 1.0f);
    EXPECT_FALSE (main.isFileDragHovering());

    // Two files do nothing.
    setParameter ("rec_modes", 0.0f);
    // One FLAC file would have changed the 0 to 1, so a value still at 0 shows that the drop was
    // ignored.
    main.filesDropped ({flacFile.getFullPathName(), flacFile.getFullPathName()}, 10, 10);
    EXPECT_EQ (parameter ("rec_modes"), 0.0f);

    // The audio file is analysed in the background. This gives it up to 500 waits of 10 ms, five
    // seconds, to finish before the fixture is taken down.
    for (int wait = 0; wait < 500 && processor.getAudioAnalyser().isAnalysingFile(); ++wait)
        juce::Thread::sleep (10);
}

/** Files no reader takes, as users have met them, and what the Detect panel says of each. */
struct DamagedFile
{
    const char* name;
    const char* fileName;
    // The exact content of the file; an empty block stands for a file of zero bytes.
    juce::MemoryBlock bytes;
    // Selects both the rec_modes value used when the file is chosen and the message expected, for
    // audio or for MIDI.
    bool audio;
};

// Builds the files byte by byte, so each has one known defect and needs no file from disk.
std::vector<DamagedFile> damagedFiles()
{
    // Runs a writing function on a memory stream and returns what it wrote, so a file can be spelt
    // out field by field inside the table.
    const auto bytesOf = [] (const std::function<void (juce::MemoryOutputStream&)>& write)
    {
        juce::MemoryOutputStream out;
        write (out);
        return out.getMemoryBlock();
    };

    return {
        {"a WAV cut off inside its format chunk (29 bytes)", "cut.wav",
         bytesOf (
             [] (juce::MemoryOutputStream& out)
             {
                 out.write ("RIFF", 4);
                 // The RIFF size counts what follows the first 8 bytes: 29 - 8 = 21. It agrees
                 // with the file, so the damage lies in the format chunk alone.
                 out.writeInt (21);
                 out.write ("WAVEfmt ", 8);
                 // The chunk promises 16 bytes but 2 + 2 + 4 + 1 = 9 follow, so a reader runs out
                 // of data in the middle of a field.
                 out.writeInt (16);
                 out.writeShort (1);
                 out.writeShort (1);
                 out.writeInt (44100);
                 out.writeByte (0);
             }),
         true},
        {"a damaged MIDI file", "damaged.mid", juce::MemoryBlock ("MThd this is not really a MIDI file", 35), false},
        {"a tiny AIFF with a sample size of 99 bits", "odd.aiff",
         bytesOf (
             [] (juce::MemoryOutputStream& out)
             {
                 out.write ("FORM", 4);
                 // The form holds the type "AIFF" (4), the COMM chunk (8 of header and 18 of data)
                 // and the SSND chunk (8 of header and 10 of data), 48 bytes together.
                 out.writeIntBigEndian (4 + 26 + 18);
                 out.write ("AIFFCOMM", 8);
                 // The 18 bytes are the channel count (2), the frame count (4), the sample size
                 // (2) and the sample rate (10).
                 out.writeIntBigEndian (18);
                 out.writeShortBigEndian (1);
                 out.writeIntBigEndian (1);
                 // The sizes of the chunks are consistent, so a reader gets as far as this
                 // impossible sample size before it has a reason to refuse the file.
                 out.writeShortBigEndian (99);
                 // 44100 as an 80-bit extended number.
                 for (const int byte : {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0})
                     out.writeByte ((char) byte);
                 out.write ("SSND", 4);
                 // Ten bytes: the offset (4), the block size (4) and two bytes of sound.
                 out.writeIntBigEndian (10);
                 out.writeIntBigEndian (0);
                 out.writeIntBigEndian (0);
                 out.writeShort (0);
             }),
         true},
        {"an empty FLAC file", "empty.flac", {}, true},
    };
}

// Goes by the size of the first image, so both must have the same size for the count to mean
// anything; the caller takes them from one area.
int countChangedPixels (const juce::Image& a, const juce::Image& b)
{
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            changed += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;
    return changed;
}

// Detects a good progression first, then feeds in each damaged file both ways and expects the
// chords, the scale and the ranking to stay as they were. Nothing is reset between the rounds, so
// a change made by one file would show in the later ones too.
TEST_F (MainEditorComponentTest, ADamagedFileDroppedOrChosenKeepsTheDetectedChordsAndSaysSoOverThem)
{
    const UI::Testing::ScopedTemporaryFolder temporary;
    const auto progression = temporary.folder.getChildFile ("progression.mid");
    ASSERT_TRUE (UI::Testing::writeMidiProgression (progression));
    main.filesDropped ({progression.getFullPathName()}, 10, 10);
    const auto detected = UI::Testing::detectedChordNames (processor);
    ASSERT_EQ (detected.joinIntoString (", "), "C maj, A min, F maj, G maj");
    // The scale and the ranking are noted before the first damaged file, as the values to compare
    // with after each.
    const auto scale = processor.getBrowse().getSelectedScaleId();
    const auto ranking = processor.getBrowse().getAnalyseResults();

    auto* browse = main.getBrowsePage();
    ASSERT_NE (browse, nullptr);
    auto* panel = browse->getDetectionPanel();
    ASSERT_NE (panel, nullptr);
    Utility::FileDialog::Done pendingAnswer;
    panel->getFileDialog().answer = [&] (const Utility::FileDialog::Options&, Utility::FileDialog::Done done)
    { pendingAnswer = std::move (done); };

    // Where the status line shows, with the chords there and nothing to say.
    auto& status = panel->getStatusLabel();
    // Called directly so that the status text is brought up to date without waiting for the timer.
    panel->timerCallback();
    ASSERT_EQ (status.getText(), "");
    // The label's bounds are relative to its parent, so they are converted to the Browse page's
    // coordinates before the page is drawn.
    const auto area = browse->getLocalArea (status.getParentComponent(), status.getBounds());
    // The page is drawn rather than the label alone, so the picture includes whatever lies over or
    // under the label. Passing false keeps the image at the full size of the area.
    const auto quiet = browse->createComponentSnapshot (area, false);

    for (const auto& damaged : damagedFiles())
        for (const bool dropped : {true, false})
        {
            SCOPED_TRACE (juce::String (damaged.name) + (dropped ? ", dropped" : ", chosen"));
            const auto file = temporary.folder.getChildFile (damaged.fileName);
            // replaceWithData deletes the file for no bytes.
            ASSERT_TRUE (damaged.bytes.isEmpty()
                             ? file.create().wasOk()
                             : file.replaceWithData (damaged.bytes.getData(), damaged.bytes.getSize()));
            ASSERT_EQ (file.getSize(), (juce::int64) damaged.bytes.getSize());

            if (dropped)
            {
                main.filesDropped ({file.getFullPathName()}, 10, 10);
            }
            else
            {
                // A drop sets the mode from the kind of file, but the chooser is opened for the
                // mode already set, so it must match the file first.
                setParameter ("rec_modes", damaged.audio ? 1.0f : 0.0f);
                panel->openDetectFileChooser();
                ASSERT_TRUE (pendingAnswer != nullptr);
                // The callback is taken out before it runs, so the assertion above fails in the
                // next round if the chooser does not open again.
                std::exchange (pendingAnswer, nullptr) (juce::URL (file));
            }
            panel->timerCallback();

            EXPECT_EQ (UI::Testing::detectedChordNames (processor), detected);
            EXPECT_EQ (processor.getBrowse().getSelectedScaleId(), scale);
            EXPECT_EQ (processor.getBrowse().getAnalyseResults(), ranking) << "the ranking is not redone";
            EXPECT_EQ (status.getText(),
                       damaged.audio ? ChordSetComponent::unreadableAudioText : ChordSetComponent::unreadableMidiText);
            const auto shown = browse->createComponentSnapshot (area, false);
            // More than a tenth of the area must differ, so text that is set but hidden behind the
            // chords fails. An area of 300 by 40 pixels, for example, needs over 1200 changed
            // pixels.
            EXPECT_GT (countChangedPixels (quiet, shown), area.getWidth() * area.getHeight() / 10)
                << "the message shows over the detected chords";
        }
}

// Follows one count of questions through the test: none without history, one cancelled, one
// accepted, and one for a preset load.
TEST_F (MainEditorComponentTest, NewSessionAsksOnlyWhenThereIsHistoryToLose)
{
    juce::StringArray asked;
    int reply = 0;
    // Answers at once, inside the call that asks. The reply is read through a reference, so the
    // test changes the answer by assigning to it: 0 cancels and 1 goes ahead.
    main.getMessageDialog().answer = [&] (const Utility::MessageDialog::Box& box, Utility::MessageDialog::Done done)
    {
        asked.add (box.title + ": " + box.message);
        done (reply);
    };

    auto& arrangement = *processor.getMainArrangement();
    const auto tracksAtStart = arrangement.getTracks().size();

    main.newSession();
    EXPECT_TRUE (asked.isEmpty());

    // This edit enters the undo history, which is what makes the next call ask.
    arrangement.createTrack ({false, "Keys"}, Core::Sequencer::ActionContext {});
    ASSERT_TRUE (processor.getUndoManager().canUndo());
    main.newSession();
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0], "New Session: Warning - your changes will be lost. Do you want to proceed?");
    EXPECT_EQ (processor.getMainArrangement()->getTracks().size(), tracksAtStart + 1) << "Cancel keeps the project";

    reply = 1;
    main.newSession();
    // The accepted session change is given its messages before the track count is read from the
    // current arrangement.
    UI::Testing::drainMessages();
    EXPECT_EQ (processor.getMainArrangement()->getTracks().size(), tracksAtStart);

    // A preset load asks the same way.
    processor.getMainArrangement()->createTrack ({false, "Pads"}, Core::Sequencer::ActionContext {});
    reply = 0;
    bool loaded = false;
    ASSERT_TRUE (processor.getPresetManager()->loadHook != nullptr);
    // The hook receives the rest of the load as a function and must not run it when the reply is
    // 0.
    processor.getPresetManager()->loadHook ([&loaded] { loaded = true; });
    // Two questions came from newSession and the third from the preset load.
    EXPECT_EQ (asked.size(), 3);
    EXPECT_TRUE (asked[2].startsWith ("Load Preset?: "));
    EXPECT_FALSE (loaded);
}

TEST_F (MainEditorComponentTest, TheMainMenuAndTheLogoOpenTheirPopUps)
{
    auto menu = main.createMainMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items.joinIntoString ("|"), "New Session|Reset to Default Size|Help Menu|Settings Menu")
        << "the audio settings are the standalone application's";

    // Runs the item's action directly, so no menu has to be opened on screen.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Help Menu")
            it.getItem().action();
    EXPECT_EQ (popUps.getVisiblePopUp(), &popUps.getAbout());
    EXPECT_EQ (popUps.getAbout().getSelectedTab(), 1);

    // Hidden first, so that finding the About pop-up again proves the logo opened it.
    popUps.hideAll();
    main.mouseDown (UI::Testing::mouse (main.getLogo(), {10.0f, 10.0f}));
    EXPECT_EQ (popUps.getVisiblePopUp(), &popUps.getAbout());
}

TEST_F (MainEditorComponentTest, TheUnsoloToggleShowsWhileATrackIsSoloedAndClearsThem)
{
    // This test works on a processor of its own because it needs a track with a playback engine to
    // solo.
    UI::Testing::PreviewProcessor preview;
    PopUpManager previewPopUps (*preview.processor);
    MainEditorComponent previewMain (*preview.processor, previewPopUps);

    // The toggle learns of solo states when playback is polled, so each change is followed by a
    // poll before its visibility is checked.
    previewMain.pollPlayback();
    EXPECT_FALSE (previewMain.getUnsoloToggle().isVisible());

    using Engine = ::Quorel::Playback::PlaybackEngine;
    auto* engine = preview.processor->getPlaybackEngineManager()->getEngineForTrack (preview.keysUid);
    ASSERT_NE (engine, nullptr);
    engine->getParameterAttachment (Engine::getParameterId (Engine::soloParameter))->setValue (1.0f, true, false);
    previewMain.pollPlayback();
    EXPECT_TRUE (previewMain.getUnsoloToggle().isVisible());
    EXPECT_TRUE (previewMain.getUnsoloToggle().getToggleState());

    // triggerClick posts the click as a message, so the track is still soloed until the queue is
    // drained.
    previewMain.getUnsoloToggle().triggerClick();
    UI::Testing::drainMessages();
    EXPECT_FALSE (engine->isSoloed());
    previewMain.pollPlayback();
    EXPECT_FALSE (previewMain.getUnsoloToggle().isVisible());
}

// Pages are deleted and built anew while the header and the pop-ups stay the same children. The
// order of children is checked as well, since later children are drawn in front.
TEST_F (MainEditorComponentTest, ARestoreRebuildsThePagesAndKeepsTheHeader)
{
    auto* logoBefore = &main.getLogo();
    main.unloadPages();
    EXPECT_EQ (main.getKeyboardPanel(), nullptr);
    EXPECT_EQ (main.getBrowsePage(), nullptr);
    // The four are the logo, the settings toggle, the chord label and the output meter, the header
    // parts that are children while no page is loaded.
    EXPECT_EQ (main.getNumChildComponents(), 4 + popUps.getPopUps().size()) << "the header and the pop-ups stay";
    main.rebuildPages();
    ASSERT_NE (main.getKeyboardPanel(), nullptr);
    ASSERT_NE (main.getBrowsePage(), nullptr);
    EXPECT_NE (main.getBrowsePage()->getScalePanel(), nullptr) << "the new Browse page is loaded";
    EXPECT_TRUE (main.getBrowsePage()->isVisible());
    EXPECT_EQ (main.getKeyboardPanel()->getParentComponent(), &main);
    // The same address means the header was kept and not rebuilt.
    EXPECT_EQ (&main.getLogo(), logoBefore);
    EXPECT_EQ (popUps.getPopUps().getLast()->getParentComponent(), &main);
    // The pop-ups stay above the pages.
    EXPECT_GT (main.getIndexOfChildComponent (popUps.getPopUps().getFirst()),
               main.getIndexOfChildComponent (main.getKeyboardPanel()));
}

// Builds a file from clips that start late, one listed twice and one that does not exist, then
// adds a clip on another track and reads the written file back.
TEST (DraggedClipsMidiFile, PlacesTheClipsFromTheEarliestAndOneTrackPerTrack)
{
    UI::Testing::PreviewProcessor preview;
    auto& main = *preview.processor->getMainArrangement();

    auto& master = *main.getTrack (preview.masterUid);
    // Neither clip starts at 0, so the test can tell whether times are counted from the earliest
    // dragged clip: 1920 becomes 0 and 3840 becomes 1920.
    master.moveClip (Core::Sequencer::ActionContext::notifyOnly(), preview.chordUid, 1920.0);
    const auto second = preview.addChordClip (preview.masterUid);
    master.moveClip (Core::Sequencer::ActionContext::notifyOnly(), second, 3840.0);
    ASSERT_EQ (master.getClipStart (second), 3840.0);
    const auto keys = preview.addChordClip (preview.keysUid);

    Utility::DraggedItemInfo drag;
    // The second clip is listed twice and must be written once; the uid 999999 belongs to no clip
    // and must be passed over.
    drag.items = {{main.getUid(), preview.masterUid, preview.chordUid},
                  {main.getUid(), preview.masterUid, second},
                  {main.getUid(), preview.masterUid, second},
                  {main.getUid(), preview.masterUid, 999999}};

    const auto oneTrack = Utility::DraggedClipsMidiFile::build (*preview.processor, drag);
    ASSERT_TRUE (oneTrack.has_value());
    ASSERT_EQ (oneTrack->getNumTracks(), 1);
    EXPECT_EQ (oneTrack->getTimeFormat(), 960);
    const auto& events = *oneTrack->getTrack (0);
    // Two clips of three notes, with an on and an off for each note: 2 x 3 x 2 = 12. The repeated
    // clip would have made it 18.
    ASSERT_EQ (events.getNumEvents(), 12) << "two chords of three notes, each once";
    EXPECT_EQ (events.getEventTime (0), 0.0);
    // The second clip starts at 1920 and its notes last 960 ticks, so the last note-off is at 1920
    // + 960 - 1 = 2879.
    EXPECT_EQ (events.getEventTime (events.getNumEvents() - 1), 1920.0 + 960.0 - 1.0) << "offs a tick early";
    // Counts the second chord's note-ons at its shifted start; without the shift they would be at
    // 3840.
    int onsAt1920 = 0;
    for (int i = 0; i < events.getNumEvents(); ++i)
        onsAt1920 += events.getEventPointer (i)->message.isNoteOn() && events.getEventTime (i) == 1920.0 ? 1 : 0;
    EXPECT_EQ (onsAt1920, 3);

    drag.items.push_back ({main.getUid(), preview.keysUid, keys});
    const auto twoTracks = Utility::DraggedClipsMidiFile::build (*preview.processor, drag);
    ASSERT_TRUE (twoTracks.has_value());
    EXPECT_EQ (twoTracks->getNumTracks(), 2);

    const auto written = Utility::DraggedClipsMidiFile::writeToTemporaryFile (*twoTracks);
    EXPECT_TRUE (written.getFileName().startsWith ("Quorel 3 Midi"));
    EXPECT_TRUE (written.hasFileExtension (".mid"));
    juce::FileInputStream input (written);
    juce::MidiFile readBack;
    EXPECT_TRUE (readBack.readFrom (input));
    EXPECT_EQ (readBack.getNumTracks(), 2);
    written.deleteFile();

    // With no existing clip left in the drag there is nothing to write, and build returns no file
    // instead of an empty one.
    drag.items = {{main.getUid(), preview.masterUid, 999999}};
    EXPECT_FALSE (Utility::DraggedClipsMidiFile::build (*preview.processor, drag).has_value());
}

} // namespace
} // namespace Quorel::UI::Layout
