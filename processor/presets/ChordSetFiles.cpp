#include "processor/presets/ChordSetFiles.h"

#include "processor/presets/ReplacingFileWriter.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/content/ChildFile.h"
#include "theory/content/ChordSetXml.h"
#include "theory/content/DataLibrary.h"

#include <algorithm>

namespace Quorel::Plugin
{

namespace
{
namespace Data = Core::Data;
} // namespace

ChordSetFiles::ChordSetFiles (juce::File userChordSetFolder) : userFolder (std::move (userChordSetFolder)) {}

bool ChordSetFiles::canWriteTo (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    if (file.existsAsFile() && !file.hasWriteAccess())
        return false;

    // The file is written as a temporary beside it and renamed over it: the folder must take both. The
    // framework grants root every folder, so a file is tried there instead.
    const auto folder = file.getParentDirectory();
    if (!folder.createDirectory())
        return false;

    const juce::TemporaryFile probe (file, juce::TemporaryFile::useHiddenFile);
    return probe.getFile().create().wasOk();
}

bool ChordSetFiles::save (Data::DataLibrary& library, const juce::File& file,
                          const Core::Sequencer::Arrangement* arrangement, std::vector<unsigned int> clipUids) const
{
    if (!canWriteTo (file))
        return false;

    if (clipUids.empty() && arrangement != nullptr)
        if (const auto master = arrangement->getMasterTrack())
            clipUids = master->getClipUids();

    std::vector<Core::MusicTheory::ChordPtr> chords;
    if (arrangement != nullptr)
        for (const auto uid : clipUids)
        {
            const auto clip = arrangement->getClip (uid);
            const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
            if (sequence == nullptr || !sequence->getChord().has_value() || *sequence->getChord() == nullptr)
                continue;

            if (auto chord = (*sequence->getChord())->getChord (false))
                chords.push_back (std::move (chord));
        }

    const auto set = library.createUserChordSet (file, chords, {}, juce::Uuid());
    const auto root = Data::createChordSetXml (set);
    if (root == nullptr || !Data::writeChordSetFile (*root, file))
        return false;

    library.loadUserChordSets (0, library.userFolder);
    return true;
}

bool ChordSetFiles::importFile (const juce::File& file, const juce::String& subFolder) const
{
    if (!file.existsAsFile() || file.getFileExtension() != Data::ChordSetXmlNames::fileExtension)
        return false;

    juce::File destination = userFolder;
    if (subFolder.isNotEmpty())
    {
        const bool fullPath = juce::File::isAbsolutePath (subFolder);
        if (fullPath || userFolder != juce::File())
        {
            const auto child = fullPath ? juce::File (subFolder) : userFolder.getChildFile (subFolder);
            // A relative name never leads out of the user folder ("../x").
            const bool inside = fullPath || child.isAChildOf (userFolder);
            destination = inside && child.createDirectory() ? child : userFolder;
        }
    }

    if (destination == juce::File() || !destination.isDirectory())
        return false;

    if (!Data::isChordSetXml (file))
        return false;

    // A file named "~x.xml" would otherwise be copied to a home folder.
    const auto target = Data::ChildFile::of (destination, file.getFileName());
    return target != juce::File() && ReplacingFileWriter::copy (file, target);
}

bool ChordSetFiles::importFolder (const juce::File& folder) const
{
    if (!folder.isDirectory() || userFolder == juce::File())
        return false;

    const auto target = Data::ChildFile::of (userFolder, folder.getFileName());
    if (target == juce::File())
        return false;
    target.createDirectory();
    if (!target.isDirectory())
        return false;

    // Listed before anything is copied, so the copies are never walked again; the target's own
    // files (when the folder is the target or holds it) are left where they are.
    std::vector<juce::File> sources;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*.xml", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        if (!file.isSymbolicLink() && !file.isAChildOf (target))
            sources.push_back (file);
    }

    // Sorted by path, so which of two files of one name lands last does not depend on the disk.
    std::sort (sources.begin(), sources.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

    bool copied = false;
    for (const auto& file : sources)
        if (const auto copy = Data::ChildFile::of (target, file.getFileName());
            copy != juce::File() && Data::isChordSetXml (file) && ReplacingFileWriter::copy (file, copy))
            copied = true;

    return copied;
}

} // namespace Quorel::Plugin
