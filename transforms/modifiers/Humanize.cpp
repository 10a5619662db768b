/*
 * Shifts note starts and velocities according to one mode property. The jitter modes turn each
 * note's own data into a seed and the first number drawn from it into an offset, so equal input
 * gives equal output with no state kept between calls. Swing and quantize compute new starts from
 * a grid step and a depth. Each path that changes starts ends in tidy, since moved notes can
 * change order or collide; velocity changes skip it.
 */
#include "transforms/modifiers/Humanize.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteLengths.h"
#include "transforms/core/NoteListHelpers.h"
#include "transforms/core/NoteSeededRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quorel::Core::Sequencer::Humanize
{
namespace
{
constexpr double shortestMovedTicks = 10.0;
constexpr float timingSpreadTicks = 10.0f;
constexpr float velocitySpread = 32.75f;
constexpr double swingDelay = 0.33333333333333337;

float unitFloatFor (std::uint32_t seed) { return NoteSeededRandom ((std::uint64_t) seed).nextUnitFloat(); }

/** Sorts, merges notes moved onto the same start and pitch, and shortens overlaps of one pitch. */
void tidy (std::vector<TransformedNote>& notes)
{
    sortNotes (notes);
    sortAndDedupeNotes (notes);
    trimNotesToNextSamePitch (notes, false);
}
} // namespace

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Sequencer::Transform (uid, owner, undoManager, shouldSerialize)
{
    const auto quiet = ActionContext::allClear();
    getProperties().set<int> (modeKey, modeOff, quiet);
    getProperties().set<int> (resolutionKey, NoteLengths::quarter, quiet);
    getProperties().set<float> (depthKey, 1.0f, quiet);

    static const auto depth = []
    {
        auto record = TransformParameter::makeFloat (depthKey, "Depth", 0.0f, 1.0f, 1.0f);
        record.range.interval = 0.01f;
        record.label = "%";
        record.valueToText = [] (float value, int, const Parameters::ParamData& shown)
        { return juce::String ((int) (value * 100.0f)) + shown.label; };
        return TransformParameter::shared (std::move (record));
    }();

    static const ParameterRecord records[] = {
        TransformParameter::shared (TransformParameter::makeChoice (
            modeKey, "Mode", {"Off", "Velocity", "Timing", "Both", "Swing", "Quantize"}, modeOff)),
        TransformParameter::shared (TransformParameter::makeChoice (resolutionKey, "Resolution",
                                                                    NoteLengths::getNames(), NoteLengths::quarter)),
        depth};

    for (const auto& record : records)
        addParameter (record);
}

bool Transform::apply (std::vector<TransformedNote>& notes)
{
    switch (getProperties().get<int> (modeKey, modeOff))
    {
        case modeOff:
            return true;
        case modeVelocity:
            return humanizeVelocity (notes);
        case modeTiming:
            return humanizeTiming (notes);
        case modeBoth:
            // Timing goes first because its seed includes the velocity; after a velocity change
            // the same note could get another offset. It also merges collided notes before their
            // velocities are drawn.
            humanizeTiming (notes);
            return humanizeVelocity (notes);
        case modeSwing:
            return applySwing (notes);
        case modeQuantize:
            return applyQuantize (notes);
        default:
            return false;
    }
}

bool Transform::humanizeTiming (std::vector<TransformedNote>& notes)
{
    for (auto& note : notes)
    {
        if (!(note.length > shortestMovedTicks))
            continue;

        // The start is not part of the seed, so repeats of one pitch, velocity and source move by
        // the same amount.
        const auto seed = (std::uint32_t) note.key + (std::uint32_t) note.velocity + note.sourceUid;
        const auto r = unitFloatFor (seed);
        // An r of 0.75 gives 5 ticks later and 0.25 gives 5 earlier; a start of 3 moved back by 5
        // becomes 0.
        note.start = std::max (0.0, note.start + (double) ((2.0f * r - 1.0f) * timingSpreadTicks));
    }

    tidy (notes);
    return true;
}

bool Transform::humanizeVelocity (std::vector<TransformedNote>& notes)
{
    for (auto& note : notes)
    {
        const auto seed = note.sourceUid - (std::uint32_t) note.key + (std::uint32_t) note.velocity;
        const auto r = unitFloatFor (seed);
        // At velocity 100, an r of 0.25 gives 83.625, cut to 83. The floor of 1 below matters
        // because MIDI reads a note-on of velocity 0 as a note-off.
        const auto moved = (int) ((2.0f * r - 1.0f) * velocitySpread + (float) note.velocity);
        note.velocity = (std::uint8_t) std::clamp (moved, 1, 127);
    }

    return true;
}

bool Transform::applySwing (std::vector<TransformedNote>& notes) const
{
    const auto depth = (double) getProperties().get<float> (depthKey, 1.0f);
    const auto index = getProperties().get<int> (resolutionKey, NoteLengths::quarter);
    const auto step = (double) NoteLengths::toTicks (index);

    if (step == 0.0)
        return false;

    // Triplet grids delay the second step of every three, the others every second step.
    const auto cycle = index % 3 == 2 ? 3 : 2;

    for (auto& note : notes)
    {
        const auto e = std::round (note.start / step);
        // Every start snaps to the grid whatever the depth, which scales only the delay. With a
        // step of 240 and a cycle of 2, a start of 250 rounds to step 1 and lands on 320 at full
        // depth, 280 at half.
        note.start = (int) e % cycle == 1 ? step * (e + depth * swingDelay) : step * e;
    }

    tidy (notes);
    return true;
}

bool Transform::applyQuantize (std::vector<TransformedNote>& notes) const
{
    const auto depth = (double) getProperties().get<float> (depthKey, 1.0f);
    const auto step = (double) NoteLengths::toTicks (getProperties().get<int> (resolutionKey, NoteLengths::quarter));

    if (step == 0.0)
        return false;

    for (auto& note : notes)
    {
        const auto x = note.start / step;
        // Depth is the share of the way to the nearest grid line: with a step of 240, a start of
        // 300 goes to 270 at depth 0.5 and to 240 at depth 1.
        note.start = step * (x + (std::round (x) - x) * depth);
    }

    tidy (notes);
    return true;
}

} // namespace Quorel::Core::Sequencer::Humanize
