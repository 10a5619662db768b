#include "theory/core/ChordSearch.h"
#include "theory/core/ChordsData.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::MusicTheory
{
namespace
{
// Three characters typed into the circle of fifths' search field, which asks for 50 chords at
// octave 2: a root with a type, a type alone (the first root gives all 50), a type of one chord per
// root (every root walked), and a root with many types.
const char* const queries[] {"Cm7", "min", "5#1", "ebm"};

void BM_ChordSearch_query (benchmark::State& state)
{
    ChordsData::getInstance();
    const auto* query = queries[state.range (0)];
    state.SetLabel (query);

    for (auto _ : state)
        benchmark::DoNotOptimize (searchChordsByText (query, 50, 2));
}

BENCHMARK (BM_ChordSearch_query)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

// Stress: no maximum to stop at, so a type query walks every root of the library.
void BM_ChordSearch_queryUnlimited (benchmark::State& state)
{
    ChordsData::getInstance();

    for (auto _ : state)
        benchmark::DoNotOptimize (searchChordsByText ("maj", 100000, 2));
}

BENCHMARK (BM_ChordSearch_queryUnlimited)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace Quorel::Core::MusicTheory
