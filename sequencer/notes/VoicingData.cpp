/*
 * Captures how a chord is spread over the octaves and converts that to and from serialized data.
 * Notes are stored relative to the chord's root, with a separate lowest and highest note as the
 * range.
 */
#include "sequencer/notes/VoicingData.h"

#include <algorithm>

namespace Quorel::Core::Sequencer::Voicing
{
namespace
{
// Shared by serialize and deserialize; data written under another key would be skipped on reading.
constexpr auto lowestNoteKey = "lowestNote";
constexpr auto highestNoteKey = "highestNote";
constexpr auto pitchToOctavesKey = "pitchToOctaves";
constexpr auto pitchKey = "pitch";
constexpr auto octavesKey = "octaves";
} // namespace

Data::Data (const MusicTheory::ChordPtr& chord)
{
    // The limits start inverted so that the first note in range sets both.
    lowestNote = 127;
    highestNote = 0;

    if (chord == nullptr)
        return;

    const auto root = chord->getRoot();
    // A missing root or a negative pitch class counts as 0.
    const auto rootPitchClass = root != nullptr ? std::max (root->pitchClass, 0) : 0;

    for (const auto note : chord->getMidiNotes())
    {
        if (note < 0 || note > 127)
            continue;

        lowestNote = (std::uint8_t) std::min ((int) lowestNote, note);
        highestNote = (std::uint8_t) std::max ((int) highestNote, note);

        const auto pitchClass = note % 12;
        // Octaves are counted from the root, so a pitch class below the root's belongs to the
        // octave before. With root 7, note 60 has pitch class 0: 60 / 12 - 2 - 1 gives octave 2,
        // and its interval is (0 - 7 + 12) % 12 = 5. Note 55, the root below it, is also in octave
        // 2, at interval 0.
        const auto octave = note / 12 - 2 - (pitchClass < rootPitchClass ? 1 : 0);
        const auto interval = (std::uint8_t) ((pitchClass - rootPitchClass + 12) % 12);
        pitchToOctaves[interval].push_back (octave);
    }

    // A narrow range grows upwards, 60..67 to 60..72, unless its top is at 115 or more. Then it
    // grows downwards, 116..120 to 108..120, since adding 12 to the bottom could pass 127.
    if ((int) highestNote - (int) lowestNote < 12)
    {
        if (highestNote >= 115)
            lowestNote = (std::uint8_t) (highestNote - 12);
        else
            highestNote = (std::uint8_t) (lowestNote + 12);
    }
}

SerializedData Data::serialize() const
{
    SerializedData data;
    data.set (lowestNoteKey, lowestNote);
    data.set (highestNoteKey, highestNote);

    std::vector<SerializedData> entries;

    for (const auto& [pitch, octaves] : pitchToOctaves)
    {
        SerializedData entry;
        entry.set (pitchKey, pitch);
        entry.set (octavesKey, octaves);
        entries.push_back (std::move (entry));
    }

    data.set (pitchToOctavesKey, std::move (entries));
    return data;
}

std::function<void()> Data::deserialize (const SerializedData& data)
{
    if (const auto* lowest = data.getOptional<unsigned char> (lowestNoteKey))
        lowestNote = *lowest;

    if (const auto* highest = data.getOptional<unsigned char> (highestNoteKey))
        highestNote = *highest;

    if (const auto* entries = data.getOptional<std::vector<SerializedData>> (pitchToOctavesKey))
    {
        pitchToOctaves.clear();

        for (const auto& entry : *entries)
        {
            const auto* pitch = entry.getOptional<unsigned char> (pitchKey);
            const auto* octaves = entry.getOptional<std::vector<int>> (octavesKey);

            // An entry lacking either part is skipped, and a repeated interval keeps the last
            // octaves read.
            if (pitch != nullptr && octaves != nullptr)
                pitchToOctaves[*pitch] = *octaves;
        }
    }

    return [] {};
}

} // namespace Quorel::Core::Sequencer::Voicing
