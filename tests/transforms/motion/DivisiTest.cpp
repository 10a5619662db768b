/*
 * Checks the pattern that keeps one voice of a chord, counted from the lowest note up. The
 * fixture's progression mixes triads with a dyad, so that a voice can exist in one chord and be
 * absent from the next. Tests store a voice number, run the transform over the list and read back
 * both the notes and the voice count it took from them.
 */
#include "tests/transforms/PatternTransformsFixture.h"

#include "transforms/motion/BassFollow.h"
#include "transforms/motion/Divisi.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
class DivisiTest : public PatternTransformsFixture
{
protected:
    std::shared_ptr<Chord> c = chordOf ({60, 64, 67});
    std::shared_ptr<Chord> dyad = chordOf ({62, 69});
    std::shared_ptr<Chord> g = chordOf ({67, 71, 74});

    /** A triad, a dyad and a triad, a half note each. */
    std::vector<TransformedNote> progression()
    {
        auto notes = chordNotes (c, {60, 64, 67}, 0, 1920);
        for (const auto& more : {chordNotes (dyad, {62, 69}, 1920, 1920), chordNotes (g, {67, 71, 74}, 3840, 1920)})
            notes.insert (notes.end(), more.begin(), more.end());

        return notes;
    }

    // Stores the number as given, so out-of-range values such as 0 and 4 reach the transform and
    // are dealt with there.
    void setVoice (int voice) { kind->getProperties().set<int> (Divisi::voiceKey, voice, ActionContext::allClear()); }

    std::shared_ptr<Divisi> kind = make<Divisi>();
};

TEST_F (DivisiTest, EachChordKeepsTheChosenVoiceCountedFromTheBottom)
{
    EXPECT_EQ (kind->getTypeName(), "divisiTransform");
    EXPECT_TRUE (kind->sustainsChord());

    struct Case
    {
        int voice;
        std::vector<int> keys;
    };

    // Voice 3 is the top of a triad; a dyad has none. A stored voice below 1 reads as 1.
    const Case cases[] = {{3, {67, 74}}, {2, {64, 69, 71}}, {1, {60, 62, 67}}, {0, {60, 62, 67}}, {4, {}}};

    // With voice 3 the triads give 67 and 74 and the dyad drops out. Voice 4 exists nowhere, so
    // apply succeeds with an empty list. The maximum stays 3 throughout because it follows the
    // largest chord, not the chosen voice.
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.voice);
        setVoice (testCase.voice);
        auto notes = progression();
        ASSERT_TRUE (kind->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.keys);
        EXPECT_EQ (kind->getMaxVoiceCount(), 3);
    }
}

TEST_F (DivisiTest, TheLowestVoiceIsTheBassLineWithItsOwnLength)
{
    auto bass = make<BassFollow>();
    auto divided = progression();
    auto followed = progression();
    // The factor is set on this transform alone: its notes shrink from 1920 to 480 ticks, while
    // the bass transform's settings stay as they were. That is why the two results are compared by
    // key and start but not by length.
    kind->getProperties().set<float> (Divisi::lengthKey, 0.25f, ActionContext::allClear());
    ASSERT_TRUE (kind->apply (divided));
    ASSERT_TRUE (bass->apply (followed));

    EXPECT_EQ (keysOf (divided), keysOf (followed));
    EXPECT_EQ (startsOf (divided), startsOf (followed));
    EXPECT_EQ (lengthsOf (divided), (std::vector<double> {480, 480, 480}));
}

TEST_F (DivisiTest, WithoutChordsTheVoiceCountFallsBackToOne)
{
    setVoice (2);
    auto notes = progression();
    ASSERT_TRUE (kind->apply (notes));
    // The count has to be 3 first; otherwise the 1 expected at the end could not be told from a
    // value that was never updated.
    EXPECT_EQ (kind->getMaxVoiceCount(), 3);

    auto unlinked = progression();
    // Only the first note loses its chord, but the notes of the other chords go too.
    unlinked.front().chord.reset();
    EXPECT_TRUE (kind->renderPattern (unlinked));
    EXPECT_TRUE (unlinked.empty());
    EXPECT_EQ (kind->getMaxVoiceCount(), 1);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
