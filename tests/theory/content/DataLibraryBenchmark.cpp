#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "theory/content/DataLibrary.h"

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

} // namespace
