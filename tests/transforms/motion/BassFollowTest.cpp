/*
 * Checks that the bass-following pattern reduces a chord to one note: the earliest to start and,
 * where several start together, the lowest. The fixture builds three chords in a row, and the
 * tests run that list through apply or renderPattern and compare what is left in it. Notes refer
 * to their chord through a link that can expire, so the fixture's shared pointers keep the chords
 * alive for the length of a test.
 */
#include "tests/transforms/PatternTransformsFixture.h"

#include "transforms/motion/BassFollow.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
class BassFollowTest : public PatternTransformsFixture
{
protected:
    std::shared_ptr<Chord> c = chordOf ({60, 64, 67});
    std::shared_ptr<Chord> f = chordOf ({65, 69, 72});
    std::shared_ptr<Chord> g = chordOf ({67, 71, 74});

    /** C, F in second inversion, and G strummed from the top down. */
    std::vector<TransformedNote> progression()
    {
        // The F chord has C at the bottom, so its expected bass is 60 and not the root 65. The G
        // notes start 10 ticks apart but end together at 5760.
        auto notes = chordNotes (c, {60, 64, 67}, 0, 1920);
        for (const auto& more : {chordNotes (f, {60, 65, 69}, 1920, 1920),
                                 notesOf ({{3860, 1900, 67}, {3850, 1910, 71}, {3840, 1920, 74}}, g)})
            notes.insert (notes.end(), more.begin(), more.end());

        return notes;
    }

    std::shared_ptr<BassFollow> kind = make<BassFollow>();
};

TEST_F (BassFollowTest, EachChordKeepsItsEarliestLowestNote)
{
    EXPECT_EQ (kind->getTypeName(), "bassFollowTransform");
    EXPECT_EQ (kind->getPatternName(), "Bass Follow");
    EXPECT_TRUE (kind->sustainsChord());

    auto notes = progression();
    ASSERT_TRUE (kind->apply (notes));

    // The strummed G keeps the note that sounds first, whatever its key.
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 60, 74}));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 1920, 3840}));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {1920, 1920, 1920}));
    EXPECT_EQ (notes[1].chord.lock(), f);
}

TEST_F (BassFollowTest, TheLengthFactorScalesOnlyNotesWithALength)
{
    // A factor of 0.5 turns the 1920 ticks of a kept note into 960.
    kind->getProperties().set<float> (BassFollow::lengthKey, 0.5f, ActionContext::allClear());

    auto notes = progression();
    ASSERT_TRUE (kind->apply (notes));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {960, 960, 960}));

    // Chord-sequence notes last to the end of their clip and keep that.
    auto open = chordNotes (c, {60, 64, 67}, 0, -1);
    ASSERT_TRUE (kind->apply (open));
    EXPECT_EQ (lengthsOf (open), std::vector<double> {-1});

    // Relies on the length parameter being the last one registered. Its text is a percentage,
    // while the stored value is a factor.
    const auto& record = kind->getParameters().back()->getParamData();
    EXPECT_EQ (record.id, "bassFollowLength");
    EXPECT_EQ (record.valueToText (1.0f, 8, record), "100");
    EXPECT_FLOAT_EQ (record.textToValue ("50"), 0.5f);
}

TEST_F (BassFollowTest, ANoteOfAnExpiredChordLeavesNothing)
{
    auto notes = progression();
    // Index 4 is the middle note of F. One lost link empties the whole list, the intact C and G
    // included, yet the call still reports success.
    notes[4].chord.reset();
    EXPECT_TRUE (kind->renderPattern (notes));
    EXPECT_TRUE (notes.empty());
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
