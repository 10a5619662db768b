/*
 * Tests the MIDI export page in two steps: how its two combos map to export settings, and what a
 * press on the export button writes. The second test places a chord in the main arrangement,
 * answers the dialog with a cancel and then a file, and reads that file back with JUCE's MIDI
 * reader.
 */
#include "ui/popups/export/ExportMidiComponent.h"

#include "tests/processor/export/ExportFixture.h"
#include "tests/ui/popups/PopUpTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

TEST (ExportMidiComponentTest, TheChoicesGiveTheRangeAndTrackFormat)
{
    Plugin::PluginAudioProcessor processor (Plugin::Edition::midi());
    ExportMidiComponent page (processor);

    struct Case
    {
        int range, format;
        bool loop, single;
    };
    // Range id 1 means the loop and format id 1 a single track. The third case mixes the ids, {2,
    // 1}, to show that the two choices do not affect each other.
    for (const auto& c : {Case {1, 1, true, true}, Case {2, 2, false, false}, Case {2, 1, false, true}})
    {
        page.getRangeCombo().setSelectedId (c.range, juce::sendNotificationSync);
        page.getTrackFormatCombo().setSelectedId (c.format, juce::sendNotificationSync);
        const auto settings = page.makeSettings (juce::File ("/tmp/a.mid"));
        EXPECT_EQ (settings.loopRange, c.loop);
        EXPECT_EQ (settings.singleTrack, c.single);
    }
}

TEST (ExportMidiComponentTest, TheChosenFileGetsTheMainArrangementsNotesAndACancelWritesNothing)
{
    Quorel::Testing::ExportFixture fixture;
    fixture.addChord (*fixture.processor->getMainArrangement()->getMasterTrack(), 960.0, 960.0, {60, 64, 67});
    ExportMidiComponent page (*fixture.processor);
    UI::Testing::ChooserAnswers chooser (page.getFileDialog());
    UI::Testing::ScopedFolder folder;
    chooser.choices = {juce::File(), folder.file ("song.mid")};

    UI::Testing::press (page.getExportButton());
    // Counting the files catches one written under some other name as well.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    UI::Testing::press (page.getExportButton());
    EXPECT_EQ (chooser.opened.at (1).title, "Save MIDI location:");

    juce::FileInputStream stream (folder.file ("song.mid"));
    juce::MidiFile midi;
    ASSERT_TRUE (stream.openedOk() && midi.readFrom (stream));
    // A positive time format is the number of ticks per quarter note, so file ticks can be
    // compared directly with arrangement ticks.
    EXPECT_EQ (midi.getTimeFormat(), 960);
    // Notes are gathered from each track, so the result does not depend on which one holds them.
    // The chord placed at tick 960 gives "60@960", "64@960" and "67@960", in that order.
    juce::StringArray notes;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            if (event->message.isNoteOn())
                notes.add (juce::String (event->message.getNoteNumber()) + "@"
                           + juce::String (juce::roundToInt (event->message.getTimeStamp())));
    EXPECT_EQ (notes, juce::StringArray ({"60@960", "64@960", "67@960"}));
}

} // namespace
} // namespace Quorel::UI::Layout
