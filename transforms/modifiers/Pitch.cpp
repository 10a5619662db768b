/*
 * Moves chord notes along a ladder of allowed pitches instead of by semitones. Each chord run gets
 * its own ladder, made of the chord's pitch classes and those of the project's scale. Transposing
 * shifts every note by the same number of rungs; the range step then works on the transposed
 * pitches and spreads them from the middle or draws them in. Notes that leave the ladder are
 * flagged and dropped at the end.
 */
#include "transforms/modifiers/Pitch.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/core/Note.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/ChordGroups.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
namespace
{
constexpr int lowestPitch = 12;
constexpr int highestPitch = 127;

/** The index of the pitch in the ascending list, or -1. */
int indexOf (const std::vector<int>& pitches, int pitch)
{
    // Binary search, so the list must be ascending.
    const auto it = std::lower_bound (pitches.begin(), pitches.end(), pitch);
    return it != pitches.end() && *it == pitch ? (int) (it - pitches.begin()) : -1;
}

bool isIndexOf (const std::vector<int>& pitches, int index) { return index >= 0 && index < (int) pitches.size(); }
} // namespace

Pitch::Pitch (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    const auto quiet = ActionContext::allClear();
    getProperties().set<int> (transposeKey, 0, quiet);
    getProperties().set<int> (rangeKey, 0, quiet);

    static const ParameterRecord records[] = {
        TransformParameter::shared (TransformParameter::makeInt (transposeKey, "Transpose", -12, 12, 0)),
        TransformParameter::shared (TransformParameter::makeInt (rangeKey, "Range", -12, 12, 0))};

    for (const auto& record : records)
        addParameter (record);
}

bool Pitch::apply (std::vector<TransformedNote>& notes)
{
    if (getProperties().get<int> (transposeKey, 0) == 0 && getProperties().get<int> (rangeKey, 0) == 0)
        return true;

    transformChordGroups (notes,
                          [this] (std::vector<TransformedNote>& chord)
                          {
                              transposeChord (chord);
                              return true;
                          });
    return true;
}

std::vector<int> Pitch::allowedPitches (const std::vector<TransformedNote>& notes) const
{
    std::set<int> pitchClasses;

    for (const auto& note : notes)
        pitchClasses.insert (note.key % 12);

    // Without a scale in the project, or when it is not found, only the chord's own classes
    // remain: 60, 64, 67 moved up one rung then becomes 64, 67, 72.
    if (const auto scaleId = getProject().getScaleId();
        !scaleId.rootNoteUuid.isNull() && !scaleId.scaleTypeUuid.isNull())
        if (const auto scale = MusicTheory::ScalesData::loadBuiltIn().findScale (scaleId))
            for (const auto& note : scale->getNotes())
                if (note != nullptr && note->pitchClass >= 0)
                    pitchClasses.insert (note->pitchClass % 12);

    std::vector<int> pitches;

    for (int pitch = lowestPitch; pitch <= highestPitch; ++pitch)
        if (pitchClasses.count (pitch % 12) != 0)
            pitches.push_back (pitch);

    return pitches;
}

void Pitch::transposeChord (std::vector<TransformedNote>& notes) const
{
    // Built before anything moves, so both steps count rungs on the same ladder. With a C major
    // scale, one rung up turns 60, 64, 67 into 62, 65, 69.
    const auto allowed = allowedPitches (notes);
    const auto transpose = getProperties().get<int> (transposeKey, 0);
    const auto range = getProperties().get<int> (rangeKey, 0);
    // Flags keep the indexes steady during both steps, and let the range step ignore notes the
    // first one dropped.
    std::vector<bool> removed (notes.size(), false);

    if (transpose != 0)
    {
        for (auto i = notes.size(); i-- > 0;)
        {
            const auto index = indexOf (allowed, notes[i].key);

            // The chord's own classes are on the ladder, so a miss means a pitch outside 12..127,
            // which stays where it is.
            if (index < 0)
                continue;

            if (isIndexOf (allowed, index + transpose))
                notes[i].key = (std::uint8_t) allowed[(size_t) (index + transpose)];
            else
                removed[i] = true;
        }
    }

    if (range != 0)
    {
        // A set, so doubled pitches count once and cannot pull the middle toward them.
        std::set<int> distinct;

        for (size_t i = 0; i < notes.size(); ++i)
            if (!removed[i])
                distinct.insert (notes[i].key);

        const std::vector<int> middle (distinct.begin(), distinct.end());

        if (!middle.empty())
        {
            // The lower and upper middle pitch; one pitch for an odd count.
            const auto lo = middle[(middle.size() - 1) / 2];
            // The pitches 60, 64, 67 have the single middle 64; 60, 64, 67, 71 have 64 and 67.
            const auto hi = middle[middle.size() / 2];

            for (auto i = notes.size(); i-- > 0;)
            {
                const int pitch = notes[i].key;

                // With a single middle pitch its notes are the pivot and do not move.
                if (removed[i] || (lo < pitch && pitch < hi) || (lo == hi && pitch == lo))
                    continue;

                const auto index = indexOf (allowed, pitch);

                if (index < 0)
                    continue;

                // A positive range moves the upper half up and the lower half down; a negative one
                // moves them toward each other and stops at the middle.
                const auto upper = pitch >= hi;
                const auto up = range > 0 ? upper : !upper;
                const auto target = up ? index + std::abs (range) : index - std::abs (range);

                if (!isIndexOf (allowed, target))
                {
                    removed[i] = true;
                    continue;
                }

                const auto moved = allowed[(size_t) target];
                // The limits hold back a negative range: with middles 64 and 67 in C major, a
                // range of -3 takes 60 to 65, held at 64, and 71 to 65, held at 67.
                notes[i].key = (std::uint8_t) (pitch < hi ? std::min (lo, moved) : std::max (hi, moved));
            }
        }
    }

    std::vector<TransformedNote> kept;
    kept.reserve (notes.size());

    for (size_t i = 0; i < notes.size(); ++i)
        if (!removed[i])
            kept.push_back (notes[i]);

    notes = std::move (kept);
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
