/*
 * Checks where the standalone application keeps its settings, which stored states count as
 * well-formed, and what opening a settings file does with good, damaged, foreign and oversized
 * content. Tests that touch the disk work in a randomly named folder below the temp directory, so
 * they don't see each other's files. The opening tests share one path: a SettingsFolder names the
 * folder, the test writes a file into it, StandaloneSettings::open() reads it, and both the
 * returned values and what is left on disk are compared. The folder goes when its SettingsFolder
 * leaves scope, also when an assertion ends the test early.
 */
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
    // The old value is read in the initialiser list, which runs before the body overwrites the
    // variable. Swapping the two would save the new folder as the old value.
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
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quorel-root-" + juce::Uuid().toString());
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement and the
    // root put back before getDefaultFolder() reads it.
    const ScopedDataRoot dataRoot (root);

    const auto folder = StandaloneSettings::getDefaultFolder();
    EXPECT_EQ (folder, root.getChildFile ("AppData").getChildFile ("Quorel Dizadada"));

    {
        // The inner scope ends this object before the file is read below. The explicit save()
        // makes a failed write fail the test here, where the destructor would pass over it
        // silently.
        juce::PropertiesFile settings (StandaloneSettings::makeOptions (folder));
        settings.setValue ("windowX", 12);
        ASSERT_TRUE (settings.save());
    }
    const auto file = folder.getChildFile ("Quorel Dizadada.settings");
    EXPECT_TRUE (file.existsAsFile());
    // A second PropertiesFile has to load from disk, so the 12 can't come from the memory of the
    // object that wrote it.
    EXPECT_EQ (juce::PropertiesFile (file, StandaloneSettings::makeOptions (folder)).getIntValue ("windowX"), 12);

    root.deleteRecursively();
}

TEST (StandaloneSettingsTest, EveryStoredStateTheFrameworkWritesIsWellFormed)
{
    // Block sizes cover each way the last 6-bit group can end.
    juce::Random random (7);
    // One byte is 8 bits and takes 2 characters with 4 bits to spare, two bytes take 3 characters
    // with 2 to spare, and three bytes fill 4 characters exactly; then the pattern repeats. 86883
    // is divisible by 3 and encodes to 115844 characters, which covers a long text as well. The
    // fixed seed gives the same bytes on every run.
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
    // Five bytes are 40 bits and need 7 characters, so this is "5." followed by 7 characters. The
    // entries below break that form in different ways, which is also why the literal ones carry
    // the 7 letters ABCDEFG.
    const auto valid = juce::MemoryBlock ("state", 5).toBase64Encoding();
    ASSERT_TRUE (StandaloneSettings::isWellFormedState (valid));

    // Some entries isolate a single rule. "00000000005" has the right value and the right text
    // length, so only its eleven digits can reject it. "0." is consistent too, as no bytes need no
    // characters, yet an empty block is refused. A count of 1000 would need 1334 characters where
    // 7 follow. Index 3 in the replaceSection() calls is the second encoded character, after the
    // digit, the dot and the first one.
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

/** A settings folder of its own, removed with it. */
struct SettingsFolder
{
    ~SettingsFolder() { folder.deleteRecursively(); }

    // Takes the path from the same options that open() is tested against, so the tests don't
    // repeat the file name rule.
    juce::File file() const { return StandaloneSettings::makeOptions (folder).getDefaultFile(); }

    /** Every stored value as "key=value", in the file's order. */
    static juce::String describe (juce::PropertySet& settings)
    {
        // Keys and values are parallel arrays, so the same index gives a matching pair. An empty
        // set gives an empty string, which the tests use to say that nothing was kept.
        juce::StringArray pairs;
        const auto& values = settings.getAllProperties();
        for (int i = 0; i < values.size(); ++i)
            pairs.add (values.getAllKeys()[i] + "=" + values.getAllValues()[i]);
        return pairs.joinIntoString (" ");
    }

    // This only names a path and creates nothing. A test that writes the file directly must call
    // createDirectory() first, while PropertiesFile creates the folder when it saves.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quorel-settings-" + juce::Uuid().toString());
};

TEST (StandaloneSettingsTest, AFileTheFrameworkWroteOpensAsItIs)
{
    const SettingsFolder settingsFolder;
    const auto state = juce::MemoryBlock ("state", 5);
    {
        juce::PropertiesFile written (StandaloneSettings::makeOptions (settingsFolder.folder));
        // Parsing turns the escaped ampersand into a plain one, so the attribute holds "a & b" and
        // must be escaped again on saving. JUCE stores a value that parses as XML as a child
        // element and other values as an attribute, so this file contains both forms.
        const auto setup = juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"a &amp; b\"/>");
        written.setValue ("audioSetup", setup.get());
        written.setValue (StandaloneSettings::filterStateKey, state.toBase64Encoding());
        written.setValue (StandaloneSettings::windowXKey, 12);
        written.setValue ("lastStateFile", "/home/user/a & b.state");
        ASSERT_TRUE (written.save());
    }
    // Taken after the writing object is gone and before open(), so a difference found below can
    // only come from open().
    const auto before = settingsFolder.file().loadFileAsString();

    const auto settings = StandaloneSettings::open (settingsFolder.folder);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settingsFolder.file().loadFileAsString(), before) << "a safe file is not written again";
    EXPECT_EQ (settings->getIntValue (StandaloneSettings::windowXKey), 12);
    EXPECT_EQ (settings->getValue ("lastStateFile"), "/home/user/a & b.state");
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "a & b");
    juce::MemoryBlock restored;
    EXPECT_TRUE (restored.fromBase64Encoding (settings->getValue (StandaloneSettings::filterStateKey)));
    EXPECT_EQ (restored, state);
}

TEST (StandaloneSettingsTest, AHostileFileOpensAtOnceWithoutItsBadValues)
{
    // The framework's parser never finishes an instruction inside text, and its decoder sizes a
    // stored state from the count before the dot.
    static const struct
    {
        const char* label;
        const char* text;
        // The expected result of describe() after opening. Bad values are dropped one by one: the
        // file with the 2 GB claim, whose 9 characters hold just 6 bytes, still keeps windowX. The
        // audio set-up isn't dropped but rewritten, with the instruction taken out and the text
        // around it joined to "xy".
        const char* kept;
    } cases[] = {
        {"20 bytes with an instruction in the text", "<PROPERTIES>x<?p?>y<", ""},
        {"160 bytes whose stored state claims 2 GB",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
         "  <VALUE name=\"filterState\" val=\"2147483647.AAAAAAAAA\"/>\n"
         "  <VALUE name=\"windowX\" val=\"1000\"/>\n</PROPERTIES>\n",
         "windowX=1000"},
        {"an audio set-up with an instruction in its text",
         "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;a&gt;x&lt;?p?&gt;y&lt;/a&gt;\"/>"
         "<VALUE name=\"windowY\" val=\"80\"/></PROPERTIES>",
         "audioSetup=<a>xy</a> windowY=80"},
        {"a value the safe reader refuses", "<PROPERTIES><VALUE name=\"x\" val=\"&lt;a&gt;\"/></PROPERTIES>", ""},
        {"a stored state as XML", "<PROPERTIES><VALUE name=\"filterState\"><a b=\"9.x\"/></VALUE></PROPERTIES>", ""},
        {"compressed binary settings", "CPRP\x01\x02\x03\x04", ""},
        {"another program's XML", "<KNOWNPLUGINS><VALUE name=\"windowX\" val=\"1\"/></KNOWNPLUGINS>", ""},
        {"an empty file", "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const SettingsFolder settingsFolder;
        ASSERT_TRUE (settingsFolder.folder.createDirectory());
        // The two false flags and the null line ending write the text as it stands, without a byte
        // order mark or changed line breaks, so the reader gets the exact bytes of the case.
        ASSERT_TRUE (settingsFolder.file().replaceWithText (c.text, false, false, nullptr));

        const auto settings = StandaloneSettings::open (settingsFolder.folder);
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (SettingsFolder::describe (*settings), c.kept);

        // What is left on disk is what the framework reads by itself.
        juce::PropertiesFile reread (settingsFolder.file(), StandaloneSettings::makeOptions (settingsFolder.folder));
        EXPECT_EQ (SettingsFolder::describe (reread), c.kept);
    }
}

TEST (StandaloneSettingsTest, AFileThatCannotBeReadIsKeptAsideUnchangedAndNamedInTheNotice)
{
    // Far past the reader's limit for files from outside, and still only a few sessions' worth.
    juce::String large;
    {
        // 3 MiB of random bytes become 4194304 characters of text, which must still open as an
        // ordinary session.
        juce::MemoryBlock state (3 * 1024 * 1024);
        juce::Random random (3);
        random.fillBitsRandomly (state.getData(), state.getSize());
        juce::XmlElement root ("PROPERTIES");
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", StandaloneSettings::filterStateKey);
        entry->setAttribute ("val", state.toBase64Encoding());
        large = root.toString();
    }

    static const struct
    {
        const char* label;
        juce::String text;
        // A key that must survive, or an empty string if the file must be moved aside. The loop
        // below picks its branch by this. The file cut off in the middle belongs to the second
        // kind: its complete windowX entry is not rescued.
        const char* kept;
    } cases[] = {
        {"compressed binary settings", "CPRP\x01\x02\x03\x04", ""},
        {"another program's XML", "<KNOWNPLUGINS><VALUE name=\"windowX\" val=\"1\"/></KNOWNPLUGINS>", ""},
        {"settings cut off in the middle", "<PROPERTIES><VALUE name=\"windowX\" val=\"1\"/><VAL", ""},
        {"a session larger than a chord set may be", large, "filterState"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const SettingsFolder settingsFolder;
        ASSERT_TRUE (settingsFolder.folder.createDirectory());
        ASSERT_TRUE (settingsFolder.file().replaceWithText (c.text, false, false, nullptr));
        juce::MemoryBlock before;
        // Read as raw bytes, because a comparison as text could miss a change in the binary case.
        ASSERT_TRUE (settingsFolder.file().loadFileAsData (before));

        juce::String notice;
        const auto settings = StandaloneSettings::open (settingsFolder.folder, &notice);
        ASSERT_NE (settings, nullptr);
        const auto files = settingsFolder.folder.findChildFiles (juce::File::findFiles, false);

        if (juce::String (c.kept).isNotEmpty())
        {
            EXPECT_TRUE (notice.isEmpty()) << notice;
            EXPECT_TRUE (settings->containsKey (c.kept));
            juce::MemoryBlock after;
            ASSERT_TRUE (settingsFolder.file().loadFileAsData (after));
            EXPECT_EQ (after, before) << "a readable file is left as it is";
            // A single file in the folder shows that no copy was put aside for a file that could
            // be read.
            EXPECT_EQ (files.size(), 1);
            continue;
        }

        EXPECT_EQ (SettingsFolder::describe (*settings), "");
        const auto aside = settingsFolder.folder.getChildFile ("Quorel Dizadada (unreadable).settings");
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_EQ (kept, before) << "the unreadable file is kept as it was";
        EXPECT_EQ (notice, juce::String (StandaloneSettings::keptAsideNotice) + aside.getFileName());

        // The settings saved next go to a file of their own; the kept one stays.
        settings->setValue (StandaloneSettings::windowXKey, 5);
        ASSERT_TRUE (settings->save());
        EXPECT_EQ (aside.getSize(), (juce::int64) before.getSize());
        EXPECT_EQ (juce::PropertiesFile (settingsFolder.file(), StandaloneSettings::makeOptions (settingsFolder.folder))
                       .getIntValue (StandaloneSettings::windowXKey),
                   5);
    }

    // A file past the limit is moved aside unread (made sparse here: only its size counts).
    {
        const SettingsFolder settingsFolder;
        ASSERT_TRUE (settingsFolder.folder.createDirectory());
        {
            juce::FileOutputStream out (settingsFolder.file());
            // Seeking to maxFileBytes and writing one byte there makes the file maxFileBytes + 1
            // long, the smallest size past the limit. The scope closes the stream, so the byte is
            // on disk before open() looks.
            ASSERT_TRUE (out.openedOk() && out.setPosition ((juce::int64) StandaloneSettings::maxFileBytes));
            ASSERT_TRUE (out.writeByte ('x'));
        }
        juce::String notice;
        ASSERT_NE (StandaloneSettings::open (settingsFolder.folder, &notice), nullptr);
        EXPECT_TRUE (notice.startsWith (StandaloneSettings::keptAsideNotice)) << notice;
        EXPECT_EQ (settingsFolder.folder.getChildFile ("Quorel Dizadada (unreadable).settings").getSize(),
                   (juce::int64) StandaloneSettings::maxFileBytes + 1);
    }

    // A second unreadable file does not replace the first one kept.
    const SettingsFolder settingsFolder;
    ASSERT_TRUE (settingsFolder.folder.createDirectory());
    // Each pass puts unreadable text at the normal path, which is free again because the pass
    // before moved its file away.
    for (const auto* text : {"first", "second"})
    {
        ASSERT_TRUE (settingsFolder.file().replaceWithText (text, false, false, nullptr));
        ASSERT_NE (StandaloneSettings::open (settingsFolder.folder), nullptr);
    }
    juce::StringArray kept;
    for (const auto& file : settingsFolder.folder.findChildFiles (juce::File::findFiles, false, "*unreadable*"))
        kept.add (file.loadFileAsString());
    // The order in which a folder lists its files isn't fixed, so the texts are sorted before they
    // are compared. The wildcard above leaves open what the second kept file is called.
    kept.sort (false);
    EXPECT_EQ (kept.joinIntoString (","), "first,second");
}

TEST (StandaloneSettingsTest, AFileThatCanNeitherBeReadNorMovedIsNotOpened)
{
    // Root may write anywhere; an immutable folder stops it as well.
    const SettingsFolder settingsFolder;
    ASSERT_TRUE (settingsFolder.folder.createDirectory());
    ASSERT_TRUE (settingsFolder.file().replaceWithText ("not settings", false, false, nullptr));
    const auto folderPath = settingsFolder.folder.getFullPathName().quoted();
    // An immutable folder refuses new, renamed and removed entries, but the file in it can still
    // be written. That is the state in which a later save could destroy it. The command fails
    // without the needed rights or file system support, and the test is then skipped.
    if (std::system (("chattr +i " + folderPath + " 2>/dev/null").toRawUTF8()) != 0)
        GTEST_SKIP() << "chattr cannot make the folder immutable here";

    juce::String notice;
    const auto settings = StandaloneSettings::open (settingsFolder.folder, &notice);
    // Must run before settingsFolder is destroyed, or deleteRecursively() couldn't remove the
    // folder. No assertion that returns early may stand between the two chattr calls.
    std::system (("chattr -i " + folderPath).toRawUTF8());

    EXPECT_EQ (settings, nullptr) << "nothing may save over the file";
    EXPECT_EQ (notice, StandaloneSettings::notSavedNotice);
    EXPECT_EQ (settingsFolder.file().loadFileAsString(), "not settings");
}

} // namespace
} // namespace Quorel::Standalone
