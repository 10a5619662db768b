/*
 * Checks where the application keeps its settings, sounds, presets and chord sets, with and
 * without the environment variable that moves them all below one root. The variable belongs to the
 * whole process, so each test changes it through a scoped object that puts the old value back. The
 * tests compare paths and do not need the folders to exist.
 */
#include "processor/preferences/DataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace Quorel
{
namespace
{

/** Sets or clears the relocation variable for one test and restores it afterwards. */
class ScopedDataRoot
{
public:
    // An empty optional removes the variable, which is a different case from setting it to blank
    // text.
    explicit ScopedDataRoot (std::optional<juce::String> value)
    {
        // Copied at once, since the pointer from getenv may no longer be valid after the setenv or
        // unsetenv below.
        if (const char* current = std::getenv (DataFolders::rootVariable))
            previous = juce::String (current);

        if (value.has_value())
            ::setenv (DataFolders::rootVariable, value->toRawUTF8(), 1);
        else
            ::unsetenv (DataFolders::rootVariable);
    }

    ~ScopedDataRoot()
    {
        if (previous.has_value())
            ::setenv (DataFolders::rootVariable, previous->toRawUTF8(), 1);
        else
            ::unsetenv (DataFolders::rootVariable);
    }

private:
    // Stays empty if the variable was not set, so that the destructor removes it again and does
    // not leave it set to an empty text.
    std::optional<juce::String> previous;
};

TEST (DataFoldersTest, TheVariableRelocatesEverythingBelowOneFolder)
{
    const juce::TemporaryFile root;
    const ScopedDataRoot scoped (root.getFile().getFullPathName());

    // Two folder levels in one string, joined with the platform's separator so that getChildFile
    // resolves both.
    const auto product = juce::String ("Quorel Music") + juce::File::getSeparatorString() + "Quorel Dizadada";
    EXPECT_EQ (DataFolders::getPreferencesFile(),
               root.getFile().getChildFile ("AppData").getChildFile (product).getChildFile ("settings.pref"));
    EXPECT_EQ (DataFolders::getSoundsFolder(),
               root.getFile().getChildFile ("Documents").getChildFile (product).getChildFile ("Sounds"));
    EXPECT_EQ (DataFolders::getPresetsFolder(),
               root.getFile().getChildFile ("Documents").getChildFile (product).getChildFile ("Presets"));
    EXPECT_EQ (DataFolders::getUserChordSetsFolder(),
               root.getFile().getChildFile ("Documents").getChildFile (product).getChildFile ("Chord Sets"));
    EXPECT_FALSE (root.getFile().exists()); // asking creates nothing
}

// A relative root must still give an absolute path, resolved against the working folder at the
// time of the call.
TEST (DataFoldersTest, ARelativeRootIsTakenFromTheWorkingFolder)
{
    const ScopedDataRoot scoped (juce::String ("relative/root"));

    EXPECT_TRUE (DataFolders::getDocumentsFolder().isAChildOf (
        juce::File::getCurrentWorkingDirectory().getChildFile ("relative/root/Documents")));
}

#if JUCE_LINUX || JUCE_BSD
// Runs where the special locations are the expected parents of the two-level product folder.
TEST (DataFoldersTest, WithoutTheVariableTheUsersOwnFoldersAreUsed)
{
    // A variable that holds only spaces must act like one that is not set.
    for (const auto& value : {std::optional<juce::String>(), std::optional<juce::String> ("  ")})
    {
        const ScopedDataRoot scoped (value);

        const auto appData = DataFolders::getApplicationDataFolder();
        const auto documents = DataFolders::getDocumentsFolder();

        EXPECT_EQ (appData.getFileName(), "Quorel Dizadada");
        EXPECT_EQ (appData.getParentDirectory().getFileName(), "Quorel Music");
        EXPECT_EQ (appData.getParentDirectory().getParentDirectory(),
                   juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
        EXPECT_EQ (documents.getParentDirectory().getParentDirectory(),
                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
        EXPECT_FALSE (appData.isAChildOf (juce::File ("/opt")));
    }
}
#endif

} // namespace
} // namespace Quorel
