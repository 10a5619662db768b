#include "ui/popups/motion/MotionPopUpComponent.h"

#include "tests/support/ScopedDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Quorel;

// One keystroke in the motion browser's search field while "All" is shown: every motion of the
// library filtered by the new text, the list laid out again and the rows on screen given their
// previews. Argument: copies of the library's motion list (1 the real library, 10 a stress size).
void BM_MotionBrowser_search (benchmark::State& state)
{
    const Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    UI::Layout::MotionPopUpComponent popUp (processor);
    popUp.setBounds (0, 0, 1290, 543);
    UI::Components::PopUpComponent::Request request;
    popUp.setRequest (request);
    popUp.setVisible (true);
    popUp.getColumn (0).selectRow (UI::Layout::Motions::all, true);
    auto& list = popUp.getPreviewList();

    if (state.range (0) > 1)
    {
        auto entries = list.getAllEntries();
        const auto one = entries;
        for (int copy = 1; copy < state.range (0); ++copy)
            entries.insert (entries.end(), one.begin(), one.end());
        list.setEntries (std::move (entries));
    }

    bool longer = false;

    for (auto _ : state)
    {
        list.setSearchText (longer ? "ar" : "a");
        list.timerCallback();
        benchmark::DoNotOptimize (list.getShownEntries().size());
        longer = !longer;
    }

    state.counters["motions"] = (double) list.getAllEntries().size();
}
} // namespace

BENCHMARK (BM_MotionBrowser_search)->Arg (1)->Arg (10)->Unit (benchmark::kMillisecond);
