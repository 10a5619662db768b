#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Thins or fills each bar, rotates the notes in time and scales their lengths; the base of every
    motion kind.
*/
class Timing : public Transform
{
public:
    static constexpr auto densityKey = "timingDensity";
    static constexpr auto lengthKey = "timingLength";
    static constexpr auto rotateResolutionKey = "timingRotateResolution";
    static constexpr auto rotateIncrementKey = "timingRotateIncrement";

    static constexpr double barTicks = 3840.0;
    static constexpr double gridTicks = 60.0;

    Timing (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Timing); }
    std::string_view getTypeName() const override { return TypeNames::timing; }

    /** False for an empty list; otherwise the density step's result. */
    bool apply (std::vector<TransformedNote>& notes) override;
    void revert (NoteData& note) const override;

    /** Removes (d < 0) or adds (d > 0) up to |d| notes per bar; false for d > 64. */
    static bool applyDensity (std::vector<TransformedNote>& notes, int density);

    /** Adds up to d notes to the window of one bar starting at windowStart, taking their pitches
        from all notes.
    */
    static void addDensityNotes (const std::vector<TransformedNote>& all, std::vector<TransformedNote>& window,
                                 double windowStart, int density);

    /** Shifts the notes by increment steps of the resolution, wrapping them within the span of the
        list; false when nothing was rotated.
    */
    static bool rotate (std::vector<TransformedNote>& notes, int resolution, int increment);

    /** The window positions in the order they are removed, for a window of m = 2^k notes. */
    static std::vector<int> densityRemovalOrder (int m);

    /** The 64 grid slots of a bar in the order they are filled. */
    static const std::vector<int>& densityGridOrder();
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
