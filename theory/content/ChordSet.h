#pragma once

#include "theory/core/Chord.h"
#include "theory/core/Voicing.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Scale;
}

namespace Quorel::Core::Data
{
/**
    A named, ordered list of chord voicings: a progression or a palette. Built-in sets come from the content
    tables, user sets from chord-set files, others from the chords of clips.

    Immutable once built and shared by pointer between the library, the pages, detection and playback. The
    names of the voicings matter downstream: built-in sets name them after the table's "type", file sets
    "user", sets made from chords "userChordSet".
*/
class ChordSet
{
public:
    using VoicingPtr = MusicTheory::VoicingPtr;
    using ChordPtr = MusicTheory::ChordPtr;

    ChordSet (juce::String name, std::vector<VoicingPtr> voicings, juce::String folder, juce::String subfolder,
              juce::Uuid uuid, int index, juce::String type, juce::String category, juce::String source,
              juce::String fileName, juce::File file);

    /** One chord per voicing, read from the voicing alone (no scale), at the octave and in root position. */
    std::vector<ChordPtr> createChords (int octave) const;

    /** The set moved by scale degree from the scale its chords belong to into another scale. Each voicing is
        read in the target's context, its notes are mapped from source to target and named again; a voicing
        whose mapped notes name no chord is left out, so the result may be shorter than the set. keepNear is
        passed to the note mapping. */
    static std::vector<ChordPtr> getChordsForScale (const std::shared_ptr<const ChordSet>& set,
                                                    const std::shared_ptr<MusicTheory::Scale>& source,
                                                    const std::shared_ptr<MusicTheory::Scale>& target, int octave,
                                                    bool keepNear);

    const juce::String name;
    const std::vector<VoicingPtr> voicings;

    /** The group: a table group ("Song Sets", ...), "Common Progressions", "Explore", "User", "Detect" or empty. */
    const juce::String folder;
    const juce::String subfolder;
    const juce::Uuid uuid;

    /** Position given by the content loader; -1 for sets read from files or made from chords. */
    const int index;
    const juce::String type;
    const juce::String category;
    const juce::String source;

    /** File name with extension; empty for built-in sets. */
    const juce::String fileName;
    const juce::File file;

    /** Set only on copies made by copyChordSetWithVoicingValue. */
    int transposition = 0;
};

using ChordSetPtr = std::shared_ptr<ChordSet>;
using ConstChordSetPtr = std::shared_ptr<const ChordSet>;

ChordSetPtr makeChordSet (juce::String name, std::vector<ChordSet::VoicingPtr> voicings, juce::String folder,
                          juce::String subfolder, juce::Uuid uuid, int index, juce::String type, juce::String category,
                          juce::String source, juce::String fileName, juce::File file);

/** ChordSet::createChords as a free function; empty for an empty pointer. */
std::vector<MusicTheory::ChordPtr> createChordsOfChordSet (const ConstChordSetPtr& set, int octave);

/** A copy whose voicings are fresh copies transposed by value (and whose own transposition is value). */
ChordSetPtr copyChordSetWithVoicingValue (const ConstChordSetPtr& set, int value);

juce::String getChordSetName (const ChordSet& set);

/** What the pages call the group: "Genres" for song sets, "Artists" for artist and community sets,
    "Uncommon Progressions" for the uncommon ones, otherwise the folder itself. */
juce::String getChordSetDisplayCategory (const ChordSet& set);

/** Category, sub-folder (when there is one) and name, joined by the separator. */
juce::String getChordSetDisplayPath (const ChordSet& set, const juce::String& separator);

} // namespace Quorel::Core::Data
