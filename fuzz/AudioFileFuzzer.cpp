// Analyses arbitrary bytes as an audio file with the file engine, as the analyser thread does. The
// first byte chooses the file's extension, and so the reader that is tried: WAV, AIFF, FLAC, Ogg
// Vorbis or MP3; the rest is the file.

#include "detection/audio/AnalysisEngine.h"
#include "fuzz/FuzzEnvironment.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include <cmath>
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

    // The decoders are what is fuzzed: each analysis stops after about 6 s of audio, since a compressed
    // file may rightly hold hours in a few kilobytes (the tests hold the claimed lengths to the file's
    // size). The budget is in the file's own samples: at a low rate one block is many analysis frames.
    const auto reader = AnalysisEngine::createReaderFor (file);
    if (reader == nullptr)
        return 0;

    const auto rate = std::isfinite (reader->sampleRate) ? juce::jlimit (1.0, 44100.0, reader->sampleRate) : 44100.0;
    const auto maxBlocks = juce::jmax (1, (int) (256.0 * rate / 44100.0));
    int blocks = 0;
    engine->analyseReader (*reader, [&blocks, maxBlocks] { return ++blocks > maxBlocks; });
    engine->takeResults();
    return 0;
}
