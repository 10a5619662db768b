/*
 * Checks how the humanize transform shifts starts and velocities, by seeded jitter or by moving
 * notes on a grid. A test writes mode, resolution and depth, builds notes, runs apply on the list
 * in place and reads back starts, keys or velocities. The jitter tests rely on fixed uids and
 * exact expected numbers, so they hold just as long as the same note data leads to the same random
 * values.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteLengths.h"
#include "transforms/modifiers/Humanize.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using HumanizeTransform = Humanize::Transform;

class HumanizeTest : public TransformsFixture
{
protected:
    struct Played
    {
        double start;
        double length;
        int key;
        int velocity;
        std::uint32_t sourceUid;
    };

    // Builds the notes one at a time so that each can be given its own uid, which the jitter tests
    // keep fixed to get repeatable results.
    static std::vector<TransformedNote> played (const std::vector<Played>& specs)
    {
        std::vector<TransformedNote> notes;

        for (const auto& spec : specs)
        {
            auto note = notesOf ({{spec.start, spec.length, spec.key, spec.velocity}}).front();
            note.sourceUid = spec.sourceUid;
            notes.push_back (note);
        }

        return notes;
    }

    // Allows for rounding in starts such as 1280.0 / 3, where an exact comparison could fail. A
    // size mismatch ends this helper before it reads past the shorter list, but does not stop the
    // calling test.
    static void expectStartsNear (const std::vector<TransformedNote>& notes, const std::vector<double>& expected)
    {
        ASSERT_EQ (notes.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ (notes[i].start, expected[i]) << "note " << i;
    }

    // Writes the three values together, because the loops reuse one transform and a case must not
    // inherit settings from the one before.
    void set (int mode, int resolution, float depth)
    {
        humanize->getProperties().set<int> (HumanizeTransform::modeKey, mode, ActionContext::allClear());
        humanize->getProperties().set<int> (HumanizeTransform::resolutionKey, resolution, ActionContext::allClear());
        humanize->getProperties().set<float> (HumanizeTransform::depthKey, depth, ActionContext::allClear());
    }

    // Indexes into the resolution choices. The grid cases below show their step sizes: 480 ticks
    // for 9 and 320 ticks for 11.
    static constexpr int eighth = 9;
    static constexpr int eighthTriplet = 11;

    std::shared_ptr<HumanizeTransform> humanize = make<HumanizeTransform>();
};

TEST_F (HumanizeTest, TimingJitterIsSeededByEachNotesOwnData)
{
    struct Case
    {
        Played note;
        double start;
    };

    // Starts computed from the seeded generator: each note moves by less than 10 ticks.
    const std::vector<Case> cases = {
        {{1000, 480, 60, 100, 1}, 990.8891887664795},
        {{1000, 480, 64, 100, 2}, 1004.2348217964172},
        {{2000, 11, 67, 100, 3}, 1996.6160345077515},
        {{2000, 10, 67, 100, 3}, 2000},
        {{3, 480, 60, 100, 1}, 0},
    };

    set (HumanizeTransform::modeTiming, NoteLengths::quarter, 1.0f);

    // A note 11 ticks long still moves, while one of 10 ticks stays at exactly 2000. The note at 3
    // would land before zero and is held at 0.
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.note.start);
        auto notes = played ({testCase.note});
        EXPECT_TRUE (humanize->apply (notes));
        EXPECT_EQ (startsOf (notes), std::vector<double> {testCase.start});

        // Needs a freshly built note, as apply has already changed the start of the first one.
        auto again = played ({testCase.note});
        humanize->apply (again);
        EXPECT_EQ (startsOf (again), startsOf (notes)) << "the same note moves the same way every time";
    }
}

TEST_F (HumanizeTest, VelocityJitterStaysWithinMidiVelocities)
{
    struct Case
    {
        Played note;
        int velocity;
    };

    const std::vector<Case> cases = {
        {{0, 480, 60, 100, 1}, 98},
        {{0, 480, 64, 100, 2}, 75},
        {{0, 480, 60, 100, 4}, 115},
        {{0, 480, 60, 127, 9}, 95},
        // 128 and above, and 0 and below, are limited.
        {{0, 480, 67, 100, 3}, 127},
        {{0, 480, 60, 127, 11}, 127},
        {{0, 480, 60, 1, 1}, 1},
    };

    set (HumanizeTransform::modeVelocity, NoteLengths::quarter, 1.0f);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.note.sourceUid);
        auto notes = played ({testCase.note});
        EXPECT_TRUE (humanize->apply (notes));
        EXPECT_EQ ((int) notes.front().velocity, testCase.velocity);
        EXPECT_EQ (notes.front().start, 0.0) << "velocity mode leaves the timing";
    }

    // Both: the timing first, then the velocity of the moved notes.
    set (HumanizeTransform::modeBoth, NoteLengths::quarter, 1.0f);
    // The later key comes first on purpose: the jitter puts 60 at about 991 and 64 at about 1004,
    // and the list comes back in order of start. The velocities 98 and 75 equal those of the
    // velocity cases above, although the starts differ, so the offsets do not depend on the start
    // here.
    auto both = played ({{1000, 480, 64, 100, 2}, {1000, 480, 60, 100, 1}});
    EXPECT_TRUE (humanize->apply (both));
    EXPECT_EQ (startsOf (both), (std::vector<double> {990.8891887664795, 1004.2348217964172}));
    EXPECT_EQ ((int) both[0].velocity, 98);
    EXPECT_EQ ((int) both[1].velocity, 75);
}

TEST_F (HumanizeTest, SwingAndQuantizeMoveNotesOnTheGrid)
{
    struct Case
    {
        int mode;
        int resolution;
        float depth;
        std::vector<double> starts;
        std::vector<double> expected;
    };

    constexpr int swing = HumanizeTransform::modeSwing;
    constexpr int quantize = HumanizeTransform::modeQuantize;

    // Swing first snaps to the nearest step, then delays by depth times a third of a step: 470
    // goes to 480, and 480 + 160 = 640 at full depth or 560 at half. At depth 0 it still snaps, so
    // 470 becomes 480. Quantize instead moves a note by depth along the way to its step: 500 lies
    // 20 past 480 and ends at 490 for 0.5, and stays at 500 for 0.
    const std::vector<Case> cases = {
        {swing, eighth, 1.0f, {0, 470, 960, 1450}, {0, 640, 960, 1600}},
        {swing, eighth, 0.5f, {0, 470, 960, 1450}, {0, 560, 960, 1520}},
        {swing, eighth, 0.0f, {0, 470, 960, 1450}, {0, 480, 960, 1440}},
        // Triplet grids delay the second step of every three.
        {swing, eighthTriplet, 1.0f, {0, 320, 640, 960, 1280}, {0, 1280.0 / 3, 640, 960, 4160.0 / 3}},
        // A negative step index never counts as delayed.
        {swing, eighth, 1.0f, {-480}, {-480}},
        {quantize, eighth, 0.5f, {500}, {490}},
        {quantize, eighth, 1.0f, {500, 700}, {480, 480}},
        {quantize, eighth, 0.0f, {500}, {500}},
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& testCase = cases[i];
        set (testCase.mode, testCase.resolution, testCase.depth);
        std::vector<NoteSpec> specs;

        for (size_t k = 0; k < testCase.starts.size(); ++k)
            specs.push_back ({testCase.starts[k], 100, 60 + (int) k});

        auto notes = notesOf (specs);
        EXPECT_TRUE (humanize->apply (notes));
        expectStartsNear (notes, testCase.expected);
    }
}

TEST_F (HumanizeTest, NotesMovedOntoOneStartAndPitchBecomeOne)
{
    set (HumanizeTransform::modeQuantize, eighth, 1.0f);
    // 470 and 490 both snap to 480, so the two notes on 60 collapse into one; 64 shares the start
    // but not the pitch and remains.
    auto notes = notesOf ({{470, 960, 60}, {490, 960, 60}, {490, 960, 64}});
    EXPECT_TRUE (humanize->apply (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64}));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {480, 480}));
}

TEST_F (HumanizeTest, OffLeavesTheListAndAnUnknownModeIsRefused)
{
    // Listed out of order on purpose, so the comparison also shows that neither mode sorts the
    // notes.
    const auto original = notesOf ({{470, 100, 60}, {10, 100, 64}});

    for (const int mode : {(int) HumanizeTransform::modeOff, 7})
    {
        SCOPED_TRACE (mode);
        set (mode, eighth, 1.0f);
        auto notes = original;
        // Both modes leave the notes alone; the result tells them apart, true for off and false
        // for the unknown 7.
        EXPECT_EQ (humanize->apply (notes), mode == HumanizeTransform::modeOff);
        EXPECT_EQ (startsOf (notes), startsOf (original));
    }
}

TEST_F (HumanizeTest, Parameters)
{
    const auto& parameters = humanize->getParameters();
    ASSERT_EQ (parameters.size(), 4u);
    EXPECT_EQ (parameters[1]->getParamData().id, "mode");
    const auto& resolution = parameters[2]->getParamData();
    EXPECT_EQ (resolution.defaultBigValue, TransformParameter::indexToBigValue (NoteLengths::quarter));
    // The choices are looked up by big value, not by index, so an index has to be converted first.
    // With 18 choices, 17 is the last one.
    ASSERT_EQ (resolution.uuidChoices.size(), 18u);
    EXPECT_EQ (resolution.uuidChoices.at (TransformParameter::indexToBigValue (17)), "1/32t");
    const auto& depth = parameters[3]->getParamData();
    EXPECT_EQ (depth.valueToText (0.5f, 10, depth), "50%");
    EXPECT_TRUE (humanize->isActive());
    EXPECT_EQ (humanize->getTypeName(), "humanizeTransform");
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
