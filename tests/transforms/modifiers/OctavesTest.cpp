/*
 * Checks octave shifting of played notes, its reversal for drawn notes, and the limits on the
 * setting. The two directions treat the range 12 to 127 differently: apply() removes a note that
 * leaves it, while revert() has one note to return and holds it at the nearest end. setOctave()
 * limits its value to -3 to 3 and makes an undo step when the held value changes.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/modifiers/Octaves.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Octaves;

class OctavesTest : public TransformsFixture
{
protected:
    std::shared_ptr<Octaves> octaves = make<Octaves>();
};

TEST_F (OctavesTest, ShiftsByOctavesAndRevertsWithinTheRange)
{
    struct Case
    {
        int octave;
        std::vector<int> keys;
        std::vector<int> expected;
        std::uint8_t drawn;
        std::uint8_t reverted;
    };

    // For octave 1, 115 becomes 127 and stays, 116 becomes 128 and is removed, and a drawn 20
    // reverts to 8, which is raised to 12.
    const std::vector<Case> cases = {
        {0, {60, 64, 67}, {60, 64, 67}, 60, 60},
        {1, {60, 115, 116}, {72, 127}, 20, 12},
        {-2, {60, 30, 40}, {36, 16}, 100, 124},
        {3, {90, 91, 92}, {126, 127}, 127, 91},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.octave);
        octaves->setOctave (testCase.octave, ActionContext::allClear());
        EXPECT_EQ (octaves->isActive(), testCase.octave != 0);

        std::vector<NoteSpec> specs;

        for (auto key : testCase.keys)
            specs.push_back ({0, 960, key});

        auto notes = notesOf (specs);
        EXPECT_TRUE (octaves->apply (notes));
        EXPECT_EQ (keysOf (notes), testCase.expected);

        NoteData drawn {testCase.drawn, 100, 0.0, 480.0};
        octaves->revert (drawn);
        EXPECT_EQ ((int) drawn.key, (int) testCase.reverted);
    }
}

TEST_F (OctavesTest, SetOctaveLimitsTheValueAndRecordsOnlyAChange)
{
    octaves->setOctave (-5, userEdit);
    EXPECT_EQ (octaves->getProperties().get<int> (Octaves::octaveKey, 0), -3);
    EXPECT_TRUE (undoManager.canUndo());
    // The history is emptied so that the next canUndo() speaks for the -4 edit alone.
    undoManager.clearUndoHistory();

    octaves->setOctave (-4, userEdit);
    EXPECT_FALSE (undoManager.canUndo()) << "-4 is limited to the -3 already held";

    octaves->setOctave (9, userEdit);
    EXPECT_EQ (octaves->getProperties().get<int> (Octaves::octaveKey, 0), 3);
    // The -4 edit left no step behind, so this takes back the move from -3 to 3.
    undoManager.undo();
    EXPECT_EQ (octaves->getProperties().get<int> (Octaves::octaveKey, 0), -3);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
