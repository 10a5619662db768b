/*
 * Checks that modifiers survive being written to a document and read back, along two routes. In
 * the first, a whole project with one transform of each listed type is serialized and loaded into
 * a second project, where each transform is looked up by its old uid. In the second, a factory is
 * saved with its prototype, reloaded, and asked for a copy. Both routes compare the concrete type
 * and a setting that differs from the fallback given to get(), so a lost value can't pass.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/ChordDensity.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/modifiers/Inversion.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/modifiers/Pitch.h"
#include "transforms/modifiers/Semitones.h"
#include "transforms/modifiers/Velocity.h"

#include <typeindex>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using namespace Transforms::Modifiers;

class ModifierFactoryTest : public TransformsFixture
{
protected:
    // The maker has to be in place before a test calls createTransform(), which is given nothing
    // but a type name.
    ModifierFactoryTest() { project.setTransformMaker (makeTransform); }
};

TEST_F (ModifierFactoryTest, EveryModifierIsRestoredFromAProjectDocumentWithItsSettings)
{
    struct Case
    {
        std::string_view typeName;
        std::type_index kind;
        const char* key;
        int value;
    };

    // Each type name is paired with the C++ class it must produce. No value is 0, because 0 is the
    // fallback when the setting is read back.
    const std::vector<Case> cases = {
        {"pitchModifierTransform", typeid (Pitch), Pitch::rangeKey, -2},
        {"inversionTransform", typeid (Inversion), Inversion::inversionKey, 2},
        {"semitonesModifierTransform", typeid (Semitones), Semitones::semitonesKey, 3},
        {"octaveModifierTransform", typeid (Octaves), Octaves::octaveKey, -1},
        {"humanizeTransform", typeid (Humanize::Transform), Humanize::Transform::modeKey, 4},
        {"chordDensityTransform", typeid (ChordDensity), ChordDensity::octaveRangeKey, 1},
    };

    std::vector<unsigned int> uids;

    for (const auto& testCase : cases)
    {
        const auto uid = project.createTransform (testCase.typeName, true, ActionContext::allClear());
        // A uid of 0 means creation failed; stopping here keeps the lock() below from being
        // dereferenced for a transform that isn't there.
        ASSERT_NE (uid, 0u) << testCase.typeName;
        project.getTransform (uid).lock()->getProperties().set<int> (testCase.key, testCase.value,
                                                                     ActionContext::allClear());
        uids.push_back (uid);
    }

    // Velocity stands outside the table because its setting is a float, while the rows go through
    // set<int>.
    const auto velocityUid = project.createTransform ("velocityTransform", true, ActionContext::allClear());
    project.getTransform (velocityUid)
        .lock()
        ->getProperties()
        .set<float> (Velocity::scaleKey, 0.5f, ActionContext::allClear());

    UndoManager otherUndo {30000, 30};
    Project restored {otherUndo, expressionSets};
    restored.setTransformMaker (makeTransform);
    // deserialize() returns a callable, and the trailing () runs it. The maker is set first so the
    // transforms can be rebuilt by type name.
    restored.deserialize (project.serialize())();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].typeName);
        const auto transform = restored.getTransform (uids[i]).lock();
        ASSERT_NE (transform, nullptr);
        EXPECT_EQ (transform->getTypeName(), cases[i].typeName);
        EXPECT_EQ (std::type_index (transform->getTypeInfo()), cases[i].kind);
        EXPECT_EQ (transform->getProperties().get<int> (cases[i].key, 0), cases[i].value);
    }

    const auto velocity = restored.getTransformAs<Velocity> (velocityUid).lock();
    ASSERT_NE (velocity, nullptr);
    EXPECT_EQ (velocity->getProperties().get<float> (Velocity::scaleKey, 1.0f), 0.5f);
}

TEST_F (ModifierFactoryTest, AFactoryStampsOutCopiesOfItsSemitonesPrototype)
{
    auto prototype = makeTransform (project, undoManager, "semitonesModifierTransform", 7, juce::Uuid::null(), true);
    prototype->getProperties().set<int> (Semitones::semitonesKey, 3, ActionContext::allClear());
    // The prototype has uid 7 and the copy is later asked for as 42, which shows that a copy takes
    // the uid passed to create() and not the prototype's.
    const auto document = TransformFactory (project, {}, prototype).serialize();
    EXPECT_EQ (document.get<SerializedData> ("transforms").get<std::string> ("transformType"),
               "semitonesModifierTransform");

    // Starting with a null prototype means the type and the shift of 3 can come from the document
    // alone.
    TransformFactory restored (project, {}, nullptr);
    restored.deserialize (document)();
    const auto copy = std::dynamic_pointer_cast<Semitones> (restored.create (project, 42, true));
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getUid(), 42u);
    EXPECT_EQ (copy->getProperties().get<int> (Semitones::semitonesKey, 0), 3);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
