#pragma once

#include "sequencer/document/Serializable.h"
#include "theory/core/Chord.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Quorel::Core::Sequencer::Voicing
{
/** A captured chord voicing: for each interval above the chord's root, the octaves it sounded in.

    Octave k starts at MIDI note 12 k + 24, so middle C is in octave 3. The project keeps one as its
    extracted voicing and every voicing transform keeps a copy.
*/
class Data : public Serializable
{
public:
    using PitchToOctaves = std::map<std::uint8_t, std::vector<int>>;

    static constexpr std::uint8_t unset = 255;

    /** An empty voicing; both note limits unset. */
    Data() = default;

    /** The voicing of the chord's MIDI notes, its range widened to at least an octave. */
    explicit Data (const MusicTheory::ChordPtr& chord);

    /** Intervals in ascending order, each with its octaves in stored order. */
    SerializedData serialize() const override;

    /** Reads each key only when present with the right type; a present list replaces the map. */
    std::function<void()> deserialize (const SerializedData& data) override;

    bool operator== (const Data& other) const
    {
        return pitchToOctaves == other.pitchToOctaves && lowestNote == other.lowestNote
               && highestNote == other.highestNote;
    }

    PitchToOctaves pitchToOctaves;
    std::uint8_t lowestNote = unset;
    std::uint8_t highestNote = unset;
};

} // namespace Quorel::Core::Sequencer::Voicing
