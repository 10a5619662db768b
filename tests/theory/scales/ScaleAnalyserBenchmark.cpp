/*
 * Measures one complete analysis of eight chords against the scale library, from clearing the
 * analyser to fetching the results. Loading the data and looking up the chords happen before the
 * timed loop and do not count.
 */
#include "theory/core/ChordsData.h"
#include "theory/scales/ScaleAnalyser.h"
#include "theory/scales/ScalesData.h"

#include <benchmark/benchmark.h>

namespace MT = Quorel::Core::MusicTheory;

// An eight-chord progression rated against every scale, as the automatic key detection does on each update.
static void BM_ScaleAnalyser_analyse (benchmark::State& state)
{
    MT::ScalesData::loadBuiltIn();
    const auto& library = *MT::ChordsData::getInstance();

    std::vector<MT::ChordPtr> progression;
    for (const auto& [root, type] : {std::pair {"C", "maj"},
                                     {"A", "min"},
                                     {"F", "maj7"},
                                     {"G", "7"},
                                     {"E", "min"},
                                     {"A", "min7"},
                                     {"D", "min"},
                                     {"G", "7(sus4)"}})
        progression.push_back (library.getChordByName (root, type));

    MT::ScaleAnalyser analyser;
    for (auto _ : state)
    {
        // Has to be part of each round: the analyser collects notes over successive setChords
        // calls until it is cleared, so later rounds would otherwise start from leftover notes.
        analyser.clear();
        analyser.setChords (progression);
        analyser.analyseAllScales();
        // Marks the result as used, so the optimiser cannot drop the work that leads to it.
        benchmark::DoNotOptimize (analyser.getResults());
    }
}
BENCHMARK (BM_ScaleAnalyser_analyse)->Unit (benchmark::kMicrosecond);
