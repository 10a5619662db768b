/*
 * Checks a plain semitone shift of every note and its reversal. apply() removes notes that land
 * outside 12 to 127, while revert() holds a drawn key at the nearest end of that range. A shift of
 * 0 bypasses the range in both directions, so a key of 5 is left as it is.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/modifiers/Semitones.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Semitones;

class SemitonesTest : public TransformsFixture
{
protected:
    void setShift (int semitones)
    {
        semitones_->getProperties().set<int> (Semitones::semitonesKey, semitones, ActionContext::allClear());
    }

    std::shared_ptr<Semitones> semitones_ = make<Semitones>();
};

TEST_F (SemitonesTest, ShiftsEveryNoteAndDropsWhatLeavesTheRangeWithoutWrapping)
{
    struct Case
    {
        int shift;
        std::vector<int> keys;
        std::vector<int> expected;
    };

    // With 12, 120 becomes 132 and goes, while 115 lands exactly on 127 and stays. With -12, 20
    // becomes 8 and goes, while 24 lands on 12. apply() returns true even when it has emptied the
    // list.
    const std::vector<Case> cases = {
        {2, {60, 64, 67}, {62, 66, 69}},
        // Past the top or below 12 the note is dropped, never wrapped.
        {12, {120, 115, 60}, {127, 72}},
        {-12, {20, 24, 60}, {12, 48}},
        {12, {127}, {}},
        // No shift leaves even a note below 12.
        {0, {60, 5}, {60, 5}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.shift);
        setShift (testCase.shift);
        std::vector<NoteSpec> specs;

        for (auto key : testCase.keys)
            specs.push_back ({0, 960, key});

        auto notes = notesOf (specs);
        EXPECT_TRUE (semitones_->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.expected);
        EXPECT_EQ (semitones_->isActive(), testCase.shift != 0);
    }
}

TEST_F (SemitonesTest, RevertTakesTheShiftBackWithinTheRange)
{
    struct Case
    {
        int shift;
        std::uint8_t key;
        std::uint8_t expected;
    };

    // Reverting subtracts the shift: 5 - 12 = -7 is raised to 12, and 120 + 12 = 132 is lowered to
    // 127.
    for (const auto& [shift, key, expected] :
         std::vector<Case> {{12, 5, 12}, {-12, 120, 127}, {3, 63, 60}, {-3, 60, 63}, {0, 5, 5}})
    {
        SCOPED_TRACE (shift);
        setShift (shift);
        NoteData drawn {key, 100, 0.0, 480.0};
        semitones_->revert (drawn);
        EXPECT_EQ ((int) drawn.key, (int) expected);
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
