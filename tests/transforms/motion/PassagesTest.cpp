#include "tests/transforms/PatternTransformsFixture.h"

#include "theory/core/NotesData.h"
#include "transforms/motion/Passages.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Passages::Transform;

class PassagesTest : public PatternTransformsFixture
{
protected:
    std::shared_ptr<Chord> c = chordOf ({60, 64, 67});
    std::shared_ptr<Chord> cmaj7 = chordOf ({60, 64, 67, 71});

    /** A passage over the voices 60 64 67 at 960 ticks per quarter and a span of one bar. */
    static Data::ExpressionSet passageOf (std::vector<Data::ExpressionEvent> events)
    {
        Data::ExpressionSet passage;
        passage.ticksPerQuarter = 960;
        passage.spanTicks = 3840;
        passage.voicePitches = {60, 64, 67};
        passage.events = std::move (events);
        return passage;
    }

    static const MusicTheory::Note& noteC() { return *MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (0); }
};

TEST_F (PassagesTest, HitsVoicesAndRunsAreMappedOntoTheChord)
{
    const auto kind = makeFor<Transform> ("Hit And Answer");
    EXPECT_EQ (kind->getTypeName(), "passageTransform");
    EXPECT_EQ (kind->getPatternName(), "Hit And Answer");
    EXPECT_EQ (kind->getMotionName(), "Passage");

    auto notes = chordNotes (c, {60, 64, 67}, 0, 3840, {100, 90, 80});
    ASSERT_TRUE (kind->renderPattern (notes));

    // The hit on the voices sounds the chord; the single voices play E and G; the run above climbs
    // C E G from the top note; the run below climbs from the bottom note an octave down.
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67, 64, 67, 72, 76, 79, 52, 60}));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 0, 0, 960, 1440, 1920, 1920, 1920, 2880, 2880}));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {960, 960, 720, 480, 480, 480, 480, 480, 480, 480}));
    EXPECT_EQ (velocitiesOf (notes), (std::vector<int> {100, 90, 80, 90, 80, 90, 90, 90, 90, 90}));

    // A chord of more notes than voices gives the extra notes the hit's longest event.
    auto seventh = chordNotes (cmaj7, {60, 64, 67, 71}, 0, 3840);
    ASSERT_TRUE (kind->renderPattern (seventh));
    EXPECT_EQ (firstOf (keysOf (seventh), 4), (std::vector<int> {60, 64, 67, 71}));
    EXPECT_EQ (firstOf (lengthsOf (seventh), 4), (std::vector<double> {960, 960, 720, 960}));
}

TEST_F (PassagesTest, TheResolutionScalesTheFigureAndTheCycle)
{
    struct Case
    {
        int resolution;
        double cycle;
        double answerStart;
    };

    const Case cases[] = {{0, 1920, 1920}, {2, 960, 960}, {4, 480, 480}};
    const auto kind = makeFor<Transform> ("Hit And Answer");

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.resolution);
        kind->getProperties().set<int> (Transform::resolutionKey, testCase.resolution, ActionContext::allClear());
        EXPECT_EQ (kind->getResolution(), testCase.cycle);

        auto notes = chordNotes (c, {60, 64, 67}, 0, 3840);
        ASSERT_TRUE (kind->renderPattern (notes));
        EXPECT_EQ (notes[3].start, testCase.answerStart);
        EXPECT_EQ (notes[3].length, testCase.answerStart / 2);
    }
}

TEST_F (PassagesTest, ALaterNoteOfTheSameKeyCutsTheOneStillSounding)
{
    // The whole chord for a bar, then E again on beat two.
    const auto passage = passageOf ({{0, 0, 60, 100, 0, 3840.0},
                                     {1, 1, 64, 100, 0, 3840.0},
                                     {2, 2, 67, 100, 0, 3840.0},
                                     {3, 1, 64, 90, 960, 960.0}});
    auto notes = chordNotes (c, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (Transform::renderPassage (notes, noteC(), passage, 4.0));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67, 64}));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {3840, 960, 3840, 960}));
}

TEST_F (PassagesTest, RefusalsLeaveTheNotes)
{
    const auto kind = makeFor<Transform> ("Hit And Answer");

    // Two notes are too few; a group without the root's pitch class has nothing to anchor on.
    auto dyad = chordNotes (c, {60, 67}, 0, 3840);
    EXPECT_FALSE (kind->renderPattern (dyad));
    EXPECT_EQ (keysOf (dyad), (std::vector<int> {60, 67}));
    auto rootless = chordNotes (c, {64, 67, 71}, 0, 3840);
    EXPECT_FALSE (kind->renderPattern (rootless));
    EXPECT_EQ (keysOf (rootless), (std::vector<int> {64, 67, 71}));

    // A passage without voices gives no chord voices to map onto.
    auto voiceless = passageOf ({{0, 0, 60, 100, 0, 960.0}});
    voiceless.voicePitches.clear();
    auto notes = chordNotes (c, {60, 64, 67}, 0, 3840);
    EXPECT_FALSE (Transform::renderPassage (notes, noteC(), voiceless, 4.0));
    auto spanless = passageOf ({{0, 0, 60, 100, 0, 960.0}});
    spanless.spanTicks = 0;
    EXPECT_FALSE (Transform::renderPassage (notes, noteC(), spanless, 4.0));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));

    // The library finds no passage for a uuid it lacks.
    const auto unknown = makeFor<Transform> (juce::Uuid());
    EXPECT_EQ (unknown->getPatternName(), "ERROR");
    EXPECT_FALSE (unknown->renderPattern (notes));
    EXPECT_FALSE (makeFor<Transform> (juce::Uuid::null())->renderPattern (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));
}

TEST_F (PassagesTest, RunKeysPastTheMidiRangeAreDropped)
{
    // A run an octave above the voices, over a chord at the top of the range.
    const auto passage = passageOf ({{0, 0, 60, 100, 0, 960.0},
                                     {1, 1, 64, 100, 0, 960.0},
                                     {2, 2, 67, 100, 0, 960.0},
                                     {3, 0, 84, 90, 960, 480.0},
                                     {4, 0, 88, 90, 960, 480.0}});
    auto notes = chordNotes (c, {108, 112, 115}, 0, 3840);
    ASSERT_TRUE (Transform::renderPassage (notes, noteC(), passage, 4.0));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {108, 112, 115}));

    auto lower = chordNotes (c, {96, 100, 103}, 0, 3840);
    ASSERT_TRUE (Transform::renderPassage (lower, noteC(), passage, 4.0));
    EXPECT_EQ (keysOf (lower), (std::vector<int> {96, 100, 103, 120, 124}));
}

TEST_F (PassagesTest, TheMotionPipelineRepeatsThePassageOverLongChords)
{
    const auto kind = makeFor<Transform> ("Hit And Answer");
    auto notes = chordNotes (c, {60, 64, 67}, 0, 7680);
    ASSERT_TRUE (kind->apply (notes));

    // The figure spans 3840 ticks and plays twice; the second pass is marked as a repeat.
    ASSERT_EQ (notes.size(), 20u);
    EXPECT_EQ (notes[10].start, 3840);
    EXPECT_TRUE (notes[10].repeat);
    EXPECT_FALSE (notes[9].repeat);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
