/*
 * Saves, exports and imports chord-set XML files through a real processor that works in a data
 * root of its own. The saving tests put clips on the main arrangement's master track, write a file
 * and parse it again to compare the notes of each chord. The import tests start from small
 * documents written by the test and compare the copied text, so a stale or wrong copy shows. A
 * failed save is seen in the alert titles the fixture collects, a refused import in its return
 * value. ChordSetFiles is used directly where a test needs its write check or a store without a
 * user folder.
 */
#include "processor/presets/ChordSetFiles.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/support/ScopedDataRoot.h"
#include "theory/content/ChordSetXml.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quorel::Plugin
{
namespace
{
namespace Model = Core::Sequencer;

constexpr Model::ActionContext edit {.undoable = false, .newTransaction = false};

/** A valid chord-set document with one chord of the given MIDI note. */
juce::String chordSetText (const char* uuid, int midi)
{
    // Id and note vary, so two documents can be told apart by their text alone. The line ends are
    // CR LF because replaceWithText() writes them that way by default, and the tests compare the
    // file's text exactly.
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CHORDSET version=\"2\" uuid=\"") + uuid
           + "\"><CHORD><NOTE MIDI=\"" + juce::String (midi) + "\"/></CHORD></CHORDSET>\r\n";
}

// Two different ids, both in the version 4 form that a saved set is checked for below.
constexpr const char* uuidA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* uuidB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Creates missing parent folders and hands the file back, so a test can declare and fill it in one
// expression.
juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

/** "60 64 67 | 60" for the notes of each CHORD. */
juce::String chordsOf (const juce::XmlElement& root)
{
    juce::StringArray chords;
    for (const auto* chord : root.getChildWithTagNameIterator ("CHORD"))
    {
        juce::StringArray notes;
        for (const auto* note : chord->getChildWithTagNameIterator ("NOTE"))
            notes.add (note->getStringAttribute ("MIDI"));
        // A CHORD without notes still adds an empty entry, so it shows up as a stray separator
        // instead of vanishing from the comparison.
        chords.add (notes.joinIntoString (" "));
    }
    return chords.joinIntoString (" | ");
}

/** A processor whose data folders, and so its user chord-set folder, belong to this test alone. */
class ChordSetFilesTest : public ::testing::Test
{
protected:
    ChordSetFilesTest()
    {
        processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        // Only titles are kept. The tests compare the whole list, so a second alert would be
        // noticed as well as a missing one.
        processor->showAlert = [this] (const juce::String& title, const juce::String&) { alerts.add (title); };
        processor->getBrowse().setSelectedScale (
            Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    }

    // Members are destroyed in reverse order, which would end the alert list before the processor
    // whose callback writes to it. Resetting the processor first keeps both the list and the data
    // root alive while it shuts down.
    ~ChordSetFilesTest() override { processor.reset(); }

    juce::File userFolder() { return processor->getUserChordSetFolder(); }

    // The clip is first created in the arrangement and then placed on the master track. The
    // returned uid is what saveChordSetFile() takes to pick out single clips.
    unsigned int addChordClip (std::vector<int> notes, double start)
    {
        auto* arrangement = processor->getMainArrangement();
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (notes);
        const auto uid = arrangement->createChordClip (chord, edit);
        arrangement->getMasterTrack()->attachClip (uid, start, 960.0, edit);
        return uid;
    }

    // A clip with notes of its own but no chord, which a saved set has to leave out.
    unsigned int addMelodyClip (double start)
    {
        auto* arrangement = processor->getMainArrangement();
        const auto uid = arrangement->createNoteSequenceClip ("melody", false, edit);
        arrangement->getClip (uid)->getNoteSequence()->createNote ({72, 100, 0.0, 480.0}, edit);
        arrangement->getMasterTrack()->attachClip (uid, start, 960.0, edit);
        return uid;
    }

    // Declared before the processor, so the data root is redirected by the time the constructor
    // body creates it.
    const Testing::ScopedDataRoot scopedRoot;
    const juce::File dataRoot {scopedRoot.getFolder()};
    std::unique_ptr<PluginAudioProcessor> processor;
    juce::StringArray alerts;
};

TEST_F (ChordSetFilesTest, SavesTheChordsOfATrackAsASetNamedAfterTheFile)
{
    // Checked before anything is saved: the user folder must lie inside the test's data root.
    EXPECT_TRUE (userFolder().isAChildOf (dataRoot));

    // Placed out of order: the file follows the clips' starts.
    addChordClip ({62, 65, 69}, 1920.0);
    addChordClip ({5, 60, 64, 67}, 0.0); // MIDI note 5 cannot be stored
    addMelodyClip (2880.0);              // no chord
    addChordClip ({5}, 3840.0);          // nothing storable: no CHORD at all

    const auto file = userFolder().getChildFile ("Ballads.xml");
    // An empty list of clips stands for the whole track.
    processor->saveChordSetFile (file, processor->getMainArrangement()->getUid(), {});
    EXPECT_TRUE (alerts.isEmpty());

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("CHORDSET"));
    EXPECT_EQ (root->getStringAttribute ("version"), "2");
    EXPECT_TRUE (Core::Data::isUuidV4 (root->getStringAttribute ("uuid")));
    EXPECT_FALSE (root->hasAttribute ("name"));
    // The clip at 0 comes first and has lost note 5; the one at 1920 follows, though it was added
    // before it. The melody at 2880 and the chord at 3840, left without notes, add nothing.
    EXPECT_EQ (chordsOf (*root), "60 64 67 | 62 65 69");
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    // The library has read the new file.
    const auto& sets = processor->getDataLibrary().userSets;
    ASSERT_EQ (sets.size(), 1u);
    // The file carries no name attribute, so the set is named after the file without its
    // extension.
    EXPECT_EQ (sets.front()->name, "Ballads");
    EXPECT_EQ (sets.front()->file, file);
}

TEST_F (ChordSetFilesTest, SavesTheChosenClipsInTheirOrderAndExportsWholeTracks)
{
    const auto first = addChordClip ({60, 64, 67}, 0.0);
    const auto second = addChordClip ({57, 60, 64}, 960.0);
    const auto melody = addMelodyClip (1920.0);

    // The folder "out" does not exist yet, so saving has to create it.
    const auto chosen = dataRoot.getChildFile ("out/Chosen.xml");
    // The chosen clips keep the order of this list, not that of their starts: the chord at 960 is
    // written before the one at 0, and the melody between them is passed over.
    processor->saveChordSetFile (chosen, processor->getMainArrangement()->getUid(), {second, melody, first});
    EXPECT_EQ (chordsOf (*juce::parseXML (chosen)), "57 60 64 | 60 64 67");

    struct Row
    {
        int source;
        bool written;
    };
    // Sources 1 to 3 write a file; 0 and 4, just outside that range, write none. Those two raise
    // no alert either, as the check at the end shows.
    constexpr Row rows[] {{1, true}, {2, true}, {3, true}, {0, false}, {4, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.source);
        const auto file = dataRoot.getChildFile ("out/Export " + juce::String (row.source) + ".xml");
        processor->exportChordSet (file, row.source);
        EXPECT_EQ (file.existsAsFile(), row.written);
    }
    // Source 2 gives the master track's chords by start, the reverse of the chosen list above.
    EXPECT_EQ (chordsOf (*juce::parseXML (dataRoot.getChildFile ("out/Export 2.xml"))), "60 64 67 | 57 60 64");

    // The analysis track holds no clips: a set without chords.
    const auto analysed = juce::parseXML (dataRoot.getChildFile ("out/Export 1.xml"));
    ASSERT_NE (analysed, nullptr);
    EXPECT_TRUE (analysed->hasTagName ("CHORDSET"));
    EXPECT_EQ (analysed->getNumChildElements(), 0);
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (ChordSetFilesTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    addChordClip ({60, 64, 67}, 0.0);
    const auto uid = processor->getMainArrangement()->getUid();
    // A plain file in the place of a parent folder: no folder can be created at that path, so
    // nothing can be saved below it.
    const auto blocker = writeText (dataRoot.getChildFile ("blocker"), "a file, not a folder");
    const auto folderNamedLikeTheFile = dataRoot.getChildFile ("Taken.xml");
    folderNamedLikeTheFile.createDirectory();

    // Three ways to fail: no path at all, a parent that is a file, and a target name taken by a
    // folder.
    for (const auto& target : {juce::File(), blocker.getChildFile ("Set.xml"), folderNamedLikeTheFile})
    {
        SCOPED_TRACE (target.getFullPathName());
        alerts.clear();
        processor->saveChordSetFile (target, uid, {});
        EXPECT_EQ (alerts, juce::StringArray ("Failed to create Chord Set XML file"));
    }
    // The folder in the way must not be deleted to make room for the file.
    EXPECT_TRUE (folderNamedLikeTheFile.isDirectory());
    EXPECT_FALSE (blocker.getChildFile ("Set.xml").exists());
}

TEST_F (ChordSetFilesTest, AFolderNothingMayBeAddedToTakesNoChordSetAndTheOldFileStays)
{
    addChordClip ({60, 64, 67}, 0.0);
    const auto folder = dataRoot.getChildFile ("Locked");
    const auto old =
        writeText (folder.getChildFile ("Old.xml"), chordSetText ("8f0a5b5e-2f7a-4a3e-9d56-0c1e2d3f4a5b", 60));
    // The counterpart in an ordinary folder, which shows that canWriteTo() does not simply refuse
    // everything.
    const auto writable = writeText (dataRoot.getChildFile ("Free.xml"), "free");

    // Immutable: nothing can be created or renamed in it, even by root, whom permissions do not stop.
    const auto path = folder.getFullPathName().quoted();
    if (std::system (("chattr +i " + path + " 2>/dev/null").toRawUTF8()) != 0)
        GTEST_SKIP() << "chattr cannot make a folder immutable here";

    // The flag on the folder does not protect the content of files already in it, so write access
    // to the file says nothing about whether it can be replaced.
    EXPECT_TRUE (old.hasWriteAccess()) << "the file itself could be written in place";
    EXPECT_FALSE (ChordSetFiles::canWriteTo (old)) << "the replacing write needs a file beside it";
    EXPECT_FALSE (ChordSetFiles::canWriteTo (folder.getChildFile ("New.xml")));
    EXPECT_TRUE (ChordSetFiles::canWriteTo (writable));

    alerts.clear();
    processor->saveChordSetFile (old, processor->getMainArrangement()->getUid(), {});
    // Text and file count are taken while the folder is still locked, so they show what the failed
    // save left behind.
    const auto kept = old.loadFileAsString();
    const auto files = folder.findChildFiles (juce::File::findFiles, false).size();
    // The flag has to go before the test ends, as nothing inside an immutable folder can be
    // deleted.
    std::system (("chattr -i " + path).toRawUTF8());

    EXPECT_EQ (alerts, juce::StringArray ("Failed to create Chord Set XML file"));
    // A save that went through would have written 60 64 67 under another id, so the single note 60
    // shows the old document.
    EXPECT_EQ (kept, chordSetText ("8f0a5b5e-2f7a-4a3e-9d56-0c1e2d3f4a5b", 60));
    EXPECT_EQ (files, 1) << "nothing is left beside it";
}

TEST_F (ChordSetFilesTest, ImportsValidFilesIntoTheUserFolderOrASubFolder)
{
    const auto sources = dataRoot.getChildFile ("sources");
    const auto good = writeText (sources.getChildFile ("Good.xml"), chordSetText (uuidA, 60));
    // The content is valid, so the extension in capitals is the only reason for a refusal.
    const auto capital = writeText (sources.getChildFile ("Capital.XML"), chordSetText (uuidA, 60));
    const auto foreign = writeText (sources.getChildFile ("Foreign.xml"), "<PLUGINS/>");
    const auto elsewhere = dataRoot.getChildFile ("elsewhere");

    struct Row
    {
        juce::File file;
        juce::String subFolder;
        juce::File expected; // empty: refused
    };
    // A relative sub folder is taken below the user folder and a full path as it stands. One that
    // climbs out with ".." is dropped, and the file lands in the user folder itself.
    const Row rows[] {
        {good, "", userFolder().getChildFile ("Good.xml")},
        {good, "Jazz", userFolder().getChildFile ("Jazz/Good.xml")},
        {good, elsewhere.getFullPathName(), elsewhere.getChildFile ("Good.xml")},
        {good, "../Escaped", userFolder().getChildFile ("Good.xml")},
        {capital, "", {}},
        {foreign, "", {}},
        {sources.getChildFile ("Missing.xml"), "", {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file.getFileName() + " into '" + row.subFolder + "'");
        // An empty expected file stands for a refusal, so the return value has to agree with that
        // column.
        EXPECT_EQ (processor->importChordSetFile (row.file, row.subFolder), row.expected != juce::File());
        if (row.expected != juce::File())
        {
            EXPECT_EQ (row.expected.loadFileAsString(), good.loadFileAsString());
        }
    }
    EXPECT_FALSE (userFolder().getChildFile ("Capital.XML").exists());
    EXPECT_FALSE (userFolder().getChildFile ("Foreign.xml").exists());
    // Good.xml is already in the user folder from the first row, so this check is the one that
    // shows the climbing path was not followed.
    EXPECT_FALSE (userFolder().getSiblingFile ("Escaped").exists());

    // A file of the same name is replaced.
    writeText (good, chordSetText (uuidB, 62));
    // The source now has another id and note 62 in place of 60, so a copy left over from the first
    // import would differ.
    EXPECT_TRUE (processor->importChordSetFile (good, ""));
    EXPECT_EQ (userFolder().getChildFile ("Good.xml").loadFileAsString(), chordSetText (uuidB, 62));
}

TEST_F (ChordSetFilesTest, WithoutAUserFolderOnlyAFullPathSubFolderTakesAnImport)
{
    const auto good = writeText (dataRoot.getChildFile ("Good.xml"), chordSetText (uuidA, 60));
    const auto folder = good.getParentDirectory();
    // An empty File stands for a missing user folder.
    const ChordSetFiles files {juce::File()};

    EXPECT_FALSE (files.importFile (good, ""));
    EXPECT_FALSE (files.importFile (good, "Jazz"));
    EXPECT_FALSE (files.importFolder (folder));
    // Without a base folder, a relative name must not end up below the current working directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Jazz").exists());

    const auto elsewhere = dataRoot.getChildFile ("elsewhere");
    EXPECT_TRUE (files.importFile (good, elsewhere.getFullPathName()));
    EXPECT_TRUE (elsewhere.getChildFile ("Good.xml").existsAsFile());
}

TEST_F (ChordSetFilesTest, AFolderImportFlattensEveryLevelWithoutFollowingLinks)
{
    const auto jazz = dataRoot.getChildFile ("import/Jazz");
    writeText (jazz.getChildFile ("A.xml"), chordSetText (uuidA, 60));
    writeText (jazz.getChildFile ("Bebop/B.xml"), chordSetText (uuidB, 62));
    // Flattening brings two files called A.xml together. This deeper one is copied after the one
    // at the top and replaces it, so the copy is expected to hold note 64, not 60.
    writeText (jazz.getChildFile ("Bebop/Late/A.xml"), chordSetText (uuidB, 64)); // later, same name
    // The right root element, but with neither an id nor a chord. It is left out without making
    // the whole import fail.
    writeText (jazz.getChildFile ("Bebop/broken.xml"), "<CHORDSET version=\"2\"/>");
    writeText (jazz.getChildFile ("notes.txt"), "not a chord set");

    // Links to a folder and to a file outside the imported folder.
    const auto outside = dataRoot.getChildFile ("outside");
    writeText (outside.getChildFile ("Linked.xml"), chordSetText (uuidA, 65));
    // One link leads to a folder and the other to a valid chord set, so anything copied through
    // them would add a name to the list below.
    ASSERT_TRUE (outside.createSymbolicLink (jazz.getChildFile ("LinkedFolder"), false));
    ASSERT_TRUE (outside.getChildFile ("Linked.xml").createSymbolicLink (jazz.getChildFile ("Link.xml"), false));

    EXPECT_TRUE (processor->importChordSetFolder (jazz));

    const auto target = userFolder().getChildFile ("Jazz");
    juce::StringArray names;
    // Folders are listed too, so a Bebop folder recreated in the target would be found as well as
    // a stray file.
    for (const auto& file : target.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (file.getRelativePathFrom (target));
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("A.xml", "B.xml"));
    EXPECT_EQ (target.getChildFile ("A.xml").loadFileAsString(), chordSetText (uuidB, 64));

    // Not a folder.
    EXPECT_FALSE (processor->importChordSetFolder (jazz.getChildFile ("A.xml")));
}

TEST_F (ChordSetFilesTest, AFolderImportNeverCopiesIntoItself)
{
    const auto jazz = userFolder().getChildFile ("Jazz");
    writeText (jazz.getChildFile ("A.xml"), chordSetText (uuidA, 60));

    // The target itself: every file already lies in it.
    EXPECT_FALSE (processor->importChordSetFolder (jazz));
    // Still one entry: the refused import has neither copied a file nor created a second Jazz
    // folder inside the first.
    EXPECT_EQ (jazz.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 1);

    // The user folder, which holds its own target: copied once, never into the copy.
    const auto nested = userFolder().getChildFile (userFolder().getFileName());
    EXPECT_TRUE (processor->importChordSetFolder (userFolder()));
    // The second run finds the first run's copy inside its source and has to leave it out.
    EXPECT_TRUE (processor->importChordSetFolder (userFolder()));
    EXPECT_TRUE (nested.getChildFile ("A.xml").existsAsFile());
    // A.xml came from the Jazz sub folder and lies flat in the copy. A single entry after two
    // imports means that the copy holds no further copy of itself.
    EXPECT_EQ (nested.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 1);
}

} // namespace
} // namespace Quorel::Plugin
