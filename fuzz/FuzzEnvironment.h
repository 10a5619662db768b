// Shared set-up of the fuzzers that need the framework running: the message manager on the
// fuzzing thread and the product's data folders in a temporary folder of their own.
#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace Quorel::Fuzzing
{

/** Brought up once by the first call and never shut down: at exit the framework's own statics
    may be gone before ours, so the fuzzers leave everything to the end of the process. */
inline void bringUpFramework()
{
    static const auto* environment = []
    {
        const auto root = juce::File::createTempFile ("quorel-fuzz");
        root.createDirectory();
        ::setenv ("QUOREL_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    (void) environment;
}

/** A temporary file holding the bytes, with the given extension. */
inline juce::File writeTemporaryFile (const std::uint8_t* data, std::size_t size, const char* extension)
{
    static const auto folder = []
    {
        const auto f = juce::File::createTempFile ("quorel-fuzz-files");
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile (juce::String ("input") + extension);
    file.replaceWithData (data, size);
    return file;
}

} // namespace Quorel::Fuzzing
