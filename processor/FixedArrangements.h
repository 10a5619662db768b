/*
 * Names the project's fixed arrangements by slot, describes how each is created, and holds a
 * shared pointer to each. The Slot enum indexes both arrays, so one slot value finds the
 * description and the arrangement.
 */
#pragma once

#include <array>
#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
}

namespace Quorel::Plugin
{

/** The six arrangements every project holds, always in this slot order. */
struct FixedArrangements
{
    enum Slot
    {
        arrange = 0,
        chordSet,
        scaleChordSet,
        preview,
        co5Preview,
        analyse,
        numSlots
    };

    struct Description
    {
        const char* identifier;
        bool serialize;
        bool applyMotionGlobalTransform;
        const char* masterTrackName;
    };

    // Matched to Slot by position alone: a new slot needs its row at the same index, before
    // numSlots, which sizes both arrays.
    static constexpr std::array<Description, numSlots> descriptions {{
        {"arrange", true, true, "Main Track"},
        {"chord_set", true, true, "Chord Set"},
        {"scale_chord_set", true, true, "Scale Track"},
        {"preview", false, false, "Preview Track"},
        {"c05preview", false, true, "CO5 Preview Track"},
        {"analyse", true, true, "Analyse Track"},
    }};

    // A slot is null until an arrangement is assigned to it.
    std::array<std::shared_ptr<Core::Sequencer::Arrangement>, numSlots> slots;

    std::shared_ptr<Core::Sequencer::Arrangement>& operator[] (Slot slot) noexcept
    {
        return slots[static_cast<size_t> (slot)];
    }
    const std::shared_ptr<Core::Sequencer::Arrangement>& operator[] (Slot slot) const noexcept
    {
        return slots[static_cast<size_t> (slot)];
    }
};

} // namespace Quorel::Plugin
