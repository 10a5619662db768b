// Writes arbitrary bytes as the standalone application's settings file and opens it as the
// application does at start, then reads the values as the framework's plug-in holder reads them
// and saves, as it does at quit. Whatever the bytes, making them safe twice must change nothing.

#include "fuzz/FuzzEnvironment.h"
#include "wrappers/standalone/StandaloneSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using Quorel::Standalone::StandaloneSettings;
    Quorel::Fuzzing::bringUpFramework();

    const auto safe = StandaloneSettings::makeSafe (data, size);
    if (StandaloneSettings::makeSafe (safe.toRawUTF8(), safe.getNumBytesAsUTF8()) != safe)
        std::abort();

    static const auto folder = []
    {
        const auto f = juce::File::createTempFile ("quorel-fuzz-settings");
        f.createDirectory();
        return f;
    }();

    const auto file = StandaloneSettings::makeOptions (folder).getDefaultFile();
    file.replaceWithData (data, size);

    auto settings = StandaloneSettings::open (folder);

    // An unreadable file is kept aside; the copies would pile up run after run.
    for (const auto& kept : folder.findChildFiles (juce::File::findFiles, false))
        if (kept != file)
            kept.deleteFile();

    if (settings == nullptr)
        return 0;

    StandaloneSettings::discardMalformedState (*settings);
    (void) settings->getXmlValue ("audioSetup");
    (void) settings->getBoolValue ("shouldMuteInput", true);
    juce::MemoryBlock state;
    state.fromBase64Encoding (settings->getValue (StandaloneSettings::filterStateKey));

    settings->setValue (StandaloneSettings::windowXKey, 10);
    settings->saveIfNeeded();
    return 0;
}
