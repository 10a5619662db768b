/*
 * Expands a pattern to more voices by stacking copies of its existing ones, together with the
 * events that play them. Pitches and events are worked on as copies, grown pass by pass, then
 * sorted and renumbered before withVoices puts them into a new record; the source pattern stays
 * unchanged.
 */
#include "theory/patterns/ExpressionSet.h"

#include <algorithm>

namespace Quorel::Core::Data
{
namespace
{

constexpr int32_t lowestPitch = 12;
constexpr int32_t highestPitch = 127;

bool contains (const std::vector<int32_t>& pitches, int32_t pitch)
{
    return std::find (pitches.begin(), pitches.end(), pitch) != pitches.end();
}

/** One pass over the voices, including those it adds; returns whether it added any. */
bool addVoices (std::vector<int32_t>& pitches, std::vector<ExpressionEvent>& events, int32_t step, size_t wanted)
{
    bool added = false;

    // The size is read anew each time, so added voices serve as sources too: from 60 alone, with
    // three voices wanted, 72 is added and then 84 from 72.
    for (size_t i = 0; i < pitches.size() && pitches.size() < wanted; ++i)
    {
        const auto source = pitches[i];
        const auto candidate = source + step;

        if (candidate < lowestPitch || candidate > highestPitch || contains (pitches, candidate))
            continue;

        pitches.push_back (candidate);
        added = true;

        // The count is fixed before copying, so the loop ends at the events that were there before
        // this voice.
        const auto eventCount = events.size();
        for (size_t e = 0; e < eventCount; ++e)
        {
            if (events[e].pitch != source)
                continue;

            auto copy = events[e];
            copy.pitch = candidate;
            copy.id = events.back().id + 1;
            events.push_back (copy);
        }
    }

    return added;
}

} // namespace

ExpressionSet ExpressionSet::expandToVoiceCount (int voiceCount) const
{
    auto pitches = voicePitches;
    auto newEvents = events;
    // A negative count would turn into a huge unsigned number; as zero it adds nothing. Voices
    // beyond the wanted number are kept.
    const auto wanted = static_cast<size_t> (juce::jmax (0, voiceCount));

    // Octaves first; semitones only once a whole pass of octaves found no room.
    auto step = 12;
    while (pitches.size() < wanted)
    {
        if (addVoices (pitches, newEvents, step, wanted))
            continue;

        // When semitones find no room either, the result stays short of the wanted count. An empty
        // pitch list ends here as well, since it offers no voice to copy.
        if (step == 1)
            break;

        step = 1;
    }

    // Sorting has to come before the renumbering, because an event's voice is the position of its
    // pitch in the ascending list. Events at a pitch outside the list keep their voice.
    std::sort (pitches.begin(), pitches.end());

    for (auto& event : newEvents)
    {
        const auto found = std::find (pitches.begin(), pitches.end(), event.pitch);
        if (found != pitches.end())
            event.voice = static_cast<int32_t> (std::distance (pitches.begin(), found));
    }

    std::stable_sort (newEvents.begin(), newEvents.end(),
                      [] (const auto& a, const auto& b)
                      { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });

    return withVoices (ticksPerQuarter, spanTicks, loopTicks, std::move (pitches), basePitch, std::move (newEvents));
}

ExpressionSet ExpressionSet::withVoices (int32_t newTicksPerQuarter, int32_t newSpanTicks, int32_t newLoopTicks,
                                         std::vector<int32_t> newVoicePitches, int32_t newBasePitch,
                                         std::vector<ExpressionEvent> newEvents) const
{
    // Everything not replaced below carries over; the minor variant is shared with the source, not
    // expanded.
    auto copy = *this;
    copy.ticksPerQuarter = newTicksPerQuarter;
    copy.spanTicks = newSpanTicks;
    copy.loopTicks = newLoopTicks;
    copy.voicePitches = std::move (newVoicePitches);
    copy.basePitch = newBasePitch;
    copy.events = std::move (newEvents);
    return copy;
}

const juce::StringArray& getExpressionCategories()
{
    static const juce::StringArray categories {"Performances", "Phrases",   "Rhythms",          "Bass",
                                               "Melody",       "Sequences", "StrummedSequences"};
    return categories;
}

} // namespace Quorel::Core::Data
