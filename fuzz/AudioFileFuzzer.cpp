// Analyses arbitrary bytes as an audio file with the file engine, as the analyser thread does. The
// first byte chooses the file's extension, and so the reader that is tried: WAV, AIFF, FLAC, Ogg
// Vorbis or MP3; the rest is the file.

#include "detection/audio/AnalysisEngine.h"
#include "fuzz/FuzzEnvironment.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include <cstddef>
#include <cstdint>

using Quorel::Core::Analysis::AnalysisEngine;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* engine = []
    {
        Quorel::Fuzzing::bringUpFramework();
        Quorel::Core::MusicTheory::ChordTypeData::loadBuiltIn();
        Quorel::Core::MusicTheory::NotesData::loadBuiltIn();
        Quorel::Core::MusicTheory::ScalesData::loadBuiltIn();
        return new AnalysisEngine (false);
    }();

    if (size == 0)
        return 0;

    static constexpr const char* extensions[] {".wav", ".aiff", ".flac", ".ogg", ".mp3"};
    const auto file = Quorel::Fuzzing::writeTemporaryFile (data + 1, size - 1, extensions[data[0] % 5]);

    // A file that claims more than it holds must still end by itself; the cap only keeps a fault
    // from hanging the fuzzer.
    int blocks = 0;
    engine->analyseFile (file, [&blocks] { return ++blocks > 20000; });
    engine->takeResults();
    return 0;
}
