/*
 * Drives the chord-set panel against a preview processor and checks its layout, status line,
 * record blink and file detection. The fixture replaces the panel's file dialog with a recorder,
 * so a test opens the chooser first and then plays the user's answer with choose(). Parameter
 * changes reach the panel when a test calls handleAsyncUpdate() or timerCallback() itself, so one
 * of them must come before the expectations on title, visibility or status. Detection from a file
 * finishes later, which is why those tests wait in runUntil() until the processor holds the
 * chords.
 */
#include "ui/browse/ChordSetComponent.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
using Core::Parameters::AttachmentValue;

// Holds one panel, its processor and the state of the faked dialog. Tests that need chords to be
// present start with detectMidiProgression(), and the others work on an empty strip.
class ChordSetComponentTest : public ::testing::Test
{
protected:
    ChordSetComponentTest()
    {
        panel.setBounds (0, 0, width, 81);
        // Stands in for the dialog: it notes the options and keeps the completion callback without
        // calling it. The dialog therefore counts as open until a test answers, which lets a test
        // change parameters in between.
        panel.getFileDialog().answer =
            [this] (const Utility::FileDialog::Options& options, Utility::FileDialog::Done done)
        {
            asked.push_back (options);
            pendingAnswer = std::move (done);
        };
    }

    void set (const char* id, int value) { host.parameters().setValue (id, AttachmentValue (value), false); }

    /** Answers the open dialog with a file. */
    void choose (const juce::File& file)
    {
        ASSERT_TRUE (pendingAnswer != nullptr);
        // The stored callback is emptied before it runs, so each answer needs a newly opened
        // dialog. A second choose() without one stops at the assertion above, and a dialog opened
        // from inside the callback could store its own answer without losing it.
        std::exchange (pendingAnswer, nullptr) (juce::URL (file));
    }

    juce::StringArray detected() { return Testing::detectedChordNames (*host.processor); }

    /** Detects the progression from a MIDI file so that the strip holds four chords. */
    void detectMidiProgression()
    {
        const auto file = temporary.folder.getChildFile ("progression.mid");
        ASSERT_TRUE (Testing::writeMidiProgression (file));
        // The mode has to be set before the chooser opens, because the panel takes it at launch: 0
        // asks for MIDI files, 1 for audio files.
        set (Ids::recModes, 0);
        panel.openDetectFileChooser();
        choose (file);
        // The chords arrive some time after the answer, so wait for all four names before a test
        // relies on them.
        ASSERT_TRUE (Testing::runUntil ([this] { return detected().size() == 4; }));
    }

    static constexpr int width = 1292;

    Testing::PreviewProcessor host;
    // Built from host's processor, so host must stay declared above it: members are constructed in
    // this order and destroyed in reverse, and the panel goes before the processor it uses.
    ChordSetComponent panel {*host.processor};
    std::vector<Utility::FileDialog::Options> asked;
    Utility::FileDialog::Done pendingAnswer;
    Testing::ScopedTemporaryFolder temporary;
};

// Section type 1 puts the panel in detect mode and 0 in chord-set mode. The test goes from detect
// to chord set and back, so a control that is hidden but never shown again fails too.
TEST_F (ChordSetComponentTest, LaysOutTheDetectModeAndSwapsToTheChordSetMode)
{
    set (Ids::sectionATrackType, 1);
    panel.handleAsyncUpdate();
    struct Row
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> bounds;
        bool visibleInDetectMode;
    };
    // Bounds are relative to the panel. Those written with width keep a fixed distance from the
    // right edge: the separators start at 1292 - 191 = 1101 and the delete button at 1292 - 108 =
    // 1184. The file button, from x 308 to 336, lies within the mode field, which spans 184 to
    // 364.
    const Row rows[] = {
        {"chord-set field", panel.getChordSetModeSelector(), {184, 22, 172, 34}, false},
        {"record toggle", panel.getRecordToggle(), {122, 19, 38, 38}, true},
        {"status", panel.getStatusLabel(), {442, 19, 300, 38}, true},
        {"mode field", panel.getDetectModeSelector(), {184, 22, 180, 34}, true},
        {"file button", panel.getFileButton(), {308, 25, 28, 28}, true},
        {"separators", panel.getSeparators(), {width - 191, 12, 118, 50}, false},
        {"delete all", panel.getDeleteAllButton(), {width - 108, 15, 44, 44}, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.child.getBounds(), row.bounds);
        // These two are compared by bounds alone here. Their visibility is checked below, after
        // setPanelMode (1). Comparing addresses works because each row refers to the panel's own
        // child.
        if (&row.child != &panel.getSeparators() && &row.child != &panel.getDeleteAllButton())
        {
            EXPECT_EQ (row.child.isVisible(), row.visibleInDetectMode);
        }
    }
    EXPECT_EQ (panel.getTitleLabel().getText(), "Detect");

    panel.setPanelMode (1);
    EXPECT_TRUE (panel.getDeleteAllButton().isVisible());
    EXPECT_TRUE (panel.getSeparators().isVisible());

    host.parameters().setValue (Ids::sectionATrackType, AttachmentValue (0.0f), false);
    panel.handleAsyncUpdate();
    EXPECT_EQ (panel.getTitleLabel().getText(), "Chord Set");
    EXPECT_TRUE (panel.getChordSetModeSelector().isVisible());
    for (auto* hidden : std::initializer_list<juce::Component*> {
             &panel.getRecordToggle(), &panel.getDetectModeSelector(), &panel.getFileButton()})
        EXPECT_FALSE (hidden->isVisible());

    set (Ids::sectionATrackType, 1);
    panel.handleAsyncUpdate();
    EXPECT_EQ (panel.getTitleLabel().getText(), "Detect");
    EXPECT_TRUE (panel.getRecordToggle().isVisible());
}

// With recording off the idle text shows in either mode. With recording on, recModes picks the
// text: 0 for MIDI, 1 for audio.
TEST_F (ChordSetComponentTest, StatusLineFollowsRecordingModeAndTheDetectedChords)
{
    struct Row
    {
        int detectRec, recModes;
        const char* text;
    };
    const Row rows[] = {
        {0, 0, ChordSetComponent::idleText},
        {0, 1, ChordSetComponent::idleText},
        {1, 0, ChordSetComponent::detectingMidiText},
        {1, 1, ChordSetComponent::detectingAudioText},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.detectRec) + " " + juce::String (row.recModes));
        set (Ids::detectRec, row.detectRec);
        set (Ids::recModes, row.recModes);
        panel.timerCallback();
        EXPECT_EQ (panel.getStatusLabel().getText(), row.text);
    }

    set (Ids::detectRec, 0);
    detectMidiProgression();
    // The same settings gave the audio text in the last row above, so an empty status here can
    // only come from the four detected chords.
    set (Ids::detectRec, 1);
    set (Ids::recModes, 1);
    panel.timerCallback();
    EXPECT_EQ (panel.getStatusLabel().getText(), "") << "the detected chords take the place of the text";
}

// Blinking needs both conditions, so each is taken away in turn while the other holds. The first
// step sets no section type and relies on the processor starting in detect mode.
TEST_F (ChordSetComponentTest, TheRecordToggleBlinksOnlyWhileRecordingInDetectMode)
{
    set (Ids::detectRec, 1);
    panel.handleAsyncUpdate();
    panel.timerCallback();
    EXPECT_TRUE (panel.getRecordToggle().getToggleState());
    EXPECT_TRUE (panel.getRecordFader().isFading());

    host.parameters().setValue (Ids::sectionATrackType, AttachmentValue (0.0f), false);
    panel.handleAsyncUpdate();
    panel.timerCallback();
    EXPECT_FALSE (panel.getRecordFader().isFading()) << "hidden in chord-set mode";
    // A fade can stop at any point, so the toggle has to be put back to full opacity or it would
    // stay half transparent.
    EXPECT_EQ (panel.getRecordToggle().getAlpha(), 1.0f);

    set (Ids::sectionATrackType, 1);
    set (Ids::detectRec, 0);
    panel.handleAsyncUpdate();
    panel.timerCallback();
    EXPECT_FALSE (panel.getRecordFader().isFading());
    EXPECT_EQ (panel.getRecordToggle().getAlpha(), 1.0f);
}

// The names are gone as soon as the click returns, without a wait. The status text follows at the
// next timer call, and reads idle because nothing is recording.
TEST_F (ChordSetComponentTest, DeleteAllEmptiesTheDetectedChords)
{
    detectMidiProgression();
    Testing::click (panel.getDeleteAllButton());
    EXPECT_TRUE (detected().isEmpty());
    panel.timerCallback();
    EXPECT_EQ (panel.getStatusLabel().getText(), ChordSetComponent::idleText);
}

TEST_F (ChordSetComponentTest, AMidiFileStopsRecordingAndItsChordsReplaceTheDetectedOnes)
{
    set (Ids::detectRec, 1);
    set (Ids::recModes, 0);
    Testing::click (panel.getFileButton());
    // The faked dialog is still unanswered at this point, so the value shows what the click did
    // before any file was chosen.
    EXPECT_EQ (host.parameters().getValue (Ids::detectRec), 0.0f) << "recording stops before the dialog";
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Select a file");
    EXPECT_EQ (asked[0].patterns, "*.mid;*.midi");

    const auto file = temporary.folder.getChildFile ("progression.mid");
    ASSERT_TRUE (Testing::writeMidiProgression (file));
    choose (file);
    ASSERT_TRUE (Testing::runUntil ([this] { return detected().size() == 4; }));
    EXPECT_EQ (detected().joinIntoString (", "), "C maj, A min, F maj, G maj");
}

TEST_F (ChordSetComponentTest, AWavFileIsAnalysedByTheModeAtLaunch)
{
    set (Ids::recModes, 1);
    panel.openDetectFileChooser();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].patterns, "*.wav;*.mp3;*.aiff;*.flac");

    // Switching the mode while the dialog is open does not change where the file goes.
    set (Ids::recModes, 0);
    const auto file = temporary.folder.getChildFile ("progression.wav");
    ASSERT_TRUE (Testing::writeWavProgression (file));
    choose (file);
    // Both conditions matter: the analyser's timer may deliver chords after the analysis has
    // ended, and four chords during a running analysis need not be the final result. With >= an
    // extra chord ends the wait as well, and the comparison below then shows the wrong list
    // instead of a timeout.
    ASSERT_TRUE (Testing::runUntil (
        [this] { return !host.processor->getAudioAnalyser().isAnalysingFile() && detected().size() >= 4; }));
    EXPECT_EQ (detected().joinIntoString (", "), "C maj, A min, F maj, G maj");
}

TEST_F (ChordSetComponentTest, AFileChosenDuringAnotherAnalysisReplacesItAndThePanelSaysSo)
{
    // Two minutes of audio: its analysis runs far longer than this test's next steps.
    std::vector<Core::Analysis::Testing::SynthChord> chords;
    // Sixteen rounds of a four-chord progression at 2.0 seconds a chord give 16 * 4 * 2 = 128
    // seconds.
    for (int i = 0; i < 16; ++i)
        chords.insert (chords.end(), Testing::progression.begin(), Testing::progression.end());
    const auto longFile = temporary.folder.getChildFile ("long.wav");
    ASSERT_TRUE (Core::Analysis::Testing::writeAudioFile (
        longFile, {Core::Analysis::Testing::synthesise (chords, 2.0, 44100.0)}, 44100.0));
    // Sets the audio mode every time, since the last part of the test leaves it on MIDI, and ends
    // with a timer call so that the status line can be read at once.
    const auto chooseAudio = [this] (const juce::File& file)
    {
        set (Ids::recModes, 1);
        panel.openDetectFileChooser();
        choose (file);
        panel.timerCallback();
    };
    auto& analyser = host.processor->getAudioAnalyser();

    chooseAudio (longFile);
    // The steps below are about interrupting a running analysis, so there is no point in going on
    // if it has already ended.
    ASSERT_TRUE (analyser.isAnalysingFile());
    EXPECT_EQ (panel.getStatusLabel().getText(), ChordSetComponent::analysingFileText + juce::String ("long.wav"));

    // A file that cannot be read leaves the running analysis alone.
    const auto damaged = temporary.folder.getChildFile ("damaged.wav");
    ASSERT_TRUE (damaged.replaceWithText ("RIFF"));
    chooseAudio (damaged);
    EXPECT_EQ (panel.getStatusLabel().getText(), ChordSetComponent::unreadableAudioText);
    // The requested file shows that the refusal came before the analyser was given anything new.
    EXPECT_EQ (analyser.getRequestedFile(), longFile);

    // Another file replaces it: only the new file's chords are detected.
    const auto shortFile = temporary.folder.getChildFile ("progression.wav");
    ASSERT_TRUE (Testing::writeWavProgression (shortFile));
    chooseAudio (shortFile);
    EXPECT_EQ (analyser.getRequestedFile(), shortFile);
    EXPECT_EQ (panel.getStatusLabel().getText(),
               ChordSetComponent::analysingFileText + juce::String ("progression.wav"));
    ASSERT_TRUE (Testing::runUntil ([&] { return !analyser.isAnalysingFile() && detected().size() >= 4; }));
    EXPECT_EQ (detected().joinIntoString (", "), "C maj, A min, F maj, G maj");

    // An analysis that fails once it has started says so as a file that cannot be read does. The
    // garbage stands for a file refused after the panel's check.
    chooseAudio (longFile);
    const auto garbage = temporary.folder.getChildFile ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("this is not a sound"));
    // Calling the analyser directly goes round the panel's own check, which would have refused
    // this file. The panel then learns of the failure at its next timer call.
    analyser.analyseFile (garbage);
    ASSERT_TRUE (Testing::runUntil ([&] { return !analyser.isAnalysingFile(); }));
    panel.timerCallback();
    EXPECT_EQ (panel.getStatusLabel().getText(), ChordSetComponent::unreadableAudioText);

    // A MIDI file chosen meanwhile stops the audio analysis, whose chords would be written over its own.
    chooseAudio (longFile);
    ASSERT_TRUE (analyser.isAnalysingFile());
    const auto midi = temporary.folder.getChildFile ("two.mid");
    // Each entry is a root and the semitones above it: 2 is D, and 2 + {0, 3, 7} gives D, F, A, a
    // minor chord; 7 + {0, 4, 7} gives G, B, D, a major one. Neither the count nor the order
    // matches the audio progression, so a leftover audio chord would show in the joined names.
    ASSERT_TRUE (Testing::writeMidiProgression (midi, {{2, {0, 3, 7}}, {7, {0, 4, 7}}}));
    set (Ids::recModes, 0);
    panel.openDetectFileChooser();
    choose (midi);
    ASSERT_TRUE (Testing::runUntil ([&] { return !analyser.isAnalysingFile(); }));
    // Whatever the stopped analysis left for the timer is not delivered.
    analyser.timerCallback();
    EXPECT_EQ (detected().joinIntoString (", "), "D min, G maj");
}

// Starts with four chords on the strip so that a refused file which cleared them would be noticed.
TEST_F (ChordSetComponentTest, ADamagedOrForeignFileKeepsTheDetectedChordsAndSaysSo)
{
    detectMidiProgression();
    const auto before = detected();

    const auto garbage = temporary.folder.getChildFile ("damaged.mid");
    // The text begins with the tag of a MIDI header chunk, so recognising the tag alone is not
    // enough to accept the file.
    garbage.replaceWithText ("MThd this is not really a MIDI file");
    const auto midi = temporary.folder.getChildFile ("song.mid");
    ASSERT_TRUE (Testing::writeMidiProgression (midi, {{2, {0, 4, 7}}}));
    const auto empty = temporary.folder.getChildFile ("empty.wav");
    empty.create();

    struct Row
    {
        const char* name;
        int recModes;
        juce::File file;
        const char* status;
    };
    // The second row is a valid MIDI file: it is refused because of the mode, not its content.
    const Row rows[] = {
        {"damaged MIDI file", 0, garbage, ChordSetComponent::unreadableMidiText},
        {"MIDI file in audio mode", 1, midi, ChordSetComponent::unreadableAudioText},
        {"empty WAV file", 1, empty, ChordSetComponent::unreadableAudioText},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        set (Ids::recModes, row.recModes);
        panel.openDetectFileChooser();
        choose (row.file);
        panel.timerCallback();
        EXPECT_EQ (panel.getStatusLabel().getText(), row.status);
        EXPECT_EQ (detected(), before);
    }

    // A cancelled dialog changes nothing; asking to record again clears the message.
    panel.openDetectFileChooser();
    // An empty URL is the answer of a cancelled dialog.
    std::exchange (pendingAnswer, nullptr) (juce::URL());
    EXPECT_EQ (detected(), before);
    Testing::click (panel.getRecordToggle());
    panel.timerCallback();
    // The last row left the audio mode on, yet no detecting text appears, because the four chords
    // are still there and take its place.
    EXPECT_EQ (panel.getStatusLabel().getText(), "");
}

// Parameter values read back as floats, while the callback takes ints. Both changes must arrive in
// order, negative values included, and during setValue() itself, as nothing is pumped before the
// check.
TEST_F (ChordSetComponentTest, SemitoneChangesReachTheCallbackAsInts)
{
    std::vector<int> received;
    panel.setSemisChangedFunction ([&] (int value) { received.push_back (value); });
    EXPECT_TRUE (received.empty()) << "setting the callback does not call it";
    host.parameters().setValue (Ids::chordSetSemis, AttachmentValue (-3), false);
    host.parameters().setValue (Ids::chordSetSemis, AttachmentValue (5), false);
    EXPECT_EQ (received, (std::vector<int> {-3, 5}));
}

} // namespace
} // namespace Quorel::UI::Layout
