#pragma once

#include "theory/scales/ScaleId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Quorel::Core::Data
{

/** One timed event of a pattern: a voice played at a pitch. Times are in pattern ticks. */
struct ExpressionEvent
{
    int32_t id = 0;
    int32_t voice = 0;
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t start = 0;
    double length = 0.0;

    bool operator== (const ExpressionEvent&) const = default;
};

/** One pattern of the pattern library: a few voice pitches and the events that play them.
    Passages use the same record. */
struct ExpressionSet
{
    juce::Uuid uuid;
    juce::String name;
    /** Folder names of the set's place in the library, used when a stored path lacks them. */
    juce::String level1Folder;
    juce::String level2Folder;
    juce::String level3Folder;
    /** One of getExpressionCategories(). */
    juce::String category;
    juce::String comment;

    int32_t ticksPerQuarter = 960;
    int32_t spanTicks = 0;
    int32_t loopTicks = 0;
    std::vector<int32_t> voicePitches;
    int32_t basePitch = 0;
    std::vector<ExpressionEvent> events;
    /** Octave shift; the transforms add octave * 12 + 12. */
    int32_t octave = 0;
    int32_t version = 0;
    int32_t flags = 0;
    /** The version to play over a minor scale; may be empty. */
    std::shared_ptr<ExpressionSet> minorVariant;
    /** The scale the pitches are written in. */
    MusicTheory::ScaleId scaleId;

    /** A copy with at least voiceCount voices: missing voices are added an octave above existing
        ones (a semitone above once octaves no longer fit in 12..127) and play the events of the
        voice they copy. Pitches come out ascending, events sorted by start then pitch. */
    ExpressionSet expandToVoiceCount (int voiceCount) const;

    /** A copy with other voice data. */
    ExpressionSet withVoices (int32_t newTicksPerQuarter, int32_t newSpanTicks, int32_t newLoopTicks,
                              std::vector<int32_t> newVoicePitches, int32_t newBasePitch,
                              std::vector<ExpressionEvent> newEvents) const;
};

/** The seven expression categories, in their fixed order. */
const juce::StringArray& getExpressionCategories();

} // namespace Quorel::Core::Data
