/*
 * Widens a struck chord in two passes over one note list. The bass pass puts root and fifth notes
 * under the lowest note, each copied from a chord note so that its other data carries over, and it
 * needs a common start and a known root. The octave pass then runs on whatever the first one left,
 * so added bass notes can be doubled too. Both passes keep new pitches within 12..127 and leave
 * out what does not fit.
 */
#include "transforms/modifiers/ChordDensity.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/core/Note.h"
#include "transforms/core/NoteListHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
namespace
{
constexpr int lowestPitch = 12;
constexpr int highestPitch = 127;

/** The highest pitch of the pitch class within 12..127 that lies below limit. */
std::optional<int> pitchBelow (int pitchClass, int limit)
{
    // The limit itself is excluded and a limit of 12 or less finds nothing: class 7 below 60 is
    // searched from 59 down and gives 55.
    for (auto pitch = std::min (highestPitch, limit - 1); pitch >= lowestPitch; --pitch)
        if (pitch % 12 == pitchClass)
            return pitch;

    return std::nullopt;
}

/** The first note of the pitch class, or the end. */
std::vector<TransformedNote>::const_iterator findPitchClass (const std::vector<TransformedNote>& notes, int pitchClass)
{
    return std::find_if (notes.begin(), notes.end(),
                         [pitchClass] (const TransformedNote& note) { return note.key % 12 == pitchClass; });
}
} // namespace

ChordDensity::ChordDensity (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    const auto quiet = ActionContext::allClear();
    getProperties().set<int> (densityKey, 0, quiet);
    getProperties().set<int> (octaveRangeKey, 0, quiet);

    static const auto density =
        TransformParameter::shared (TransformParameter::makeInt (densityKey, "Density", 0, 6, 0));
    addParameter (density);
}

bool ChordDensity::isActive() const
{
    return getProperties().get<int> (octaveRangeKey, 0) != 0 || getProperties().get<int> (densityKey, 0) != 0;
}

bool ChordDensity::apply (std::vector<TransformedNote>& notes)
{
    if (notes.empty())
        return true;

    const auto bass = addBassNotes (notes, getProperties().get<int> (densityKey, 0));
    const auto octaves = addOctaveNotes (notes, getProperties().get<int> (octaveRangeKey, 0));
    return bass && octaves;
}

bool ChordDensity::addBassNotes (std::vector<TransformedNote>& notes, int count)
{
    if (notes.empty())
        return true;

    // One chord at a time: the notes must be struck together.
    const auto start = notes.front().start;

    if (std::any_of (notes.begin(), notes.end(), [start] (const auto& note) { return note.start != start; }))
        return false;

    // Later code reads front() as the lowest note, so it relies on sortNotes ordering equal starts
    // by rising pitch.
    sortNotes (notes);

    const auto chord = notes.front().chord.lock();

    if (chord == nullptr)
        return true;

    // A chord the library cannot name has no root to build on.
    const auto root = chord->getRoot();

    if (root == nullptr || root->pitchClass < 0)
        return false;

    const auto rootClass = root->pitchClass % 12;
    const auto fifthClass = (rootClass + 7) % 12;

    const auto rootNote = findPitchClass (notes, rootClass);

    if (rootNote == notes.end())
        return false;

    const auto fifthNote = findPitchClass (notes, fifthClass);
    const auto hasFifth = fifthNote != notes.end();
    // Copies, not iterators: push_back and sorting in the loop below would leave iterators into
    // notes dangling or on another note.
    const std::vector<TransformedNote> models {*rootNote, hasFifth ? *fifthNote : *rootNote};
    const int lowest = notes.front().key;

    // The first note added is the one whose place lies higher, nearer the chord; "none" counts as highest.
    const auto rootBelow = pitchBelow (rootClass, lowest);
    const auto fifthBelow = pitchBelow (fifthClass, lowest);
    // For 60, 64, 67 with root class 0 the places are 48 for the root and 55 for the fifth, so the
    // fifth comes first and a count of 3 adds 55, 48 and 43.
    auto useRoot = !hasFifth || (fifthBelow.has_value() && (!rootBelow.has_value() || *fifthBelow < *rootBelow));

    for (int i = 0; i < count; ++i)
    {
        // Searching from the current lowest note puts each addition under the one before. With no
        // place left the turn passes without a note, so fewer than count may be added.
        if (const auto pitch = pitchBelow (useRoot ? rootClass : fifthClass, notes.front().key))
        {
            auto added = models[useRoot ? 0 : 1];
            added.key = (std::uint8_t) *pitch;
            notes.push_back (added);
            sortNotes (notes);
        }

        if (hasFifth)
            useRoot = !useRoot;
    }

    return true;
}

bool ChordDensity::addOctaveNotes (std::vector<TransformedNote>& notes, int octaves)
{
    if (notes.empty())
        return true;

    const auto direction = octaves > 0 ? 12 : -12;
    // Kept apart because growing notes inside the loop over it would invalidate its iterators.
    std::vector<TransformedNote> collected;

    for (int i = 1; i <= std::abs (octaves); ++i)
    {
        for (const auto& note : notes)
        {
            // The distance is measured from the original note, never from a copy. Notes 48 and 60
            // with two octaves give 72 and 84: 60 is already in the list, and the second 72 is
            // already collected.
            const auto pitch = (int) note.key + direction * i;
            const auto present = [pitch] (const TransformedNote& other) { return other.key == pitch; };

            if (pitch < lowestPitch || pitch > highestPitch || std::any_of (notes.begin(), notes.end(), present)
                || std::any_of (collected.begin(), collected.end(), present))
                continue;

            collected.push_back (note);
            collected.back().key = (std::uint8_t) pitch;
        }
    }

    notes.insert (notes.end(), collected.begin(), collected.end());
    return true;
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
