#include "tests/transforms/PatternTransformsFixture.h"

#include "transforms/expression/Rhythms.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Expression::Rhythms::Transform;

class RhythmsTest : public PatternTransformsFixture
{
protected:
    std::shared_ptr<Chord> c = chordOf ({60, 64, 67});
    std::shared_ptr<Chord> cmaj7 = chordOf ({60, 64, 67, 71});

    /** A copy of a fixture set with other events. */
    SetPointer withEvents (const juce::String& name, std::vector<Data::ExpressionEvent> events) const
    {
        auto set = std::make_shared<Data::ExpressionSet> (*pattern (name));
        set->events = std::move (events);
        return set;
    }
};

TEST_F (RhythmsTest, EachEventSoundsTheChordNoteOfItsVoiceAnOctaveAboveTheSetOctave)
{
    const auto kind = makeFor<Transform> ("Offbeat Comp");
    EXPECT_EQ (kind->getTypeName(), "rhythmsTransform");
    EXPECT_EQ (kind->getMotionName(), "Rhythm");
    EXPECT_EQ (kind->getPatternName(), "Offbeat Comp");

    // The set's octave is -1, so the chord plays where it lies.
    auto notes = chordNotes (c, {60, 64, 67}, 0, 3840, {100, 90, 80});
    ASSERT_TRUE (kind->renderPattern (notes));
    ASSERT_EQ (notes.size(), 12u);
    EXPECT_EQ (firstOf (keysOf (notes), 6), (std::vector<int> {60, 64, 67, 60, 64, 67}));
    EXPECT_EQ (firstOf (startsOf (notes), 6), (std::vector<double> {0, 480, 480, 960, 1440, 1440}));
    EXPECT_EQ (notes[0].length, 440);
    EXPECT_EQ (notes[1].length, 400);
    // Each event blends with its own chord note's velocity: (96 + 100) / 2 and (72 + 90) / 2.
    EXPECT_EQ (notes[0].velocity, 98);
    EXPECT_EQ (notes[1].velocity, 81);

    auto set = std::make_shared<Data::ExpressionSet> (*pattern ("Offbeat Comp"));
    set->octave = 0;
    auto raised = chordNotes (c, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (kind->renderEvents (raised, set, c, 1.0));
    EXPECT_EQ (firstOf (keysOf (raised), 3), (std::vector<int> {72, 76, 79}));
}

TEST_F (RhythmsTest, APatternOfFewerVoicesIsWidenedToTheChord)
{
    const auto kind = makeFor<Transform> ("Two Voice Shuffle");
    auto notes = chordNotes (cmaj7, {60, 64, 67, 71}, 0, 3840);
    ASSERT_TRUE (kind->renderPattern (notes));

    // Voices 55 and 60 gain 67 and 72, which play the events of the voices they copy.
    auto keys = keysOf (notes);
    std::sort (keys.begin(), keys.end());
    keys.erase (std::unique (keys.begin(), keys.end()), keys.end());
    EXPECT_EQ (keys, (std::vector<int> {60, 64, 67, 71}));
    EXPECT_EQ (notes.size(), 16u);
}

TEST_F (RhythmsTest, EventsWithoutAChordNoteAreSkippedAndAnUntimedSetIsRefused)
{
    const auto kind = makeFor<Transform> ("Offbeat Comp");

    // Voice 3 has no note in a triad, and a zero-length event plays nothing.
    const auto set =
        withEvents ("Offbeat Comp", {{0, 3, 72, 90, 0, 240.0}, {1, 1, 64, 90, 0, 0.0}, {2, 2, 67, 90, 240, 240.0}});
    auto notes = chordNotes (c, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (kind->renderEvents (notes, set, c, 1.0));
    EXPECT_EQ (keysOf (notes), std::vector<int> {67});

    auto untimed = std::make_shared<Data::ExpressionSet> (*set);
    untimed->ticksPerQuarter = 0;
    auto kept = chordNotes (c, {60, 64, 67}, 0, 3840);
    EXPECT_FALSE (kind->renderEvents (kept, untimed, c, 1.0));
    EXPECT_EQ (keysOf (kept), (std::vector<int> {60, 64, 67}));

    // A chord clip asks for the bare pattern; a set without voices must refuse it, not play nothing.
    auto voiceless = std::make_shared<Data::ExpressionSet> (*set);
    voiceless->voicePitches.clear();
    EXPECT_FALSE (kind->renderEvents (kept, voiceless, c, 1.0));
    EXPECT_EQ (keysOf (kept), (std::vector<int> {60, 64, 67}));

    // Keys past the MIDI range are dropped rather than wrapped.
    auto high = std::make_shared<Data::ExpressionSet> (*pattern ("Offbeat Comp"));
    high->octave = 1;
    auto top = chordNotes (c, {96, 100, 103}, 0, 3840);
    ASSERT_TRUE (kind->renderEvents (top, high, c, 1.0));
    EXPECT_EQ (firstOf (keysOf (top), 3), (std::vector<int> {120, 124, 127}));

    high->octave = 2;
    auto tooHigh = chordNotes (c, {96, 100, 103}, 0, 3840);
    ASSERT_TRUE (kind->renderEvents (tooHigh, high, c, 1.0));
    EXPECT_TRUE (tooHigh.empty());
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
