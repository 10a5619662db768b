/*
 * Checks the timing modifier both through apply() with its settings and through the static steps
 * applyDensity() and rotate(). Density thins or fills each bar in a fixed order that halves the
 * bar again and again, so results repeat exactly. Rotation moves notes around a span and wraps
 * them at its end. Length scales each note, and revert() divides a drawn note's length back.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/modifiers/Timing.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Timing;

class TimingTest : public TransformsFixture
{
protected:
    /** One bar of four quarter notes, each a different pitch. */
    static std::vector<TransformedNote> fourQuarters()
    {
        return notesOf ({{0, 960, 60, 80}, {960, 960, 62, 90}, {1920, 960, 64, 100}, {2880, 960, 65, 120}});
    }

    std::shared_ptr<Timing> timing = make<Timing>();

    void set (const char* key, int value) { timing->getProperties().set<int> (key, value, ActionContext::allClear()); }
};

TEST_F (TimingTest, NeutralSettingsLeaveTheNotesAndAnEmptyListIsRefused)
{
    auto notes = fourQuarters();
    EXPECT_TRUE (timing->apply (notes));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 960, 1920, 2880}));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {960, 960, 960, 960}));

    std::vector<TransformedNote> none;
    EXPECT_FALSE (timing->apply (none));

    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ (timing->getParameters().size(), 5u);
    EXPECT_EQ (timing->getParameters()[1]->getParamData().id, "timingDensity");
    EXPECT_EQ (timing->getParameters()[3]->getParamData().defaultValue, 1.0f);
}

TEST_F (TimingTest, NegativeDensityRemovesNotesInTheRemovalOrder)
{
    struct Case
    {
        int density;
        std::vector<double> starts;
    };

    // Four notes are removed in the order 2, 1, 3, 0. A density of -1 takes out index 2 at tick
    // 1920, and -2 also takes index 1 at 960. Index 0 comes last and is kept, so even -16 leaves
    // one note.
    const std::vector<Case> cases = {
        {-1, {0, 960, 2880}},
        {-2, {0, 2880}},
        {-3, {0}},
        {-16, {0}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.density);
        set (Timing::densityKey, testCase.density);
        auto notes = fourQuarters();
        EXPECT_TRUE (timing->apply (notes));
        EXPECT_EQ (startsOf (notes), testCase.starts);
    }

    // The order takes the middle first, then the quarters, then the odd positions, and 0 at the
    // very end: for 8 that is 4, then 2 and 6, then 1, 3, 5, 7.
    EXPECT_EQ (Timing::densityRemovalOrder (8), (std::vector<int> {4, 2, 6, 1, 3, 5, 7, 0}));
    EXPECT_EQ (Timing::densityRemovalOrder (4), (std::vector<int> {2, 1, 3, 0}));
    EXPECT_EQ (Timing::densityRemovalOrder (1), (std::vector<int> {0}));

    // The grid for adding notes follows the same halving over 64 slots of a bar.
    const auto& grid = Timing::densityGridOrder();
    ASSERT_EQ (grid.size(), 64u);
    EXPECT_EQ (std::vector<int> (grid.begin(), grid.begin() + 9),
               (std::vector<int> {32, 16, 48, 8, 24, 40, 56, 4, 12}));
    EXPECT_EQ (std::vector<int> (grid.end() - 3, grid.end()), (std::vector<int> {61, 63, 0}));
}

TEST_F (TimingTest, PositiveDensityAddsDeterministicNotesOnTheGrid)
{
    set (Timing::densityKey, 1);
    auto notes = fourQuarters();
    ASSERT_TRUE (timing->apply (notes));

    ASSERT_EQ (notes.size(), 5u);
    // A bar of 3840 ticks has 64 slots of 60. The first slot in the grid order is 32, at tick
    // 1920, where a note already starts; the new note lands one slot earlier, at 1860.
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 960, 1860, 1920, 2880}));
    const auto& added = notes[2];
    EXPECT_TRUE (added.key == 60 || added.key == 65) << "not a pitch of the neighbouring notes: " << (int) added.key;
    // The bounds are the softest and loudest velocities among the four notes.
    EXPECT_GE (added.velocity, 80);
    EXPECT_LE (added.velocity, 120);

    auto again = fourQuarters();
    timing->apply (again);
    EXPECT_EQ (keysOf (again), keysOf (notes));
    EXPECT_EQ (again[2].velocity, added.velocity);

    // Notes before 0 lie in no bar; a density beyond 64 is refused.
    auto early = notesOf ({{-960, 480}, {0, 960}});
    EXPECT_TRUE (Timing::applyDensity (early, -1));
    EXPECT_EQ (startsOf (early), std::vector<double> {0});
    auto unchanged = fourQuarters();
    // A refused density has to leave the list as it was, not half changed.
    EXPECT_FALSE (Timing::applyDensity (unchanged, 65));
    EXPECT_EQ (unchanged.size(), 4u);
}

TEST_F (TimingTest, RotationWrapsWithinTheSpanAndClipsTheHead)
{
    struct Case
    {
        std::vector<NoteSpec> notes;
        int resolution;
        int increment;
        std::vector<double> starts;
        std::vector<double> lengths;
    };

    // In the first row one step is 960 ticks and the span 3840, so 2880 wraps to 0 while the list
    // keeps its order. The note at 2780 moves to 3740 and crosses the end: of its 300 ticks the
    // first 100 are cut and 200 remain from tick 0. With a length of 200 just 100 would remain,
    // and the note is dropped. 1000001 steps equal 1, since 1000000 is a multiple of the 4 steps
    // in the span.
    const std::vector<Case> cases = {
        {{{0, 960}, {960, 960}, {1920, 960}, {2880, 960}}, 2, 1, {960, 1920, 2880, 0}, {960, 960, 960, 960}},
        {{{0, 960}, {960, 960}, {1920, 960}, {2880, 960}}, 0, 0, {0, 960, 1920, 2880}, {960, 960, 960, 960}},
        {{{2780, 300}}, 2, 1, {0}, {200}},
        {{{2780, 200}}, 2, 1, {}, {}},
        // A list that ends at or before tick 1 has no span and is left in place.
        {{{0, 1}}, 2, 1, {0}, {1}},
        {{{-500, 100}}, 4, 3, {-500}, {100}},
        // Any number of whole spans wraps at once.
        {{{0, 960}, {960, 960}, {1920, 960}, {2880, 960}}, 2, 1000001, {960, 1920, 2880, 0}, {960, 960, 960, 960}},
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto notes = notesOf (cases[i].notes);
        Timing::rotate (notes, cases[i].resolution, cases[i].increment);
        EXPECT_EQ (startsOf (notes), cases[i].starts);
        EXPECT_EQ (lengthsOf (notes), cases[i].lengths);
    }
}

TEST_F (TimingTest, LengthScalesAndRevertUndoesIt)
{
    timing->getProperties().set<float> (Timing::lengthKey, 0.5f, ActionContext::allClear());
    auto notes = fourQuarters();
    timing->apply (notes);
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {480, 480, 480, 480}));

    NoteData drawn {60, 100, 0.0, 480.0};
    timing->revert (drawn);
    EXPECT_EQ (drawn.length, 960.0);

    // A length of -1 is a marker and not a duration, so it must not be divided; 0.5 would turn it
    // into -2.
    NoteData toClipEnd {60, 100, 0.0, -1.0};
    timing->revert (toClipEnd);
    EXPECT_EQ (toClipEnd.length, -1.0);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
