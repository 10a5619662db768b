#include "tests/playback/engine/EngineFixture.h"

#include <algorithm>
#include <set>

namespace Quorel::Playback::Testing
{
namespace
{

class PlaybackEngineTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        track = addTrack();
        makeManager();
    }

    std::vector<Event> notesOn (std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;

        for (const int note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        engineOf (*track).queueMidi (midi);
        return block();
    }

    std::vector<Event> notesOff (std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;

        for (const int note : notes)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        engineOf (*track).queueMidi (midi);
        return block();
    }

    std::shared_ptr<Core::Sequencer::Track> track;
};

TEST_F (PlaybackEngineTest, ClipNotesSoundAtTheirSamplesWithTheTransport)
{
    addClip (*track, quarter, 2 * quarter, {{0, 480, 60}, {480, 480, 64}});
    transport.start (0.0);

    const std::vector<Event> expected {on (24000, 60), off (36000, 60), on (36000, 64), off (48000, 64)};
    EXPECT_EQ (run (60000), expected);
}

// A loop wrap inside a block: a note running past the loop end stops exactly at the wrap sample,
// and the notes at the loop start follow in the same block.
TEST_F (PlaybackEngineTest, LoopWrapInsideABlockEndsNotesAtTheWrapAndStartsTheLoopAgain)
{
    addClip (*track, 0, 5 * quarter, {{0, quarter, 60}, {3.5 * quarter, quarter, 67}});
    transport.setLoopPointInQuarterNotes (0.0f, 4.0f);
    transport.setIsLooping (true);
    transport.start (0.0);

    const std::vector<Event> expected {on (0, 60),      off (24000, 60), on (84000, 67),
                                       off (96000, 67), on (96000, 60),  off (120000, 60)};
    EXPECT_EQ (run (121000), expected);
}

// A relocation lets go of every note that does not sound at the new position, at the jump; a
// note that still covers the new position keeps sounding.
TEST_F (PlaybackEngineTest, RelocationReleasesOnlyTheNotesThatDoNotCoverTheNewPosition)
{
    struct Row
    {
        const char* name;
        double to;
        std::vector<Event> afterJump;
    };

    const Row rows[] = {
        {"behind the note", 8.0, {off (0, 60)}},
        {"inside the note", 2.0, {off (48000, 60)}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto lane = addTrack();
        makeManager();
        addClip (*lane, 0, 4 * quarter, {{0, 4 * quarter, 60}});
        transport.setTransportPosition (0.0);
        transport.start (0.0);
        run (24000);

        transport.setTransportPosition (row.to);
        elapsed = 0;
        auto events = run (50000);
        events.erase (
            std::remove_if (events.begin(), events.end(), [] (const Event& e) { return std::get<2> (e) != 60; }),
            events.end());
        EXPECT_EQ (events, row.afterJump);

        transport.stop (Transport::StopSource::User);
        block();
        arrangement->deleteTrack (lane->getUid(), notifying);
    }
}

TEST_F (PlaybackEngineTest, StoppingSendsAsManyNoteOffsAsNoteOnsWereSent)
{
    addClip (*track, 0, 4 * quarter, {{0, 4 * quarter, 60}});
    transport.start (0.0);
    EXPECT_EQ (run (512), std::vector<Event> {on (0, 60)});
    notesOn ({60});

    transport.stop (Transport::StopSource::User);
    const auto start = elapsed;
    EXPECT_EQ (block(), (std::vector<Event> {off (start, 60), off (start, 60)}));
    EXPECT_TRUE (block().empty());
}

// Overlapping note-ons of one note keep it sounding until the last is released, and the receiver
// gets as many note-offs as note-ons; unmatched note-offs are dropped, uncounted notes pass.
TEST_F (PlaybackEngineTest, NoteBalancing)
{
    EXPECT_EQ (notesOn ({60, 60}).size(), 2u);
    EXPECT_TRUE (notesOff ({60}).empty());
    auto start = elapsed;
    EXPECT_EQ (notesOff ({60}), (std::vector<Event> {off (start, 60), off (start, 60)}));

    start = elapsed;
    EXPECT_EQ (notesOff ({5}), std::vector<Event> {off (start, 5)});
    EXPECT_TRUE (notesOff ({60}).empty());
}

TEST_F (PlaybackEngineTest, AnAllNotesOffRequestReleasesWhatWasSent)
{
    notesOn ({60, 64});
    engineOf (*track).requestAllNotesOff();
    auto events = block();
    std::sort (events.begin(), events.end());
    EXPECT_EQ (events, (std::vector<Event> {off (elapsed - blockSize, 60), off (elapsed - blockSize, 64)}));
    EXPECT_TRUE (notesOff ({60, 64}).empty());
}

// A block in which every note of every channel starts, and the all-notes-off that releases them,
// fit the buffers prepared for the block size: the render's MIDI output keeps its storage (a
// MidiBuffer grows through realloc, which the allocation counter does not see).
TEST_F (PlaybackEngineTest, AFullBlockAndItsAllNotesOffFitThePreparedBuffers)
{
    constexpr int channels = 16, firstNote = 12, notes = 128 - firstNote;
    juce::MidiBuffer midi;

    for (int channel = 1; channel <= channels; ++channel)
        for (int note = firstNote; note < 128; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);

    auto& engine = engineOf (*track);
    const auto& output = engine.getMidiOutput();
    const auto* storage = output.data.begin();

    engine.queueMidi (midi);
    render();
    EXPECT_EQ (output.getNumEvents(), channels * notes);
    engine.requestAllNotesOff();
    render();
    EXPECT_EQ (output.getNumEvents(), channels * notes);

    EXPECT_EQ (output.data.begin(), storage);
}

TEST_F (PlaybackEngineTest, EditingWhilePlayingKeepsOnlyTheNotesAtThePlayhead)
{
    auto first = addClip (*track, 0, 4 * quarter, {{0, 4 * quarter, 60}, {0, 4 * quarter, 62}});
    transport.start (0.0);
    run (24000);

    const auto second = arrangement->createClip ({Core::Sequencer::Clip::noteSequenceContent, "clip"}, {false, false},
                                                 Core::Sequencer::ActionContext::allClear());
    arrangement->getClip (second)->getNoteSequence()->createNote ({60, 100, 0, 4 * quarter},
                                                                  {.undoable = false, .newTransaction = false});
    track->detachClip (first->getUid(), notifying);
    track->attachClip (second, 0, 4 * quarter, notifying);

    const auto start = elapsed;
    EXPECT_EQ (run (80000), (std::vector<Event> {off (start, 62), off (96000, 60)}));
}

TEST_F (PlaybackEngineTest, ChangingTheOutputChannelReleasesSoundingNotesOnTheOldChannel)
{
    addClip (*track, 0, 2 * quarter, {{0, 2 * quarter, 60}});
    transport.start (0.0);
    run (512);

    engineOf (*track).setOutputChannel (2);
    EXPECT_EQ (run (48000), (std::vector<Event> {off (512, 60, 1), off (48000, 60, 2)}));

    engineOf (*track).setOutputChannel (0);
    transport.setTransportPosition (0.0);
    EXPECT_TRUE (run (24000).empty());
}

// The engine's first channel choice undone takes the channel key away: the notes go back to the
// default channel the getter reads, and redo takes them to the chosen one again.
TEST_F (PlaybackEngineTest, UndoingTheFirstOutputChannelChoicePlaysOnTheDefaultChannelAgain)
{
    addClip (*track, 0, quarter, {{0, 480, 60}});
    undoManager.clearUndoHistory();
    engineOf (*track).setOutputChannel (4);
    ASSERT_TRUE (undoManager.canUndo());

    // The channels the clip's note plays on, from the start.
    const auto channelsHeard = [this]
    {
        transport.setTransportPosition (0.0);
        transport.start (0.0);
        std::set<int> channels;
        for (const auto& event : run (24000))
            channels.insert (std::get<1> (event));
        transport.stop (Transport::StopSource::User);
        run (512);
        return channels;
    };

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (engineOf (*track).getOutputChannel(), 1);
    EXPECT_EQ (channelsHeard(), (std::set<int> {1}));

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (engineOf (*track).getOutputChannel(), 4);
    EXPECT_EQ (channelsHeard(), (std::set<int> {4}));
}

TEST_F (PlaybackEngineTest, ParameterValueTexts)
{
    struct Row
    {
        int kind;
        float value;
        const char* text;
    };

    const Row rows[] = {
        {PlaybackEngine::volumeParameter, 3.5f, "+3.5dB"},    {PlaybackEngine::volumeParameter, -6.0f, "-6.0dB"},
        {PlaybackEngine::volumeParameter, 0.0f, "0.0dB"},     {PlaybackEngine::panParameter, 25.0f, "+25%"},
        {PlaybackEngine::releaseParameter, 1500.0f, "1.5s"},  {PlaybackEngine::attackParameter, 1000.0f, "1.0s"},
        {PlaybackEngine::attackParameter, 250.0f, "250ms"},   {PlaybackEngine::cutoffParameter, 12000.0f, "12.0kHz"},
        {PlaybackEngine::cutoffParameter, 1000.0f, "1.0kHz"}, {PlaybackEngine::cutoffParameter, 440.0f, "440Hz"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto attachment = engineOf (*track).getParameterAttachment (PlaybackEngine::getParameterId (row.kind));
        ASSERT_NE (attachment, nullptr);
        const auto& record = attachment->getParamData();
        EXPECT_EQ (record.valueToText (row.value, 100, record), row.text);
    }

    const auto& cutoff = engineOf (*track).getParameterAttachment ("inst_cutoff_id")->getParamData().range;
    EXPECT_NEAR (cutoff.convertFrom0to1 (0.5f), 20.0f * std::sqrt (1000.0f), 0.01f);
    EXPECT_NEAR (cutoff.convertTo0to1 (20000.0f), 1.0f, 1e-6f);
}

TEST_F (PlaybackEngineTest, InsertSwapsOutsideTheSlotsChangeNothing)
{
    auto& engine = engineOf (*track);
    const auto before = engine.getProperties().get<std::vector<unsigned char>> ("live_state", {});

    for (const auto& [a, b] : {std::pair {1, 1}, std::pair {-1, 2}, std::pair {0, 5}})
        engine.swapInsertIndices (a, b);

    EXPECT_EQ (engine.getProperties().get<std::vector<unsigned char>> ("live_state", {}), before);
    EXPECT_EQ (PlaybackEngine::makeInsertParameterId (0, 3), "insert_3_powered_id");
    EXPECT_EQ (PlaybackEngine::makeInsertParameterId (2, 1), "insert_1_name");
    EXPECT_EQ (PlaybackEngine::makeInsertParameterId (3, 1), "");
    EXPECT_EQ (PlaybackEngine::getParameterId (15), "");
}

// A jump back to before a sounding note's start lets go of it at the jump; it sounds again only
// when the playhead reaches its start.
TEST_F (PlaybackEngineTest, AJumpBackToBeforeASoundingNotesStartReleasesIt)
{
    addClip (*track, 0, 8 * quarter, {{2 * quarter, 4 * quarter, 60}});
    transport.start (0.0);
    EXPECT_EQ (run (72000), std::vector<Event> {on (48000, 60)});

    transport.setTransportPosition (0.5);
    elapsed = 0;
    EXPECT_EQ (run (48000), (std::vector<Event> {off (0, 60), on (36000, 60)}));
}

// A note ending exactly at the loop end is let go at the wrap, before the loop start plays it again.
TEST_F (PlaybackEngineTest, ANoteEndingAtTheLoopEndIsReleasedAtTheWrap)
{
    addClip (*track, 0, 4 * quarter, {{0, 2 * quarter, 60}, {2 * quarter, 2 * quarter, 64}});
    transport.setLoopPointInQuarterNotes (0.0f, 4.0f);
    transport.setIsLooping (true);
    transport.start (0.0);

    const std::vector<Event> expected {on (0, 60), off (48000, 60), on (48000, 64), off (96000, 64), on (96000, 60)};
    EXPECT_EQ (run (120000), expected);
}

} // namespace
} // namespace Quorel::Playback::Testing
