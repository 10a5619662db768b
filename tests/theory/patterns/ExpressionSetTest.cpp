/*
 * Checks how an expression set is widened to a wanted number of voices, and the order of the
 * category names. expandToVoiceCount returns a new set and leaves its source as it was. Added
 * voices are existing ones moved up, and they bring copies of their events, after which pitches
 * and events are sorted and the voice indices match the new order.
 */
#include "theory/patterns/ExpressionSet.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Data
{
namespace
{

// The voice index is 0 whatever the pitch, so a right index in a result must have been set by the
// expansion.
ExpressionEvent event (int32_t id, int32_t pitch, int32_t start) { return {id, 0, pitch, 100, start, 240.0}; }

TEST (ExpressionSetTest, WidensByOctavesThenSemitonesWithinRange)
{
    struct Case
    {
        std::vector<int32_t> pitches;
        int voices;
        std::vector<int32_t> expected;
    };

    // Voices are added in passes over the given pitches: {60, 64} first gives 72 and then 76, and
    // stops after 72 when three are enough. A pitch above 127 is not added, so 100 gives 112 and
    // 124 but not 136, and the last voice becomes 101.
    const Case cases[] = {
        {{60, 64}, 4, {60, 64, 72, 76}},
        {{60, 64}, 3, {60, 64, 72}},
        {{120}, 2, {120, 121}},           // 132 lies above 127
        {{64, 60}, 2, {60, 64}},          // enough voices: only sorted
        {{126, 127}, 3, {126, 127}},      // no room left at all
        {{100}, 4, {100, 112, 124, 101}}, // octaves until none fit, then semitones
        {{}, 3, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.voices) + " voices from " + juce::String ((int) c.pitches.size()));
        ExpressionSet set;
        set.voicePitches = c.pitches;
        auto expected = c.expected;
        // The cases list voices in the order they are added, while the result is ascending: {100,
        // 112, 124, 101} is compared as {100, 101, 112, 124}.
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (set.expandToVoiceCount (c.voices).voicePitches, expected);
        EXPECT_EQ (set.voicePitches, c.pitches);
    }
}

TEST (ExpressionSetTest, NewVoicesPlayTheEventsOfTheVoiceTheyCopy)
{
    ExpressionSet set;
    set.uuid = juce::Uuid();
    set.name = "Pattern";
    set.octave = 1;
    set.minorVariant = std::make_shared<ExpressionSet>();
    set.voicePitches = {64, 60};
    // The ids leave a gap on purpose of the check: numbering by event count would begin at 4 and
    // run into the existing 5, while the copies must get 6, 7 and 8.
    set.events = {event (1, 64, 0), event (2, 60, 480), event (5, 60, 0)};

    const auto wide = set.expandToVoiceCount (4);

    ASSERT_EQ (wide.voicePitches, (std::vector<int32_t> {60, 64, 72, 76}));

    // Copies of 64's event, then of 60's two events, numbered after the last event; sorted by
    // start, then pitch, with every voice index pointing into the sorted pitches.
    const std::vector<ExpressionEvent> expected = {
        {5, 0, 60, 100, 0, 240.0}, {1, 1, 64, 100, 0, 240.0},   {8, 2, 72, 100, 0, 240.0},
        {6, 3, 76, 100, 0, 240.0}, {2, 0, 60, 100, 480, 240.0}, {7, 2, 72, 100, 480, 240.0},
    };
    EXPECT_EQ (wide.events, expected);

    EXPECT_EQ (wide.uuid, set.uuid);
    EXPECT_EQ (wide.name, "Pattern");
    EXPECT_EQ (wide.octave, 1);
    // The pointers are compared, so the variant is shared with the source and not cloned.
    EXPECT_EQ (wide.minorVariant, set.minorVariant);
    EXPECT_EQ (set.events.size(), 3u);
}

TEST (ExpressionSetTest, EnoughVoicesGiveASortedCopy)
{
    ExpressionSet set;
    set.voicePitches = {67, 60};
    // Even with no voice to add, events are ordered by start and then pitch, which turns the ids
    // into 3, 2, 1. Pitch 67 moves from position 0 to 1, and the voice of its events must follow.
    set.events = {event (1, 67, 480), event (2, 67, 0), event (3, 60, 0)};

    const auto copy = set.expandToVoiceCount (2);

    EXPECT_EQ (copy.voicePitches, (std::vector<int32_t> {60, 67}));
    ASSERT_EQ (copy.events.size(), 3u);
    EXPECT_EQ (copy.events[0].id, 3);
    EXPECT_EQ (copy.events[1].id, 2);
    EXPECT_EQ (copy.events[2].id, 1);
    EXPECT_EQ (copy.events[0].voice, 0);
    EXPECT_EQ (copy.events[1].voice, 1);
}

TEST (ExpressionSetTest, CategoriesInTheirFixedOrder)
{
    // The comparison covers order as well as content, so moving a category fails here just as
    // removing one does.
    EXPECT_EQ (getExpressionCategories(), juce::StringArray ({"Performances", "Phrases", "Rhythms", "Bass", "Melody",
                                                              "Sequences", "StrummedSequences"}));
}

} // namespace
} // namespace Quorel::Core::Data
