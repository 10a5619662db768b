/*
 * Checks chord inversion at two levels: apply() on a list of transformed notes, and the static
 * rotateOnce() on bare pitches. An inversion of n acts as n rotations, each taking the lowest tone
 * up, or for a negative n the highest tone down, by whole octaves until it lies beyond the others.
 * Notes then take the new pitches by rank, so the order of the list survives. The modifier keeps
 * its setting from row to row, so each row sets it before applying.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/modifiers/Inversion.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Inversion;

class InversionTest : public TransformsFixture
{
protected:
    // The chord serves to group the notes: rows use keys such as 116 and 5 that are not in cMajor,
    // and the expected pitches follow from the keys.
    static std::vector<TransformedNote> chordNotes (const std::vector<int>& keys, const std::shared_ptr<Chord>& chord)
    {
        std::vector<NoteSpec> specs;

        for (auto key : keys)
            specs.push_back ({0, 3840, key});

        return notesOf (specs, chord);
    }

    void setInversion (int n)
    {
        inversion->getProperties().set<int> (Inversion::inversionKey, n, ActionContext::allClear());
    }

    std::shared_ptr<Chord> cMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    std::shared_ptr<Inversion> inversion = make<Inversion>();
};

TEST_F (InversionTest, EachNoteSoundsItsChordTonesNewPitch)
{
    struct Case
    {
        const char* name;
        int inversion;
        std::vector<int> keys;
        std::vector<int> expected;
    };

    // Second inversion: 60 goes to 72, then 64 to 76, leaving 67, 72, 76. In the wide chord 48 has
    // to pass 67, so it skips 60 and lands on 72. 116 + 12 = 128 and 19 - 12 = 7 fall outside 12
    // to 127, so those tones are lost.
    const std::vector<Case> cases = {
        {"first inversion", 1, {60, 64, 67}, {64, 67, 72}},
        {"second inversion", 2, {60, 64, 67}, {67, 72, 76}},
        {"down one", -1, {60, 64, 67}, {55, 60, 64}},
        {"down two", -2, {60, 64, 67}, {52, 55, 60}},
        {"the notes keep their order", 1, {67, 60, 64}, {72, 64, 67}},
        {"a wide chord", 1, {48, 64, 67}, {64, 67, 72}},
        {"doubled tones move together", 1, {60, 60, 64, 67}, {64, 64, 67, 72}},
        {"a tone pushed past 127 is dropped", 1, {116, 120, 124}, {120, 124}},
        {"a tone pushed below 12 is dropped", -1, {12, 16, 19}, {12, 16}},
        {"a tone below 12 moves up into the range", 1, {5, 60, 64}, {60, 64, 65}},
        {"one note", 3, {60}, {60}},
        {"one tone", 1, {60, 60}, {60, 60}},
        {"no inversion", 0, {60, 64, 67}, {60, 64, 67}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        setInversion (testCase.inversion);
        auto notes = chordNotes (testCase.keys, cMajor);
        EXPECT_TRUE (inversion->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.expected);
        // The setting alone decides this: the one-note row holds 3 and is active although its key
        // stays 60.
        EXPECT_EQ (inversion->isActive(), testCase.inversion != 0);
    }
}

TEST_F (InversionTest, EachChordIsInvertedAloneAndNotesWithoutAChordAreLeft)
{
    const auto f = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    setInversion (1);

    // Both chords span ticks 0 to 3840, so the chord pointer is what keeps them apart. Pooled
    // together, 64 would move to 65 instead of 67.
    auto notes = chordNotes ({60, 64, 67}, cMajor);
    const auto own = notesOf ({{0, 480, 72}, {480, 480, 50}});
    notes.insert (notes.end(), own.begin(), own.end());
    const auto fNotes = chordNotes ({65, 69, 72}, f);
    notes.insert (notes.end(), fNotes.begin(), fNotes.end());

    EXPECT_TRUE (inversion->apply (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {64, 67, 72, 72, 50, 69, 72, 77}));

    // A clip's own notes only: a regression emptied the list.
    auto plain = own;
    EXPECT_TRUE (inversion->apply (plain));
    EXPECT_EQ (keysOf (plain), (std::vector<int> {72, 50}));
}

TEST_F (InversionTest, PitchHelpers)
{
    std::vector<std::uint8_t> pitches {64, 60, 67, 60};
    Transforms::Modifiers::sortPitches (pitches, false);
    EXPECT_EQ (pitches, (std::vector<std::uint8_t> {60, 60, 64, 67}));
    Transforms::Modifiers::sortPitches (pitches, true);
    EXPECT_EQ (pitches, (std::vector<std::uint8_t> {67, 64, 60, 60}));

    struct Case
    {
        std::vector<std::uint8_t> pitches;
        bool up;
        std::vector<std::uint8_t> expected;
    };

    // The result comes back sorted in the direction of travel: 64, 60, 67 rotated down gives 64,
    // 60, 55, in descending order.
    const std::vector<Case> cases = {
        {{64, 60, 67}, true, {64, 67, 72}},
        {{64, 60, 67}, false, {64, 60, 55}},
        {{48, 64, 67}, true, {64, 67, 72}},
        {{116, 120, 124}, true, {120, 124}},
        {{12, 16, 19}, false, {16, 12}},
        {{60}, true, {60}},
        {{}, true, {}},
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto rotated = cases[i].pitches;
        Inversion::rotateOnce (rotated, cases[i].up);
        EXPECT_EQ (rotated, cases[i].expected);
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
