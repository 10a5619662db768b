/*
 * Builds chord sets and derives chords, copies and display texts from them. A set is filled once
 * by its constructor, and the functions here read it and return new objects. Chords come either
 * straight from the voicings through createChords or through a note mapping between two scales in
 * getChordsForScale. copyChordSetWithVoicingValue is the one place here that writes to a set after
 * construction, and it does so on its own fresh copy.
 */
#include "theory/content/ChordSet.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

namespace Quorel::Core::Data
{
// The fields are const apart from transposition, so they must get their values here; nothing can
// fill them in later.
ChordSet::ChordSet (juce::String nameToUse, std::vector<VoicingPtr> voicingsToUse, juce::String folderToUse,
                    juce::String subfolderToUse, juce::Uuid uuidToUse, int indexToUse, juce::String typeToUse,
                    juce::String categoryToUse, juce::String sourceToUse, juce::String fileNameToUse,
                    juce::File fileToUse) :
    name (std::move (nameToUse)),
    voicings (std::move (voicingsToUse)), folder (std::move (folderToUse)), subfolder (std::move (subfolderToUse)),
    uuid (uuidToUse), index (indexToUse), type (std::move (typeToUse)), category (std::move (categoryToUse)),
    source (std::move (sourceToUse)), fileName (std::move (fileNameToUse)), file (std::move (fileToUse))
{
}

// Keeps the order and number of the voicings, so chord i belongs to voicing i.
std::vector<ChordSet::ChordPtr> ChordSet::createChords (int octave) const
{
    std::vector<ChordPtr> chords;
    chords.reserve (voicings.size());

    for (const auto& voicing : voicings)
        chords.push_back (std::make_shared<MusicTheory::Chord> (voicing, octave, 0));

    return chords;
}

std::vector<ChordSet::ChordPtr> ChordSet::getChordsForScale (const std::shared_ptr<const ChordSet>& set,
                                                             const std::shared_ptr<MusicTheory::Scale>& source,
                                                             const std::shared_ptr<MusicTheory::Scale>& target,
                                                             int octave, bool keepNear)
{
    std::vector<ChordPtr> chords;

    if (set == nullptr || source == nullptr || target == nullptr)
        return chords;

    auto& scales = MusicTheory::ScalesData::loadBuiltIn();
    auto* library = MusicTheory::ChordsData::getInstance();

    for (const auto& voicing : set->voicings)
    {
        // Nothing can be mapped without notes, so such voicings are dropped. Together with the two
        // checks below this means positions in the result need not match those in the set.
        if (voicing == nullptr || voicing->intervals.empty())
            continue;

        const MusicTheory::Chord inTarget (*target, voicing, octave, 0);
        const auto mapped = scales.transposeNotesToScale (inTarget.getMidiNotes(), *source, *target, keepNear);

        if (mapped.empty())
            continue;

        // The chord is named afresh from the mapped notes, since moving by scale degree can change
        // its type. A null result is left out.
        if (auto found = library->getChordForMidiNotes (mapped))
            chords.push_back (std::move (found));
    }

    return chords;
}

ChordSetPtr makeChordSet (juce::String name, std::vector<ChordSet::VoicingPtr> voicings, juce::String folder,
                          juce::String subfolder, juce::Uuid uuid, int index, juce::String type, juce::String category,
                          juce::String source, juce::String fileName, juce::File file)
{
    // Returns a pointer to a non-const set, which lets copyChordSetWithVoicingValue set the
    // transposition before handing it on.
    return std::make_shared<ChordSet> (std::move (name), std::move (voicings), std::move (folder),
                                       std::move (subfolder), uuid, index, std::move (type), std::move (category),
                                       std::move (source), std::move (fileName), std::move (file));
}

std::vector<MusicTheory::ChordPtr> createChordsOfChordSet (const ConstChordSetPtr& set, int octave)
{
    return set != nullptr ? set->createChords (octave) : std::vector<MusicTheory::ChordPtr>();
}

ChordSetPtr copyChordSetWithVoicingValue (const ConstChordSetPtr& set, int value)
{
    if (set == nullptr)
        return {};

    std::vector<ChordSet::VoicingPtr> voicings;
    voicings.reserve (set->voicings.size());

    // The value replaces a voicing's own transposition and is not added to it: a voicing at 3
    // copied with 0 ends at 0. New voicings are made because the old ones may be shared.
    for (const auto& voicing : set->voicings)
        voicings.push_back (
            std::make_shared<MusicTheory::Voicing> (voicing->intervals, voicing->name, voicing->rootPitch, value));

    // The uuid and index are carried over, so they do not tell the copy from its source.
    auto copy = makeChordSet (set->name, std::move (voicings), set->folder, set->subfolder, set->uuid, set->index,
                              set->type, set->category, set->source, set->fileName, set->file);
    copy->transposition = value;
    return copy;
}

juce::String getChordSetName (const ChordSet& set) { return set.name; }

juce::String getChordSetDisplayCategory (const ChordSet& set)
{
    // The comparisons are exact and case-sensitive, so a folder spelled differently falls through
    // and is shown under its own name.
    if (set.folder == "Song Sets")
        return "Genres";
    if (set.folder == "Uncommon")
        return "Uncommon Progressions";
    if (set.folder == "Artist Sets" || set.folder == "Community")
        return "Artists";
    return set.folder;
}

juce::String getChordSetDisplayPath (const ChordSet& set, const juce::String& separator)
{
    // With the separator "/", folder "Song Sets", sub-folder "Jazz" and name "A" give
    // "Genres/Jazz/A"; without a sub-folder the result is "Genres/A".
    auto path = getChordSetDisplayCategory (set) + separator;

    if (set.subfolder.isNotEmpty())
        path << set.subfolder << separator;

    return path + set.name;
}

} // namespace Quorel::Core::Data
