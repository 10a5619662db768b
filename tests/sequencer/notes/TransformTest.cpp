#include "tests/sequencer/notes/NoteSequenceFixture.h"

#include "sequencer/notes/ScopedGlobalChange.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{

struct TransformRecorder : public Transform::Observer
{
    void onTransformNeedsReapply (Transform&) override { events.push_back ("reapply"); }

    void onTransformPropertyChanged (Transform&, const std::string& key, const std::any&,
                                     const std::optional<std::any>&) override
    {
        events.push_back ("property:" + key + (ScopedGlobalChange::isActive() ? ":global" : ""));
    }

    std::vector<std::string> events;
};

class TransformTest : public NoteSequenceFixture
{
protected:
    std::vector<TransformedNote> notesEndingAt (std::initializer_list<double> ends)
    {
        std::vector<TransformedNote> notes;

        for (auto end : ends)
        {
            TransformedNote note;
            note.start = end / 2;
            note.length = end / 2;
            note.key = 60;
            notes.push_back (note);
        }

        return notes;
    }
};

TEST_F (TransformTest, BypassedTransformsLeaveTheNotesUnlessForced)
{
    auto shift = makeTransform ({"semitonesModifierTransform", 5});
    auto notes = notesEndingAt ({480});

    EXPECT_TRUE (shift->applyIfEnabled (notes));
    EXPECT_EQ (notes.front().key, 65);

    shift->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
    EXPECT_FALSE (shift->applyIfEnabled (notes));
    EXPECT_EQ (notes.front().key, 65);
    EXPECT_TRUE (shift->applyIfEnabled (notes, true));
    EXPECT_EQ (notes.front().key, 70);
}

TEST_F (TransformTest, OnADetachedClipOnlyTheListedKindsStayActive)
{
    struct Case
    {
        const char* typeName;
        bool staysActive;
    };

    constexpr Case cases[] = {
        {"masterTransform", true},         {"octaveModifierTransform", true}, {"semitonesModifierTransform", true},
        {"timingModifierTransform", true}, {"velocityTransform", true},       {"humanizeTransform", true},
        {"arpeggioTransform", false},      {"voiceGroupingTransform", false}, {"pitchModifierTransform", false},
        {"inversionTransform", false},     {"chordDensityTransform", false},  {"bassFollowTransform", false}};

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.typeName);
        auto transform = makeTransform ({testCase.typeName});
        transform->getProperties().set<bool> (Transform::detachedClipKey, true, ActionContext::allClear());
        EXPECT_EQ (transform->isEffective(), testCase.staysActive);

        transform->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
        EXPECT_FALSE (transform->isEffective());
    }
}

TEST_F (TransformTest, TransformedLengthRoundsTheLatestEndUpToWholeSteps)
{
    auto stepped = makeTransform ({"arpeggioTransform", 0, false, false, false, 480.0});
    auto unstepped = makeTransform ({"arpeggioTransform"});

    EXPECT_EQ (stepped->getTransformedLength (notesEndingAt ({100, 1000})), 1440.0);
    EXPECT_EQ (stepped->getTransformedLength (notesEndingAt ({960})), 960.0);
    EXPECT_EQ (stepped->getTransformedLength ({}), std::nullopt);
    EXPECT_EQ (unstepped->getTransformedLength (notesEndingAt ({100})), std::nullopt);

    auto withChordNote = notesEndingAt ({100});
    withChordNote.front().length = -1;
    EXPECT_EQ (stepped->getTransformedLength (withChordNote), std::nullopt);
}

TEST_F (TransformTest, PropertyChangesTellTheObserversAndBypassNeedsAReapply)
{
    auto transform = makeTransform ({});
    TransformRecorder recorder;
    ScopedObserver<TransformRecorder, Transform> registration (&recorder, transform.get());

    transform->getProperties().set<bool> (Transform::globalKey, true, userEdit);
    transform->getProperties().set<bool> (Transform::bypassKey, true, userEdit);

    EXPECT_EQ (recorder.events,
               (std::vector<std::string> {"property:global:global", "reapply", "property:bypass:global"}));
    EXPECT_FALSE (ScopedGlobalChange::isActive());
    EXPECT_EQ (transform->getOrder(), 2147483647);
}

TEST_F (TransformTest, DocumentKeepsTheUidWhenTheDocumentHasNone)
{
    auto transform = makeTransform ({"octaveModifierTransform"});
    transform->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());

    const auto document = transform->serialize();
    EXPECT_EQ (document.get<std::string> ("type"), "transform");
    EXPECT_EQ (document.get<std::string> ("transformType"), "octaveModifierTransform");
    EXPECT_EQ (document.get<unsigned int> ("uid"), transform->getUid());

    auto restored = makeTransform ({"octaveModifierTransform"});
    const auto ownUid = restored->getUid();
    SerializedData propertiesOnly;
    propertiesOnly.set ("properties", document.get<SerializedData> ("properties"));
    restored->deserialize (propertiesOnly)();
    EXPECT_EQ (restored->getUid(), ownUid);
    EXPECT_TRUE (restored->isBypassed());

    restored->deserialize (document)();
    EXPECT_EQ (restored->getUid(), transform->getUid());
}

TEST_F (TransformTest, DuplicateCopiesTheSettingsIntoANewTransformOfTheKind)
{
    auto original = makeTransform ({"inversionTransform"});
    original->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
    original->getProperties().set<int> ("steps", 2, ActionContext::allClear());

    const auto copyUid = original->duplicate (false, userEdit);
    auto copy = project.getTransform (copyUid).lock();

    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copyUid, original->getUid());
    EXPECT_EQ (copy->getTypeName(), "inversionTransform");
    EXPECT_TRUE (copy->isBypassed());
    EXPECT_EQ (copy->getProperties().get<int> ("steps", 0), 2);
    EXPECT_FALSE (copy->shouldSerialize());
    EXPECT_TRUE (copy->isInitialised());

    project.setTransformMaker ({});
    EXPECT_EQ (original->duplicate (std::nullopt, userEdit), 0u);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
