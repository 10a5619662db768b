/*
 * Checks the arpeggiator from its parts up to whole clips. buildPatternOrder() turns a pattern and
 * a note count into a list of indices. renderPattern() plays one cycle of that order over the
 * chord's keys, repeated for each octave of the range. apply() goes on cycling until each chord's
 * length is filled, and carries the position in the pattern over into the next chord. An empty
 * order makes apply() return false and leave the notes alone.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/motion/Arpeggio.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Arpeggio::PatternType;

class ArpeggioTest : public TransformsFixture
{
protected:
    void set (const char* key, int value)
    {
        arpeggio->getProperties().set<int> (key, value, ActionContext::allClear());
    }

    // Leaving out the chord, or passing null, attaches cMajor. The keys may differ from the
    // chord's pitches, and it is the keys that are arpeggiated.
    std::vector<TransformedNote> chordOf (std::vector<int> keys, double start = 0.0, double length = 3840.0,
                                          const std::shared_ptr<Chord>& chord = {})
    {
        std::vector<NoteSpec> specs;

        for (const auto key : keys)
            specs.push_back ({start, length, key});

        return notesOf (specs, chord != nullptr ? chord : cMajor);
    }

    std::shared_ptr<Chord> cMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    std::shared_ptr<Chord> fMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    std::shared_ptr<Arpeggio::Transform> arpeggio = make<Arpeggio::Transform>();
};

TEST_F (ArpeggioTest, StepSizesAreTheNoteLengths)
{
    EXPECT_EQ (Arpeggio::Transform::getStepSizeNames(), NoteLengths::getNames());
    EXPECT_EQ (Arpeggio::Transform::noteLengthTicks ((int) Arpeggio::StepSize::sixteenth), 240.0f);
    // A quarter note is 960 ticks, so an eighth is 480 and the sixteenth above is 240.
    EXPECT_EQ (arpeggio->getResolution(), 480.0) << "made with a 1/8 step";
}

TEST_F (ArpeggioTest, EveryPatternOrder)
{
    struct Row
    {
        PatternType pattern;
        std::vector<int> four, one;
    };

    // With four notes, the patterns that turn around leave out the end notes on the way back, so
    // that they don't sound twice when the cycle repeats; the Repeat variants play them twice.
    // With one note, patterns that need a second note to turn or alternate with give an empty
    // order, while the doubling ones give 0, 0.
    const std::vector<Row> rows {
        {PatternType::up, {0, 1, 2, 3}, {0}},
        {PatternType::down, {3, 2, 1, 0}, {0}},
        {PatternType::upDown, {0, 1, 2, 3, 2, 1}, {}},
        {PatternType::upDownRepeat, {0, 1, 2, 3, 3, 2, 1, 0}, {0, 0}},
        {PatternType::downUp, {3, 2, 1, 0, 1, 2}, {}},
        {PatternType::downUpRepeat, {3, 2, 1, 0, 0, 1, 2, 3}, {0, 0}},
        {PatternType::doubledUp, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0}},
        {PatternType::doubledDown, {3, 3, 2, 2, 1, 1, 0, 0}, {0, 0}},
        {PatternType::converge, {0, 3, 1, 2}, {0}},
        {PatternType::diverge, {2, 1, 3, 0}, {0}},
        {PatternType::convergeDiverge, {0, 3, 1, 2, 1, 3}, {}},
        {PatternType::thumbUp, {0, 1, 0, 2, 0, 3}, {}},
        {PatternType::thumbUpDown, {0, 1, 0, 2, 0, 3, 0, 2}, {}},
        {PatternType::pinkyUp, {0, 3, 1, 3, 2, 3}, {}},
        {PatternType::pinkyUpDown, {0, 3, 1, 3, 2, 3, 1, 3}, {}},
        {PatternType::spanishTremolo, {0, 3, 3, 1, 3, 3, 2, 3, 3, 1, 3, 3}, {}},
    };

    // Ties the table to the list of names: a new pattern fails here until it gets a row.
    ASSERT_EQ (rows.size(), (size_t) Arpeggio::Transform::getPatternNames().size());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (Arpeggio::Transform::getPatternNames()[(int) row.pattern]);
        EXPECT_EQ (Arpeggio::Transform::buildPatternOrder (4, (int) row.pattern), row.four);
        EXPECT_EQ (Arpeggio::Transform::buildPatternOrder (1, (int) row.pattern), row.one);
        EXPECT_TRUE (Arpeggio::Transform::buildPatternOrder (0, (int) row.pattern).empty());
    }

    // The general rules at other sizes, where the second halves of the thumb and pinky patterns vanish.
    EXPECT_EQ (Arpeggio::Transform::buildPatternOrder (5, (int) PatternType::diverge),
               (std::vector<int> {2, 1, 3, 0, 4}));
    // With four notes the way back adds 0, 2 after the top note. With three there is no inner note
    // left for it, so the order equals that of the plain thumb pattern.
    EXPECT_EQ (Arpeggio::Transform::buildPatternOrder (3, (int) PatternType::thumbUpDown),
               (std::vector<int> {0, 1, 0, 2}));
    EXPECT_EQ (Arpeggio::Transform::buildPatternOrder (3, (int) PatternType::spanishTremolo),
               (std::vector<int> {0, 2, 2, 1, 2, 2}));
    // The valid indices are 0 to 15, so 16 is the first one outside, and it falls back to the
    // upward order.
    EXPECT_EQ (Arpeggio::Transform::buildPatternOrder (4, 16), (std::vector<int> {0, 1, 2, 3}));
}

TEST_F (ArpeggioTest, AnEighthUpArpeggioFillsTheChordAndRunsOnIntoTheNext)
{
    auto notes = chordOf ({60, 64, 67});
    const auto next = chordOf ({65, 69, 72}, 3840.0, 3840.0, fMajor);
    notes.insert (notes.end(), next.begin(), next.end());

    ASSERT_TRUE (arpeggio->apply (notes));
    // Each chord lasts 3840 ticks and a step 480, which gives 8 notes per chord.
    ASSERT_EQ (notes.size(), 16u);

    const std::vector<TransformedNote> first (notes.begin(), notes.begin() + 8);
    EXPECT_EQ (keysOf (first), (std::vector<int> {60, 64, 67, 60, 64, 67, 60, 64}));
    EXPECT_EQ (startsOf (first), (std::vector<double> {0, 480, 960, 1440, 1920, 2400, 2880, 3360}));
    EXPECT_EQ (lengthsOf (first), std::vector<double> (8, 480.0));

    // The pattern's phase goes on: the F chord starts on its third note.
    const std::vector<TransformedNote> second (notes.begin() + 8, notes.end());
    // The first chord used 8 steps of a 3-note cycle, and 8 mod 3 = 2, so F begins at index 2,
    // which is 72.
    EXPECT_EQ (keysOf (second), (std::vector<int> {72, 65, 69, 72, 65, 69, 72, 65}));
    EXPECT_EQ (second.front().start, 3840.0);
}

TEST_F (ArpeggioTest, OctaveRangeNoteLengthAndStep)
{
    set (Arpeggio::Transform::octaveRangeKey, 2);
    set (Arpeggio::Transform::patternKey, (int) PatternType::upDown);
    auto notes = chordOf ({60, 64, 67});
    ASSERT_TRUE (arpeggio->renderPattern (notes));
    // Two octaves make six keys, 60 to 79. Up and down without repeating either end gives 6 + 4 =
    // 10 notes, and renderPattern() stops after that one cycle.
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67, 72, 76, 79, 76, 72, 67, 64}));

    set (Arpeggio::Transform::octaveRangeKey, 1);
    set (Arpeggio::Transform::patternKey, (int) PatternType::up);
    set (Arpeggio::Transform::stepSizeKey, 6);
    set (Arpeggio::Transform::noteDurationKey, 0);
    notes = chordOf ({60, 64, 67});
    ASSERT_TRUE (arpeggio->renderPattern (notes));
    // Step size and note duration are separate settings: the notes start 960 ticks apart but last
    // 240, leaving gaps between them.
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 960, 1920}));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {240, 240, 240}));
}

TEST_F (ArpeggioTest, ExpandedKeysAboveTheMidiRangeAreDroppedNotWrapped)
{
    set (Arpeggio::Transform::octaveRangeKey, 3);
    auto notes = chordOf ({100, 120});
    ASSERT_TRUE (arpeggio->renderPattern (notes));
    // The octaves follow one another without sorting: 100, 120, then 112 and 132, then 124 and
    // 144. 132 and 144 exceed 127 and are dropped, and 112 stays behind 120.
    EXPECT_EQ (keysOf (notes), (std::vector<int> {100, 120, 112, 124}));
}

TEST_F (ArpeggioTest, APatternWithoutNotesLeavesTheClipAsItWas)
{
    struct Row
    {
        const char* name;
        PatternType pattern;
        int octaveRange;
        bool applies;
    };

    // The thumb pattern needs a note besides the lowest. One key over one octave has none, but a
    // second octave adds 72, and the 960 ticks then hold two steps, 60 and 72. A range of 0 leaves
    // no keys to play at all.
    for (const auto& row : {Row {"thumb up, one note", PatternType::thumbUp, 1, false},
                            Row {"thumb up, one note over two octaves", PatternType::thumbUp, 2, true},
                            Row {"no octave at all", PatternType::up, 0, false}})
    {
        SCOPED_TRACE (row.name);
        set (Arpeggio::Transform::patternKey, (int) row.pattern);
        set (Arpeggio::Transform::octaveRangeKey, row.octaveRange);
        auto notes = chordOf ({60}, 0.0, 960.0);

        EXPECT_EQ (arpeggio->apply (notes), row.applies);

        if (row.applies)
            EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 72}));
        else
            EXPECT_EQ (startsOf (notes), (std::vector<double> {0}));
    }
}

TEST_F (ArpeggioTest, APatternIndexOutOfRangePlaysUpWithoutAName)
{
    set (Arpeggio::Transform::patternKey, 3);
    EXPECT_EQ (arpeggio->getPatternName(), "Up/Down Repeat");

    // Setting the property directly doesn't limit it, so 40 is really held and both the name
    // lookup and the rendering have to cope with it.
    set (Arpeggio::Transform::patternKey, 40);
    EXPECT_EQ (arpeggio->getPatternName(), "");
    auto notes = chordOf ({60, 64, 67});
    ASSERT_TRUE (arpeggio->renderPattern (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
