/*
 * Changes when notes sound, in a fixed order: density thins or fills each bar, rotate moves the
 * notes in time, then the length factor is applied. Density works bar by bar on a list sorted by
 * start and rebuilds it from the edited bars; added notes borrow their pitches from the whole
 * list. Rotation takes its span from the end of the last entry, so scaling the lengths earlier
 * would change where notes wrap. Only the length factor is undone by revert.
 */
#include "transforms/modifiers/Timing.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteListHelpers.h"
#include "transforms/core/NoteSeededRandom.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
namespace
{
// A note landing in the last 240 ticks of the span already wraps, to a start just before tick 0,
// where its head is cut off.
constexpr double rotateLeadTicks = 240.0;
constexpr double shortestWrappedTicks = 120.0;
} // namespace

Timing::Timing (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    const auto quiet = ActionContext::allClear();
    getProperties().set<int> (densityKey, 0, quiet);
    getProperties().set<float> (lengthKey, 1.0f, quiet);
    getProperties().set<int> (rotateResolutionKey, 1, quiet);
    getProperties().set<int> (rotateIncrementKey, 0, quiet);

    static const auto length = []
    {
        auto record = TransformParameter::makeFloat (lengthKey, "Length", 0.05f, 2.0f, 1.0f);
        record.range.interval = 0.05f;
        record.valueToText = [] (float value, int, const Parameters::ParamData&)
        { return juce::String (value * 100.0f); };
        record.textToValue = [] (const juce::String& text) { return text.getFloatValue() * 0.01f; };
        return TransformParameter::shared (std::move (record));
    }();

    static const ParameterRecord records[] = {
        TransformParameter::shared (TransformParameter::makeInt (densityKey, "Density", -16, 16, 0)), length,
        TransformParameter::shared (TransformParameter::makeChoice (
            rotateResolutionKey, "Rotate resolution", {"1 bar", "1/2 bars", "1/4 bars", "1/8 bars", "1/16 bars"}, 1)),
        TransformParameter::shared (TransformParameter::makeInt (rotateIncrementKey, "Rotate increment", 0, 32, 0))};

    for (const auto& record : records)
        addParameter (record);
}

bool Timing::apply (std::vector<TransformedNote>& notes)
{
    if (notes.empty())
        return false;

    const auto density = getProperties().get<int> (densityKey, 0);
    // Density 0 skips the step and counts as success. A failed step doesn't stop the rotation and
    // scaling below; it only sets the return value.
    const auto result = density == 0 || applyDensity (notes, density);

    rotate (notes, getProperties().get<int> (rotateResolutionKey, 1), getProperties().get<int> (rotateIncrementKey, 0));

    const auto factor = getProperties().get<float> (lengthKey, 1.0f);

    for (auto& note : notes)
        note.length *= factor;

    return result;
}

void Timing::revert (NoteData& note) const
{
    const auto factor = getProperties().get<float> (lengthKey, 1.0f);

    // A length of -1 lasts to the end of the clip whatever the factor.
    if (factor != 0.0f && note.length >= 0.0)
        note.length /= factor;
}

bool Timing::applyDensity (std::vector<TransformedNote>& notes, int density)
{
    if (density > 64)
        return false;

    // The windows are only defined over a list in start order.
    sortNotes (notes);

    std::vector<TransformedNote> result;
    // Notes that start before tick 0 fall outside every window, so they are missing from the
    // rebuilt list.
    auto first = std::lower_bound (notes.begin(), notes.end(), 0.0,
                                   [] (const TransformedNote& note, double tick) { return note.start < tick; });

    while (first != notes.end())
    {
        // The bar that holds the next note; bars without notes are passed over.
        const auto windowStart = std::floor (first->start / barTicks) * barTicks;
        const auto windowEnd = windowStart + barTicks;
        const auto end = std::lower_bound (first, notes.end(), windowEnd,
                                           [] (const TransformedNote& note, double tick) { return note.start < tick; });

        // A copy, because notes must stay untouched during the loop: first and end point into it,
        // and it supplies the pitches for added notes.
        std::vector<TransformedNote> window (first, end);

        if (density < 0)
        {
            const auto count = (int) window.size();
            int m = 1;

            // Rounding up to a power of two lets the removal order halve evenly. Five notes give m
            // = 8 and the order 4, 2, 6, 1, 3, 5, 7, 0; density -3 takes positions 4, 2 and 6, and
            // as there is no note 6, only two go.
            while (m < count)
                m *= 2;

            const auto order = densityRemovalOrder (m);
            // Position 0 comes last in the order, so the limit of m - 1 keeps the first note of
            // the bar however low the density.
            const auto removals = std::min (m - 1, -density);
            std::set<int> removed (order.begin(), order.begin() + removals);
            std::vector<TransformedNote> kept;

            for (int i = 0; i < count; ++i)
                if (removed.count (i) == 0)
                    kept.push_back (window[(size_t) i]);

            window = std::move (kept);
        }
        else
        {
            addDensityNotes (notes, window, windowStart, density);
        }

        result.insert (result.end(), window.begin(), window.end());
        first = end;
    }

    notes = std::move (result);
    sortNotes (notes);
    trimNotesToNextSamePitch (notes, false);
    return true;
}

void Timing::addDensityNotes (const std::vector<TransformedNote>& all, std::vector<TransformedNote>& window,
                              double windowStart, int density)
{
    if (window.empty() || all.empty())
        return;

    // Measured before anything is added, so new notes don't influence the length and velocity
    // range of later ones.
    double totalLength = 0.0;
    auto lowest = window.front().velocity;
    auto highest = window.front().velocity;

    for (const auto& note : window)
    {
        totalLength += note.length;
        lowest = std::min (lowest, note.velocity);
        highest = std::max (highest, note.velocity);
    }

    const auto averageLength = totalLength / (double) window.size();
    const auto& grid = densityGridOrder();
    int added = 0;

    for (size_t k = 0; k < grid.size() && added < density; ++k)
    {
        const auto tick = windowStart + (grid[k] - 1) * gridTicks;

        // A slot with a note exactly on its tick is skipped and doesn't count towards density.
        if (std::any_of (window.begin(), window.end(), [tick] (const auto& note) { return note.start == tick; }))
            continue;

        ++added;

        // The pitches of the chords just after and just before the new note.
        std::set<std::uint8_t> avoided;
        const auto after =
            std::find_if (window.begin(), window.end(), [tick] (const auto& note) { return note.start >= tick; });
        const auto before =
            std::find_if (window.rbegin(), window.rend(), [tick] (const auto& note) { return note.start < tick; });

        for (const auto& note : window)
            if ((after != window.end() && note.start == after->start)
                || (before != window.rend() && note.start == before->start))
                avoided.insert (note.key);

        // The seed depends only on the bar start, the keys in the window so far and the slot's
        // place in the order, so the same input gives the same seed. The unsigned sum wraps on
        // overflow.
        std::uint32_t seedSum = (std::uint32_t) (std::int32_t) windowStart;

        for (const auto& note : window)
            seedSum += note.key;

        seedSum += (std::uint32_t) k;
        NoteSeededRandom random ((std::uint64_t) (std::int64_t) (std::int32_t) seedSum);

        const auto count = (std::uint64_t) all.size();
        // Fallback for when each try below hits an avoided pitch.
        auto index = random.nextIndex (count);

        for (std::uint64_t i = 0; i < count; ++i)
        {
            const auto low = (std::uint32_t) random.next() + (std::uint32_t) i;
            const auto candidate = (std::uint64_t) (std::int64_t) (std::int32_t) low % count;

            if (avoided.count (all[candidate].key) == 0)
            {
                index = candidate;
                break;
            }
        }

        auto note = all[index];
        note.start = tick;
        note.length = averageLength;
        note.velocity = (std::uint8_t) (int) ((float) lowest + (float) (highest - lowest) * random.nextUnitFloat());
        window.push_back (note);
        // The searches for the chords before and after the next slot need start order.
        sortNotes (window);
    }
}

bool Timing::rotate (std::vector<TransformedNote>& notes, int resolution, int increment)
{
    if (increment == 0 || notes.empty())
        return false;

    // Resolution 1 gives steps of 1920 ticks and 4 gives 240.
    const auto step = barTicks / (double) (1 << std::clamp (resolution, 0, 4));
    const auto& last = notes.back();
    // The end of the last entry is rounded up to whole steps, less one tick so that a tiny overrun
    // adds no step: with steps of 1920, an end of 3841 gives 3840 and 3842 gives 5760.
    const auto span = (double) (int) std::ceil ((last.start + last.length - 1.0) / step) * step;

    // A list that ends at or before tick 1 has no span to wrap within.
    if (!(span > 0.0))
        return false;

    const auto offset = increment * step;
    const auto threshold = span - rotateLeadTicks;
    std::vector<bool> removed (notes.size(), false);

    for (auto i = notes.size(); i-- > 0;)
    {
        auto& note = notes[i];
        auto o = note.start + offset;

        // Whole spans at once, so a large offset costs no more than a small one.
        if (o >= threshold)
            o -= (std::floor ((o - threshold) / span) + 1.0) * span;

        // Catches a start that rounding in the division left at or above the threshold.
        while (o >= threshold)
            o -= span;

        auto u = std::min (span, o + note.length) - o;

        if (o < 0.0)
        {
            // With a span of 3840 and an offset of 1920, a note at 1800 of length 480 lands on
            // 3720, wraps to -120 and becomes a note at 0 of length 360.
            u += o;
            o = 0.0;
            removed[i] = u < shortestWrappedTicks;
        }
        else
        {
            removed[i] = u == 0.0;
        }

        if (!removed[i])
        {
            note.start = o;
            note.length = u;
        }
    }

    size_t kept = 0;

    for (size_t i = 0; i < notes.size(); ++i)
        if (!removed[i])
            notes[kept++] = notes[i];

    notes.resize (kept);
    return true;
}

std::vector<int> Timing::densityRemovalOrder (int m)
{
    // Each pass over g halves the gaps left by the one before. The passes fill m - 1 entries; the
    // last keeps its initial 0.
    std::vector<int> order ((size_t) std::max (m, 1), 0);
    size_t position = 0;

    for (int g = 2; g <= m; g *= 2)
        for (int j = 0; j < g / 2; ++j)
            order[position++] = ((2 * j + 1) * m) / g;

    return order;
}

const std::vector<int>& Timing::densityGridOrder()
{
    // The order starts 32, 16, 48, 8, 24, 40, 56, goes on to the finer halves and ends with 0, so
    // a few added notes lie far apart.
    static const std::vector<int> order = []
    {
        std::vector<int> slots;

        for (int g = 2; g <= 64; g *= 2)
            for (int j = 0; j < g / 2; ++j)
                slots.push_back ((j * 128 + 64) / g);

        slots.push_back (0);
        return slots;
    }();

    return order;
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
