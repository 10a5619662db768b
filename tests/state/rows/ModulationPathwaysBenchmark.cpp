#include "state/rows/ModulationPathways.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Quorel::Core::MusicTheory::ScalesData;

// The pathways from the major scale on the first n roots to every scale of every family on every root: n = 1 is
// the Create page's case (one origin, every destination), n = 12 a stress run over all major keys.
void BM_ModulationPathways_build (benchmark::State& state)
{
    Quorel::Core::MusicTheory::ChordsData::getInstance();
    const auto& scales = ScalesData::loadBuiltIn();

    // Every scale type belongs to one of the families.
    const auto& destinations = scales.getScales();

    std::vector<ScalesData::ScalePtr> origins;
    for (const auto& scale : scales.getScales())
        if (scale->getScaleType()->getName() == "Major scale" && (int) origins.size() < state.range (0))
            origins.push_back (scale);

    size_t pathways = 0;
    for (auto _ : state)
    {
        pathways = 0;
        for (const auto& origin : origins)
            for (const auto& destination : destinations)
                if (destination != origin)
                    pathways += Quorel::State::ModulationPathways::build (origin, destination, 3).size();
        benchmark::DoNotOptimize (pathways);
    }
    state.counters["destinations"] = (double) destinations.size();
    state.counters["pathways"] = (double) pathways;
}
BENCHMARK (BM_ModulationPathways_build)->Arg (1)->Arg (12)->Unit (benchmark::kMillisecond);

} // namespace
