#include "ui/popups/suggest/SuggestPopUpComponent.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "state/suggest/Model.h"
#include "theory/core/ChordsData.h"

#include "tests/support/ScopedDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Quorel;

// The suggest pop-up following a played chord: the model's suggestions recomputed and written,
// the grid of 16 chord blocks rebuilt from them and the pop-up painted. Argument: the paint scale
// (1 the editor at its logical size, 2 a doubled display as the stress size).
void BM_SuggestPopUp_refresh (benchmark::State& state)
{
    const Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    UI::Layout::SuggestPopUpComponent popUp (processor);
    popUp.setBounds (0, 0, 1290, 543);
    popUp.setVisible (true);

    auto& model = *processor.getSuggestModel();
    auto& main = *processor.getMainArrangement();
    auto* chords = Core::MusicTheory::ChordsData::getInstance();
    const Core::Sequencer::ActionContext quiet = Core::Sequencer::ActionContext::allClear();
    const unsigned int played[] = {main.createChordClip (chords->getChordBySymbol ("C maj"), quiet),
                                   main.createChordClip (chords->getChordBySymbol ("A min"), quiet)};

    const float scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1290 * scale), juce::roundToInt (543 * scale), true);
    size_t next = 0;

    for (auto _ : state)
    {
        model.onLivePlaybackChanged (main.getUid(), main.getMasterTrack()->getUid(), played[next++ % 2], 3);
        model.recompute();
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        popUp.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (popUp.getChordComponents().size());
    }

    state.counters["blocks"] = (double) popUp.getChordComponents().size();
}
} // namespace

BENCHMARK (BM_SuggestPopUp_refresh)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
