/*
 * Plays a pattern as strums: events that start together form a hit, some of the chord's notes are
 * strummed for it, and the hit's events give those strings their place, length and part of their
 * velocity. Where a hit falls in the bar decides its weight, whether strings may be spared, and
 * the state handed to the strum. The notes of all hits gather in one list, which is trimmed and
 * cut at the pattern's end once the last hit is placed. Each hit reads the chord's notes, so they
 * are replaced last.
 */
#include "transforms/expression/StrummedSequences.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteListHelpers.h"
#include "transforms/motion/Passages.h"
#include "transforms/motion/Strumming.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Quorel::Core::Sequencer::Expression::StrummedSequences
{
namespace
{
constexpr double barWeight = 1.0;
constexpr double halfBarWeight = 0.85;
constexpr double offBeatWeight = 0.65;

/** Whether a place falls on a multiple of the period; a period of no length has only the start. */
bool fallsOn (double place, double period) { return period > 0.0 ? std::fmod (place, period) == 0.0 : place == 0.0; }

float clampUnit (float value) { return std::clamp (value, 0.0f, 1.0f); }

/** The end of the pattern's last event in sequencer ticks, rounded up to the cycle when there is one. */
double findPatternEnd (const Data::ExpressionSet& set, double toTicks, double cycle)
{
    double maxEnd = 0.0;

    for (const auto& event : set.events)
        maxEnd = std::max (maxEnd, event.start + event.length);

    // With a cycle of 960, an end at 3500 becomes 3840, while an end already on a multiple stays
    // where it is.
    return cycle > 0.0 ? std::ceil (maxEnd * toTicks / cycle) * cycle : maxEnd * toTicks;
}

/** How a strummed hit is placed: the scale to sequencer ticks, where the next hit starts (no
    string may ring into it), the set's octave and the hit's weight.
*/
struct HitPlacement
{
    int groupSize = 0;
    double toTicks = 1.0;
    // Empty for the last hit, whose strings have no later hit to limit their start.
    std::optional<double> nextStart;
    int octave = 0;
    double weight = 1.0;
};

/** Adds each strummed string under its event of the hit. */
void placeStrum (std::vector<TransformedNote>& output, const std::vector<TransformedNote>& strum,
                 const std::vector<Data::ExpressionEvent>& hit, const HitPlacement& placement)
{
    // String k takes event k, and the shorter list ends the pairing. When low strings have been
    // spared, the first string kept therefore takes the hit's first event.
    for (size_t k = 0; k < strum.size() && k < hit.size(); ++k)
    {
        const auto& event = hit[k];

        // The voice number only decides whether the event counts; the pitch comes from the string.
        if (event.voice >= placement.groupSize)
            continue;

        // Starts count from the pattern's start, as the other expression kinds render them, so
        // the pattern's phase runs on across chords.
        const auto offset = strum[k].start - strum.front().start + event.start * placement.toTicks;

        // A string that the strum delays to the next hit or beyond is dropped. One that starts
        // earlier keeps its event's full length here.
        if (placement.nextStart.has_value() && *placement.nextStart <= offset)
            continue;

        // The set's octave is applied as it stands, so 0 keeps the chord's register.
        const auto key = strum[k].key + 12 * placement.octave;

        if (key < 0 || key > 127)
            continue;

        // Event and string count equally before the weight is applied: 127 and 100 on a half bar
        // give 0.5 * 0.85 * 227 / 127, about 0.76, which becomes velocity 96. The limits 0.3 and
        // 0.9 keep the result between 38 and 114.
        const auto mean =
            0.5f * (float) placement.weight
            * (clampUnit ((float) event.velocity / 127.0f) + clampUnit ((float) strum[k].velocity / 127.0f));
        auto note = strum[k];
        note.key = (std::uint8_t) key;
        note.start = offset;
        note.length = event.length * placement.toTicks;
        note.velocity = (std::uint8_t) std::clamp ((int) std::round (std::clamp (mean, 0.3f, 0.9f) * 127.0f), 0, 127);
        output.push_back (note);
    }
}

/** Strings ringing past the pattern's end would double its cycle and silence every other chord. */
void endAtPatternEnd (std::vector<TransformedNote>& output, double patternEnd)
{
    // Late notes have to go first, so that the time left until the pattern's end is above zero for
    // each note shortened below.
    output.erase (std::remove_if (output.begin(), output.end(),
                                  [patternEnd] (const TransformedNote& note) { return note.start >= patternEnd; }),
                  output.end());

    for (auto& note : output)
        note.length = std::min (note.length, patternEnd - note.start);
}
} // namespace

void Transform::initImpl()
{
    ExpressionTransform::initImpl();

    // Built at the first call and shared by all instances. The settings are read back as an index
    // into these lists, so reordering the names changes what an index selects.
    static const ParameterRecord records[] = {
        TransformParameter::shared (TransformParameter::makeChoice (
            directionKey, "Direction", {"Alternate", "Down", "Up", "Random"}, defaultDirection)),
        TransformParameter::shared (TransformParameter::makeChoice (
            profileKey, "Profile", {"Slower", "Slow", "Medium", "Fast", "Faster", "Random"}, defaultProfile)),
        TransformParameter::shared (
            TransformParameter::makeChoice (alternativeKey, "Alternative", {"Off", "Avoid Lows", "Avoid Highs"}, 0))};

    for (const auto& record : records)
        addParameter (record);
}

std::vector<TransformedNote> Transform::selectStrumNotes (const std::vector<TransformedNote>& notes, int eventCount,
                                                          double averageLength, double halfBeat, bool onBar,
                                                          bool onHalfBar, int alternative)
{
    // At most one string per event is used, counted from the front of the list, even when none is
    // spared.
    const auto strings = std::clamp (eventCount, 0, (int) notes.size());
    auto left = 0;

    if (!onBar && (alternative == avoidLows || alternative == avoidHighs))
    {
        int spared = 0;

        // Shorter hits spare more strings. With six or more strings it is 3, 2, 1 and then 0 as
        // the average length reaches one, two and three half beats; with four or five it is 2, 1
        // and then 0; with fewer, none.
        if (averageLength < halfBeat)
            spared = strings > 5 ? 3 : strings < 4 ? 0 : 2;
        else if (averageLength < 2.0 * halfBeat)
            spared = strings > 5 ? 2 : strings > 3 ? 1 : 0;
        else if (averageLength < 3.0 * halfBeat)
            spared = strings > 5 ? 1 : 0;

        // A half bar gets one string back: with six short strings and the low ones avoided,
        // indices 2 to 5 sound there, but only 3 to 5 on weaker places.
        left = std::max (spared - (onHalfBar ? 1 : 0), 0);
    }

    const auto from = alternative == avoidLows ? left : 0;
    const auto to = strings - (alternative == avoidHighs ? left : 0);
    return {notes.begin() + from, notes.begin() + std::max (from, to)};
}

bool Transform::renderEvents (std::vector<TransformedNote>& notes, const SetPointer& patternSet,
                              const std::shared_ptr<Chord>&, double factor)
{
    const auto [numerator, denominator] = getProjectTimeSignature();

    // These values serve as divisors or scales below, and leaving here keeps the chord's notes
    // untouched.
    if (denominator <= 0 || patternSet->ticksPerQuarter <= 0 || !(factor > 0.0) || patternSet->voicePitches.empty())
        return false;

    const auto groupSize = (int) notes.size();
    const auto set =
        (int) patternSet->voicePitches.size() < groupSize ? patternSet->expandToVoiceCount (groupSize) : *patternSet;

    const auto direction = getProperties().get<int> (directionKey, defaultDirection);
    const auto profile = getProperties().get<int> (profileKey, defaultProfile);
    const auto alternative = getProperties().get<int> (alternativeKey, 0);
    const auto tempo = getProjectTempo();

    // A quarter of the pattern lasts 960 / factor sequencer ticks, so 480 ticks per quarter at
    // factor 1 give a scale of 2.
    const auto toTicks = 960.0 / factor / set.ticksPerQuarter;
    const auto halfBeat = set.ticksPerQuarter * 0.5;

    // The bar of the time signature in the pattern's own ticks, in real numbers, so that a
    // denominator below 4 gives a longer bar rather than none.
    const auto bar = numerator * set.ticksPerQuarter * 4.0 / denominator;

    const auto hits = Passages::Transform::groupEventsByStart (set.events);
    const auto patternEnd = findPatternEnd (set, toTicks, getResolution());

    std::vector<TransformedNote> output;
    auto state = -1;

    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto& hit = hits[i];
        const auto start = (double) hit.front().start;
        double lengthSum = 0.0;

        for (const auto& event : hit)
            lengthSum += event.length;

        // In 4/4 at 480 ticks per quarter the bar is 1920: a start at 960 is on the half bar, one
        // at 480 on neither. A bar's start counts as a half bar too, so the bar must be tested
        // first wherever the two differ.
        const auto onBar = fallsOn (start, bar);
        const auto onHalfBar = fallsOn (start, bar * 0.5);

        // The state outlives the hit. A bar sets it to -1 and a half bar to 1, while a hit in
        // between goes on with the value it finds.
        if (onBar)
            state = -1;
        else if (onHalfBar)
            state = 1;

        auto strum = selectStrumNotes (notes, (int) hit.size(), lengthSum / (double) hit.size(), halfBeat, onBar,
                                       onHalfBar, alternative);

        // A negative length on the first note makes the whole strum last until the pattern's end.
        // This has to precede strumChord, which receives these lengths; placeStrum later puts the
        // events' lengths in their place.
        if (!strum.empty() && strum.front().length < 0.0)
            for (auto& note : strum)
                note.length = patternEnd - note.start;

        Strumming::Transform::strumChord (strum, direction, profile, tempo, state);

        HitPlacement placement;
        placement.groupSize = groupSize;
        placement.toTicks = toTicks;
        placement.octave = set.octave;
        placement.weight = onBar ? barWeight : onHalfBar ? halfBarWeight : offBeatWeight;

        if (i + 1 < hits.size())
            placement.nextStart = hits[i + 1].front().start * toTicks;

        placeStrum (output, strum, hit, placement);
    }

    // Trimming works on the notes of all hits together, so it waits for the loop to end. The cut
    // comes after it and has the last word, so no note reaches past the pattern's end.
    trimNotesToNextSamePitch (output, true);
    endAtPatternEnd (output, patternEnd);
    notes = std::move (output);
    return true;
}

} // namespace Quorel::Core::Sequencer::Expression::StrummedSequences
