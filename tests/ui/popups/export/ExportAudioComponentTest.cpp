/*
 * Tests the audio export page from its combo boxes to the written WAV file. A press on the export
 * button asks the file dialog for a target, which the chooser answers from a prepared list, and
 * then starts an export on the processor. The tests wait for that export to end before they look
 * at the file, the collected messages and the button. Failure paths covered are a cancelled
 * dialog, an unwritable target, a session restored during rendering, a transport without a tempo,
 * and a page destroyed before the export ends.
 */
#include "ui/popups/export/ExportAudioComponent.h"

#include "tests/processor/export/ExportFixture.h"
#include "tests/ui/popups/PopUpTestSupport.h"
#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using UI::Testing::ChooserAnswers;
using UI::Testing::MessageAnswers;

/** An audio page on a standalone processor whose main master track holds a one-beat chord. */
class ExportAudioComponentTest : public ::testing::Test
{
protected:
    ExportAudioComponentTest()
    {
        auto* main = fixture.processor->getMainArrangement();
        fixture.addChord (*main->getMasterTrack(), 0.0, 960.0, {60, 64, 67});
        page->setBounds (0, 0, 568, 456);
    }

    Quorel::Testing::ExportFixture fixture;
    // Held by pointer so that a test can destroy the page while the processor lives on. It has to
    // follow the fixture and precede the two answer objects, because members are initialised in
    // the order of their declaration.
    std::unique_ptr<ExportAudioComponent> page = std::make_unique<ExportAudioComponent> (*fixture.processor);
    ChooserAnswers chooser {page->getFileDialog()};
    MessageAnswers messages {page->getMessageDialog()};
    UI::Testing::ScopedFolder folder;
};

TEST_F (ExportAudioComponentTest, TheChoicesGiveTheExportSettings)
{
    struct Case
    {
        const char* name;
        // Combo box item ids, which count from 1 because JUCE uses 0 for no selection. The fields
        // after them are the settings expected from these ids.
        int bitDepth, sampleRate, antiClip, range;
        int bits;
        double rate;
        bool antiClipOn, loop;
    };
    // A row sets all four combos, so its result does not depend on the row before it. For example,
    // ids 2, 3, 1, 2 give 24 bits, 88200 Hz, no anti-clip and the whole arrangement.
    const Case cases[] = {
        {"defaults", 2, 1, 1, 1, 24, 44100.0, false, true},
        {"32-bit float at 96 kHz", 3, 4, 1, 1, 32, 96000.0, false, true},
        {"16-bit at 48 kHz with anti-clip", 1, 2, 2, 1, 16, 48000.0, true, true},
        {"the whole arrangement at 88.2 kHz", 2, 3, 1, 2, 24, 88200.0, false, false},
    };

    // The defaults must be read before the loop, which overwrites the selections.
    EXPECT_EQ (page->getBitDepthCombo().getText(), "24-bit");
    EXPECT_EQ (page->getSampleRateCombo().getText(), "44.1 kHz");
    EXPECT_EQ (page->getAntiClipCombo().getText(), "Off");
    EXPECT_EQ (page->getRangeCombo().getText(), "Loop");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        page->getBitDepthCombo().setSelectedId (c.bitDepth, juce::sendNotificationSync);
        page->getSampleRateCombo().setSelectedId (c.sampleRate, juce::sendNotificationSync);
        page->getAntiClipCombo().setSelectedId (c.antiClip, juce::sendNotificationSync);
        page->getRangeCombo().setSelectedId (c.range, juce::sendNotificationSync);

        const auto settings = page->makeSettings (folder.file ("a.wav"));
        EXPECT_EQ (settings.outputFile, folder.file ("a.wav"));
        EXPECT_EQ (settings.bitsPerSample, c.bits);
        // Exact comparison of doubles works here because these rates are whole numbers and have no
        // rounding error.
        EXPECT_EQ (settings.sampleRate, c.rate);
        EXPECT_EQ (settings.antiClip, c.antiClipOn);
        EXPECT_EQ (settings.loopRange, c.loop);
    }
}

TEST_F (ExportAudioComponentTest, ProgressHidesTheButtonAndFillsTheBarUntilItIsComplete)
{
    page->setProgress (0.5);
    EXPECT_TRUE (page->getProgressBar().isVisible());
    EXPECT_FALSE (page->getExportButton().isVisible());

    // The framework's bar moves towards the value on a timer, so the look is drawn at the value itself.
    auto& progressBar = page->getProgressBar();
    // A cast to a reference throws if the bar has another look, so the test fails here instead of
    // drawing through a null pointer.
    auto& look = dynamic_cast<ExportAudioComponent::ProgressLookAndFeel&> (progressBar.getLookAndFeel());
    const int width = progressBar.getWidth(), height = progressBar.getHeight();
    const auto bar = UI::Style::Testing::render (
        width, height, [&] (juce::Graphics& g) { look.drawProgressBar (g, progressBar, width, height, 0.5, {}); });
    const int y = height / 2;
    // The two samples lie on either side of the boundary. For a bar 508 pixels wide, half progress
    // ends at 254, while the samples are at 127 and 381.
    EXPECT_EQ (bar.getPixelAt (width / 4, y), juce::Colour (0xff000000));
    EXPECT_EQ (bar.getPixelAt (width * 3 / 4, y), juce::Colour (0xff5eadb2));

    // A value of 1.0 counts as finished, so the page returns to its button without a separate
    // call.
    page->setProgress (1.0);
    EXPECT_FALSE (page->getProgressBar().isVisible());
    EXPECT_TRUE (page->getExportButton().isVisible());
}

TEST_F (ExportAudioComponentTest, TheArrangementOrTheLoopIsWrittenAsA24BitWavAt44kHz)
{
    // The loop covers two beats (one second); the arrangement ends after one beat.
    fixture.processor->getTransport().setLoopPointsInTicks (0, 1920);
    struct Case
    {
        int range;
        const char* file;
        bool longerThanASecond;
    };

    // Range id 2 exports the whole arrangement and id 1 the loop, so one session gives two files
    // of different length.
    for (const auto& c : {Case {2, "song.wav", false}, Case {1, "loop.wav", true}})
    {
        SCOPED_TRACE (c.file);
        page->getRangeCombo().setSelectedId (c.range, juce::sendNotificationSync);
        chooser.choices = {folder.file (c.file)};
        // The chooser steps through its choices, so the position goes back to 0 together with the
        // new list; otherwise the second press would look past its single entry.
        chooser.next = 0;
        UI::Testing::press (page->getExportButton());

        // The export may still be running when the press returns, so the file is opened only after
        // the processor reports the end.
        ASSERT_TRUE (UI::Testing::runUntil ([this] { return !fixture.processor->isExportRunning(); }));
        EXPECT_TRUE (page->getExportButton().isVisible());

        juce::WavAudioFormat wav;
        // The format's createReaderFor takes ownership of the raw stream, hence the release; the
        // true makes it delete the stream if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (folder.file (c.file).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        // Two beats last one second, so one beat is 44100 / 2 = 22050 samples. Both files need at
        // least that many, but only the loop, with its empty second beat, reaches 44100.
        EXPECT_GE (reader->lengthInSamples, 22050);
        EXPECT_EQ (reader->lengthInSamples >= 44100, c.longerThanASecond);
    }

    EXPECT_EQ (chooser.opened.at (0).title, "Set Save Location");
    EXPECT_EQ (chooser.opened.at (0).patterns, "*.wav");
    EXPECT_TRUE (messages.shown.isEmpty());
}

TEST_F (ExportAudioComponentTest, ATargetThatCannotBeWrittenIsReportedAndACancelStartsNothing)
{
    page->getRangeCombo().setSelectedId (2, juce::sendNotificationSync);
    // The choices are used in order. The empty file stands for a cancelled dialog, and the second
    // path lies below a plain file, so no folder can be created for it.
    chooser.choices = {juce::File(), folder.file ("not-a-folder").getChildFile ("song.wav")};
    folder.file ("not-a-folder").replaceWithText ("a file");

    UI::Testing::press (page->getExportButton());
    EXPECT_FALSE (fixture.processor->isExportRunning());

    UI::Testing::press (page->getExportButton());
    ASSERT_TRUE (UI::Testing::runUntil ([this] { return !fixture.processor->isExportRunning(); }));
    // One message after two presses: the cancel adds none.
    EXPECT_EQ (messages.shown, juce::StringArray ("Export Audio: The audio file could not be written."));
    EXPECT_TRUE (page->getExportButton().isVisible());
}

// A restore while the export renders replaces the session it started on: the page says the export
// failed, and no file is written.
TEST_F (ExportAudioComponentTest, ARestoreDuringTheExportIsReportedAsAFailure)
{
    // The session is saved before the long chord is added, so restoring it really changes the
    // arrangement under the running export.
    juce::MemoryBlock session;
    fixture.processor->getStateInformation (session);
    auto* main = fixture.processor->getMainArrangement();
    // A chord of 256 bars keeps the renderer busy long enough for the test to catch it midway.
    fixture.addChord (*main->getMasterTrack(), 960.0, 256 * Quorel::Testing::ExportFixture::ticksPerBar, {48});
    page->getRangeCombo().setSelectedId (2, juce::sendNotificationSync);
    chooser.choices = {folder.file ("song.wav")};

    UI::Testing::press (page->getExportButton());
    // Progress strictly between 0 and 1 proves that rendering has begun and has not ended. A
    // restore outside that span would not test the interruption.
    ASSERT_TRUE (UI::Testing::runUntil ([this] { return page->getProgress() > 0.0 && page->getProgress() < 1.0; }));
    fixture.processor->setStateInformation (session.getData(), (int) session.getSize());

    ASSERT_TRUE (UI::Testing::runUntil ([this] { return !fixture.processor->isExportRunning(); }));
    EXPECT_EQ (messages.shown,
               juce::StringArray (juce::String ("Export Audio: ") + ExportAudioComponent::sessionChangedMessage));
    EXPECT_FALSE (folder.file ("song.wav").exists());
    EXPECT_TRUE (page->getExportButton().isVisible());
}

// The transport takes its tempo from the first block: before a host has played one, pressing the
// button says why nothing was exported.
TEST (ExportAudioComponentBeforeAnyBlockTest, SaysTheExportCouldNotStart)
{
    // The factory object comes before the processor so that it is in force during the processor's
    // construction. The processor is prepared but gets no block, which leaves the transport
    // without a tempo.
    const Quorel::Testing::ScopedStandaloneFactory standalone;
    Plugin::PluginAudioProcessor processor (Plugin::Edition::midi());
    processor.prepareToPlay (44100.0, 512);
    ExportAudioComponent page (processor);
    ChooserAnswers chooser {page.getFileDialog()};
    MessageAnswers messages {page.getMessageDialog()};
    UI::Testing::ScopedFolder folder;
    // A writable target is ready, so the failure can't come from the dialog or the path.
    chooser.choices = {folder.file ("song.wav")};

    UI::Testing::press (page.getExportButton());
    EXPECT_FALSE (processor.isExportRunning());
    EXPECT_EQ (messages.shown,
               juce::StringArray (juce::String ("Export Audio: ") + ExportAudioComponent::notStartedMessage));
    EXPECT_FALSE (folder.file ("song.wav").exists());
    EXPECT_TRUE (page.getExportButton().isVisible());
}

TEST_F (ExportAudioComponentTest, ReportsAfterThePageIsGoneAreIgnored)
{
    page->getRangeCombo().setSelectedId (2, juce::sendNotificationSync);
    chooser.choices = {folder.file ("song.wav")};
    UI::Testing::press (page->getExportButton());
    // The page goes right after the start. The export belongs to the processor and must still
    // complete its file, while reports meant for the page arrive during the wait below and must
    // not reach the destroyed object.
    page.reset();

    ASSERT_TRUE (UI::Testing::runUntil ([this] { return !fixture.processor->isExportRunning(); }));
    EXPECT_TRUE (folder.file ("song.wav").existsAsFile());
}

} // namespace
} // namespace Quorel::UI::Layout
