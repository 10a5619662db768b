/*
 * Checks how a block chord is spread into a strum: note order, delays, velocities and lengths.
 * Most tests call the static strumChord through a small helper, which changes the notes in place.
 * The last two go through a transform object, to cover a stored profile and a clip with more than
 * one chord. Direction 0 alternates, 1 strums down from the lowest key, 2 strums up from the
 * highest and 3 picks a stroke from the notes.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/motion/Strumming.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Strumming::ProfileType;

class StrummingTest : public TransformsFixture
{
protected:
    // Builds notes that start together and link to C major whatever their keys are, so 48 or a
    // single 60 still counts as part of that chord.
    std::vector<TransformedNote> chordOf (std::vector<int> keys, double length = 3840.0, int velocity = 100)
    {
        std::vector<NoteSpec> specs;

        for (const auto key : keys)
            specs.push_back ({0.0, length, key, velocity});

        return notesOf (specs, cMajor);
    }

    static std::vector<int> velocitiesOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<int> velocities;

        for (const auto& note : notes)
            velocities.push_back (note.velocity);

        return velocities;
    }

    // Compares ends instead of lengths, since a delayed note should lose just as much length as
    // its start moves. It has no meaning for notes with a length of -1.
    static std::vector<double> endsOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<double> ends;

        for (const auto& note : notes)
            ends.push_back (note.start + note.length);

        return ends;
    }

    static bool strum (std::vector<TransformedNote>& notes, int direction, ProfileType profile, double tempo = 120.0)
    {
        // The state starts afresh on each call, so strokes made through this helper do not
        // influence one another.
        int state = 0;
        return Strumming::Transform::strumChord (notes, direction, (int) profile, tempo, state);
    }

    std::shared_ptr<Chord> cMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
};

TEST_F (StrummingTest, MediumStrumsAtTheSpreadOfItsMilliseconds)
{
    auto down = chordOf ({60, 64, 67});
    ASSERT_TRUE (strum (down, 1, ProfileType::medium));
    EXPECT_EQ (keysOf (down), (std::vector<int> {60, 64, 67}));

    // 24 ms at 120 bpm with the single-precision millisecond factor.
    EXPECT_DOUBLE_EQ (down[1].start, 46.08000218868256);
    // The gaps widen by 6 percent: 46.08 * 1.06 = 48.8448, and the sum is 94.9248.
    EXPECT_NEAR (down[2].start, 94.9248, 5e-5);
    EXPECT_EQ (down[0].start, 0.0);
    EXPECT_EQ (endsOf (down), std::vector<double> (3, 3840.0));
    EXPECT_EQ (velocitiesOf (down), (std::vector<int> {100, 96, 92}));

    auto up = chordOf ({60, 64, 67});
    ASSERT_TRUE (strum (up, 2, ProfileType::medium));
    // The list comes back in the order of the strokes, so index 0 is now the highest key and the
    // one without delay.
    EXPECT_EQ (keysOf (up), (std::vector<int> {67, 64, 60}));
    EXPECT_EQ (up[0].start, 0.0);
    // An up stroke takes 0.8 of the down stroke's spread, 46.08 * 0.8 = 36.864, and its gaps widen
    // by the same 6 percent.
    EXPECT_NEAR (up[1].start, 36.864, 5e-5);
    EXPECT_NEAR (up[2].start, 75.9398, 5e-5);
    EXPECT_EQ (endsOf (up), std::vector<double> (3, 3840.0));
}

TEST_F (StrummingTest, VelocityRamps)
{
    struct Row
    {
        const char* name;
        std::vector<int> keys;
        ProfileType profile;
        std::vector<int> velocities;
    };

    // Four notes: the low ramp (0.92, 0.96) first, then 0.9, 0.86, 0.82, 0.78 along the strum.
    const std::vector<Row> rows {
        {"four notes, slow", {48, 60, 64, 67}, ProfileType::slow, {83, 83, 82, 78}},
        {"three notes get no low ramp", {60, 64, 67}, ProfileType::slow, {90, 86, 82}},
        {"one note, slow", {60}, ProfileType::slow, {90}},
        {"faster rises", {60, 64, 67}, ProfileType::faster, {110, 127, 127}},
    };

    // For the four slow notes both ramps multiply: 100 * 0.9 * 0.92 = 82.8 and 100 * 0.86 * 0.96 =
    // 82.56 both round to 83. The rising profile stops at 127, the highest MIDI velocity.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto notes = chordOf (row.keys);
        ASSERT_TRUE (strum (notes, 1, row.profile));
        EXPECT_EQ (velocitiesOf (notes), row.velocities);
    }
}

TEST_F (StrummingTest, TimingEdgeCases)
{
    auto single = chordOf ({60});
    ASSERT_TRUE (strum (single, 1, ProfileType::slow));
    EXPECT_EQ (startsOf (single), (std::vector<double> {0}));
    EXPECT_EQ (lengthsOf (single), (std::vector<double> {3840}));

    auto stopped = chordOf ({60, 64, 67});
    // At a tempo of 0 milliseconds cannot be turned into ticks, so the notes stay together and the
    // call still succeeds.
    ASSERT_TRUE (strum (stopped, 1, ProfileType::slower, 0.0));
    EXPECT_EQ (startsOf (stopped), (std::vector<double> {0, 0, 0}));

    // Slower spreads 184.32 ticks at 120 bpm: on a 100-tick chord only the first note is left.
    auto shortChord = chordOf ({60, 64, 67}, 100.0);
    // A note whose delay reaches past its own end is dropped instead of being given a negative
    // length.
    ASSERT_TRUE (strum (shortChord, 1, ProfileType::slower));
    EXPECT_EQ (keysOf (shortChord), (std::vector<int> {60}));
    EXPECT_EQ (lengthsOf (shortChord), (std::vector<double> {100}));

    auto toClipEnd = chordOf ({60, 64, 67}, -1.0);
    ASSERT_TRUE (strum (toClipEnd, 1, ProfileType::medium));
    // The value -1 means lasting to the clip's end, so it is kept as it is and not reduced by the
    // delay, although the start does move.
    EXPECT_EQ (lengthsOf (toClipEnd), (std::vector<double> {-1, -1, -1}));
    EXPECT_DOUBLE_EQ (toClipEnd[1].start, 46.08000218868256);
}

TEST_F (StrummingTest, DirectionsAndSharedState)
{
    // Alternate strokes flip with a shared state; a fresh state always strums down.
    int state = 0;
    std::vector<int> firstKeys;

    for (int i = 0; i < 3; ++i)
    {
        auto notes = chordOf ({60, 64, 67});
        // The state is passed by reference and carried through the loop, giving down, up, down.
        Strumming::Transform::strumChord (notes, 0, 1, 120.0, state);
        firstKeys.push_back (notes.front().key);
    }

    EXPECT_EQ (firstKeys, (std::vector<int> {60, 67, 60}));

    // Random strokes and speeds come from the notes, so the same notes strum the same way.
    auto once = chordOf ({60, 64, 67});
    auto again = chordOf ({60, 64, 67});
    strum (once, 3, ProfileType::randomSpeed);
    strum (again, 3, ProfileType::randomSpeed);
    // The order of keys shows that the stroke matches, and the starts show that the speed does.
    EXPECT_EQ (keysOf (once), keysOf (again));
    EXPECT_EQ (startsOf (once), startsOf (again));
}

TEST_F (StrummingTest, AStoredProfileOutsideTheTablePlaysTheDefault)
{
    auto strumming = make<Strumming::Transform>();
    EXPECT_EQ (strumming->getPatternName(), "Slow");

    // The number is stored without being brought into range. The name then comes out empty, while
    // rendering falls back to the slow profile.
    strumming->setProfile (9, ActionContext::allClear());
    EXPECT_EQ (strumming->getPatternName(), "");

    auto notes = chordOf ({60, 64, 67});
    ASSERT_TRUE (strumming->renderPattern (notes));

    auto slow = chordOf ({60, 64, 67});
    strum (slow, 1, ProfileType::slow);
    EXPECT_EQ (startsOf (notes), startsOf (slow));
    EXPECT_EQ (velocitiesOf (notes), velocitiesOf (slow));
}

TEST_F (StrummingTest, AClipOfChordsGetsOneStrumAtEachChordStart)
{
    auto strumming = make<Strumming::Transform>();
    const auto fMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    auto notes = chordOf ({60, 64, 67});
    const auto next = notesOf ({{3840, 3840, 65}, {3840, 3840, 69}, {3840, 3840, 72}}, fMajor);
    notes.insert (notes.end(), next.begin(), next.end());

    ASSERT_TRUE (strumming->apply (notes));
    ASSERT_EQ (notes.size(), 6u);
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[3].start, 3840.0);
    // Compares the gaps, because F's starts are offset by 3840. Equal gaps show that F begins a
    // strum of its own instead of continuing C's as notes four to six.
    EXPECT_NEAR (notes[4].start - notes[3].start, notes[1].start - notes[0].start, 1e-9);
    EXPECT_EQ (endsOf (notes), (std::vector<double> {3840, 3840, 3840, 7680, 7680, 7680}));
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
