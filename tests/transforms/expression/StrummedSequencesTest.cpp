#include "tests/transforms/PatternTransformsFixture.h"

#include "transforms/core/NoteListHelpers.h"
#include "transforms/expression/StrummedSequences.h"

#include <cmath>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Expression::StrummedSequences::Transform;

class StrummedSequencesTest : public PatternTransformsFixture
{
protected:
    /** A set of three voices at 960 ticks per quarter striking all three at each start. */
    static std::shared_ptr<Data::ExpressionSet> hitsAt (const std::vector<int>& starts, double length = 400.0)
    {
        auto set = std::make_shared<Data::ExpressionSet>();
        set->ticksPerQuarter = 960;
        set->voicePitches = {60, 64, 67};

        for (const auto start : starts)
            for (int voice = 0; voice < 3; ++voice)
                set->events.push_back (
                    {(int) set->events.size(), voice, set->voicePitches[(size_t) voice], 100, start, length});

        return set;
    }

    /** The keys of each strum in the order they sound, one list per distinct hit. */
    static std::vector<std::vector<int>> strumOrders (std::vector<TransformedNote> notes, double hitSpacing)
    {
        sortNotes (notes);
        std::vector<std::vector<int>> strums;

        for (const auto& note : notes)
        {
            const auto hit = (size_t) std::floor (note.start / hitSpacing + 0.25);

            if (strums.size() <= hit)
                strums.resize (hit + 1);

            strums[hit].push_back (note.key);
        }

        return strums;
    }

    std::shared_ptr<Chord> c = chordOf ({48, 52, 55, 60, 64});
    std::shared_ptr<Chord> triad = chordOf ({60, 64, 67});
    std::shared_ptr<Transform> kind = makeFor<Transform> ("Folk Strum");
};

TEST_F (StrummedSequencesTest, BarAndHalfBarStartsSetTheStrokes)
{
    EXPECT_EQ (kind->getTypeName(), "strummedSequencesTransform");
    EXPECT_EQ (kind->getMotionName(), "Strummed Sequence");

    // 0 is a bar start and goes down, 960 follows with an up, 1920 is a half bar and goes up, and
    // 2880 follows that with a down.
    auto notes = chordNotes (triad, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (kind->renderEvents (notes, hitsAt ({0, 960, 1920, 2880}), triad, 1.0));
    EXPECT_EQ (strumOrders (notes, 960),
               (std::vector<std::vector<int>> {{60, 64, 67}, {67, 64, 60}, {67, 64, 60}, {60, 64, 67}}));

    // The fixture's folk strum, down up down up down up over a five-string C.
    auto folk = chordNotes (c, {48, 52, 55, 60, 64}, 0, 3840);
    ASSERT_TRUE (kind->renderPattern (folk));
    const auto orders = strumOrders (folk, 480);
    ASSERT_EQ (orders.size(), 8u);

    for (const auto hit : {0, 2, 3, 4, 6, 7})
        EXPECT_EQ (orders[(size_t) hit].size(), 5u) << "hit " << hit;

    EXPECT_EQ (orders[0].front(), 48);
    EXPECT_EQ (orders[2].front(), 64);
    EXPECT_EQ (orders[3].front(), 48);
    EXPECT_EQ (orders[4].front(), 64);
}

TEST_F (StrummedSequencesTest, LightShortHitsCanSpareTheLowOrHighStrings)
{
    const auto six = chordNotes (chordOf ({40, 47, 52, 55, 59, 64}), {40, 47, 52, 55, 59, 64}, 0, 3840);

    struct Case
    {
        const char* name;
        int events;
        double averageLength;
        bool onBar, onHalfBar;
        int alternative;
        std::vector<int> keys;
    };

    // Half a beat is 480 ticks of the set here.
    const std::vector<Case> cases = {
        {"short, avoid highs", 6, 200, false, false, Transform::avoidHighs, {40, 47, 52}},
        {"short, avoid lows", 6, 200, false, false, Transform::avoidLows, {55, 59, 64}},
        {"on the bar", 6, 200, true, false, Transform::avoidHighs, {40, 47, 52, 55, 59, 64}},
        {"on the half bar", 6, 200, false, true, Transform::avoidHighs, {40, 47, 52, 55}},
        {"a beat long", 6, 700, false, false, Transform::avoidLows, {52, 55, 59, 64}},
        {"long", 6, 2000, false, false, Transform::avoidLows, {40, 47, 52, 55, 59, 64}},
        {"off", 6, 200, false, false, 0, {40, 47, 52, 55, 59, 64}},
        {"fewer events", 4, 200, false, false, Transform::avoidHighs, {40, 47}},
        {"three events", 3, 200, false, false, Transform::avoidHighs, {40, 47, 52}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        EXPECT_EQ (keysOf (Transform::selectStrumNotes (six, testCase.events, testCase.averageLength, 480,
                                                        testCase.onBar, testCase.onHalfBar, testCase.alternative)),
                   testCase.keys);
    }
}

TEST_F (StrummedSequencesTest, VelocitiesAreWeightedByThePlaceOfTheHitAndStayInTheirRange)
{
    for (const auto velocity : {1, 64, 127})
    {
        SCOPED_TRACE (velocity);
        auto notes = chordNotes (c, {48, 52, 55, 60, 64}, 0, 3840, std::vector<int> (5, velocity));
        ASSERT_TRUE (kind->renderPattern (notes));

        for (const auto& note : notes)
        {
            EXPECT_GE (note.velocity, 38);
            EXPECT_LE (note.velocity, 114);
        }
    }

    // Full velocities on a bar start blend to the top of the range; off the beat they weigh less.
    auto notes = chordNotes (triad, {60, 64, 67}, 0, 3840, {127, 127, 127});
    const auto set = hitsAt ({0, 480});
    for (auto& event : set->events)
        event.velocity = 127;

    kind->getProperties().set<int> (Transform::profileKey, 2, ActionContext::allClear());
    kind->getProperties().set<int> (Transform::directionKey, 1, ActionContext::allClear());
    ASSERT_TRUE (kind->renderEvents (notes, set, triad, 1.0));
    ASSERT_EQ (notes.size(), 6u);
    EXPECT_EQ (notes[0].velocity, 114);
    // Off the beat: 0.5 x 0.65 x (1 + 1) = 0.65 of full scale.
    EXPECT_EQ (notes[3].velocity, 83);
}

TEST_F (StrummedSequencesTest, AStrumReachingTheNextHitIsCutShort)
{
    // The "Slower" strum spreads over 184 ticks at 120 bpm; the next hit comes 100 ticks later.
    kind->getProperties().set<int> (Transform::profileKey, 0, ActionContext::allClear());
    kind->getProperties().set<int> (Transform::directionKey, 1, ActionContext::allClear());
    auto notes = chordNotes (triad, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (kind->renderEvents (notes, hitsAt ({0, 100}), triad, 1.0));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 60, 64, 67}));
    EXPECT_EQ (notes[1].start, 100);
}

TEST_F (StrummedSequencesTest, AnyTimeSignatureGivesABarAndNoneRefuses)
{
    struct Case
    {
        unsigned int numerator, denominator;
        bool renders;
    };

    // Denominators below 4 give bars longer than four quarters; a zero numerator leaves only the
    // pattern's start on the bar.
    const Case cases[] = {{4, 4, true}, {3, 2, true}, {2, 1, true}, {0, 4, true}, {7, 8, true}, {4, 0, false}};
    project.setTransportState (120.0, 4, 4);
    auto voiceless = std::make_shared<Data::ExpressionSet> (*pattern ("Folk Strum"));
    voiceless->voicePitches.clear();
    auto kept = chordNotes (c, {48, 52, 55, 60, 64}, 0, 3840);
    EXPECT_FALSE (kind->renderEvents (kept, voiceless, c, 1.0));
    EXPECT_EQ (keysOf (kept), (std::vector<int> {48, 52, 55, 60, 64}));

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.denominator);
        project.setTransportState (120.0, testCase.numerator, testCase.denominator);
        auto notes = chordNotes (c, {48, 52, 55, 60, 64}, 0, 3840);
        EXPECT_EQ (kind->renderPattern (notes), testCase.renders);

        if (testCase.renders)
            EXPECT_FALSE (notes.empty());
        else
            EXPECT_EQ (keysOf (notes), (std::vector<int> {48, 52, 55, 60, 64}));
    }
}

TEST_F (StrummedSequencesTest, EachChordPlaysItsBarOfPatternAndNoneFallsSilent)
{
    // Strings that ring past the pattern's end would double its cycle and leave the second chord
    // without notes; they are cut at the end of the bar.
    const auto g = chordOf ({43, 47, 50, 55, 59});

    for (const auto origin : {0.0, 960.0})
    {
        SCOPED_TRACE (origin);
        auto notes = chordNotes (c, {48, 52, 55, 60, 64}, origin, 3840);
        const auto second = chordNotes (g, {43, 47, 50, 55, 59}, origin + 3840, 3840);
        notes.insert (notes.end(), second.begin(), second.end());
        ASSERT_TRUE (kind->apply (notes));

        EXPECT_EQ (notes.front().start, origin);
        const auto firstOfG = std::find_if (notes.begin(), notes.end(),
                                            [&g] (const TransformedNote& note) { return note.chord.lock() == g; });
        ASSERT_NE (firstOfG, notes.end());
        EXPECT_EQ (firstOfG->start, origin + 3840);
        EXPECT_EQ (firstOfG->key, 43);
        EXPECT_EQ (std::count_if (notes.begin(), notes.end(),
                                  [&g] (const TransformedNote& note) { return note.chord.lock() == g; }),
                   30);
    }

    auto bar = chordNotes (c, {48, 52, 55, 60, 64}, 0, 3840);
    ASSERT_TRUE (kind->renderPattern (bar));

    for (const auto& note : bar)
        EXPECT_LE (note.start + note.length, 3840);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
