#include "detection/midi/MidiAnalyser.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Analysis
{
namespace
{
constexpr int eventsPerDrain = 10000;
constexpr int blockSize = 512;

/** Four-note chords, each released before the next: a progression over every root and three octaves
    whose voicings come back (as in played music), or voicings drawn at random that hardly ever repeat.
*/
std::vector<juce::MidiBuffer> makeBlocks (bool repeatingVoicings)
{
    constexpr int shapes[][4] {{0, 4, 7, 11}, {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 6, 10}, {0, 5, 7, 14}};
    juce::Random random (42);
    std::vector<juce::MidiBuffer> blocks;
    auto events = 0;

    for (auto chord = 0; events < eventsPerDrain; ++chord)
    {
        int keys[4];

        if (repeatingVoicings)
        {
            const auto root = 36 + (chord * 7) % 12 + 12 * (chord % 3);

            for (auto i = 0; i < 4; ++i)
                keys[i] = root + shapes[chord % 5][i];
        }
        else
        {
            keys[0] = 24 + random.nextInt (60);

            for (auto i = 1; i < 4; ++i)
                keys[i] = keys[i - 1] + 1 + random.nextInt (9);
        }

        juce::MidiBuffer on, off;

        for (auto i = 0; i < 4 && events < eventsPerDrain; ++i, ++events)
            on.addEvent (juce::MidiMessage::noteOn (1, keys[i], (juce::uint8) 100), 10 * i);

        for (auto i = 0; i < 4 && events < eventsPerDrain; ++i, ++events)
            off.addEvent (juce::MidiMessage::noteOff (1, keys[i]), blockSize - 40 + 10 * i);

        blocks.push_back (on);
        blocks.push_back (off);
    }

    return blocks;
}

struct ChordNamer : public MidiAnalyser::Observer
{
    void onChordDetected (const std::shared_ptr<MusicTheory::Chord>& chord) override
    {
        if (chord != nullptr)
            benchmark::DoNotOptimize (chord->getName (nullptr, false));
    }
};

// The timer's work on 10,000 queued events: held notes and the chord of every change. First argument:
// 1 for a progression whose voicings recur, 0 for voicings that hardly repeat; second argument: 1 adds
// an observer that spells each chord's name, as the editor does.
void BM_MidiAnalyser_drain (benchmark::State& state)
{
    MusicTheory::ChordsData::getInstance();
    Sequencer::UndoManager undoManager (30000, 30);
    const auto blocks = makeBlocks (state.range (0) != 0);

    ChordNamer namer;
    using Registration = Sequencer::ScopedObserver<ChordNamer, MidiAnalyser>;
    std::unique_ptr<Registration> registration;
    std::unique_ptr<MidiAnalyser> analyser;

    for (auto _ : state)
    {
        // A fresh analyser each run, so every run meets each voicing for the first time.
        state.PauseTiming();
        registration.reset();
        analyser = std::make_unique<MidiAnalyser> (&undoManager);
        analyser->stopTimer();

        if (state.range (1) != 0)
            registration = std::make_unique<Registration> (namer, *analyser);

        for (const auto& block : blocks)
            analyser->processBlock (block);

        state.ResumeTiming();
        analyser->timerCallback();
    }

    state.SetItemsProcessed (state.iterations() * eventsPerDrain);
}

BENCHMARK (BM_MidiAnalyser_drain)->Args ({1, 0})->Args ({0, 0})->Args ({1, 1})->Unit (benchmark::kMillisecond);

// The audio thread's share: one block of 16 events copied into the queue.
void BM_MidiAnalyser_processBlock (benchmark::State& state)
{
    Sequencer::UndoManager undoManager (30000, 30);
    MidiAnalyser analyser (&undoManager);
    analyser.stopTimer();

    // Releases with nothing held keep the untimed drains cheap; the feed copies them like any event.
    juce::MidiBuffer block;

    for (auto i = 0; i < 16; ++i)
        block.addEvent (juce::MidiMessage::noteOff (1, 48 + i), i * 16);

    auto blocksQueued = 0;

    for (auto _ : state)
    {
        analyser.processBlock (block);

        // Empty the queue now and then, untimed, so every block finds room.
        if (++blocksQueued == 50000)
        {
            state.PauseTiming();
            analyser.timerCallback();
            blocksQueued = 0;
            state.ResumeTiming();
        }
    }

    state.SetItemsProcessed (state.iterations() * 16);
}

BENCHMARK (BM_MidiAnalyser_processBlock);

} // namespace
} // namespace Quorel::Core::Analysis
