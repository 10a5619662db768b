/*
 * Times how long a clip preview takes to be heard, by asking the engine for a clip and running
 * blocks until a note-on comes out. The arrangement, the clip and the transport position are set
 * up once, outside the timed loop. Each round ends with an untimed forced stop, so that the next
 * request starts from silence.
 */
#include "playback/Transport.h"
#include "playback/live/LivePlaybackEngine.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <benchmark/benchmark.h>

namespace Quorel::Playback
{
namespace
{

using Core::Sequencer::ActionContext;

constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

struct Host : LivePlaybackEngine::Host
{
    Core::Sequencer::Project* getProject() override { return project; }
    std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() override { return main; }
    Core::Sequencer::Project* project = nullptr;
    std::shared_ptr<Core::Sequencer::Arrangement> main;
};

/** From the preview request on the message thread to the block holding its first note-on; the
    "blocks" counter gives how many blocks that took, 1 being the next block. */
void BM_LivePlaybackEngine_preview (benchmark::State& state)
{
    static constexpr ActionContext quiet = ActionContext::allClear();
    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Core::Sequencer::Project project {undoManager, expressionSets};
    auto arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);
    auto track = arrangement->getTrack (arrangement->createTrack ({true, "Track", {}, false}, quiet));

    // One clip of as many notes as the argument, one bar long.
    const auto uid =
        arrangement->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true}, quiet);
    // Keys run from 36 to 95 and then repeat, with each further group of 60 starting 8 ticks
    // later. Note 999 gets key 36 + 39 = 75 and starts at 16 * 8 = 128 ticks, so no key is struck
    // twice at one time.
    for (int n = 0; n < state.range (0); ++n)
        arrangement->getClip (uid)->getNoteSequence()->createNote (
            {(std::uint8_t) (36 + n % 60), 100, (double) (n / 60) * 8.0, 3840.0},
            {.undoable = false, .newTransaction = false});
    track->attachClip (uid, 0.0, 3840.0, quiet);

    Host host;
    host.project = &project;
    host.main = arrangement;
    LivePlaybackEngine engine {host};
    engine.prepareToPlay (sampleRate);
    engine.setRetrigger (true);

    Transport transport {true};
    transport.setSampleRate (sampleRate);
    transport.setBpm (120.0f);
    transport.processPendingCommands();
    // Taken once and handed to each block: the transport stands still while the engine is timed.
    const auto position = transport.processBlock (std::nullopt, blockSize, false);
    engine.setPlaybackPosition (transport.getPositionInfo());

    juce::MidiBuffer midi;
    // Reserved up front so that growing the buffer does not count towards the measured time.
    midi.ensureSize (1 << 20);
    long totalBlocks = 0;

    for (auto _ : state)
    {
        engine.playClip (arrangement->getUid(), uid, false);
        int blocks = 0;
        bool started = false;

        // The limit ends the search if no note-on ever arrives.
        while (!started && blocks < 1000)
        {
            midi.clear();
            engine.processBlock (blockSize, midi, position, nullptr);
            ++blocks;
            for (const auto metadata : midi)
                started = started || metadata.getMessage().isNoteOn();
        }

        totalBlocks += blocks;
        // Asking for the clip that is already playing would toggle it off, so it has to be stopped
        // before the next round.
        state.PauseTiming();
        engine.requestStop (true);
        midi.clear();
        engine.processBlock (blockSize, midi, position, nullptr);
        state.ResumeTiming();
    }

    state.counters["blocks"] = benchmark::Counter ((double) totalBlocks, benchmark::Counter::kAvgIterations);
}

BENCHMARK (BM_LivePlaybackEngine_preview)->Arg (4)->Arg (1000)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace Quorel::Playback
