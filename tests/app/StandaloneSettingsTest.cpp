#include "wrappers/standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quorel::Standalone
{
namespace
{

/** Points QUOREL_DATA_ROOT at a folder for the lifetime of the object. */
struct ScopedDataRoot
{
    explicit ScopedDataRoot (const juce::File& folder) :
        previous (juce::SystemStats::getEnvironmentVariable ("QUOREL_DATA_ROOT", {}))
    {
        ::setenv ("QUOREL_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataRoot() { ::setenv ("QUOREL_DATA_ROOT", previous.toRawUTF8(), 1); }

    juce::String previous;
};

TEST (StandaloneSettingsTest, TheSettingsFileIsNamedAfterTheApplicationInItsFolderBelowTheDataRoot)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("root", {});
    const ScopedDataRoot dataRoot (root);

    const auto folder = StandaloneSettings::getDefaultFolder();
    EXPECT_EQ (folder, root.getChildFile ("AppData").getChildFile ("Quorel Dizadada"));

    {
        juce::PropertiesFile settings (StandaloneSettings::makeOptions (folder));
        settings.setValue ("windowX", 12);
        ASSERT_TRUE (settings.save());
    }
    const auto file = folder.getChildFile ("Quorel Dizadada.settings");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::PropertiesFile (file, StandaloneSettings::makeOptions (folder)).getIntValue ("windowX"), 12);

    root.deleteRecursively();
}

TEST (StandaloneSettingsTest, EveryStoredStateTheFrameworkWritesIsWellFormed)
{
    // Block sizes cover each way the last 6-bit group can end.
    juce::Random random (7);
    for (const auto size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 86883})
    {
        SCOPED_TRACE (size);
        juce::MemoryBlock block ((size_t) size);
        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char) random.nextInt (256);
        EXPECT_TRUE (StandaloneSettings::isWellFormedState (block.toBase64Encoding()));
    }
}

TEST (StandaloneSettingsTest, DamagedStoredStatesAreNotWellFormed)
{
    const auto valid = juce::MemoryBlock ("state", 5).toBase64Encoding();
    ASSERT_TRUE (StandaloneSettings::isWellFormedState (valid));

    static const struct
    {
        const char* label;
        juce::String text;
    } cases[] = {
        {"empty", ""},
        {"no count", "ABCDEFG"},
        {"no digits before the dot", ".ABCDEFG"},
        {"empty block", "0."},
        {"negative count", "-5.ABCDEFG"},
        {"count past the int range", "4000000000.ABCDEFG"},
        {"count of more than ten digits", "00000000005.ABCDEFG"},
        {"count larger than the text", "1000" + valid.fromFirstOccurrenceOf (".", true, false)},
        {"truncated text", valid.dropLastCharacters (1)},
        {"text longer than the count", valid + "A"},
        {"character outside the alphabet", valid.replaceSection (3, 1, "!")},
        {"blank inside", valid.replaceSection (3, 1, " ")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_FALSE (StandaloneSettings::isWellFormedState (c.text));
    }
}

} // namespace
} // namespace Quorel::Standalone
