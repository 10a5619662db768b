#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::Data
{
/** A fretted instrument as the chord diagrams draw it. */
struct InstrumentData
{
    int numStrings = 6;
    int fretsPerDiagram = 4;
    juce::String name {"guitar"};

    /** Open-string note names, lowest string first. */
    juce::StringArray openStrings {"E2", "A2", "D3", "G3", "B3", "E4"};
};

/** One fingering of a chord. Strings are numbered from 1 (the lowest) in the arrays' order. */
struct ChordPositionData
{
    /** -1 not played, 0 open, n stopped at fret n. */
    std::vector<int> frets;

    /** Fingers (-1 or 1..4) when the shape is played as a movable, barred shape. */
    std::vector<int> fingers;

    /** Fingers when the shape is played in open position, where open strings need none. */
    std::vector<int> openFingers;

    /** -1, or the fret of the barre covering the string. */
    std::vector<int> barres;

    juce::Uuid uuid;
    int startFret = 1;

    /** 1-based string that plays the chord's root. */
    int tonicString = 1;
    bool transposable = false;

    /** Adds semitones to every fret and barre that is played. */
    void transpose (int semitones);

    bool isValidFor (const InstrumentData& instrument) const;
};

using ChordPositionPtr = std::shared_ptr<ChordPositionData>;

/**
    The guitar fingerings of every chord type of the positions table, on all twelve roots: shapes that already
    sit on a root are kept, movable shapes are moved up the neck onto the others. Filled once, then read-only.
*/
class ChordPositionLibrary
{
public:
    ChordPositionLibrary();

    /** Replaces the positions with those of a JSON table (an array of chord-type entries). Takes ownership of
        the stream. A stream that is not a JSON array leaves the library empty. */
    void loadFromStream (std::unique_ptr<juce::InputStream> stream);

    /** The positions of a root note and a chord type, sorted by start fret then tonic string; empty when
        either has no entry. */
    std::vector<ChordPositionPtr> getPositions (const juce::Uuid& rootNoteUuid, const juce::Uuid& chordTypeUuid) const;

    std::shared_ptr<const InstrumentData> getInstrument() const noexcept { return instrument; }

    /** Adds the positions of one table entry for all roots; the first entry of a chord type wins. */
    void addChordTypeEntry (const juce::var& entry);

    /** The roots in the order they are processed (note-table identities of C to B). */
    static const std::array<const char*, 12> rootUuids;

private:
    /** One table shape placed on a root; empty when the row is damaged or the shape does not fit the root. */
    ChordPositionPtr parsePosition (const juce::var& position, const juce::Uuid& rootUuid) const;

    ChordPositionPtr readShape (const juce::var& position) const;
    ChordPositionPtr placeOnRoot (const ChordPositionData& shape, int wantedPitchClass) const;
    int getOpenStringPitchClass (int stringNumber) const;
    static int pitchClassOf (const juce::Uuid& noteUuid);

    struct UuidHash
    {
        std::size_t operator() (const juce::Uuid& uuid) const noexcept { return (std::size_t) uuid.hash(); }
    };

    using PositionsByType = std::unordered_map<juce::Uuid, std::vector<ChordPositionPtr>, UuidHash>;

    std::shared_ptr<const InstrumentData> instrument;
    std::unordered_map<juce::Uuid, PositionsByType, UuidHash> positions;
    std::vector<int> openStringPitchClasses;
};

} // namespace Quorel::Core::Data
