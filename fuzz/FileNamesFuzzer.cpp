// Takes arbitrary bytes as a name from outside (a chord set's name attribute, a preset's file name, a
// name typed for a rename) and gives it to the places below the UI that make a file from such a name:
// the child-file helper, unique chord-set names, the legacy chord-set conversion, the rename and the
// replacing writer's temporary file. Each must refuse the name or make a direct child of its folder, a
// rename must complete or leave the set, and a target of up to 255 bytes must be written;
// the home folder, which a name starting with "~" reaches, is a scratch folder here and must stay
// empty. (A name like "~x" that names no user resolves against the working folder, which libFuzzer's
// relative paths need left as it is: the parent check catches that one.)

#include "fuzz/FuzzEnvironment.h"
#include "processor/presets/ReplacingFileWriter.h"
#include "theory/content/ChildFile.h"
#include "theory/content/ChordSetFile.h"
#include "theory/content/ChordSetXml.h"
#include "theory/content/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
namespace Data = Quorel::Core::Data;

struct Folders
{
    Folders()
    {
        for (const auto& f : {home, folder})
            f.createDirectory();

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void requireNothingOutside() const
    {
        if (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 0)
            std::abort();
    }

    void requireInside (const juce::File& file) const
    {
        if (file != juce::File() && file.getParentDirectory() != folder)
            std::abort();
    }

    void clear() const
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    const juce::File root = Quorel::Fuzzing::scratchFolder().getChildFile ("names");
    const juce::File home = root.getChildFile ("home");
    const juce::File folder = root.getChildFile ("folder");
};

const juce::String legacyChordSet =
    "<CHORDSET name=\"\"><VOICINGS><INTERVALS note0=\"0\" note1=\"4\" note2=\"7\"/></VOICINGS></CHORDSET>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Quorel::Fuzzing::bringUpFramework();
    static const Folders folders;
    const auto& folder = folders.folder;

    // Names reach these places as the framework's strings, made from text the readers have checked.
    const auto name = Data::Utf8Text::toString (data, size);

    folders.requireInside (Data::ChildFile::of (folder, name, ".xml"));
    folders.requireInside (Data::ChildFile::nonexistent (folder, name, ".xml", true));
    if (const auto child = Data::ChildFile::of (folder, name); child != juce::File())
        folders.requireInside (Data::makeUniqueChordSetFile (child));

    // A legacy chord set named by the input is converted beside itself, or in place.
    const auto legacy = folder.getChildFile ("Legacy.xml");
    auto root = juce::parseXML (legacyChordSet);
    root->setAttribute (Data::ChordSetXmlNames::name, name);
    if (root->writeTo (legacy))
    {
        Data::ChordSetFile record {legacy, Data::readChordSetXmlFile (legacy)};
        if (record.root != nullptr && record.convertToCurrentFormat())
        {
            folders.requireInside (record.file);
            if (!record.file.existsAsFile())
                std::abort();

            // ...and renamed to the input, which may only leave it in its folder, and either
            // completes or leaves the set as it was: one set either way.
            Data::renameChordSetFile (record.file, name);
            const auto sets = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
            if (sets.size() != 1)
                std::abort();
            for (const auto& file : sets)
                folders.requireInside (file);
        }
    }

    // A file chosen in a dialog is a full path; its name is then used as a child name for the
    // temporary file written beside it.
    if (!name.containsChar ('/') && name.isNotEmpty())
    {
        const juce::File target (folder.getFullPathName() + "/" + name + ".q3p");
        // Any target the file system takes is written, its temporary file beside it included.
        if (target.getParentDirectory() == folder
            && !Quorel::Plugin::ReplacingFileWriter::write (target, [] (juce::OutputStream& out)
                                                            { return out.writeText ("state", false, false, nullptr); })
            && target.getFileName().getNumBytesAsUTF8() <= (size_t) Data::ChildFile::maxFileNameBytes)
            std::abort();
    }

    folders.requireNothingOutside();
    folders.clear();
    return 0;
}
