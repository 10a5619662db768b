#include "theory/content/DataLibrary.h"
#include "ui/lists/TextList.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::UI::Components::TextList;
using Quorel::UI::Components::TextListEntry;

/** Every built-in chord set as a list entry, repeated copies times. */
std::vector<TextListEntry> chordSetEntries (const Quorel::Core::Data::DataLibrary& library, int copies)
{
    std::vector<TextListEntry> entries;

    for (int copy = 0; copy < copies; ++copy)
        for (const auto& set : library.builtInSets)
            entries.push_back ({set->name, set->folder, {}, true});

    return entries;
}

// The chord-set list narrowed by a three-letter search after the typing pause, from the whole list:
// the filter, the list box update and the layout. Arguments: copies of the built-in sets (1 is
// what the program shows, 8 a stress size).
void BM_ChordList_filter (benchmark::State& state)
{
    Quorel::Plugin::PluginAudioProcessor processor (Quorel::Plugin::Edition::midi());
    TextList list (processor);
    list.setBounds (0, 0, 300, 400);
    list.setEntries (chordSetEntries (processor.getDataLibrary(), (int) state.range (0)));

    for (auto _ : state)
    {
        list.setSearchText ("pop");
        list.timerCallback();
        benchmark::DoNotOptimize (list.getShownEntries().size());

        state.PauseTiming();
        list.setSearchText ({});
        list.timerCallback();
        state.ResumeTiming();
    }

    list.setSearchText ("pop");
    list.timerCallback();
    state.counters["entries"] = (double) list.getAllEntries().size();
    state.counters["shown"] = (double) list.getShownEntries().size();
}

BENCHMARK (BM_ChordList_filter)->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond);

} // namespace
