/*
 * Inverts chords by working on distinct pitches rather than notes. The apply method hands each
 * chord run to invert, which lists the sorted tones, moves the end tone by octaves n times, sorts
 * again and gives every note the new tone at its old tone's place. Doubled notes thus move
 * together. The tone list and its earlier copy must be sorted in the same direction, or notes
 * would take the wrong tones.
 */
#include "transforms/modifiers/Inversion.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/modifiers/ChordGroups.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
namespace
{
constexpr int lowestPitch = 12;
constexpr int highestPitch = 127;

bool contains (const std::vector<std::uint8_t>& pitches, int pitch)
{
    return std::find (pitches.begin(), pitches.end(), pitch) != pitches.end();
}

bool inRange (int pitch) { return pitch >= lowestPitch && pitch <= highestPitch; }
} // namespace

void sortPitches (std::vector<std::uint8_t>& pitches, bool descending)
{
    if (descending)
        std::stable_sort (pitches.begin(), pitches.end(), std::greater<>());
    else
        std::stable_sort (pitches.begin(), pitches.end());
}

Inversion::Inversion (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    getProperties().set<int> (inversionKey, 0, ActionContext::allClear());
    static const auto inversion =
        TransformParameter::shared (TransformParameter::makeInt (inversionKey, "Inversion", -10, 10, 0));
    addParameter (inversion);
}

bool Inversion::isActive() const { return getProperties().get<int> (inversionKey, 0) != 0; }

bool Inversion::apply (std::vector<TransformedNote>& notes)
{
    const auto n = getProperties().get<int> (inversionKey, 0);
    return transformChordGroups (notes, [this, n] (std::vector<TransformedNote>& chord) { return invert (chord, n); });
}

bool Inversion::invert (std::vector<TransformedNote>& notes, int n)
{
    if (notes.size() <= 1 || n == 0)
        return true;

    const auto down = n < 0;
    std::vector<std::uint8_t> tones;

    for (const auto& note : notes)
        tones.push_back (note.key);

    // std::unique drops only neighbouring repeats, so the sort has to come first.
    sortPitches (tones, down);
    tones.erase (std::unique (tones.begin(), tones.end()), tones.end());

    // A chord of one tone has nothing to rotate around.
    if (tones.size() <= 1)
        return true;

    const auto before = tones;

    for (int step = 0; step < std::abs (n) && tones.size() > 1; ++step)
    {
        // The moved tone was appended and can lie between others, so the end tone has to be found
        // afresh in each step.
        sortPitches (tones, down);
        int moved = tones.front();
        tones.erase (tones.begin());

        for (;;)
        {
            // Only the next tone has to be passed, not the whole chord: 60, 64, 79 turns up into
            // 64, 72, 79. In 60, 64, 72 the 72 is taken, so 60 goes on to 84.
            const auto beyond = down ? moved < tones.front() : moved > tones.front();

            if (beyond && !contains (tones, moved))
            {
                tones.push_back ((std::uint8_t) moved);
                break;
            }

            moved += down ? -12 : 12;

            if (!inRange (moved))
                break;
        }
    }

    sortPitches (tones, down);

    // Each note sounds its tone's new pitch; the notes of a dropped tone have no partner and go.
    std::vector<TransformedNote> result;
    result.reserve (notes.size());

    for (const auto& note : notes)
    {
        const auto tone = std::find (before.begin(), before.end(), note.key);
        const auto index = (size_t) (tone - before.begin());

        // For 60, 64, 67 and n of 1 the tones become 64, 67, 72, and each note takes the entry at
        // its own index. For 120 and 124 the 120 would reach 132 and is dropped, so the first note
        // takes 124 and the second goes.
        if (index >= tones.size())
            continue;

        result.push_back (note);
        result.back().key = tones[index];
    }

    notes = std::move (result);
    return true;
}

void Inversion::rotateOnce (std::vector<std::uint8_t>& pitches, bool up)
{
    if (pitches.empty())
        return;

    sortPitches (pitches, !up);
    int moved = pitches.front();
    pitches.erase (pitches.begin());

    // A lone pitch has nothing to move beyond and stays.
    if (pitches.empty())
    {
        pitches.push_back ((std::uint8_t) moved);
        return;
    }

    for (;;)
    {
        const auto beyond = up ? pitches.front() < moved : moved <= pitches.front();

        if (beyond && !contains (pitches, moved))
        {
            pitches.push_back ((std::uint8_t) moved);
            return;
        }

        moved += up ? 12 : -12;

        if (!inRange (moved))
            return;
    }
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
