#include "ui/popups/motion/MotionPopUpComponent.h"

#include "theory/patterns/ExpressionSets.h"

#include "tests/support/ScopedDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Quorel;

/** A pattern library of count expression sets in the seven categories, five folders each, listed
    under "Expressions" and again under "Moods", with 40 passages. */
Core::Data::ExpressionSets makeLibrary (int count)
{
    using Core::Data::ExpressionSets;
    const auto& categories = Core::Data::getExpressionCategories();
    juce::ValueTree expressions ("Expressions"), moods ("Moods");
    ExpressionSets::SetList sets, passages;

    for (int i = 0; i < count; ++i)
    {
        auto set = std::make_shared<Core::Data::ExpressionSet>();
        set->name = (i % 3 == 0 ? "Warm Arp " : "Bright Pulse ") + juce::String (i);
        set->category = categories[i % categories.size()];
        juce::ValueTree node ("Set" + juce::String (i));
        node.setProperty (ExpressionSets::uuidProperty, set->uuid.toDashedString(), nullptr);

        for (auto* tree : {&expressions, &moods})
            tree->getOrCreateChildWithName (juce::Identifier (set->category), nullptr)
                .getOrCreateChildWithName ("Folder" + juce::String (i % 5), nullptr)
                .appendChild (node.createCopy(), nullptr);

        sets.push_back (std::move (set));
    }

    for (int i = 0; i < 40; ++i)
    {
        auto passage = std::make_shared<Core::Data::ExpressionSet>();
        passage->name = "Passage " + juce::String (i);
        passages.push_back (std::move (passage));
    }

    return {expressions, moods, juce::ValueTree ("Genres"), sets, passages};
}

// One keystroke in the motion browser's search field while "All" is shown: every motion of the
// library filtered by the new text, the list laid out again and the rows on screen given their
// previews. Argument: expression sets in the library (500 a full library, 5000 a stress size);
// each is listed twice, under "Expressions" and "Moods".
void BM_MotionBrowser_search (benchmark::State& state)
{
    const Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    processor.getPatternLibrary() = makeLibrary ((int) state.range (0));
    UI::Layout::MotionPopUpComponent popUp (processor);
    popUp.setBounds (0, 0, 1290, 543);
    UI::Components::PopUpComponent::Request request;
    popUp.setRequest (request);
    popUp.setVisible (true);
    popUp.getColumn (0).selectRow (UI::Layout::Motions::all, true);
    auto& list = popUp.getPreviewList();
    bool longer = false;

    for (auto _ : state)
    {
        list.setSearchText (longer ? "warm a" : "warm");
        list.timerCallback();
        benchmark::DoNotOptimize (list.getShownEntries().size());
        longer = !longer;
    }

    state.counters["motions"] = (double) list.getAllEntries().size();
}
} // namespace

BENCHMARK (BM_MotionBrowser_search)->Arg (500)->Arg (5000)->Unit (benchmark::kMillisecond);
