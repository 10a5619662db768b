/*
 * Covers how transforms are made from a type name and how they pass through documents. Some tests
 * create or duplicate transforms in the project and look at uids, undo steps and parameters;
 * others write small documents by hand, or serialize a project, and check what reading gives back.
 * Properties and parameters are checked side by side in places, because a setting that is read or
 * copied must also reach the parameter that mirrors it.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Timing.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/Strumming.h"
#include "transforms/voicing/VoicingTransform.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Timing;

// Installs makeTransform, through which the project finds a kind by its name, and offers helpers
// that write transform documents by hand. Hand-written documents allow input that serialize would
// not give, such as repeated uids or an unknown kind.
class TransformDocumentTest : public TransformsFixture
{
protected:
    TransformDocumentTest() { project.setTransformMaker (makeTransform); }

    // The "type" entry is the same for all transforms; "transformType" is what selects the kind.
    // No check is made here, so a test can pass a name or properties that do not fit.
    static SerializedData transformDocument (const std::string& typeName, unsigned int uid, SerializedData properties)
    {
        SerializedData document;
        document.set ("type", std::string ("transform"));
        document.set ("uid", uid);
        document.set ("properties", std::move (properties));
        document.set ("transformType", typeName);
        return document;
    }

    // The key is spelled out instead of taken from Timing::densityKey. As the tests read the value
    // back through that constant, a change to the saved name makes them fail.
    static SerializedData density (int value)
    {
        SerializedData properties;
        properties.set ("timingDensity", value);
        return properties;
    }
};

TEST_F (TransformDocumentTest, TheProjectMakesKindsByTypeNameAndAnUnknownNameTakesNoUid)
{
    // Remembered to show that a failed creation has no side effect: it returns 0, takes no uid and
    // leaves nothing to undo, so the next successful one gets exactly this uid.
    const auto next = project.getNextTransformUid();
    EXPECT_EQ (project.createTransform ("noSuchTransform", true, userEdit), 0u);
    EXPECT_EQ (project.createTransform ("", true, userEdit), 0u);
    EXPECT_EQ (project.getNextTransformUid(), next);
    EXPECT_FALSE (undoManager.canUndo());

    const auto uid = project.createTransform ("timingModifierTransform", false, userEdit);
    EXPECT_EQ (uid, next);
    const auto timing = project.getTransformAs<Timing> (uid).lock();
    ASSERT_NE (timing, nullptr);
    EXPECT_FALSE (timing->shouldSerialize());
    EXPECT_TRUE (timing->isInitialised());
    EXPECT_EQ (undoManager.getUndoDescription(), "Project::createTransform");

    undoManager.undo();
    EXPECT_EQ (project.getTransform (uid).lock(), nullptr);
}

// Every object of a kind publishes the records the kind keeps once; each has its own parameters.
TEST_F (TransformDocumentTest, ObjectsOfAKindShareTheirRecords)
{
    for (const auto* kind : {"timingModifierTransform", "humanizeTransform", "velocityTransform",
                             "octaveModifierTransform", "pitchModifierTransform", "voiceGroupingTransform"})
    {
        SCOPED_TRACE (kind);
        const auto first = project.getTransform (project.createTransform (kind, true, userEdit)).lock();
        const auto second = project.getTransform (project.createTransform (kind, true, userEdit)).lock();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        EXPECT_GT (first->getParameterRecords().size(), 1u);
        EXPECT_EQ (first->getParameterRecords(), second->getParameterRecords());
        ASSERT_EQ (first->getParameters().size(), first->getParameterRecords().size());
        // These are the parameter objects themselves, which hold a current value. If two
        // transforms shared one, changing a setting of the first would show in the second.
        EXPECT_NE (first->getParameters().front(), second->getParameters().front());
    }
}

TEST_F (TransformDocumentTest, DuplicateIsOneUndoStepAndTheCopysParametersFollowItsSettings)
{
    const auto original = make<Timing>();
    original->getProperties().set<int> (Timing::densityKey, 3, ActionContext::allClear());
    // Clears what the setup may have left in the history, so that the duplicate is the one step in
    // it and canUndo must be false after a single undo.
    undoManager.clearUndoHistory();

    const auto copyUid = original->duplicate (std::nullopt, userEdit);
    const auto copy = project.getTransform (copyUid).lock();
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getTypeName(), "timingModifierTransform");
    EXPECT_EQ (copy->getProperties().get<int> (Timing::densityKey, 0), 3);
    // Index 1 is the parameter of the density setting. It holds a float, so the int 3 is expected
    // as 3.0f.
    EXPECT_EQ (copy->getParameters()[1]->getParamData().currentValue.load(), 3.0f);

    undoManager.undo();
    EXPECT_EQ (project.getTransform (copyUid).lock(), nullptr);
    EXPECT_FALSE (undoManager.canUndo()) << "one step";
}

TEST_F (TransformDocumentTest, ReadingSkipsUnknownKindsDropsDuplicateUidsAndKeepsDefaultsForBadSettings)
{
    // The density has the wrong type, a string where an int belongs, while the resolution is
    // valid. One bad setting must cost neither the transform nor its good settings.
    SerializedData badSettings;
    badSettings.set ("timingDensity", std::string ("many"));
    badSettings.set ("timingRotateResolution", 3);

    SerializedData document;
    // Of these five elements two remain. Uid 2 is taken by the first, so the later ones with uid 2
    // are dropped, whether of the same kind or not, and uid 3 goes because its kind is unknown.
    document.set ("transforms", std::vector<SerializedData> {
                                    transformDocument ("timingModifierTransform", 2, density (4)),
                                    transformDocument ("noSuchTransform", 3, density (5)),
                                    transformDocument ("timingModifierTransform", 2, density (9)),
                                    transformDocument ("masterTransform", 2, {}),
                                    transformDocument ("timingModifierTransform", 7, badSettings),
                                });

    project.deserialize (document)();

    EXPECT_EQ (project.getTransforms().size(), 2u);
    // The next uid follows the highest one kept: 7 + 1 = 8, with no regard to the gap between 2
    // and 7.
    EXPECT_EQ (project.getNextTransformUid(), 8u);
    EXPECT_EQ (project.getTransform (3).lock(), nullptr);

    const auto first = project.getTransformAs<Timing> (2).lock();
    ASSERT_NE (first, nullptr) << "the first element under a uid is the one kept";
    EXPECT_EQ (first->getProperties().get<int> (Timing::densityKey, 0), 4);
    EXPECT_EQ (first->getParameters()[1]->getParamData().currentValue.load(), 4.0f) << "the parameter follows";

    const auto defaults = project.getTransformAs<Timing> (7).lock();
    ASSERT_NE (defaults, nullptr);
    // The fallback of -1 differs from the expected 0, so the 0 has to come from the transform's
    // own default and not from a failed lookup. The length check below uses 0 against 1 in the
    // same way.
    EXPECT_EQ (defaults->getProperties().get<int> (Timing::densityKey, -1), 0);
    EXPECT_EQ (defaults->getParameters()[1]->getParamData().currentValue.load(), 0.0f);
    EXPECT_EQ (defaults->getProperties().get<float> (Timing::lengthKey, 0.0f), 1.0f) << "a missing setting stays";
    EXPECT_EQ (defaults->getProperties().get<int> (Timing::rotateResolutionKey, 0), 3);
    EXPECT_TRUE (defaults->isInitialised());
}

TEST_F (TransformDocumentTest, PatternKindsAreMadeByTypeNameAndKeepTheirPatternThroughADocument)
{
    // A default-constructed juce::Uuid is a new random id, not the null one, so it can be told
    // from the null fallback used below.
    const juce::Uuid pattern;

    for (const auto* typeName : {"passageTransform", "performancesTransform", "rhythmsTransform", "melodicTransform",
                                 "strummedSequencesTransform", "bassFollowTransform", "divisiTransform"})
    {
        SCOPED_TRACE (typeName);
        const auto made = makeTransform (project, undoManager, typeName, 5, pattern, true);
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getTypeName(), typeName);
        EXPECT_TRUE (made->isMotion (*made));

        const auto isPatternKind = made->getProperties().contains ("pattern");
        // typeName is a plain char pointer. Wrapping it in string_view compares the text, where ==
        // on the pointers would compare addresses.
        EXPECT_EQ (isPatternKind, std::string_view (typeName) != "bassFollowTransform"
                                      && std::string_view (typeName) != "divisiTransform");

        SerializedData properties;
        properties.set ("resolution", 4);

        if (isPatternKind)
            properties.set ("pattern", pattern);

        // Taking the uid the project would hand out next gives each round a uid of its own.
        const auto uid = project.getNextTransformUid();
        SerializedData document;
        document.set ("transforms", std::vector<SerializedData> {transformDocument (typeName, uid, properties)});
        project.deserialize (document)();

        const auto restored = project.getTransform (uid).lock();
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getTypeName(), typeName);
        EXPECT_EQ (restored->getProperties().get<int> ("resolution", 0), 4);
        // The two kinds without a pattern have no such property, so the lookup returns its null
        // fallback, which is the value expected for them.
        EXPECT_EQ (restored->getProperties().get<juce::Uuid> ("pattern", juce::Uuid::null()),
                   isPatternKind ? pattern : juce::Uuid::null());
    }
}

TEST_F (TransformDocumentTest, VoicingArpeggioAndStrummingAreMadeByNameAndKeepTheirSettingsThroughAProject)
{
    struct Row
    {
        std::string_view typeName;
        // A type_index is used because a type_info cannot be copied into a table row.
        std::type_index kind;
        const char* key;
        // The two values must differ in each row, otherwise a setting lost on the way would look
        // the same as one that was restored.
        int factoryValue, setValue;
    };

    // Voicing has to stay first: the lines after the loop take uids[0] as the voicing transform.
    const std::vector<Row> rows {
        {Transform::TypeNames::voicing, typeid (Voicing::Transform), Voicing::Transform::modeKey, 0, 10},
        {Transform::TypeNames::arpeggio, typeid (Arpeggio::Transform), Arpeggio::Transform::stepSizeKey, 9, 12},
        {Transform::TypeNames::strumming, typeid (Strumming::Transform), Strumming::Transform::profileKey, 1, 3},
    };

    Voicing::Data captured;
    captured.pitchToOctaves = {{0, {3}}, {4, {4}}};
    project.setExtractedVoicing (captured);
    std::vector<unsigned int> uids;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.typeName));
        const auto uid = project.createTransform (row.typeName, true, ActionContext::allClear());
        const auto made = project.getTransform (uid).lock();
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getTypeInfo(), row.kind);
        EXPECT_EQ (made->getProperties().get<int> (row.key, 0), row.factoryValue);
        made->getProperties().set<int> (row.key, row.setValue, ActionContext::allClear());
        uids.push_back (uid);
    }

    // The voicing was given to the project, and this call takes it over into the transform. It
    // must come before serialize, or the document would be written without it.
    project.getTransformAs<Voicing::Transform> (uids[0]).lock()->captureExtractedVoicing();
    const auto binary = project.serialize().toBinary();

    UndoManager otherHistory (30000, 30);
    Project restored (otherHistory, expressionSets);
    restored.setTransformMaker (makeTransform);
    restored.deserialize (SerializedData::fromBinary (binary))();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (std::string (rows[i].typeName));
        const auto read = restored.getTransform (uids[i]).lock();
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->getTypeInfo(), rows[i].kind);
        EXPECT_EQ (read->getProperties().get<int> (rows[i].key, 0), rows[i].setValue);
    }

    // The restored project was never given an extracted voicing, so an equal one can have come
    // only through the document.
    EXPECT_TRUE (restored.getTransformAs<Voicing::Transform> (uids[0]).lock()->getExtractedVoicing() == captured);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
