/*
 * Voices a chord after a pattern's layout and then lets the pattern's events play that voicing.
 * The pattern's pitches are gathered into slots by pitch class, the slots are fitted to the number
 * of distinct chord tones, and slot k takes tone k at the slot's octaves. Events address the
 * sorted voicing by voice number, not the chord's own notes. The result is collected apart and
 * moved over the notes only at the end, so a false return leaves them as they were.
 */
#include "transforms/expression/Performances.h"

#include <algorithm>

namespace Quorel::Core::Sequencer::Expression::Performances
{
namespace
{
constexpr int highestFoldedOctave = 8;
constexpr int lowestFoldedOctave = -2;

/** A pattern pitch class and the octaves, above the first voice, at which it sounds. */
struct Slot
{
    int pitchClass;
    std::vector<int> octaves;
};

std::vector<Slot> patternSlots (const std::vector<int32_t>& voicePitches)
{
    std::vector<Slot> slots;

    if (voicePitches.empty())
        return slots;

    const auto first = voicePitches.front();

    for (const auto pitch : voicePitches)
    {
        const auto pitchClass = pitch % 12;
        auto slot = std::find_if (slots.begin(), slots.end(),
                                  [pitchClass] (const Slot& s) { return s.pitchClass == pitchClass; });

        if (slot == slots.end())
            slot = slots.insert (slots.end(), Slot {pitchClass, {}});

        // Counted from the first voice, so voices 60, 64, 67 and 72 give class 0 the octaves 0 and
        // 1, and classes 4 and 7 the octave 0.
        slot->octaves.push_back ((pitch - first) / 12);
    }

    return slots;
}

/** Keeps as many slots as the chord has tones; with three or more, the extra slots stack onto the
    kept ones an octave above the last entry (or below the first when that climbs too high).
*/
void fitSlots (std::vector<Slot>& slots, size_t toneCount)
{
    if (toneCount < 3)
    {
        // This can also lengthen the list: a pattern of one pitch class under two tones gains a
        // slot without octaves, and the second tone stays silent.
        slots.resize (toneCount);
        return;
    }

    // With three tones the fourth slot folds onto slot 0: octaves {0, 1} there and one entry in
    // the fourth slot give {0, 1, 2}.
    for (size_t g = toneCount; g < slots.size(); ++g)
    {
        auto& target = slots[g % toneCount].octaves;

        for (size_t entry = 0; entry < slots[g].octaves.size(); ++entry)
        {
            if (target.empty())
                break;

            auto octave = target.back() + 1;

            if (octave > highestFoldedOctave)
            {
                octave = target.front() - 1;

                if (octave < lowestFoldedOctave)
                    continue;
            }

            target.push_back (octave);
        }
    }

    if (slots.size() > toneCount)
        slots.resize (toneCount);
}
} // namespace

std::vector<TransformedNote> Transform::distinctPitchClassNotes (const std::vector<TransformedNote>& notes)
{
    std::vector<TransformedNote> distinct;

    for (const auto& note : notes)
        if (std::none_of (distinct.begin(), distinct.end(),
                          [&note] (const TransformedNote& kept) { return kept.key % 12 == note.key % 12; }))
            distinct.push_back (note);

    return distinct;
}

bool Transform::renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>&,
                              double factor)
{
    return renderPerformance (notes, *set, factor);
}

bool Transform::renderPerformance (std::vector<TransformedNote>& notes, const Data::ExpressionSet& set, double factor)
{
    if (notes.empty() || set.voicePitches.empty())
        return false;

    int velocitySum = 0;

    for (const auto& note : notes)
        velocitySum += note.velocity;

    const auto average = velocitySum / (int) notes.size();
    const auto tones = distinctPitchClassNotes (notes);
    auto slots = patternSlots (set.voicePitches);
    fitSlots (slots, tones.size());

    const auto base = tones.front().key / 12;
    const auto firstPitchClass = tones.front().key % 12;
    auto wrap = 0;
    std::vector<TransformedNote> voiced;

    for (size_t k = 0; k < slots.size(); ++k)
    {
        const auto& tone = tones[k];
        const auto pitchClass = tone.key % 12;

        // Once a tone's class lies below the first tone's, that tone and the ones after it move up
        // an octave. For 57, 60, 64 the base is 4 and the first class 9, so the others land on 60
        // and 64 rather than 48 and 52.
        if (k > 0 && pitchClass < firstPitchClass)
            wrap = 1;

        for (const auto octave : slots[k].octaves)
        {
            const auto key = (base + wrap + octave) * 12 + pitchClass;

            if (key < 0 || key > 127)
                continue;

            auto note = tone;
            note.key = (std::uint8_t) key;
            voiced.push_back (note);
        }
    }

    // Voice numbers count from the lowest key up, so the slot order has to give way to key order
    // before an event looks up its voice.
    std::stable_sort (voiced.begin(), voiced.end(),
                      [] (const TransformedNote& a, const TransformedNote& b) { return a.key < b.key; });

    std::vector<TransformedNote> output;

    for (const auto& event : set.events)
    {
        if (event.voice < 0 || event.voice >= (int) voiced.size() || event.length == 0.0)
            continue;

        // Tested only at a playable event, so a pattern that has none returns true with an empty
        // list.
        if (set.ticksPerQuarter < 1 || !(factor > 0.0) || !(960.0 / factor > 0.0))
            return false;

        const auto& source = voiced[(size_t) event.voice];
        // A set octave of 0 plays one octave above the voicing: 60 becomes 72.
        const auto key = source.key + 12 * (set.octave + 1);

        if (key < 0 || key > 127)
            continue;

        auto note = source;
        note.key = (std::uint8_t) key;
        note.velocity = (std::uint8_t) blendVelocity (event.velocity, average);
        note.start = toSequencerTicks (event.start, set, factor);
        note.length = toSequencerTicks (event.length, set, factor);
        output.push_back (note);
    }

    notes = std::move (output);
    return true;
}

} // namespace Quorel::Core::Sequencer::Expression::Performances
