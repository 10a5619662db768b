/*
 * Feeds names that could lead out of a folder, and names near a file system's length limit, to the
 * code that turns a name into a file, then checks where the file lands. The fixture points HOME
 * and the working directory at empty scratch folders, so a stray file shows up as a child of one
 * of them. Two tests call ChildFile directly. The other two run tables of lambdas, one per place
 * that makes a file, each returning the file it made or an empty juce::File on refusal or failure.
 * Their loops judge that result and then recreate the folders, so no case sees the files of the
 * one before.
 */
#include "theory/content/ChildFile.h"

#include "processor/presets/ChordSetFiles.h"
#include "processor/presets/ReplacingFileWriter.h"
#include "theory/content/ChordSetFile.h"
#include "theory/content/ChordSetXml.h"
#include "ui/popups/chordset/ChordSetFileChooser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace Quorel::Core::Data
{
namespace
{
/** The names that led out of their folder: a home folder, a path from the working folder, a step up. */
const char* const hostileNames[] = {"~Warm Pad", "~x", ".", "..", "~", "~root"};

// The smallest legacy set the conversion accepts here: one voicing with the intervals of a major
// triad. The name attribute is a placeholder that legacyNamed overwrites.
const juce::String legacyChordSet =
    "<CHORDSET name=\"NAME\"><VOICINGS><INTERVALS note0=\"0\" note1=\"4\" note2=\"7\"/></VOICINGS></CHORDSET>";

/** A scratch folder that is also the working folder and the home folder while the test runs, so a
    file that leaves its folder through "~" or a relative path lands where the test sees it. */
class ChildFileTest : public ::testing::Test
{
protected:
    // createTempFile only picks an unused path, so the first call has to make the scratch folder
    // itself before its children are used.
    void SetUp() override
    {
        scratch.createDirectory();
        home.createDirectory();
        work.createDirectory();
        folder.createDirectory();
        sources.createDirectory();
        // HOME has to be read before the next line replaces it; read afterwards, TearDown would
        // leave the process with a home folder that has been deleted.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // juce::File resolves a relative path against the working directory, so a name taken as a
        // relative path ends up in this folder, which has to stay empty.
        work.setAsCurrentWorkingDirectory();
    }

    // The working directory and HOME are process-wide, so both are put back for the tests that run
    // later in the same process.
    void TearDown() override
    {
        previous.setAsCurrentWorkingDirectory();
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        // Deleted last, once the process no longer has its working directory inside the scratch
        // tree.
        scratch.deleteRecursively();
    }

    // ASSERT_TRUE returns from this helper alone: a failed write marks the test as failed, but the
    // caller carries on.
    static void write (const juce::File& file, const juce::String& text) { ASSERT_TRUE (file.replaceWithText (text)); }

    // The name is set on the parsed element and not pasted into the text, so toString escapes
    // whatever characters it holds and the result stays well-formed.
    static juce::String legacyNamed (const juce::String& name)
    {
        auto root = juce::parseXML (legacyChordSet);
        root->setAttribute (ChordSetXmlNames::name, name);
        return root->toString();
    }

    /** A current chord-set file in the folder. */
    juce::File currentChordSet (const juce::String& fileName) const
    {
        // Callers get an empty file when either the conversion or the write fails; the null check
        // comes first because the write dereferences the converted element.
        const auto file = folder.getChildFile (fileName);
        const auto legacy = juce::parseXML (legacyChordSet);
        const auto converted = convertLegacyChordSetXml (*legacy);
        return converted != nullptr && writeChordSetFile (*converted, file) ? file : juce::File();
    }

    // Captured when the fixture is constructed, which is before SetUp changes the working
    // directory.
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    // Has to be declared before the four folders below: members are initialised in declaration
    // order and those paths are built from this one.
    const juce::File scratch = juce::File::createTempFile ("child-file");
    const juce::File home = scratch.getChildFile ("home");
    const juce::File work = scratch.getChildFile ("work");
    const juce::File folder = scratch.getChildFile ("folder");
    const juce::File sources = scratch.getChildFile ("sources");
    juce::String previousHome;
};

// Each name goes through legalName, of and nonexistent, so the cleaning rule and the two functions
// that build files have to agree on which names are refused.
TEST_F (ChildFileTest, NamesAreMadeLegalAndThoseThatLeadOutOfTheFolderAreRefused)
{
    struct Case
    {
        const char* name;
        const char* legal;
    };

    // An empty second column means the name is refused. Illegal characters are dropped with
    // nothing in their place, so "a/b\c" becomes "abc". The refusal is judged on what remains:
    // "../x" loses its slash and becomes "..x", an ordinary name, while "..." is nothing but dots
    // and is refused. A tilde matters at the front only, so "x~" stays.
    const Case cases[] = {
        {"Warm Pad", "Warm Pad"},
        {"  Warm Pad  ", "Warm Pad"},
        {"a/b\\c", "abc"},
        {"Line\nBreak\x7f", "LineBreak"},
        {"x~", "x~"},
        {"..x", "..x"},
        {"~Warm Pad", ""},
        {"~x", ""},
        {".", ""},
        {"..", ""},
        {"...", ""},
        {"~", ""},
        {"~root", ""},
        {"/~x", ""}, // the separator goes first, then "~" leads
        {" ~x", ""}, // and the white space
        {"../x", "..x"},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ChildFile::legalName (c.name), c.legal);

        const auto child = ChildFile::of (folder, c.name, ".xml");
        const auto fresh = ChildFile::nonexistent (folder, c.name, ".xml", true);

        // A refusal is an empty juce::File and not the folder itself, so a caller can tell it from
        // a usable target.
        if (juce::String (c.legal).isEmpty())
        {
            EXPECT_EQ (child, juce::File());
            EXPECT_EQ (fresh, juce::File());
        }
        else
        {
            EXPECT_EQ (child, folder.getChildFile (juce::String (c.legal) + ".xml"));
            EXPECT_EQ (fresh.getParentDirectory(), folder);
        }
    }

    // A good name without a folder is refused too; otherwise it could only become a path relative
    // to somewhere else.
    EXPECT_EQ (ChildFile::of ({}, "Warm Pad"), juce::File());
}

// A place may either refuse a hostile name or turn it into a file inside the folder. Both outcomes
// pass, so each lambda checks its own extra promises and the loop checks the location.
TEST_F (ChildFileTest, EveryPlaceThatMakesAFileFromANameKeepsItInItsFolder)
{
    struct Place
    {
        const char* label;
        /** The file the place made from the name, or the empty file when it refused the name. */
        std::function<juce::File (const juce::String& name)> make;
    };

    const Place places[] = {
        {"legacy chord-set conversion",
         [this] (const juce::String& name)
         {
             // The legacy file has a harmless name; the hostile one sits in its name attribute,
             // from which the conversion could derive a new file name.
             const auto legacy = folder.getChildFile ("Legacy.xml");
             write (legacy, legacyNamed (name));
             ChordSetFile record {legacy, readChordSetXmlFile (legacy)};
             EXPECT_TRUE (record.convertToCurrentFormat());
             // The set is never lost: it is rewritten in place or written beside the legacy file.
             EXPECT_TRUE (isChordSetXml (record.file));
             return record.file;
         }},
        {"chord-set rename",
         [this] (const juce::String& name)
         {
             // Rename has to refuse all the hostile names and leave the original readable, so
             // there is no new file to hand back to the loop.
             const auto file = currentChordSet ("Set.xml");
             EXPECT_FALSE (renameChordSetFile (file, name));
             EXPECT_TRUE (isChordSetXml (file));
             return juce::File();
         }},
        {"chord-set import",
         [this] (const juce::String& name)
         {
             // The path is joined as text because getChildFile would treat a leading "~" as an
             // absolute path and leave the sources folder before the import is even reached.
             const juce::File source (sources.getFullPathName() + "/" + name + ".xml");
             write (source, legacyNamed ("Imported"));
             // Import is handed a set in the current format, so the legacy file is converted and
             // written back over itself first.
             const auto converted = convertLegacyChordSetXml (*readChordSetXmlFile (source));
             EXPECT_TRUE (writeChordSetFile (*converted, source));
             return Plugin::ChordSetFiles (folder).importFile (source, {}) ? folder.getChildFile (source.getFileName())
                                                                           : juce::File();
         }},
        {"chord-set dialog start",
         [this] (const juce::String& name)
         {
             // No preset exists at this path; it serves to carry the name from which the dialog's
             // start location is worked out.
             const Plugin::PresetManager::Preset preset (juce::File ("/presets/User/" + name + ".q3p"), "User");
             const auto start = UI::Utility::ChordSetFileChooser::startLocation (folder, preset);
             EXPECT_TRUE (start.has_value());
             // Starting in the folder itself counts as a refusal of the name. A start at some
             // other file would fail the loop's existsAsFile check, since this place writes
             // nothing.
             return start.value_or (juce::File()) == folder ? juce::File() : start.value_or (juce::File());
         }},
        {"preset file replaced through a temporary beside it",
         [this] (const juce::String& name)
         {
             // The target is chosen in a dialog: a full path, whose name is then used as a child name.
             const juce::File target (folder.getFullPathName() + "/" + name + ".q3p");
             // Unlike rename, this has to succeed for the hostile names as well: the target is a
             // complete path, and the name must not be resolved again when the temporary file is
             // placed beside it.
             const bool written = Plugin::ReplacingFileWriter::write (
                 target, [] (juce::OutputStream& out) { return out.writeText ("state", false, false, nullptr); });
             EXPECT_TRUE (written);
             return written ? target : juce::File();
         }},
    };

    for (const auto& place : places)
    {
        for (const auto* name : hostileNames)
        {
            SCOPED_TRACE (juce::String (place.label) + ": " + name);
            const auto made = place.make (name);

            // An empty file means the name was refused, which leaves no location to check.
            if (made != juce::File())
            {
                EXPECT_EQ (made.getParentDirectory(), folder) << made.getFullPathName();
                EXPECT_TRUE (made.existsAsFile());
            }

            // Checked even after a refusal, because a place could report failure and still have
            // left a file behind.
            EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            // Starting from an empty folder keeps a file left by one name from satisfying the
            // checks for the next.
            folder.deleteRecursively();
            folder.createDirectory();
        }
    }
}

/** A name of exactly numBytes bytes of UTF-8 made of characters of the given width (ASCII letters
    first where the bytes do not divide evenly), followed by the extension. */
juce::String nameOfBytes (int numBytes, int width, const juce::String& extension = {})
{
    // Indexed by width - 1. The third slot is empty, so width has to be 1, 2 or 4, as it is in the
    // tests below.
    const char* const characters[] = {"a", "\xc3\xa9", "", "\xf0\x9d\x84\x9e"};
    // The extension counts towards numBytes. For 255 bytes, width 4 and ".xml", 251 bytes remain:
    // 251 % 4 = 3 letters "a", then 62 characters of four bytes, and 3 + 248 + 4 = 255.
    const auto bytes = numBytes - (int) extension.getNumBytesAsUTF8();
    auto name = juce::String::repeatedString ("a", bytes % width);
    for (int i = 0; i < bytes / width; ++i)
        name += juce::String (juce::CharPointer_UTF8 (characters[width - 1]));
    return name + extension;
}

// The limit is in bytes while the framework's own cap is in characters, so the widths decide which
// of the two cuts first. A cut inside a wide character would break the UTF-8, hence the allowance
// of less than one character in the last check.
TEST_F (ChildFileTest, LegalNamesAreHeldToTheirBytesBeforeTheirExtension)
{
    for (const auto width : {1, 2, 4})
        for (const auto bytes : {200, 201, 240, 255, 600})
        {
            SCOPED_TRACE (juce::String (width) + "-byte characters, " + juce::String (bytes) + " bytes");
            const auto name = nameOfBytes (bytes, width, ".xml");
            const auto legal = ChildFile::legalName (name);

            EXPECT_LE ((int) legal.getNumBytesAsUTF8(), ChildFile::maxNameBytes);
            EXPECT_TRUE (legal.endsWith (".xml"));
            // With ".xml" taken off, the result has to be a prefix of the original: characters are
            // lost from the end of the stem, just before the extension.
            EXPECT_TRUE (name.startsWith (legal.dropLastCharacters (4)));
            // Shortened no more than the framework's 128 characters and whole characters ask.
            EXPECT_GT ((int) legal.getNumBytesAsUTF8() + width,
                       juce::jmin (bytes, ChildFile::maxNameBytes, 128 * width));
        }
}

// Common Unix file systems stop at 255 bytes for one name. A writer that puts a temporary file
// beside the target under a longer name would fail here although the target's own name fits.
TEST_F (ChildFileTest, NamesNearTheFileSystemsLimitAreSavedRenamedImportedAndExported)
{
    struct Place
    {
        const char* label;
        /** The file the place made from a name of the given bytes and width (its own extension
            included), or the empty file when it failed. */
        std::function<juce::File (int bytes, int width)> make;
    };

    // Success reported by a writer is not enough; the file has to exist under exactly the name
    // that was asked for.
    const auto written = [] (const juce::File& file) { return file.existsAsFile() ? file : juce::File(); };

    const Place places[] = {
        {"chord-set save",
         [&, this] (int bytes, int width)
         {
             const auto converted = convertLegacyChordSetXml (*juce::parseXML (legacyChordSet));
             const auto file = folder.getChildFile (nameOfBytes (bytes, width, ".xml"));
             return writeChordSetFile (*converted, file) ? written (file) : juce::File();
         }},
        {"preset save",
         [&, this] (int bytes, int width)
         {
             const auto file = folder.getChildFile (nameOfBytes (bytes, width, ".q3p"));
             return Plugin::ReplacingFileWriter::write (file, [] (juce::OutputStream& out)
                                                        { return out.writeText ("state", false, false, nullptr); })
                        ? written (file)
                        : juce::File();
         }},
        {"chord-set rename",
         [&, this] (int bytes, int width)
         {
             const auto file = currentChordSet ("Set.xml");
             // Rename takes a name without its extension, so ".xml" is counted in the length and
             // then removed before the call.
             if (!renameChordSetFile (file, nameOfBytes (bytes, width, ".xml").dropLastCharacters (4)))
             {
                 // A rename that fails leaves the set as it was.
                 EXPECT_TRUE (isChordSetXml (file));
                 return juce::File();
             }

             EXPECT_FALSE (file.exists());
             // The new name may have been shortened, so it is found by listing the folder and not
             // predicted. More or fewer than one set counts as a failure.
             const auto renamed = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
             if (renamed.size() != 1)
                 return juce::File();
             // The stored name follows the file's.
             EXPECT_EQ (readChordSetXmlFile (renamed[0])->getStringAttribute (ChordSetXmlNames::name),
                        renamed[0].getFileNameWithoutExtension());
             return renamed[0];
         }},
        {"chord-set import",
         [&, this] (int bytes, int width)
         {
             // The inner block ends the stream's life, which flushes its buffer to disk before the
             // import reads the file.
             const auto source = sources.getChildFile (nameOfBytes (bytes, width, ".xml"));
             {
                 // Written straight, as another program would: the framework's writers need a
                 // temporary file beside it.
                 juce::FileOutputStream out (source);
                 EXPECT_TRUE (out.openedOk());
                 out << convertLegacyChordSetXml (*juce::parseXML (legacyChordSet))->toString();
             }
             if (!Plugin::ChordSetFiles (folder).importFile (source, {}))
                 return juce::File();
             const auto imported = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
             return imported.size() == 1 ? imported[0] : juce::File();
         }},
        {"preset export",
         [&, this] (int bytes, int width)
         {
             // The source keeps a short name, so the target's length is the one thing under test.
             const auto preset = sources.getChildFile ("Preset.q3p");
             write (preset, "state");
             const auto target = folder.getChildFile (nameOfBytes (bytes, width, ".q3p"));
             return Plugin::ReplacingFileWriter::copy (preset, target) ? written (target) : juce::File();
         }},
    };

    for (const auto& place : places)
        for (const auto width : {1, 2, 4})
            for (const auto bytes : {240, 250, 255})
            {
                SCOPED_TRACE (juce::String (place.label) + ", " + juce::String (width) + "-byte characters, "
                              + juce::String (bytes) + " bytes");
                const auto made = place.make (bytes, width);

                // Here an empty file is a failure, the reverse of the hostile-name test: these
                // names are long but legitimate.
                EXPECT_NE (made, juce::File());
                EXPECT_LE ((int) made.getFileName().getNumBytesAsUTF8(), ChildFile::maxFileNameBytes);
                // Nothing but the file is left beside it.
                EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

                folder.deleteRecursively();
                folder.createDirectory();
                // The import case writes its long-named source here, so this folder is renewed
                // along with the target folder.
                sources.deleteRecursively();
                sources.createDirectory();
            }
}

} // namespace
} // namespace Quorel::Core::Data
