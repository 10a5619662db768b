/*
 * Exercises DataLibrary, the chord set file operations and UserChordSetsWatcher against real files
 * in a temporary folder. The fixture gives a test its own root with a user and a detect folder;
 * the test writes XML there first and then calls load(), because the library scans the folders
 * while it is being constructed. Assertions look at the loaded sets and also at the files, since
 * loading may rewrite or rename them. The watcher tests work on the same folder, with the report
 * arriving through the message thread.
 */
#include "theory/content/DataLibrary.h"

#include "theory/content/ChordSetXml.h"
#include "theory/content/UserChordSetsWatcher.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace
{
using namespace Quorel::Core;
using namespace Quorel::Core::Data;

// A fixed identity lets a test look a set up by id, or give two files the same one on purpose.
constexpr const char* uuidA = "0b9e3c1a-5d2f-4a6b-8c7d-1e2f3a4b5c6d";

// Builds a set with the single chord 60, 64, 67. With an empty name the attribute is left out, and
// the tests then expect the set to be called after its file. The arguments are pasted in without
// escaping, so they must not hold quotes or markup.
juce::String chordSetText (const juce::String& uuid, const juce::String& name = {}, const juce::String& version = "2")
{
    return "<CHORDSET version=\"" + version + "\" uuid=\"" + uuid + "\""
           + (name.isNotEmpty() ? " name=\"" + name + "\"" : juce::String())
           + "><CHORD><NOTE MIDI=\"60\"/><NOTE MIDI=\"64\"/><NOTE MIDI=\"67\"/></CHORD></CHORDSET>";
}

// The two bytes "[]" are an empty JSON array, so these inputs add nothing to the library. Passing
// false makes the stream point at the literal instead of copying it, which holds because a literal
// lives as long as the program.
std::unique_ptr<juce::InputStream> emptyStream() { return std::make_unique<juce::MemoryInputStream> ("[]", 2, false); }

class UserFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random part of the name keeps tests that run at the same time, or leftovers of an
        // aborted run, from meeting in one folder.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("chordsets-" + juce::Uuid().toString());
        user = root.getChildFile ("User");
        detect = root.getChildFile ("Detect");
        ASSERT_TRUE (user.createDirectory());
        ASSERT_TRUE (detect.createDirectory());
    }

    // Both folders lie under root, so one recursive delete clears whatever the test or the library
    // put there. GoogleTest calls this even when an assertion in SetUp has failed.
    void TearDown() override { root.deleteRecursively(); }

    // Builds a new library from the folders as they are at this moment, so files must be written
    // before the call. A second call shows what the first one left on disk.
    std::unique_ptr<DataLibrary> load()
    {
        return std::make_unique<DataLibrary> (user, detect, emptyStream(), emptyStream(), emptyStream(), emptyStream(),
                                              emptyStream());
    }

    // Makes the parent folder too, so a test can name a subfolder that does not exist yet. A
    // failed assertion here leaves only this helper; the test is marked as failed but its body
    // goes on.
    static void write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Keeps the order of the sets, so comparing the result checks sorting as well as content.
    static std::vector<juce::String> namesOf (const std::vector<ChordSetPtr>& sets)
    {
        std::vector<juce::String> names;
        for (const auto& set : sets)
            names.push_back (set->name);
        return names;
    }

    juce::File root, user, detect;
};

TEST_F (UserFolders, UserSetsComeFromTheTopLevelAndOneLevelDown)
{
    write (user.getChildFile ("Imported.xml"), chordSetText (uuidA));
    write (user.getChildFile ("Beta/Song.xml"), chordSetText (juce::Uuid().toDashedString(), "Shown Name"));
    // Two folders below the user folder, which is one level too deep: the set must not appear in
    // userSets.
    write (user.getChildFile ("Beta/Deeper/Hidden.xml"), chordSetText (juce::Uuid().toDashedString()));
    // A folder without files still has to be listed. Its lower-case name also tests the sorting:
    // by character code "Beta" would come first, as 'B' is 66 and 'a' is 97, but "alpha" is
    // expected ahead of it.
    user.getChildFile ("alpha").createDirectory();

    const auto library = load();

    // "Shown Name" comes from the name attribute, "Imported" from the file name. The set in the
    // subfolder is expected before the one at the top level.
    EXPECT_EQ (namesOf (library->userSets), (std::vector<juce::String> {"Shown Name", "Imported"}));
    ASSERT_EQ (library->userSubfolderNames.size(), 2u);
    EXPECT_EQ (library->userSubfolderNames[0].toString(), "alpha");
    EXPECT_EQ (library->userSubfolderNames[1].toString(), "Beta");

    const auto imported = library->findChordSet (juce::Uuid (juce::String (uuidA).removeCharacters ("-")));
    ASSERT_NE (imported, nullptr);
    EXPECT_EQ (imported->folder, "User");
    EXPECT_EQ (imported->subfolder, "");
    EXPECT_EQ (imported->index, -1);
    EXPECT_EQ (imported->voicings[0]->name, "user");
    EXPECT_EQ (imported->voicings[0]->intervals, (std::vector<int> {0, 4, 7}));
    EXPECT_EQ (library->userSetsBySubfolder.at (juce::Identifier ("Beta")).size(), 1u);
}

// The three files differ only in the number at the end of the name, and the highest number must
// come first, with the unnumbered file last.
TEST_F (UserFolders, DetectSetsListTheNewestTakeFirst)
{
    for (const auto* name : {"Take.xml", "Take (2).xml", "Take (3).xml"})
        write (detect.getChildFile (name), chordSetText (juce::Uuid().toDashedString()));

    const auto library = load();
    EXPECT_EQ (namesOf (library->detectSets), (std::vector<juce::String> {"Take (3)", "Take (2)", "Take"}));
    EXPECT_EQ (library->detectSets[0]->folder, "Detect");
    // The first argument picks the folder: 1 is used for the detect folder, 0 for the user folder.
    EXPECT_EQ (library->getChordSetFilePath (1, library->detectSets[0]->uuid), detect.getChildFile ("Take (3).xml"));
}

// First.xml and Second.xml share an id and Third.xml has one that cannot be parsed. The first in
// order keeps its id, and the other two must be given new ones that are also written back.
TEST_F (UserFolders, ClashingAndMalformedIdentitiesAreRepairedOnDisk)
{
    write (user.getChildFile ("A/First.xml"), chordSetText (uuidA));
    write (user.getChildFile ("A/Second.xml"), chordSetText (uuidA));
    write (user.getChildFile ("A/Third.xml"), chordSetText ("not-a-uuid"));

    // Declared outside the block so that the ids outlive the first library. It is destroyed before
    // the second load, which therefore has nothing but the files to take them from.
    juce::Uuid second, third;
    {
        const auto library = load();
        ASSERT_EQ (library->userSets.size(), 3u);
        EXPECT_EQ (formatChordSetUuid (library->userSets[0]->uuid), uuidA);
        second = library->userSets[1]->uuid;
        third = library->userSets[2]->uuid;
        EXPECT_NE (second, library->userSets[0]->uuid);
    }

    EXPECT_TRUE (user.getChildFile ("A/Second.xml").loadFileAsString().contains (formatChordSetUuid (second)));

    // New ids that had been kept in memory alone would differ on this second load.
    const auto again = load();
    EXPECT_EQ (again->userSets[1]->uuid, second);
    EXPECT_EQ (again->userSets[2]->uuid, third);
}

// The legacy form has no version or uuid and stores intervals under VOICINGS instead of notes
// under CHORD. Loading must convert such a file and name it after the set.
TEST_F (UserFolders, LegacyFilesAreRenamedAfterTheirSetInsideTheirFolder)
{
    const juce::String legacy =
        "<CHORDSET name=\"NAME\"><VOICINGS><INTERVALS note0=\"0\" note1=\"4\" note2=\"7\"/></VOICINGS></CHORDSET>";

    // The set in A.xml is called "B", but B.xml is already there with another set, so the
    // converted file must become B2.xml rather than overwrite it.
    write (user.getChildFile ("L/A.xml"), legacy.replace ("NAME", "B"));
    write (user.getChildFile ("L/B.xml"), chordSetText (juce::Uuid().toDashedString()));
    // Taken as a path from User/L, this name would go up through User to the root and create
    // Escape.xml there.
    write (user.getChildFile ("L/C.xml"), legacy.replace ("NAME", "../../Escape"));
    // Here the set's name already matches the file, so the conversion must happen in place without
    // a number being added.
    write (user.getChildFile ("L/Same.xml"), legacy.replace ("NAME", "Same"));

    const auto library = load();

    EXPECT_FALSE (user.getChildFile ("L/A.xml").exists());
    EXPECT_TRUE (user.getChildFile ("L/B2.xml").existsAsFile());
    EXPECT_TRUE (isChordSetXml (user.getChildFile ("L/B2.xml")));
    EXPECT_TRUE (isChordSetXml (user.getChildFile ("L/Same.xml")));

    // A name from the file never leads out of its folder.
    EXPECT_FALSE (root.getChildFile ("Escape.xml").exists());
    EXPECT_FALSE (user.getChildFile ("L/C.xml").exists());
    // Four files went in and four must remain: B.xml, B2.xml, Same.xml and the one made from
    // C.xml. A lost file or a leftover original would change the count.
    EXPECT_EQ (user.getChildFile ("L").findChildFiles (juce::File::findFiles, false, "*.xml").size(), 4);

    EXPECT_EQ (library->userSets.size(), 4u);
}

// Three files that cannot be loaded lie beside a good one: a version from a later format, a tag
// that is cut off, and a set without chords. Zed.xml must still load, and the later format must
// keep its text, or its data would be lost to a program that can read it.
TEST_F (UserFolders, FilesOfAnUnknownFormatAreLeftAlone)
{
    const juce::String later =
        "<CHORDSET version=\"7\" uuid=\"" + juce::String (uuidA) + "\"><PROGRESSION/></CHORDSET>";
    write (user.getChildFile ("N/Later.xml"), later);
    write (user.getChildFile ("N/Broken.xml"), "<CHORDSET version=\"2\"");
    write (user.getChildFile ("N/NoChords.xml"),
           "<CHORDSET version=\"2\" uuid=\"" + juce::Uuid().toDashedString() + "\"/>");
    write (user.getChildFile ("N/Zed.xml"), chordSetText (juce::Uuid().toDashedString()));

    const auto library = load();

    EXPECT_EQ (user.getChildFile ("N/Later.xml").loadFileAsString(), later);
    EXPECT_EQ (namesOf (library->userSets), (std::vector<juce::String> {"Zed"}));
}

/** Collects what is logged while it lives. */
class LogCapture : public juce::Logger
{
public:
    // Remembers the current logger before replacing it. Nested captures must be destroyed in
    // reverse order, or an outdated pointer would be put back.
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    // JUCE keeps just a pointer to the current logger, so it has to be restored before this object
    // goes away.
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    bool mentions (const juce::String& text) const
    {
        for (const auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

    juce::StringArray lines;

private:
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::Logger* const previous;
};

TEST_F (UserFolders, UnreadableFilesAreLoggedAndSkippedAndTheRestLoads)
{
    struct BadFile
    {
        const char* name;
        // A std::string holds raw bytes, so broken UTF-8 such as a lone 0xE2 reaches the file
        // unchanged.
        std::string bytes;
    };

    // The entries fail for different reasons. Large.xml starts with a valid set followed by 3 <<
    // 20 = 3,145,728 spaces; white space after the root is legal XML, so its size is what must get
    // it refused.
    const BadFile badFiles[] {
        {"Truncated.xml", "<a>\xe2"},
        {"Foreign.xml", "<PRESET version=\"2\"/>"},
        {"Empty.xml", ""},
        {"Nested.xml",
         []
         {
             // The tags are opened 100,000 times and never closed. A reader that recursed once per
             // element could run out of stack here.
             std::string text;
             for (int i = 0; i < 100000; ++i)
                 text += "<CHORDSET>";
             return text;
         }()},
        {"Large.xml",
         (chordSetText (juce::Uuid().toDashedString()) + juce::String::repeatedString (" ", 3 << 20)).toStdString()},
    };

    const auto folder = user.getChildFile ("Mixed");
    write (folder.getChildFile ("Good.xml"), chordSetText (uuidA));

    // The framework's parser never returned from this one; it is a chord set all the same.
    write (folder.getChildFile ("Instruction.xml"), "<CHORDSET version=\"2\" uuid=\"" + juce::Uuid().toDashedString()
                                                        + "\"><CHORD>x<?p?>y<NOTE MIDI=\"62\"/></CHORD></CHORDSET>");

    // replaceWithData deletes the file when given no bytes.
    for (const auto& bad : badFiles)
        ASSERT_TRUE (bad.bytes.empty()
                         ? folder.getChildFile (bad.name).create().wasOk()
                         : folder.getChildFile (bad.name).replaceWithData (bad.bytes.data(), bad.bytes.size()));

    // Has to exist before load(), as the messages are expected while the library is being built.
    const LogCapture log;
    const auto library = load();

    EXPECT_EQ (namesOf (library->userSets), (std::vector<juce::String> {"Good", "Instruction"}));
    // Intervals count from a C and not from the chord's lowest note: the single note 62 gives 2,
    // not 0.
    EXPECT_EQ (library->userSets[1]->voicings[0]->intervals, (std::vector<int> {2}));

    for (const auto& bad : badFiles)
    {
        SCOPED_TRACE (bad.name);
        const auto file = folder.getChildFile (bad.name);
        EXPECT_TRUE (log.mentions (file.getFullPathName())) << log.lines.joinIntoString ("\n");
        EXPECT_FALSE (isChordSetXml (file));
        // Copying must apply the same checks as loading, so that a file refused by the scan does
        // not get in by this way.
        EXPECT_FALSE (library->copyChordSetFile (file, folder.getChildFile ("Copy.xml"), {}, true, false));

        juce::MemoryBlock content;
        ASSERT_TRUE (file.loadFileAsData (content));
        EXPECT_EQ (content.toString().toStdString(), bad.bytes) << "a skipped file is left as it was";
    }
}

TEST_F (UserFolders, ReaderKeepsNotesFromMidiTwelveAndSkipsEmptyChords)
{
    // Version 3 is used here, while chordSetText writes 2 by default; both must be accepted.
    const auto set = [] (const juce::String& chords)
    { return "<CHORDSET version=\"3\" uuid=\"" + juce::Uuid().toDashedString() + "\">" + chords + "</CHORDSET>"; };

    // Note 11 lies below the limit of 12 and is dropped, leaving 60 as interval 0. The empty chord
    // gives no voicing. In the last chord "x" is not a usable number, leaving 64 as interval 4.
    // Two voicings remain out of three chords.
    write (user.getChildFile ("R/Low.xml"), set ("<CHORD><NOTE MIDI=\"11\"/><NOTE MIDI=\"60\"/></CHORD><CHORD/>"
                                                 "<CHORD><NOTE MIDI=\"64\"/><NOTE MIDI=\"x\"/></CHORD>"));
    // The only note is dropped, which leaves no chord, so the file must not give a set at all.
    write (user.getChildFile ("R/OnlyLow.xml"), set ("<CHORD><NOTE MIDI=\"5\"/></CHORD>"));

    const auto library = load();
    ASSERT_EQ (namesOf (library->userSets), (std::vector<juce::String> {"Low"}));

    const auto& voicings = library->userSets[0]->voicings;
    ASSERT_EQ (voicings.size(), 2u);
    EXPECT_EQ (voicings[0]->intervals, (std::vector<int> {0}));
    EXPECT_EQ (voicings[1]->intervals, (std::vector<int> {4}));
}

// The steps build on each other: the copy made first is still needed by the folder deletion at the
// end, and the rename has to come before the reload.
TEST_F (UserFolders, CopyRenameAndDelete)
{
    write (user.getChildFile ("S/Original.xml"), chordSetText (uuidA, "Original"));
    auto library = load();
    const auto originalUuid = library->userSets[0]->uuid;

    // An empty new name takes the destination's; an existing destination gets a numbered variant.
    const auto copied =
        library->copyUserChordSet (0, originalUuid, user.getChildFile ("S/Original.xml"), {}, true, true);
    ASSERT_TRUE (copied.has_value());
    EXPECT_NE (*copied, originalUuid);
    ASSERT_NE (library->findChordSet (*copied), nullptr);
    EXPECT_EQ (library->findChordSet (*copied)->fileName, "Original2.xml");
    // The number that avoids the clash goes into the file name alone; the set's own name stays as
    // it was.
    EXPECT_EQ (library->findChordSet (*copied)->name, "Original");

    // The first copy has no source file. The second has a destination whose name consists of
    // characters that are not allowed in file names.
    EXPECT_FALSE (library->copyChordSetFile (user.getChildFile ("S/Missing.xml"), user.getChildFile ("S/X.xml"), {},
                                             true, false));
    EXPECT_FALSE (library->copyChordSetFile (user.getChildFile ("S/Original.xml"), user.getChildFile ("S/\"?*.xml"), {},
                                             true, false));

    // Nothing usable for a file name is left of either new name, so both calls must refuse and
    // leave the file where it was.
    EXPECT_FALSE (library->renameUserChordSet (0, originalUuid, "<>|?*"));
    EXPECT_FALSE (library->renameUserChordSet (0, originalUuid, "  "));
    EXPECT_TRUE (user.getChildFile ("S/Original.xml").existsAsFile());

    EXPECT_TRUE (library->renameUserChordSet (0, originalUuid, "Renamed"));
    EXPECT_TRUE (user.getChildFile ("S/Renamed.xml").existsAsFile());
    // The rename moves the file on disk, but the old path must no longer be handed out. The lookup
    // stays empty until the folder is loaded again below.
    EXPECT_EQ (library->getChordSetFilePath (0, originalUuid), juce::File());

    library->loadUserChordSets (0, user);
    const auto renamed = library->findChordSet (originalUuid);
    ASSERT_NE (renamed, nullptr);
    EXPECT_EQ (renamed->name, "Renamed");

    EXPECT_TRUE (library->deleteUserChordSet (0, originalUuid));
    // The set is already gone, so the second call must report failure.
    EXPECT_FALSE (library->deleteUserChordSet (0, originalUuid));
    EXPECT_EQ (library->getChordSetFilePath (5, originalUuid), juce::File());

    // Original2.xml from the copy above is still in the folder. Its files are to be deleted while
    // the folder itself stays.
    EXPECT_TRUE (deleteChordSetFilesInFolder (user.getChildFile ("S")));
    EXPECT_TRUE (user.getChildFile ("S").isDirectory());
    EXPECT_TRUE (user.getChildFile ("S").findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_FALSE (deleteChordSetFilesInFolder (user.getChildFile ("S/none")));
}

TEST_F (UserFolders, SetsMadeFromChordsTakeAFreeIdentity)
{
    write (user.getChildFile ("S/Taken.xml"), chordSetText (uuidA));
    const auto library = load();
    const auto taken = library->userSets[0]->uuid;

    auto chord = MusicTheory::ChordsData::getInstance()->getChordByName ("A", "min");
    // The last argument asks for an id that the library already holds, so the new set must receive
    // a different one. No name is passed, and the one expected is taken from the file name.
    const auto set = library->createUserChordSet (user.getChildFile ("S/Ballads.xml"), {chord}, {}, taken);

    EXPECT_NE (set->uuid, taken);
    EXPECT_EQ (set->name, "Ballads");
    EXPECT_EQ (set->fileName, "Ballads.xml");
    EXPECT_EQ (set->voicings[0]->name, "userChordSet");
    // A is 9 semitones above C, so A minor is 9, 9 + 3 = 12 and 9 + 7 = 16.
    EXPECT_EQ (set->voicings[0]->intervals, (std::vector<int> {9, 12, 16}));

    const auto xml = createChordSetXml (set);
    // The set is called "Ballads" like its file, so the name can be left out and found again from
    // the file name when it is read.
    EXPECT_FALSE (xml->hasAttribute ("name"));
}

TEST_F (UserFolders, EmptyFoldersLoadNothing)
{
    // Default-constructed File objects have no path; the library must come up empty rather than
    // scan some other place.
    DataLibrary library ({}, {}, emptyStream(), emptyStream(), emptyStream(), emptyStream(), emptyStream());
    EXPECT_TRUE (library.userSets.empty());
    EXPECT_TRUE (library.detectSets.empty());
    EXPECT_EQ (library.getChordSetFilePath (0, juce::Uuid()), juce::File());
}

TEST_F (UserFolders, WatcherSeesNewFilesAndIgnoresAMissingFolder)
{
    int calls = 0;
    UserChordSetsWatcher watcher (user, [&] { ++calls; });
    // What is in the folder at construction is the starting state and does not count as a change.
    EXPECT_FALSE (watcher.hasChanged());

    write (user.getChildFile ("W/New.xml"), chordSetText (juce::Uuid().toDashedString()));
    // Asking does not use the change up: it must still be pending for useTimeSlice, which reports
    // it and takes the new state as its baseline, so that the next question gives false.
    EXPECT_TRUE (watcher.hasChanged());
    // JUCE reads the return value as the milliseconds to wait before the next call.
    EXPECT_EQ (watcher.useTimeSlice(), 1000);
    EXPECT_FALSE (watcher.hasChanged());

    // The report is posted to the message thread; drain it (bounded, for busy machines).
    for (int i = 0; i < 200 && calls == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // The loop above ends at the first report or after 200 rounds of 10 ms, about two seconds. One
    // change must give exactly one report.
    EXPECT_EQ (calls, 1);

    user.deleteRecursively();
    // A folder that has vanished counts as unchanged, even though the file seen before is gone
    // with it.
    EXPECT_FALSE (watcher.hasChanged());
    EXPECT_EQ (watcher.useTimeSlice(), 1000);
}

TEST_F (UserFolders, WatcherAndScanEndOnSymbolicLinkLoops)
{
    // Two links back up the tree: followed blindly, the walk doubles at every level.
    write (user.getChildFile ("A/Set.xml"), chordSetText (juce::Uuid().toDashedString()));
    ASSERT_TRUE (user.getChildFile ("A").createSymbolicLink (user.getChildFile ("A/up"), true));
    ASSERT_TRUE (user.createSymbolicLink (user.getChildFile ("A/top"), true));

    UserChordSetsWatcher watcher (user, [] {});
    EXPECT_FALSE (watcher.hasChanged());

    write (user.getChildFile ("A/Other.xml"), chordSetText (juce::Uuid().toDashedString()));
    EXPECT_TRUE (watcher.hasChanged());

    const auto library = load();
    // Set.xml and Other.xml must be counted once each, although the links make them reachable by
    // many paths.
    EXPECT_EQ (library->userSets.size(), 2u);
}

} // namespace
