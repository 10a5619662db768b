#include "tests/transforms/PatternTransformsFixture.h"

#include "transforms/expression/Performances.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Expression::Performances::Transform;

class PerformancesTest : public PatternTransformsFixture
{
protected:
    /** A set whose voices are the pitches, one event per voice at quarter steps, each of velocity 80. */
    static Data::ExpressionSet layout (const std::vector<int32_t>& pitches, int octave = 0)
    {
        Data::ExpressionSet set;
        set.ticksPerQuarter = 960;
        set.octave = octave;
        set.voicePitches = pitches;

        for (int i = 0; i < (int) pitches.size() + 2; ++i)
            set.events.push_back ({i, i, 0, 80, i * 960, 480.0});

        return set;
    }

    std::shared_ptr<Chord> c = chordOf ({60, 64, 67});
};

TEST_F (PerformancesTest, TheChordIsVoicedAfterThePatternsPitchClassLayout)
{
    struct Case
    {
        const char* name;
        std::vector<int> chord;
        std::vector<int32_t> pattern;
        std::vector<int> keys;
    };

    const std::vector<Case> cases = {
        // E G C: the third slot's C lies below the first tone's E and wraps an octave up.
        {"wrap", {64, 67, 72}, {60, 64, 67}, {76, 79, 84}},
        // One tone takes only the first slot, with all its octaves; the other classes are dropped.
        {"one tone", {62}, {48, 55, 60, 64, 67, 72}, {74, 86, 98}},
        // Two tones take the first two slots; the third is dropped, not folded.
        {"two tones", {60, 67}, {48, 55, 60, 64, 67, 72}, {72, 79, 84, 91, 96}},
        // Five classes over three tones: the fourth stacks on the first and the fifth on the
        // second, an octave above their last entries.
        {"folding", {60, 64, 67}, {60, 62, 64, 65, 67}, {72, 76, 79, 84, 88}},
        // A pattern with fewer classes than the chord leaves the last tones out.
        {"fewer classes", {60, 64, 67, 71}, {60, 67}, {72, 76}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        auto notes = chordNotes (c, testCase.chord, 0, 3840);
        ASSERT_TRUE (Transform::renderPerformance (notes, layout (testCase.pattern), 1.0));
        EXPECT_EQ (keysOf (notes), testCase.keys);
    }
}

TEST_F (PerformancesTest, AFixturePerformancePlaysTheVoicingWithTheChordsAverageVelocity)
{
    const auto kind = makeFor<Transform> ("Ballad Arpeggio");
    EXPECT_EQ (kind->getTypeName(), "performancesTransform");
    EXPECT_EQ (kind->getMotionName(), "Performance");

    // Slots C (0, 1, 2 octaves), G (0, 1) and E (1) take the tones C, E and G of the chord, so the
    // voicing reads 48 60 72, 52 64 and 67, and the eight events climb it and turn back.
    auto notes = chordNotes (c, {48, 52, 55}, 0, 3840, {100, 80, 60});
    ASSERT_TRUE (kind->renderPattern (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {48, 52, 60, 64, 67, 72, 67, 64}));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 480, 960, 1440, 1920, 2400, 2880, 3360}));
    EXPECT_EQ (lengthsOf (notes), std::vector<double> (8, 480));
    // Every event blends with the average 80: (90 + 80) / 2 = 85, (70 + 80) / 2 = 75.
    EXPECT_EQ (velocitiesOf (notes), (std::vector<int> {85, 75, 78, 80, 83, 75, 78, 75}));
}

TEST_F (PerformancesTest, RefusalsLeaveTheNotesAndKeysPastTheRangeAreDropped)
{
    auto untimed = layout ({60, 64, 67});
    untimed.ticksPerQuarter = 0;
    auto kept = chordNotes (c, {60, 64, 67}, 0, 3840);
    EXPECT_FALSE (Transform::renderPerformance (kept, untimed, 1.0));
    EXPECT_EQ (keysOf (kept), (std::vector<int> {60, 64, 67}));
    EXPECT_FALSE (Transform::renderPerformance (kept, layout ({60, 64, 67}), 0.0));
    EXPECT_EQ (keysOf (kept), (std::vector<int> {60, 64, 67}));

    std::vector<TransformedNote> none;
    EXPECT_FALSE (Transform::renderPerformance (none, layout ({60}), 1.0));
    EXPECT_FALSE (Transform::renderPerformance (kept, layout ({}), 1.0));
    EXPECT_EQ (keysOf (kept), (std::vector<int> {60, 64, 67}));

    // The top voice lands on 72 + 12 + 12 x 3 = 132 and is not played; the others stay in range.
    auto high = chordNotes (c, {96, 100, 103}, 0, 3840);
    ASSERT_TRUE (Transform::renderPerformance (high, layout ({60, 64, 67, 72}, 1), 1.0));
    EXPECT_EQ (keysOf (high), (std::vector<int> {120, 124, 127}));
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
