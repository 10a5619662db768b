#include "sequencer/document/SerializedData.h"
#include "sequencer/notes/Note.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sequencer
{
namespace
{

/** A list of notes of five keys each, as a clip or a long session holds them. */
SerializedData makeNoteDocument (unsigned int count)
{
    std::vector<SerializedData> notes;
    notes.reserve (count);

    for (unsigned int i = 0; i < count; ++i)
        notes.push_back (Note (i + 1, 240.0 * i, 240.0, static_cast<std::uint8_t> (36 + i % 60), 100).serialize());

    SerializedData document;
    document.set ("notes", std::move (notes));
    return document;
}

/** The long session's note list: 100,000 notes. */
const SerializedData& longNoteDocument()
{
    static const auto document = makeNoteDocument (100000);
    return document;
}

void BM_SerializedData_toBinary (benchmark::State& state)
{
    const auto document = makeNoteDocument (static_cast<unsigned int> (state.range (0)));
    size_t bytes = 0;

    for (auto _ : state)
    {
        auto binary = document.toBinary();
        bytes = binary.size();
        benchmark::DoNotOptimize (binary);
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (bytes));
}

void BM_SerializedData_fromBinary (benchmark::State& state)
{
    const auto binary = longNoteDocument().toBinary();

    for (auto _ : state)
    {
        auto document = SerializedData::fromBinary (binary);
        benchmark::DoNotOptimize (document);

        // Freeing the document is not part of reading it.
        state.PauseTiming();
        document = {};
        state.ResumeTiming();
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (binary.size()));
}

// A clip's notes just below and at the size where lists used to be written differently, and a
// long session's.
BENCHMARK (BM_SerializedData_toBinary)->Arg (255)->Arg (256)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SerializedData_fromBinary)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sequencer
