/*
 * Checks how a scanner starts up and how it reads its cached plug-in list. Each test prepares
 * files in a temporary folder, builds a scanner on it and then looks at the returned list, the
 * files or the log. The files must be in place before the scanner is constructed, because
 * construction already writes to the log and creates the ignore file if there is none.
 */
#include "playback/hosting/PluginScanner.h"

#include "tests/playback/hosting/HostingFixtures.h"

#include <gtest/gtest.h>

namespace pluginmanager
{
namespace
{

// The defaults give an entry that the cache loader accepts; the case that expects skipped entries
// changes the file or the format. The hashed name gives entries sharing the default file different
// ids.
juce::PluginDescription descriptionNamed (const juce::String& name, const juce::String& format = "VST3",
                                          const juce::String& file = "/usr/lib/vst3/Some.vst3")
{
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = format;
    description.fileOrIdentifier = file;
    description.uniqueId = name.hashCode();
    return description;
}

// The extra text goes in just before the closing tag as raw XML, so it becomes the last child of
// the root: two descriptions plus a junk element make three children.
juce::String cacheText (std::initializer_list<juce::PluginDescription> descriptions, const juce::String& extra = {})
{
    juce::XmlElement root (PluginScanner::cacheRootName);
    for (const auto& description : descriptions)
        root.addChildElement (description.createXml().release());
    auto text = root.toString();
    return extra.isEmpty() ? text : text.replace ("</cachedPlugins>", extra + "</cachedPlugins>");
}

class PluginScannerTest : public ::testing::Test
{
protected:
    juce::TemporaryFile temporary;
    // Two levels below a temporary path, so nothing exists here until a test or the scanner
    // creates it.
    const juce::File folder = temporary.getFile().getChildFile ("Quorel Music").getChildFile ("Quorel Dizadada");

    void TearDown() override { temporary.getFile().deleteRecursively(); }
};

TEST_F (PluginScannerTest, StartUpLogsTheFivePathsAndCreatesAnEmptyIgnoreFile)
{
    const PluginScanner scanner (folder);

    const auto log = folder.getChildFile ("plugins64.log").loadFileAsString();
    const juce::StringArray expected {
        "Quorel DizadadaPluginScanner",
        "Bad plugins path: " + folder.getChildFile ("plugins64.ignore").getFullPathName(),
        "Cache path: " + folder.getChildFile ("plugins64.cache").getFullPathName(),
        "Search type: 0",
        "Custom search paths: " + folder.getChildFile ("plugins64.custom").getFullPathName(),
        "Trying to find probe tool at: " + folder.getChildFile ("PluginProbe64.exe").getFullPathName()};
    int from = 0;
    for (const auto& line : expected)
    {
        const int at = log.indexOf (from, line);
        EXPECT_GE (at, 0) << "missing or out of order: " << line;
        // A missing line gives -1 and leaves the search start where it was, so the lines after it
        // are still checked.
        from = juce::jmax (from, at);
    }

    ASSERT_TRUE (folder.getChildFile ("plugins64.ignore").existsAsFile());
    EXPECT_EQ (folder.getChildFile ("plugins64.ignore").getSize(), 0);
}

TEST_F (PluginScannerTest, AnExistingIgnoreFileIsKept)
{
    ASSERT_TRUE (folder.createDirectory());
    // The line ending is given because JUCE writes a carriage return and line feed by default,
    // which would break the exact comparison below.
    ASSERT_TRUE (
        folder.getChildFile ("plugins64.ignore").replaceWithText ("/usr/lib/vst3/Bad.vst3\n", false, false, "\n"));
    const PluginScanner scanner (folder);
    EXPECT_EQ (folder.getChildFile ("plugins64.ignore").loadFileAsString(), "/usr/lib/vst3/Bad.vst3\n");
}

// The return value and the log entry are expected separately, since a root without children is not
// loaded yet is not logged either.
struct CacheCase
{
    const char* label;
    juce::String text;
    bool loaded;
    juce::StringArray names;
    bool logged;
};

void PrintTo (const CacheCase& c, std::ostream* os) { *os << c.label; }

class PluginScannerCacheTest : public PluginScannerTest, public ::testing::WithParamInterface<CacheCase>
{
};

TEST_P (PluginScannerCacheTest, LoadsOnlyAValidCache)
{
    const auto& c = GetParam();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("plugins64.cache").replaceWithText (c.text));
    const PluginScanner scanner (folder);
    const auto logBefore = folder.getChildFile ("plugins64.log").getSize();

    // The list starts with an entry to show that loading replaces the contents and that a rejected
    // cache leaves the list empty.
    juce::Array<juce::PluginDescription> list {descriptionNamed ("Left over")};
    EXPECT_EQ (scanner.loadCache (list), c.loaded);

    juce::StringArray names;
    for (const auto& description : list)
        names.add (description.name);
    EXPECT_EQ (names, c.names);

    const auto log = folder.getChildFile ("plugins64.log").loadFileAsString().substring ((int) logBefore);
    EXPECT_EQ (log.contains ("Ignored the plug-in cache"), c.logged) << log;
}

const auto twoPlugins = cacheText ({descriptionNamed ("Alpha"), descriptionNamed ("Beta", "VST", "/usr/lib/vst/b.so")});

// The labels become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P (
    Caches, PluginScannerCacheTest,
    ::testing::Values (
        CacheCase {"TwoPluginsInOrder", twoPlugins, true, {"Alpha", "Beta"}, false},
        CacheCase {"OneOfThreeChildrenIsNoDescription",
                   cacheText ({descriptionNamed ("Alpha"), descriptionNamed ("Beta")}, "<junk/>"),
                   true,
                   {"Alpha", "Beta"},
                   false},
        CacheCase {"AnotherRootName", twoPlugins.replace ("cachedPlugins", "KNOWNPLUGINS"), false, {}, true},
        CacheCase {"NoChildren", "<cachedPlugins/>", false, {}, false},
        CacheCase {"Truncated", twoPlugins.substring (0, twoPlugins.length() / 2), false, {}, true},
        CacheCase {"NotXml", juce::String ("\x01\x02 binary \x7f garbage"), false, {}, true},
        CacheCase {"UnhostableEntriesAreSkipped",
                   cacheText ({descriptionNamed ("Alpha"), descriptionNamed ("Relative", "VST3", "Some.vst3"),
                               descriptionNamed ("Other", "AudioUnit")}),
                   true,
                   {"Alpha"},
                   false}),
    [] (const auto& row) { return std::string (row.param.label); });

TEST_F (PluginScannerTest, ACacheTooLargeToBeAListIsNotRead)
{
    ASSERT_TRUE (folder.createDirectory());
    juce::String text = twoPlugins;
    // The padding is 16 characters long, so one copy more than the limit divided by 16 exceeds the
    // limit by itself. XML allows comments after the root, which leaves the size as the reason to
    // refuse this text.
    text << juce::String::repeatedString ("<!-- padding -->", (int) (PluginScanner::maxListFileBytes / 16) + 1);
    ASSERT_TRUE (folder.getChildFile ("plugins64.cache").replaceWithText (text));
    const PluginScanner scanner (folder);

    juce::Array<juce::PluginDescription> list;
    EXPECT_FALSE (scanner.loadCache (list));
    EXPECT_TRUE (list.isEmpty());
    EXPECT_TRUE (folder.getChildFile ("plugins64.log").loadFileAsString().contains ("Ignored the plug-in cache"));
}

TEST_F (PluginScannerTest, NoScanStartsWithoutTheProbeTool)
{
    PluginScanner scanner (folder);
    EXPECT_FALSE (scanner.startScan());
}

} // namespace
} // namespace pluginmanager
