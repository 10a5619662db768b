#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Humanize
{
/** Loosens or tightens the timing and dynamics of a note list: jitters starts and velocities, swings
    every second grid step or pulls notes toward a grid. The variation is seeded from each note's own
    data, so a given note always moves the same way.
*/
class Transform : public Sequencer::Transform
{
public:
    static constexpr auto modeKey = "mode";
    static constexpr auto resolutionKey = "resolution";
    static constexpr auto depthKey = "depth";

    /** The values of "mode". */
    enum Mode
    {
        modeOff = 0,
        modeVelocity,
        modeTiming,
        modeBoth,
        modeSwing,
        modeQuantize
    };

    Transform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::humanize; }

    /** False for an unknown mode, and for swing or quantize on a grid of 0 ticks. */
    bool apply (std::vector<TransformedNote>& notes) override;

    /** Moves every note longer than 10 ticks by less than 10 ticks either way, never before 0. */
    static bool humanizeTiming (std::vector<TransformedNote>& notes);

    /** Moves every velocity by at most 33 down or 32 up, within 1..127. */
    static bool humanizeVelocity (std::vector<TransformedNote>& notes);

private:
    bool applySwing (std::vector<TransformedNote>& notes) const;
    bool applyQuantize (std::vector<TransformedNote>& notes) const;
};

} // namespace Quorel::Core::Sequencer::Humanize
