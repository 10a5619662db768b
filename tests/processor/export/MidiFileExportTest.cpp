#include "processor/export/MidiFileExport.h"

#include "tests/processor/export/ExportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

using Testing::ExportFixture;
using TrackEvents = std::vector<std::string>;

/** "tick on|off key" per note event, sorted, per track; anything else is listed by its description. */
std::vector<TrackEvents> describe (const juce::MidiFile& file)
{
    std::vector<TrackEvents> tracks;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        TrackEvents events;
        for (const auto* event : *file.getTrack (t))
        {
            const auto& message = event->message;
            const auto tick = std::to_string (juce::roundToInt (message.getTimeStamp()));
            if (message.isNoteOn())
                events.push_back (tick + " on " + std::to_string (message.getNoteNumber()));
            else if (message.isNoteOff())
                events.push_back (tick + " off " + std::to_string (message.getNoteNumber()));
            else if (!message.isEndOfTrackMetaEvent())
                events.push_back (tick + " " + message.getDescription().toStdString());
        }
        std::sort (events.begin(), events.end());
        tracks.push_back (events);
    }
    return tracks;
}

/** The file as the framework reads it back; ticks per quarter note in ticks. */
std::vector<TrackEvents> readWithFramework (const juce::File& file, int& ticks)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    int type = 0;
    if (!stream.openedOk() || !midi.readFrom (stream, true, &type) || type != 1)
        return {};
    ticks = midi.getTimeFormat();
    return describe (midi);
}

constexpr const char* midoScript = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print("type", m.type, "ticks", m.ticks_per_beat)
for track in m.tracks:
    print("track")
    tick = 0
    for msg in track:
        tick += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            print(tick, "on", msg.note)
        elif msg.type in ("note_on", "note_off"):
            print(tick, "off", msg.note)
        elif msg.type != "end_of_track":
            print(tick, msg.type)
)";

/** The system's Python when it has mido (Debian's python3-mido), else the first on the PATH that has
    it; empty when none has. */
juce::String findPythonWithMido()
{
    for (const juce::String python : {"/usr/bin/python3", "python3"})
    {
        int exitCode = -1;
        Testing::runProgram ({python, "-c", "import mido"}, exitCode);
        if (exitCode == 0)
            return python;
    }
    return {};
}

/** The file as mido reads it back, in the same form; empty when mido cannot be run. */
std::vector<TrackEvents> readWithMido (const juce::File& file, juce::String& header)
{
    int exitCode = -1;
    const auto output =
        Testing::runProgram ({findPythonWithMido(), "-c", midoScript, file.getFullPathName()}, exitCode);
    if (exitCode != 0)
        return {};

    std::vector<TrackEvents> tracks;
    auto lines = juce::StringArray::fromLines (output.trim());
    header = lines[0];
    for (int i = 1; i < lines.size(); ++i)
    {
        if (lines[i] == "track")
            tracks.emplace_back();
        else if (!tracks.empty())
            tracks.back().push_back (lines[i].toStdString());
    }
    for (auto& events : tracks)
        std::sort (events.begin(), events.end());
    return tracks;
}

bool midoAvailable() { return findPythonWithMido().isNotEmpty(); }

TrackEvents sorted (TrackEvents events)
{
    std::sort (events.begin(), events.end());
    return events;
}

/** A main arrangement of three tracks besides the master: chords from bar 5, an empty track, and a
    clip cut from a longer one, which plays from its content offset. */
struct ThreeTracks : ExportFixture
{
    ThreeTracks()
    {
        auto chords = addSamplerTrack();
        addChord (*chords, 4 * ticksPerBar, 1920.0, {60, 64, 67});
        // Bar 8's second half into bar 9: across the end of a loop over bars 5 to 8.
        addChord (*chords, 7 * ticksPerBar + 1920.0, ticksPerBar, {72});
        addSamplerTrack();

        auto cut = addSamplerTrack();
        auto* main = processor->getMainArrangement();
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "cut"}, {false, false}, quiet);
        for (const auto& [key, start] : {std::pair {50, 0.0}, std::pair {52, 960.0}})
            main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, start, 480.0},
                                                                {.undoable = false, .newTransaction = false});
        cut->attachClip (uid, {5 * ticksPerBar, 1920.0, 960.0}, quiet);
    }

    juce::File exportFile (const MidiExportSettings& settings)
    {
        EXPECT_TRUE (processor->exportMidiFile (settings));
        return settings.outputFile;
    }
};

struct ScopedFolder
{
    ScopedFolder() { folder.createDirectory(); }
    ~ScopedFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    const juce::TemporaryFile temporary;
    const juce::File folder {temporary.getFile()};
};

// A loop over bars 5 to 8, one MIDI track per arrangement track: times count from the loop start,
// every note ends a tick before its clip's end and a tick early, the note across the loop end is cut
// there, the empty track is written, and the cut clip plays only what follows its content offset.
TEST (MidiFileExportTest, ALoopExportCountsFromTheLoopStartWithOneTrackPerArrangementTrack)
{
    ThreeTracks fixture;
    ScopedFolder folder;
    fixture.processor->getTransport().setLoopPointInQuarterNotes (16.0f, 32.0f);
    const auto file = fixture.exportFile ({folder.file ("loop.mid"), true, false});

    const std::vector<TrackEvents> expected {
        {},
        sorted ({"0 on 60", "0 on 64", "0 on 67", "1918 off 60", "1918 off 64", "1918 off 67", "13440 on 72",
                 "15359 off 72"}),
        {},
        sorted ({"3840 on 52", "4319 off 52"}),
    };

    int ticks = 0;
    EXPECT_EQ (readWithFramework (file, ticks), expected);
    EXPECT_EQ (ticks, 960);

    if (!midoAvailable())
        GTEST_SKIP() << "python3-mido is not installed (scripts/install-deps installs it): not read with mido";

    juce::String header;
    EXPECT_EQ (readWithMido (file, header), expected);
    EXPECT_EQ (header, "type 1 ticks 960");
}

TEST (MidiFileExportTest, ASingleTrackExportMergesTheWholeArrangement)
{
    ThreeTracks fixture;
    ScopedFolder folder;
    // An empty loop falls back to the whole arrangement.
    fixture.processor->getTransport().setLoopPointInQuarterNotes (8.0f, 8.0f);
    const auto file = fixture.exportFile ({folder.file ("all.mid"), true, true});

    const std::vector<TrackEvents> expected {
        sorted ({"15360 on 60", "15360 on 64", "15360 on 67", "17278 off 60", "17278 off 64", "17278 off 67",
                 "19200 on 52", "19679 off 52", "28800 on 72", "32638 off 72"})};

    int ticks = 0;
    EXPECT_EQ (readWithFramework (file, ticks), expected);

    if (!midoAvailable())
        GTEST_SKIP() << "python3-mido is not installed (scripts/install-deps installs it): not read with mido";

    juce::String header;
    EXPECT_EQ (readWithMido (file, header), expected);
}

TEST (MidiFileExportTest, NothingToExportOrAnUnwritableTargetGivesFalse)
{
    ScopedFolder folder;
    {
        ExportFixture empty;
        empty.addSamplerTrack();
        empty.processor->getTransport().setLoopPointInQuarterNotes (4.0f, 4.0f);
        EXPECT_FALSE (empty.processor->exportMidiFile ({folder.file ("empty.mid"), false, false}));
        EXPECT_FALSE (empty.processor->exportMidiFile ({folder.file ("empty.mid"), true, false}))
            << "an empty loop falls back to the whole arrangement";
        EXPECT_FALSE (folder.file ("empty.mid").exists());
    }

    ThreeTracks fixture;
    const auto blocker = folder.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    EXPECT_FALSE (fixture.processor->exportMidiFile ({blocker.getChildFile ("song.mid"), false, false}));

    // An existing file is replaced.
    const auto file = folder.file ("song.mid");
    ASSERT_TRUE (file.replaceWithText ("old"));
    EXPECT_TRUE (fixture.processor->exportMidiFile ({file, false, false}));
    int ticks = 0;
    EXPECT_EQ (readWithFramework (file, ticks).size(), 4u);
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

} // namespace
} // namespace Quorel::Plugin
