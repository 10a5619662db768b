// Shared set-up of the fuzzers that need the framework running: the message manager on the
// fuzzing thread and the product's data folders in a temporary folder of their own.
#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Quorel::Fuzzing
{

/** The process's scratch folder in the temporary folder, removed when the process exits normally
    (fuzz/run-fuzzer also gives each run a temporary folder of its own and removes it afterwards,
    which covers a run that ends on a crash). */
inline juce::File scratchFolder()
{
    static const std::filesystem::path path = []
    {
        const auto folder = juce::File::createTempFile ("quorel-fuzz");
        folder.createDirectory();
        return std::filesystem::path (folder.getFullPathName().toStdString());
    }();
    // Registered after the path is built, so it runs before the path is destroyed; it uses
    // nothing of the framework, whose statics may be gone by then.
    static const bool removedAtExit = []
    {
        return std::atexit (
                   []
                   {
                       std::error_code ignored;
                       std::filesystem::remove_all (path, ignored);
                   })
               == 0;
    }();
    (void) removedAtExit;
    return juce::File (juce::String (path.string()));
}

/** Brought up once by the first call and never shut down: at exit the framework's own statics
    may be gone before ours, so the fuzzers leave everything to the end of the process. */
inline void bringUpFramework()
{
    static const auto* environment = []
    {
        const auto root = scratchFolder().getChildFile ("data");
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
        const auto f = scratchFolder().getChildFile ("files");
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile (juce::String ("input") + extension);
    file.replaceWithData (data, size);
    return file;
}

} // namespace Quorel::Fuzzing
