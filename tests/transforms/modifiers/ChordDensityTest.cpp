/*
 * Feeds small note lists through the chord density transform and checks which bass notes and
 * octave doublings it adds. A test sets the two amounts, builds notes, lets apply edit the list in
 * place, then compares the keys in list order. The returned flag is checked separately, because a
 * false result can still come with added notes.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/modifiers/ChordDensity.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::ChordDensity;

class ChordDensityTest : public TransformsFixture
{
protected:
    // Writes both amounts on each call, since one transform serves a whole test and a value from
    // an earlier case would otherwise carry over.
    void set (int density, int octaveRange)
    {
        density_->getProperties().set<int> (ChordDensity::densityKey, density, ActionContext::allClear());
        density_->getProperties().set<int> (ChordDensity::octaveRangeKey, octaveRange, ActionContext::allClear());
    }

    // Velocities count up from 90 by position, so an added note can be traced to its source: with
    // {60, 64, 67}, a velocity of 92 belongs to 67.
    static std::vector<TransformedNote> struck (const std::vector<int>& keys, const std::shared_ptr<Chord>& chord)
    {
        std::vector<NoteSpec> specs;

        for (size_t i = 0; i < keys.size(); ++i)
            specs.push_back ({0, 3840, keys[i], 90 + (int) i});

        return notesOf (specs, chord);
    }

    std::shared_ptr<Chord> cMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    std::shared_ptr<ChordDensity> density_ = make<ChordDensity>();
};

TEST_F (ChordDensityTest, AddsFifthAndRootAlternatelyBelowTheChord)
{
    struct Case
    {
        const char* name;
        int density;
        std::vector<int> keys;
        std::vector<int> expected;
    };

    // From 60, 64, 67 the steps are 67 - 12 = 55, 60 - 12 = 48, then 55 - 12 = 43. In 67, 72, 76
    // the root 72 lies above the fifth, so 72 - 12 = 60 comes first. From 24, 28, 31 the third
    // step would reach 7, so a density of 3 adds two notes.
    const std::vector<Case> cases = {
        {"fifth first", 1, {60, 64, 67}, {55, 60, 64, 67}},
        {"then the root", 2, {60, 64, 67}, {48, 55, 60, 64, 67}},
        {"then the fifth again", 3, {60, 64, 67}, {43, 48, 55, 60, 64, 67}},
        {"the root first when it lies higher", 1, {67, 72, 76}, {60, 67, 72, 76}},
        {"only roots without a fifth", 2, {60, 64}, {36, 48, 60, 64}},
        {"nothing below 12, the alternation goes on", 3, {24, 28, 31}, {12, 19, 24, 28, 31}},
        {"unsorted notes are sorted", 1, {67, 60, 64}, {55, 60, 64, 67}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        set (testCase.density, 0);
        auto notes = struck (testCase.keys, cMajor);
        EXPECT_TRUE (density_->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.expected);
    }

    // Each added note copies the root or fifth note it doubles.
    set (2, 0);
    auto notes = struck ({60, 64, 67}, cMajor);
    density_->apply (notes);
    EXPECT_EQ (notes[0].velocity, 90) << "a copy of the root C4";
    EXPECT_EQ (notes[1].velocity, 92) << "a copy of the fifth G4";
    EXPECT_EQ (notes[0].chord.lock(), cMajor);
}

TEST_F (ChordDensityTest, BassNotesNeedOneChordStruckTogetherWithItsRoot)
{
    set (1, 0);

    auto spread = notesOf ({{0, 960, 60}, {960, 960, 64}, {1920, 960, 67}}, cMajor);
    EXPECT_FALSE (density_->apply (spread));
    EXPECT_EQ (keysOf (spread), (std::vector<int> {60, 64, 67}));

    auto rootless = struck ({64, 67}, cMajor);
    EXPECT_FALSE (density_->apply (rootless));
    EXPECT_EQ (keysOf (rootless), (std::vector<int> {64, 67}));

    // The rest chord, which notes the library cannot name also get, has no root: the notes stay.
    const auto unnamed = std::make_shared<Chord> (std::vector<std::uint8_t> {});
    auto unknown = struck ({60, 61, 62}, unnamed);
    EXPECT_FALSE (density_->apply (unknown));
    EXPECT_EQ (keysOf (unknown), (std::vector<int> {60, 61, 62}));

    // Without a chord the list also stays as it is, but the result is true, unlike the refusals
    // above.
    auto own = struck ({60, 64, 67}, {});
    EXPECT_TRUE (density_->apply (own));
    EXPECT_EQ (keysOf (own), (std::vector<int> {60, 64, 67}));

    std::vector<TransformedNote> none;
    EXPECT_TRUE (density_->apply (none));
}

TEST_F (ChordDensityTest, OctaveRangeDoublesEachNoteOnceWithinTheRange)
{
    struct Case
    {
        int octaveRange;
        std::vector<int> keys;
        std::vector<int> expected;
    };

    // Doublings follow the original notes octave by octave instead of being sorted in. For {60,
    // 72}, 60 + 12 is already there, so 84 alone is added. 120 + 12 = 132 exceeds 127 and is
    // dropped; downwards, 12 is kept and 0 is not.
    const std::vector<Case> cases = {
        {1, {60, 64, 67}, {60, 64, 67, 72, 76, 79}},
        {-1, {60, 64, 67}, {60, 64, 67, 48, 52, 55}},
        {1, {60, 72}, {60, 72, 84}},
        {2, {60, 64}, {60, 64, 72, 76, 84, 88}},
        {1, {110, 120}, {110, 120, 122}},
        {-1, {24, 36}, {24, 36, 12}},
        {-1, {12, 24}, {12, 24}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.octaveRange);
        set (0, testCase.octaveRange);
        auto notes = struck (testCase.keys, cMajor);
        EXPECT_TRUE (density_->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.expected);
    }

    // Notes that do not start together still get their doublings.
    set (1, 1);
    // The bass part refuses these notes and makes the result false, yet 72 and 76 are still added.
    auto spread = notesOf ({{0, 960, 60}, {960, 960, 64}}, cMajor);
    EXPECT_FALSE (density_->apply (spread));
    EXPECT_EQ (keysOf (spread), (std::vector<int> {60, 64, 72, 76}));

    set (0, 0);
    EXPECT_FALSE (density_->isActive());
    set (0, 1);
    EXPECT_TRUE (density_->isActive());
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
