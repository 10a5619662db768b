#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace Quorel::Testing
{

/** Points QUOREL_DATA_ROOT at a fresh temporary folder for the lifetime of the object, so that
    preferences, presets and sounds written by a test never meet those of tests running beside it. */
class ScopedDataRoot
{
public:
    ScopedDataRoot() : previous (juce::SystemStats::getEnvironmentVariable ("QUOREL_DATA_ROOT", {}))
    {
        folder.createDirectory();
        ::setenv ("QUOREL_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataRoot()
    {
        ::setenv ("QUOREL_DATA_ROOT", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::String previous;
    juce::File folder = juce::File::createTempFile ("data-root");

    JUCE_DECLARE_NON_COPYABLE (ScopedDataRoot)
};

} // namespace Quorel::Testing
