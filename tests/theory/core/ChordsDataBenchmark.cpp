#include "QuorelData.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::MusicTheory
{
namespace
{
// Held-note sets as the MIDI analyser passes them: ascending, the lowest first.
std::vector<int> heldNotes (int count)
{
    switch (count)
    {
        case 3:
            return {60, 64, 67}; // C maj
        case 4:
            return {60, 64, 67, 71}; // C maj7
        default:
            return {60, 64, 67, 70, 74, 81}; // C 13
    }
}

void BM_ChordsData_getChordForMidiNotes (benchmark::State& state)
{
    const auto& library = *ChordsData::getInstance();
    const auto notes = heldNotes ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (library.getChordForMidiNotes (notes));
}

BENCHMARK (BM_ChordsData_getChordForMidiNotes)->Arg (3)->Arg (4)->Arg (6);

// The first load of the note and chord-type tables: parsing, building the types and the interval index.
void BM_ChordTypeData_load (benchmark::State& state)
{
    for (auto _ : state)
    {
        NotesData notes;
        notes.loadFromStream (
            new juce::MemoryInputStream (QuorelData::notes_json, (size_t) QuorelData::notes_jsonSize, false));

        ChordTypeData chordTypes;
        chordTypes.loadFromStream (new juce::MemoryInputStream (QuorelData::chord_types_json,
                                                                (size_t) QuorelData::chord_types_jsonSize, false));
        benchmark::DoNotOptimize (chordTypes.getNumChordTypes() + notes.getNumNotes());
    }
}

BENCHMARK (BM_ChordTypeData_load)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::MusicTheory
