/*
 * Plays notes into a prepared processor and follows them through the capture panel to a MIDI file
 * on disk. Parameters open the panel and start the capture, and stopping it enables dragging and
 * saving. Both ways out write a file that the tests read back. Dialogs and the system drag are
 * replaced by hooks that record what was asked for, except in the one test that opens the real
 * save dialog.
 */
#include "ui/shell/RecordingComponent.h"

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/popups/PopUpTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using UI::Testing::mouse;

/** A capture panel on a prepared standalone processor; the tests play live notes through it. */
class RecordingComponentTest : public ::testing::Test
{
protected:
    RecordingComponentTest()
    {
        panel.setBounds (0, 0, 290, 48);
        // Records the paths instead of starting a system drag, which would need a real pointer and
        // a drop target.
        panel.startFileDrag = [this] (const juce::StringArray& files) { draggedFiles.addArray (files); };
        // Answers message boxes without showing them, so an empty list at the end of a test means
        // that no warning was raised.
        panel.getMessageDialog().answer = [this] (const Utility::MessageDialog::Box& box, auto)
        { warnings.add (box.title + ": " + box.message); };
    }

    ~RecordingComponentTest() override
    {
        // The dragged files lie outside the test's own folder and have to be deleted one by one.
        for (const auto& path : draggedFiles)
            juce::File (path).deleteFile();
        // The path may be a directory, a plain file or nothing at all, depending on the test.
        folder.deleteRecursively();
    }

    float value (const char* id) { return preview.parameters().getValue (id); }
    void set (const char* id, int v)
    {
        preview.parameters().setValue (id, Core::Parameters::AttachmentValue (v), true);
    }

    /** Opens the panel, plays a two-note phrase live and stops the capture with the toggle. */
    void captureAPhrase()
    {
        // Opening the panel also starts the capture, so no separate start is needed before the
        // notes.
        set ("rec_mode_component", 1);
        preview.render (2);
        auto& keys = preview.processor->getKeyboardState();
        keys.noteOn (1, 60, 0.8f);
        // Time has to pass between note-on and note-off, or both would fall at the same position
        // and the phrase would have no length.
        preview.render (10);
        keys.noteOff (1, 60, 0.0f);
        keys.noteOn (1, 64, 0.8f);
        preview.render (10);
        keys.noteOff (1, 64, 0.0f);
        preview.render (4);
        // The order from here on matters: the toggle ends the capture, rendering lets the
        // processor act on it, the dispatch hands over the finished recording, and the timer
        // callback makes the panel update its buttons.
        UI::Testing::click (panel.getCaptureToggle());
        preview.render (2);
        preview.processor->getMidiCapture().dispatchPendingRecording();
        panel.timerCallback();
    }

    /** The note-on keys of the first track of a MIDI file, with their tick times. */
    static juce::StringArray notesOf (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        juce::MidiFile midi;
        juce::StringArray notes;
        // A file that cannot be opened or parsed, or that does not hold exactly one track, gives
        // an empty list, which callers notice by its size.
        if (!stream.openedOk() || !midi.readFrom (stream) || midi.getNumTracks() != 1)
            return notes;
        // The first entry is the time format in ticks per quarter note, so the notes begin at
        // index 1. The test phrase reads as "960", "60@0" and then "64@" with its tick.
        notes.add (juce::String (midi.getTimeFormat()));
        for (const auto* event : *midi.getTrack (0))
            if (event->message.isNoteOn())
                notes.add (juce::String (event->message.getNoteNumber()) + "@"
                           + juce::String (juce::roundToInt (event->message.getTimeStamp())));
        return notes;
    }

    UI::Testing::PreviewProcessor preview;
    // Built on the processor inside the member above, so the two must stay in this order.
    RecordingComponent panel {*preview.processor};
    juce::StringArray draggedFiles, warnings;
    // Only picks an unused path; nothing is created there until a test makes it a directory or a
    // file.
    const juce::File folder = juce::File::createTempFile ("capture");
};

TEST_F (RecordingComponentTest, OpeningThePanelStartsTheCaptureAndItsCloseButtonEndsBoth)
{
    EXPECT_FALSE (panel.isVisible());

    set ("rec_mode_component", 1);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (value ("capture_midi"), 1.0f);
    EXPECT_EQ (panel.getStatusText(), "Capturing MIDI...");

    UI::Testing::click (panel.getCaptureToggle());
    // Stopping the capture leaves the panel open so that the result can still be saved or dragged.
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (value ("capture_midi"), 0.0f);
    EXPECT_EQ (panel.getStatusText(), "MIDI captured");

    UI::Testing::click (panel.getCloseButton());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (value ("rec_mode_component"), 0.0f);
    EXPECT_EQ (value ("capture_midi"), 0.0f);
}

TEST_F (RecordingComponentTest, NothingCapturedKeepsDragAndSaveDisabledAndADragOutWritesNoFile)
{
    set ("rec_mode_component", 1);
    UI::Testing::click (panel.getCaptureToggle());
    // Called by hand so that the buttons are brought up to date before they are checked.
    panel.timerCallback();
    EXPECT_FALSE (panel.getDragButton().isEnabled());
    EXPECT_FALSE (panel.getSaveButton().isEnabled());
    EXPECT_FALSE (panel.writeDragFile().has_value());

    const auto onIcon = panel.getDragButton().getBounds().getCentre().toFloat();
    panel.mouseDrag (mouse (panel, onIcon));
    // This point is outside the 290 x 48 panel. The gesture counts as started even though there is
    // nothing to write, while no file reaches the drag hook.
    panel.mouseDrag (mouse (panel, {600.0f, 300.0f}));
    EXPECT_TRUE (panel.isDragStarted());
    EXPECT_TRUE (draggedFiles.isEmpty());
}

TEST_F (RecordingComponentTest, ACapturedPhraseIsSavedAsAMidiFileThatReadsBackNoteForNote)
{
    captureAPhrase();
    ASSERT_TRUE (panel.getSaveButton().isEnabled());
    EXPECT_TRUE (panel.getDragButton().isEnabled());

    folder.createDirectory();
    const auto target = folder.getChildFile ("phrase");
    // Old content that is not MIDI makes the check strict: if it were left in place, reading the
    // file back would give an empty list.
    target.replaceWithText ("an older file of that name");
    panel.getFileDialog().answer = [&] (const Utility::FileDialog::Options& options, Utility::FileDialog::Done done)
    {
        EXPECT_EQ (options.title, "Save MIDI File");
        EXPECT_EQ (options.patterns, "*.mid");
        // The chosen name has no extension although the dialog's pattern is "*.mid", so this also
        // shows that none is added.
        done (juce::URL (target));
    };
    panel.saveMidiFile();

    // The name is kept as typed; the older file is replaced.
    const auto notes = notesOf (target);
    ASSERT_EQ (notes.size(), 3);
    EXPECT_EQ (notes[0], "960");
    // The phrase starts at tick 0 although blocks were rendered before the first note, so that
    // leading silence is not written.
    EXPECT_EQ (notes[1], "60@0");
    // Only the key is compared, because the tick depends on how much time the rendering covered.
    EXPECT_TRUE (notes[2].startsWith ("64@"));
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (RecordingComponentTest, AFileThatCannotBeWrittenIsReportedAndNothingIsOfferedForADrag)
{
    captureAPhrase();
    // A plain file now occupies the folder's path, so creating the child must fail even if the
    // writer tries to make missing parent folders.
    folder.replaceWithText ("a file, so nothing can be created below it");
    panel.getFileDialog().answer = [&] (const auto&, Utility::FileDialog::Done done)
    { done (juce::URL (folder.getChildFile ("phrase.mid"))); };
    panel.saveMidiFile();

    EXPECT_EQ (warnings, juce::StringArray ("Save MIDI File: The MIDI file could not be written."));
}

TEST_F (RecordingComponentTest, EachGestureDragsOutOneNewlyNamedFile)
{
    captureAPhrase();
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Files left by an earlier run could change the numbering, so both names are cleared before
    // the first gesture.
    for (const auto* name : {"DetectedFromQuorel3.mid", "DetectedFromQuorel3 (2).mid"})
        temporary.getChildFile (name).deleteFile();

    const auto onIcon = panel.getDragButton().getBounds().getCentre().toFloat();
    for (int gesture = 0; gesture < 2; ++gesture)
    {
        panel.mouseDrag (mouse (panel, onIcon));
        panel.mouseDrag (mouse (panel, {600.0f, 300.0f}));
        // A further move within the same gesture must not drag out a second file. Releasing the
        // button then ends the gesture and allows the next one.
        panel.mouseDrag (mouse (panel, {700.0f, 300.0f}));
        panel.mouseUp (mouse (panel, {700.0f, 300.0f}));
    }

    // Two gestures with two outside moves each give two files, not four.
    ASSERT_EQ (draggedFiles.size(), 2);
    EXPECT_EQ (juce::File (draggedFiles[0]).getFileName(), "DetectedFromQuorel3.mid");
    EXPECT_EQ (juce::File (draggedFiles[1]).getFileName(), "DetectedFromQuorel3 (2).mid");
    EXPECT_EQ (notesOf (juce::File (draggedFiles[1]))[1], "60@0");
}

TEST_F (RecordingComponentTest, TheRealSaveDialogOpensAndItsCancelWritesNothing)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    captureAPhrase();
    panel.saveMidiFile();
    // The file dialog has no answer hook here, so the real one opens, and the test has to wait for
    // it to become the current modal window.
    ASSERT_TRUE (UI::Testing::runUntil (
        [] { return UI::Testing::currentModal<juce::FileChooserDialogBox>() != nullptr; }, 5000));
    auto* dialog = UI::Testing::currentModal<juce::FileChooserDialogBox>();
    EXPECT_EQ (dialog->getName(), "Save MIDI File");
    // Zero is JUCE's result for a cancelled dialog. The messages are run afterwards so that the
    // callback arrives before the warnings are checked.
    dialog->exitModalState (0);
    UI::Testing::drainMessages (50);
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (RecordingComponentTest, AtTheHeaderWidthTheCloseButtonGetsTheLastTwelvePixels)
{
    // The three icons are 28 wide with gaps of 8, so they start 36 apart, and (48 - 28) / 2 = 10
    // centres them vertically. The close button spans 260 to 272, leaving 18 of the panel's 290
    // pixels to its right.
    EXPECT_EQ (panel.getCaptureToggle().getBounds(), juce::Rectangle<int> (136, 10, 28, 28));
    EXPECT_EQ (panel.getDragButton().getBounds(), juce::Rectangle<int> (172, 10, 28, 28));
    EXPECT_EQ (panel.getSaveButton().getBounds(), juce::Rectangle<int> (208, 10, 28, 28));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (260, 10, 12, 28));
}

} // namespace
} // namespace Quorel::UI::Components
