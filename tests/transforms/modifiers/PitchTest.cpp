/*
 * Checks transposing and spreading of notes along a ladder of allowed pitches: the tones of the
 * note's chord in every octave, or the scale's tones when the project has a scale. Transposing
 * moves every note the same number of rungs. The range then moves notes away from the middle of
 * the chord, or towards it when negative. Each chord is handled alone, and notes without a chord
 * pass through.
 */
#include "tests/transforms/TransformsFixture.h"

#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/Pitch.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Pitch;

class PitchTest : public TransformsFixture
{
protected:
    void set (int transpose, int range)
    {
        pitch->getProperties().set<int> (Pitch::transposeKey, transpose, ActionContext::allClear());
        pitch->getProperties().set<int> (Pitch::rangeKey, range, ActionContext::allClear());
    }

    // All notes share one start and length, so a list joined from two calls can be told apart by
    // chord but not by time.
    static std::vector<TransformedNote> chordNotes (const std::vector<int>& keys, const std::shared_ptr<Chord>& chord)
    {
        std::vector<NoteSpec> specs;

        for (auto key : keys)
            specs.push_back ({0, 3840, key});

        return notesOf (specs, chord);
    }

    std::shared_ptr<Chord> chord = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    std::shared_ptr<Pitch> pitch = make<Pitch>();
};

TEST_F (PitchTest, TransposesAndSpreadsWithinTheAllowedPitches)
{
    struct Case
    {
        const char* name;
        bool withScale;
        int transpose;
        int range;
        std::vector<int> keys;
        std::vector<int> expected;
    };

    // With the C major chord the ladder runs 52, 55, 60, 64, 67, 72, 76. A range of 2 takes 60
    // down to 52 and 67 up to 76 while 64 stays. With four notes there is no single middle, so 64
    // and 67 part to 60 and 72. Transpose comes first: 60, 64, 67 become 64, 67, 72, and the outer
    // two then spread to 60 and 76.
    const std::vector<Case> cases = {
        {"up one chord tone", false, 1, 0, {60, 64, 67}, {64, 67, 72}},
        {"down one chord tone", false, -1, 0, {60, 64, 67}, {55, 60, 64}},
        {"up one scale step", true, 1, 0, {60, 64, 67}, {62, 65, 69}},
        {"spread from the middle", false, 0, 1, {60, 64, 67}, {55, 64, 72}},
        {"spread two steps", false, 0, 2, {60, 64, 67}, {52, 64, 76}},
        {"even count spreads both middles", false, 0, 1, {60, 64, 67, 72}, {55, 60, 72, 76}},
        {"closing", false, 0, -2, {48, 64, 79}, {55, 64, 72}},
        {"closing stops at the middle", false, 0, -12, {48, 64, 79}, {64, 64, 64}},
        {"transpose then spread", false, 1, 1, {60, 64, 67}, {60, 67, 76}},
        {"past the top is removed", false, 1, 0, {120, 124, 127}, {124, 127}},
        {"onto the top is made", false, 1, 0, {115, 120, 124}, {120, 124, 127}},
        {"past the bottom is removed", false, -1, 0, {12, 16, 19}, {12, 16}},
        {"spread past the bottom is removed", false, 0, 1, {12, 16, 19}, {16, 24}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // The project outlives the row, so rows without a scale have to clear the one an earlier
        // row set.
        project.setScaleId (testCase.withScale
                                ? MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId()
                                : MusicTheory::ScaleId {});
        set (testCase.transpose, testCase.range);
        auto notes = chordNotes (testCase.keys, chord);
        EXPECT_TRUE (pitch->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.expected);
    }
}

TEST_F (PitchTest, EachChordMovesAloneAndNotesWithoutAChordAreLeft)
{
    const auto f = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    set (1, 0);

    // With no scale set, each group climbs its own chord: 67 goes to 72 in C, while 72 goes to 77
    // in F.
    auto notes = chordNotes ({60, 64, 67}, chord);
    const auto fNotes = chordNotes ({65, 69, 72}, f);
    notes.insert (notes.end(), fNotes.begin(), fNotes.end());
    EXPECT_TRUE (pitch->apply (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {64, 67, 72, 69, 72, 77}));

    // A clip's own notes carry no chord; a regression emptied the whole list.
    const auto own = notesOf ({{0, 480, 72}, {480, 480, 74}});
    auto mixed = own;
    const auto cNotes = chordNotes ({60, 64, 67}, chord);
    mixed.insert (mixed.end(), cNotes.begin(), cNotes.end());
    EXPECT_TRUE (pitch->apply (mixed));
    EXPECT_EQ (keysOf (mixed), (std::vector<int> {72, 74, 64, 67, 72}));

    // Unlike the inversion and semitone modifiers, this one reports itself active even at neutral
    // settings, so apply() does run on such lists and has to hand them back whole.
    set (0, 0);
    auto untouched = own;
    EXPECT_TRUE (pitch->apply (untouched));
    EXPECT_EQ (keysOf (untouched), (std::vector<int> {72, 74}));
    EXPECT_TRUE (pitch->isActive()) << "always active, so doing nothing must keep the notes";
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
