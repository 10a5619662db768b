#include "state/Browse.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Quorel::State::Browse;

/** A listener that reads what it is told, as the pages do. */
struct ReadingListener : Browse::Listener
{
    void selectedChordSetChanged (Browse::ChordSetPtr set) override { seen += set != nullptr ? 1 : 0; }
    void selectedScaleChanged (Browse::ScalePtr scale) override { seen += scale != nullptr ? 1 : 0; }
    void colourSettingsChanged (Quorel::State::ColourSettings colour) override { seen += colour.category; }
    int seen = 0;
};

// A saved selection restored with the dozen listeners a session holds; the argument switches the chord-set lock
// on, which analyses the restored chord set for its scales.
void BM_BrowseState_restore (benchmark::State& state)
{
    const auto& scales = Quorel::Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto library = Quorel::Core::Data::DataLibrary::createWithBuiltInContent ({}, {});
    Quorel::Core::Sequencer::UndoManager undoManager {1000, 10};
    const bool lock = state.range (0) != 0;
    Browse browse {scales, *library, undoManager, [lock] { return lock; }};
    std::vector<ReadingListener> listeners (12);
    for (auto& listener : listeners)
        browse.addListener (&listener);

    Browse saved {scales, *library, undoManager, [] { return false; }};
    saved.setSelectedChordSetUuid (library->builtInSets.front()->uuid);
    saved.setSelectedScale (scales.getScaleByName ("D Minor scale")->getScaleId());
    saved.setMainScaleOctave (3);
    saved.setColourSettings ({2, Quorel::State::ColourSettings::Variation {3}});
    juce::ValueTree tree ("State");
    saved.serialize (tree);

    for (auto _ : state)
        browse.deserialize (tree);

    for (auto& listener : listeners)
        browse.removeListener (&listener);
}
BENCHMARK (BM_BrowseState_restore)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

} // namespace
