#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace Quorel::Testing
{

/** Makes a folder immutable for as long as this lives: nothing can be created, renamed or removed in
    it, even by root (the tests run as root, whom permissions do not stop). Where chattr cannot do it,
    isLocked() says so and the folder stays as it was. */
class ScopedImmutableFolder
{
public:
    explicit ScopedImmutableFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        locked = std::system (("chattr +i " + folder.getFullPathName().quoted() + " 2>/dev/null").toRawUTF8()) == 0;
    }

    ~ScopedImmutableFolder()
    {
        if (locked)
            std::system (("chattr -i " + folder.getFullPathName().quoted()).toRawUTF8());
    }

    bool isLocked() const noexcept { return locked; }

private:
    const juce::File folder;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedImmutableFolder)
};

} // namespace Quorel::Testing
