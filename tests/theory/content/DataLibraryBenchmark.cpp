#include "theory/content/DataLibrary.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Quorel::Core;

void BM_DataLibrary_construct (benchmark::State& state)
{
    // The process-wide theory tables are loaded once per process, before any library.
    MusicTheory::ScalesData::loadBuiltIn();
    MusicTheory::ChordsData::getInstance();

    for (auto _ : state)
    {
        auto library = Data::DataLibrary::createWithBuiltInContent ({}, {});
        benchmark::DoNotOptimize (library.get());
    }
}

BENCHMARK (BM_DataLibrary_construct)->Unit (benchmark::kMillisecond);

// While another library of the embedded tables is alive, a new one shares its content.
void BM_DataLibrary_constructShared (benchmark::State& state)
{
    const auto first = Data::DataLibrary::createWithBuiltInContent ({}, {});

    for (auto _ : state)
    {
        auto library = Data::DataLibrary::createWithBuiltInContent ({}, {});
        benchmark::DoNotOptimize (library.get());
    }
}

BENCHMARK (BM_DataLibrary_constructShared)->Unit (benchmark::kMillisecond);

// The progression index counts the built-in progressions on its first query, not when the library is made.
void BM_DataLibrary_firstProgressionQuery (benchmark::State& state)
{
    const auto cMajor = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale");
    const auto cMaj = MusicTheory::ChordsData::getInstance()->getChordByName ("C", "maj");

    for (auto _ : state)
    {
        state.PauseTiming();
        auto library = Data::DataLibrary::createWithBuiltInContent ({}, {});
        state.ResumeTiming();

        benchmark::DoNotOptimize (library->progressionIndex.suggestByPitch (cMaj, cMajor, 20));

        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
}

BENCHMARK (BM_DataLibrary_firstProgressionQuery)->Unit (benchmark::kMillisecond);

} // namespace
