#include "sequencer/notes/Note.h"
#include "sequencer/document/SerializedData.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sequencer
{
namespace
{

/** A long session's note list: 100,000 notes of five keys each. */
SerializedData makeNoteDocument()
{
    std::vector<SerializedData> notes;
    notes.reserve (100000);

    for (unsigned int i = 0; i < 100000; ++i)
        notes.push_back (Note (i + 1, 240.0 * i, 240.0, static_cast<std::uint8_t> (36 + i % 60), 100).serialize());

    SerializedData document;
    document.set ("notes", std::move (notes));
    return document;
}

const SerializedData& noteDocument()
{
    static const auto document = makeNoteDocument();
    return document;
}

void BM_SerializedData_toBinary (benchmark::State& state)
{
    const auto& document = noteDocument();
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
    const auto binary = noteDocument().toBinary();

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

BENCHMARK (BM_SerializedData_toBinary)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SerializedData_fromBinary)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sequencer
