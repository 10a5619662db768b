/*
 * Checks velocity scaling for played notes and the matching division for drawn ones. Both
 * directions drop the fraction and hold the result within 1 to 127. The modifier counts as
 * inactive at a scale of exactly 1.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/modifiers/Velocity.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Velocity;

class VelocityTest : public TransformsFixture
{
protected:
    std::shared_ptr<Velocity> velocity = make<Velocity>();
};

TEST_F (VelocityTest, ScalesWithinMidiVelocitiesAndRevertDividesBack)
{
    struct Case
    {
        float scale;
        int played;
        int expected;
        int drawn;
        int reverted;
    };

    // 101 * 0.5 = 50.5 gives 50, and 127 / 1.5 = 84.67 gives 84. A scale of 0 plays at 1, since a
    // MIDI note-on with velocity 0 means note-off, and its revert gives 127 where a division would
    // have no result.
    const std::vector<Case> cases = {
        {1.0f, 100, 100, 100, 100}, {2.0f, 100, 127, 100, 50}, {0.0f, 100, 1, 100, 127},
        {0.5f, 3, 1, 100, 127},     {0.5f, 101, 50, 30, 60},   {1.5f, 33, 49, 127, 84},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.scale);
        velocity->getProperties().set<float> (Velocity::scaleKey, testCase.scale, ActionContext::allClear());
        EXPECT_EQ (velocity->isActive(), testCase.scale != 1.0f);

        auto notes = notesOf ({{0, 960, 60, testCase.played}});
        EXPECT_TRUE (velocity->apply (notes));
        EXPECT_EQ ((int) notes.front().velocity, testCase.expected);

        NoteData drawn {60, (std::uint8_t) testCase.drawn, 0.0, 480.0};
        velocity->revert (drawn);
        EXPECT_EQ ((int) drawn.velocity, testCase.reverted);
    }

    EXPECT_EQ (velocity->getParameters()[1]->getParamData().id, "velocity-scale");
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
