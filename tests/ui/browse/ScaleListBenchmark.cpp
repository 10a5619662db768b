#include "processor/PluginAudioProcessor.h"
#include "theory/scales/ScalesData.h"
#include "ui/browse/ScaleList.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::UI::Components::ScaleList;

// One keystroke after the typing pause, from the whole list: both search passes, the reselection,
// the list box update and the layout. Arguments: copies of every library scale (1 is what the
// program shows, 4 a stress size); the fuzzy query reaches every rule for most rows.
void BM_ScaleList_search (benchmark::State& state)
{
    Quorel::Plugin::PluginAudioProcessor processor (Quorel::Plugin::Edition::midi());
    ScaleList list (processor);
    list.setBounds (0, 0, 1200, 600);
    const auto& scales = Quorel::Core::MusicTheory::ScalesData::loadBuiltIn().getScales();
    for (int copy = 0; copy < (int) state.range (0); ++copy)
        for (const auto& scale : scales)
            list.addRow (scale, scale->getName(), 3, 4, 2, 3, scale->getScaleType()->getModeLabel(),
                         scale->getScaleType()->getStyles());
    list.refreshList();
    list.selectRowSilently (5, false);
    const std::string query = state.range (1) == 0 ? "d dor" : "amin";

    size_t shown = 0;
    for (auto _ : state)
    {
        list.setSearchText (query);
        list.timerCallback();
        shown = list.getShownRows().size();
        benchmark::DoNotOptimize (shown);

        state.PauseTiming();
        list.setSearchText ({});
        list.timerCallback();
        state.ResumeTiming();
    }

    state.counters["rows"] = (double) scales.size() * (double) state.range (0);
    state.counters["shown"] = (double) shown;
}
BENCHMARK (BM_ScaleList_search)->ArgsProduct ({{1, 4}, {0, 1}})->Unit (benchmark::kMillisecond);
} // namespace
