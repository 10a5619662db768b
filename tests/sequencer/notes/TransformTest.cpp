/*
 * Exercises transforms, which change the notes a sequence plays, on the fixture's project and undo
 * manager. Edits enter through a parameter or through the property map, and the tests follow them
 * to the other side, to the observers, to the replayed notes and into the undo history. The
 * ActionContext given with an edit decides whether it is announced and whether it is recorded.
 * Many tests clear the undo history after their setup, because canUndo() looks at the whole
 * history and setup steps would hide the result. The closing tests cover how a chain is sorted by
 * kind.
 */
#include "tests/sequencer/notes/NoteSequenceFixture.h"

#include "sequencer/notes/ScopedGlobalChange.h"
#include "sequencer/notes/TransformOrder.h"
#include "sequencer/notes/TransformParameter.h"
#include "sequencer/properties/MultiDynamicAttachment.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{

// Turns callbacks into strings in the order they arrive, so one comparison checks both which
// events came and their sequence. The ":global" suffix is added when a ScopedGlobalChange is
// active during the callback, so switching the "global" key on reads as "property:global:global".
// lastValue is overwritten by each property event and keeps only the latest value.
struct TransformRecorder : public Transform::Observer
{
    void onTransformNeedsReapply (Transform&) override { events.push_back ("reapply"); }

    void onTransformPropertyChanged (Transform&, const std::string& key, const std::any& value,
                                     const std::optional<std::any>&) override
    {
        events.push_back ("property:" + key + (ScopedGlobalChange::isActive() ? ":global" : ""));
        lastValue = value;
    }

    std::vector<std::string> events;
    std::any lastValue;
};

/** A kind that publishes an int and a choice after "bypass". */
class SteppedTransform : public FakeTransform
{
public:
    SteppedTransform (unsigned int uid, Project& owner, UndoManager& manager, bool serialize) :
        FakeTransform (uid, owner, manager, serialize, {"inversionTransform"})
    {
        // The order of these calls fixes the positions that steps() and mode() rely on.
        addParameter (TransformParameter::makeInt ("steps", "Steps", -4, 4, 1));
        addParameter (TransformParameter::makeChoice ("mode", "Mode", {"Up", "Down", "Both"}, 0));
        // Stores the defaults in the property map as well, so both keys are present from the
        // start. A parameter that is only added leaves its key absent until the first edit, which
        // changes what undo and serialize() show.
        getProperties().set<int> ("steps", 1, ActionContext::allClear());
        getProperties().set<int> ("mode", 0, ActionContext::allClear());
    }

    // Position 0 is the bypass parameter, so the two added by the constructor follow at 1 and 2.
    // Publishing another parameter ahead of them would shift both accessors.
    Parameters::DynamicAttachment& steps() { return *getParameters()[1]; }
    Parameters::DynamicAttachment& mode() { return *getParameters()[2]; }
};

class TransformTest : public NoteSequenceFixture
{
protected:
    // Creates the transform through the project, so that it has a uid and can be looked up like
    // any other. The project hands out a weak pointer, which is locked and cast back to the
    // concrete kind to reach steps() and mode().
    std::shared_ptr<SteppedTransform> makeStepped()
    {
        const auto uid = project.createTransform<SteppedTransform> (true, ActionContext::allClear());
        return std::dynamic_pointer_cast<SteppedTransform> (project.getTransform (uid).lock());
    }

    // Splits each end into equal start and length: an end of 480 gives a note from 240 with length
    // 240. A result worked out from the start or the length alone would therefore differ from one
    // worked out from the end.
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

    // The notes are changed in place and the return value tells whether the transform ran, so the
    // same vector carries the key from 60 to 65 and onwards.
    EXPECT_TRUE (shift->applyIfEnabled (notes));
    EXPECT_EQ (notes.front().key, 65);

    shift->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
    EXPECT_FALSE (shift->applyIfEnabled (notes));
    EXPECT_EQ (notes.front().key, 65);
    // The second argument overrides the bypass. It adds to the notes already shifted, so 65 + 5
    // gives 70.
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

    // The first six kinds stay effective once the detached flag is set, and the other six drop
    // out.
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

        // Bypass wins over the list: even a kind that stays active on a detached clip stops here.
        transform->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
        EXPECT_FALSE (transform->isEffective());
    }
}

// The bypass is read for every run of a chain; it follows the properties whichever way they change,
// told or not.
TEST_F (TransformTest, BypassFollowsEveryChangeOfTheProperties)
{
    auto arpeggio = makeTransform ({"arpeggioTransform"});
    auto& properties = arpeggio->getProperties();
    EXPECT_FALSE (arpeggio->isBypassed());

    properties.set<bool> (Transform::bypassKey, true, ActionContext::allClear());
    EXPECT_TRUE (arpeggio->isBypassed());

    // This context records an undo step, while allClear() records none. Undo therefore goes back
    // to the true set silently above, and redo returns to false.
    properties.set<bool> (Transform::bypassKey, false, ActionContext {});
    EXPECT_FALSE (arpeggio->isBypassed());
    undoManager.undo();
    EXPECT_TRUE (arpeggio->isBypassed());
    undoManager.redo();
    EXPECT_FALSE (arpeggio->isBypassed());

    properties.set<bool> (Transform::detachedClipKey, true, ActionContext {});
    EXPECT_TRUE (arpeggio->isBypassed()) << "an arpeggio stops on a detached clip";
    undoManager.undo();
    EXPECT_FALSE (arpeggio->isBypassed()) << "the undone first setting takes the key out";

    SerializedData document;
    document.set (Transform::bypassKey, true);
    properties.deserialize (document);
    EXPECT_TRUE (arpeggio->isBypassed()) << "read from a document before its link step";
}

// A sequence runs the transforms of its chain without looking them up each time; a transform that
// leaves the project stops playing at the next run, and one that comes back plays again.
TEST_F (TransformTest, TheChainFollowsTheProjectsTransforms)
{
    const auto sequence = makeSequence();
    addNote (*sequence, 60, 0, 480);
    const auto shift = makeTransform ({"semitonesModifierTransform", 5});
    const auto octave = makeTransform ({"octaveModifierTransform", 12});
    sequence->attachTransform (shift->getUid(), unrecorded);
    sequence->attachTransform (octave->getUid(), unrecorded);
    // Both shifts add up: 60 + 5 + 12 = 77.
    EXPECT_EQ (sequence->getTransformedNotes().front().key, 77);

    // The local shared pointer keeps the transform alive while it is out of the project, so the
    // same object with the same uid can be put back later. Until then only the octave plays, 60 +
    // 12 = 72, and the sequence lists one attached transform.
    project.removeTransform (ActionContext::allClear(), shift);
    sequence->reapplyTransforms();
    EXPECT_EQ (sequence->getTransformedNotes().front().key, 72);
    EXPECT_EQ (sequence->getAttachedTransforms().size(), 1u);

    // There is no second attachTransform here: the sequence still remembers the uid, so putting
    // the transform back into the project is enough for the next run to give 77 again.
    project.addTransform (ActionContext::allClear(), shift);
    sequence->reapplyTransforms();
    EXPECT_EQ (sequence->getTransformedNotes().front().key, 77);

    sequence->detachTransform (octave->getUid(), unrecorded);
    EXPECT_EQ (sequence->getTransformedNotes().front().key, 65);
}

TEST_F (TransformTest, TransformedLengthRoundsTheLatestEndUpToWholeSteps)
{
    auto stepped = makeTransform ({"arpeggioTransform", 0, false, false, false, 480.0});
    auto unstepped = makeTransform ({"arpeggioTransform"});

    // With steps of 480, the latest end of 1000 takes three steps, 3 * 480 = 1440. An end of 960
    // is exactly two steps and is not rounded further. Without notes, or without a step size,
    // there is no length to report.
    EXPECT_EQ (stepped->getTransformedLength (notesEndingAt ({100, 1000})), 1440.0);
    EXPECT_EQ (stepped->getTransformedLength (notesEndingAt ({960})), 960.0);
    EXPECT_EQ (stepped->getTransformedLength ({}), std::nullopt);
    EXPECT_EQ (unstepped->getTransformedLength (notesEndingAt ({100})), std::nullopt);

    auto withChordNote = notesEndingAt ({100});
    // A note of length -1 does not count as having an end. If it did, its start of 50 would give
    // an end of 49, which would round up to 480 instead of yielding no value.
    withChordNote.front().length = -1;
    EXPECT_EQ (stepped->getTransformedLength (withChordNote), std::nullopt);
}

TEST_F (TransformTest, PropertyChangesTellTheObserversAndBypassNeedsAReapply)
{
    auto transform = makeTransform ({});
    TransformRecorder recorder;
    // Declared after the recorder, so it is destroyed first and the observer is unregistered while
    // the recorder still exists. The other tests keep the same order.
    ScopedObserver<TransformRecorder, Transform> registration (&recorder, transform.get());

    transform->getProperties().set<bool> (Transform::globalKey, true, userEdit);
    transform->getProperties().set<bool> (Transform::bypassKey, true, userEdit);

    // Setting "global" tells the observers but asks for no reapply. The bypass asks for the
    // reapply first and reports the property second, and that report is marked global because the
    // transform has become global by then. The global scope covers only the callbacks and has
    // ended afterwards.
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

    // The project gives this transform a uid of its own, which is what a document without a uid
    // must leave alone. That case has to come first, because the full document replaces the uid.
    auto restored = makeTransform ({"octaveModifierTransform"});
    const auto ownUid = restored->getUid();
    SerializedData propertiesOnly;
    propertiesOnly.set ("properties", document.get<SerializedData> ("properties"));
    restored->deserialize (propertiesOnly)();
    EXPECT_EQ (restored->getUid(), ownUid);
    EXPECT_TRUE (restored->isBypassed());

    // Now the uid is taken from the document, even though the transform that wrote it is still in
    // the project.
    restored->deserialize (document)();
    EXPECT_EQ (restored->getUid(), transform->getUid());
}

TEST_F (TransformTest, DuplicateCopiesTheSettingsIntoANewTransformOfTheKind)
{
    auto original = makeTransform ({"inversionTransform"});
    original->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
    // No parameter publishes "steps" on this transform, so finding 2 in the copy shows that plain
    // properties are copied along with published ones.
    original->getProperties().set<int> ("steps", 2, ActionContext::allClear());

    // The first argument decides whether the copy is serialized, and false shows up below as
    // shouldSerialize() being false. The result is the uid of the copy, which has to be looked up
    // in the project.
    const auto copyUid = original->duplicate (false, userEdit);
    auto copy = project.getTransform (copyUid).lock();

    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copyUid, original->getUid());
    EXPECT_EQ (copy->getTypeName(), "inversionTransform");
    EXPECT_TRUE (copy->isBypassed());
    EXPECT_EQ (copy->getProperties().get<int> ("steps", 0), 2);
    EXPECT_FALSE (copy->shouldSerialize());
    EXPECT_TRUE (copy->isInitialised());

    // With an empty maker no copy can be built, and duplicate() returns 0 in place of a uid.
    project.setTransformMaker ({});
    EXPECT_EQ (original->duplicate (std::nullopt, userEdit), 0u);
}

TEST_F (TransformTest, ParameterEditsWriteThePropertyAsOneUndoStepAndUndoBringsTheParameterBack)
{
    auto transform = makeStepped();
    TransformRecorder recorder;
    ScopedObserver<TransformRecorder, Transform> registration (&recorder, transform.get());
    undoManager.clearUndoHistory();

    // The edit starts at the parameter and must reach the property map, the observers and the undo
    // history. The reapply request comes before the property event, and there is no ":global"
    // suffix because the transform is not global.
    transform->steps().setValue (3.0f, true, true);
    EXPECT_EQ (transform->getProperties().get<int> ("steps", 0), 3);
    EXPECT_EQ (recorder.events, (std::vector<std::string> {"reapply", "property:steps"}));
    EXPECT_TRUE (undoManager.canUndo());

    // A choice is set through its big value, so the index has to be converted with
    // indexToBigValue(). An int parameter such as steps takes its number directly.
    transform->mode().setValue (TransformParameter::indexToBigValue (2), true, true);
    EXPECT_EQ (transform->getProperties().get<int> ("mode", 0), 2);

    // The same value again records nothing and tells nobody.
    undoManager.clearUndoHistory();
    recorder.events.clear();
    transform->steps().setValue (3.0f, true, true);
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_TRUE (recorder.events.empty());

    // The property stood at 3, so undoing the step to -2 brings it back to 3. The parameter has to
    // follow the property, or a control would go on showing -2.
    transform->steps().setValue (-2.0f, true, true);
    undoManager.undo();
    EXPECT_EQ (transform->getProperties().get<int> ("steps", 0), 3);
    EXPECT_EQ (transform->steps().getParamData().currentValue.load(), 3.0f);
}

// The parameters are made when a control first asks for them: made before the edits they follow
// them, made after they show them, and neither writes the property back.
TEST_F (TransformTest, PropertyEditsMoveTheParameterWithoutWritingBack)
{
    for (const bool madeFirst : {true, false})
    {
        SCOPED_TRACE (madeFirst ? "parameters made before the edits" : "parameters made after the edits");
        auto transform = makeStepped();
        undoManager.clearUndoHistory();

        if (madeFirst)
            transform->getParameters();

        // notifyOnly() announces the change without recording it, and allClear() does neither.
        // Parameters that already exist therefore move for "steps" and the bypass but stay at 0
        // for "mode". Parameters made afterwards read the stored values and start at 1 for "mode".
        transform->getProperties().set<int> ("steps", -3, ActionContext::notifyOnly());
        transform->getProperties().set<int> ("mode", 1, ActionContext::allClear());
        transform->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::notifyOnly());

        // In the second round this call is what makes the parameters, since steps() goes through
        // getParameters().
        EXPECT_EQ (transform->steps().getParamData().currentValue.load(), -3.0f);
        EXPECT_EQ (TransformParameter::bigValueToIndex (transform->mode().getParamData().currentBigValue),
                   madeFirst ? 0 : 1)
            << "an unannounced edit moves only a parameter made after it";
        EXPECT_EQ (transform->getParameters().front()->getParamData().currentValue.load(), 1.0f);
        EXPECT_FALSE (undoManager.canUndo()) << "the parameter did not write the property back";
    }
}

TEST_F (TransformTest, UndoingTheFirstSettingOfAKeyReadsAsItsDefaultAgain)
{
    // Nothing is set but "serialize": every other key is absent until its first edit. The
    // transform moves its clip's note up by 5 while it plays.
    struct Case
    {
        const char* name;
        std::function<void (FakeTransform&)> edit;
        const char* key;
        // The keys played after the edit and again after redo: 60 when the edit bypasses the
        // transform, 65 when it goes on playing.
        std::vector<int> keysEdited;
        // The events expected from undo, not from the edit itself, whose events are cleared first.
        std::vector<std::string> told;
        // Judges the value reported on undo. A published key reports its parameter's default,
        // false or index 0, while a key without a parameter reports an empty std::any.
        std::function<bool (const std::any&)> isDefault;
    };

    const Case cases[] = {
        {"bypass through its parameter",
         [] (FakeTransform& t) { t.getParameters().front()->setValueAsCompleteGesture (1.0f); },
         Transform::bypassKey,
         {60},
         {"reapply", "property:bypass"},
         [] (const std::any& v) { return std::any_cast<bool> (v) == false; }},
        {"a choice through the property map",
         [] (FakeTransform& t) { t.getProperties().set<int> ("mode", 2, userEdit); },
         "mode",
         {65},
         {"reapply", "property:mode"},
         [] (const std::any& v) { return std::any_cast<int> (v) == 0; }},
        {"a key no parameter publishes",
         [] (FakeTransform& t) { t.getProperties().set<bool> (Transform::globalKey, true, userEdit); },
         Transform::globalKey,
         {65},
         {"property:global"},
         [] (const std::any& v) { return !v.has_value(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto transform = makeTransform ({"inversionTransform", 5});
        transform->addParameter (TransformParameter::makeChoice ("mode", "Mode", {"Up", "Down", "Both"}, 0));
        auto sequence = makeSequence();
        addNote (*sequence, 60, 0, 480);
        sequence->attachTransform (transform->getUid(), ActionContext::allClear());
        sequence->reapplyTransforms();
        // Taken before the edit, so the comparison after undo also catches a key that was left
        // behind holding its default value.
        const auto document = transform->serialize();
        undoManager.clearUndoHistory();

        TransformRecorder recorder;
        ScopedObserver<TransformRecorder, Transform> registration (&recorder, transform.get());
        c.edit (*transform);
        EXPECT_EQ (keysOf (sequence->getTransformedNotes()), c.keysEdited);

        recorder.events.clear();
        undoManager.undo();
        // Undo has to take the key out of the map, not write the default into it.
        EXPECT_FALSE (transform->getProperties().contains (c.key));
        EXPECT_EQ (transform->serialize(), document);
        EXPECT_EQ (recorder.events, c.told);
        EXPECT_TRUE (c.isDefault (recorder.lastValue));
        EXPECT_FALSE (ScopedGlobalChange::isActive());
        EXPECT_EQ (transform->getParameters()[0]->getParamData().currentValue.load(), 0.0f);
        EXPECT_EQ (TransformParameter::bigValueToIndex (transform->getParameters()[1]->getParamData().currentBigValue),
                   0);
        // The test does not call reapplyTransforms() after undo, so the return to 65 comes from
        // the undo itself.
        EXPECT_EQ (keysOf (sequence->getTransformedNotes()), std::vector<int> {65});

        recorder.events.clear();
        undoManager.redo();
        EXPECT_TRUE (transform->getProperties().contains (c.key));
        // Redoing "global" is reported inside a global scope, whereas undoing it was not, since
        // the transform was no longer global by then. The key is wrapped in a string_view so that
        // the text is compared and not the pointer.
        EXPECT_EQ (recorder.events.back(),
                   c.told.back() + (std::string_view (c.key) == Transform::globalKey ? ":global" : ""));
        EXPECT_EQ (keysOf (sequence->getTransformedNotes()), c.keysEdited);
    }
}

TEST_F (TransformTest, InitialUpdatesWriteNothingAndAUserEditWritesOneStep)
{
    // Two transforms of one kind with their switch and their choice unset, as a page shows the
    // controls of two clips: each parameter on its own, then grouped by id.
    std::vector<std::shared_ptr<FakeTransform>> transforms;
    std::vector<SerializedData> documents;

    for (int i = 0; i < 2; ++i)
    {
        auto transform = makeTransform ({"inversionTransform", 5});
        transform->addParameter (TransformParameter::makeChoice ("mode", "Mode", {"Up", "Down", "Both"}, 1));
        documents.push_back (transform->serialize());
        transforms.push_back (std::move (transform));
    }

    undoManager.clearUndoHistory();
    TransformRecorder recorder;
    ScopedObserver<TransformRecorder, Transform> registration (&recorder, transforms.front().get());
    std::vector<std::shared_ptr<Parameters::MultiDynamicAttachment>> groups;

    // Sends the initial update from each parameter on its own, then from each group further down.
    // Either one could write a default into an unset property, which would change the document, so
    // both are checked against the documents taken earlier.
    for (const auto& transform : transforms)
        for (const auto& parameter : transform->getParameters())
            parameter->sendInitialUpdate();

    // The index runs over parameters, not transforms: group 0 joins the two bypass switches and
    // group 1 the two choices.
    for (size_t i = 0; i < 2; ++i)
    {
        auto group = std::make_shared<Parameters::MultiDynamicAttachment> (&undoManager);

        for (const auto& transform : transforms)
            group->addAttachment (transform->getParameters()[i]);

        group->sendInitialUpdate();
        groups.push_back (std::move (group));
    }

    for (size_t i = 0; i < transforms.size(); ++i)
        EXPECT_EQ (transforms[i]->serialize(), documents[i]);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_FALSE (undoManager.canUndo());

    // The user's edits write every transform of the group, each edit as one step.
    groups[0]->setValueAsCompleteGesture (1.0f);
    // Sets the choice of both transforms with one call, moving them from the default index 1 to 2.
    groups[1]->setValue (TransformParameter::indexToBigValue (2), true, true);

    for (const auto& transform : transforms)
    {
        EXPECT_TRUE (transform->isBypassed());
        EXPECT_EQ (transform->getProperties().get<int> ("mode", -1), 2);
    }

    // Four properties were written, two in each transform, but each group edit counts as a single
    // step. Two undos are therefore enough to make all the keys absent again, as in the first
    // documents.
    EXPECT_EQ (undoManager.getUndoDescriptions().size(), 2);
    undoManager.undo();
    undoManager.undo();

    for (size_t i = 0; i < transforms.size(); ++i)
        EXPECT_EQ (transforms[i]->serialize(), documents[i]);
}

TEST_F (TransformTest, ResetIsOneUndoStepOrUnrecorded)
{
    auto transform = makeStepped();
    // Moves all three parameters away from their defaults so that the reset has something to
    // change in each.
    transform->steps().setValue (4.0f, true, true);
    transform->mode().setValue (TransformParameter::indexToBigValue (2), true, true);
    transform->getParameters().front()->setValue (1.0f, true, true);
    undoManager.clearUndoHistory();

    // The reset puts steps back to 1, mode to 0 and the bypass to off in one named transaction. A
    // transaction per parameter would leave undo steps behind after the single undo below.
    transform->reset (userEdit);
    EXPECT_EQ (transform->getProperties().get<int> ("steps", 0), 1);
    EXPECT_EQ (transform->getProperties().get<int> ("mode", -1), 0);
    EXPECT_FALSE (transform->isBypassed());
    EXPECT_EQ (lastTransactionName(), "Transform::reset");

    undoManager.undo();
    EXPECT_EQ (transform->getProperties().get<int> ("steps", 0), 4);
    EXPECT_EQ (transform->getProperties().get<int> ("mode", 0), 2);
    EXPECT_TRUE (transform->isBypassed());
    EXPECT_FALSE (undoManager.canUndo()) << "one step";

    undoManager.clearUndoHistory();
    // The undo above brought steps back to 4, so this reset does change a value, yet without a new
    // transaction nothing can be undone.
    transform->reset ({.newTransaction = false});
    EXPECT_EQ (transform->getProperties().get<int> ("steps", 0), 1);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (TransformTest, APublishedPropertyOfTheWrongTypeInADocumentKeepsItsValue)
{
    auto transform = makeStepped();
    // Uses 2 and not the default of 1, so that keeping the value can be told apart from falling
    // back to the default.
    transform->steps().setValue (2.0f, true, true);

    SerializedData properties;
    properties.set ("steps", std::string ("many"));
    // "mode" holds an int, so the float is refused and not cut down to 1. A refused value does not
    // stop the others from loading: the bypass has the right type and is taken.
    properties.set ("mode", 1.5f);
    properties.set ("bypass", true);
    SerializedData document;
    document.set ("properties", properties);

    transform->deserialize (document)();
    EXPECT_EQ (transform->getProperties().get<int> ("steps", 0), 2);
    EXPECT_EQ (transform->getProperties().get<int> ("mode", -1), 0);
    EXPECT_TRUE (transform->isBypassed());
    EXPECT_EQ (transform->steps().getParamData().currentValue.load(), 2.0f);
}

TEST_F (TransformTest, ChainOrderComparesOnlyKindsTheListNames)
{
    struct Case
    {
        const char* first;
        const char* second;
        // Each flag answers whether the first kind sorts strictly before the second in that list.
        // Where a pair is false both ways, the list does not order it: the two share a place, or
        // at least one of them is not named.
        bool chordOrder;
        bool noteOrder;
        bool displayOrder;
    };

    // Divisi counts as bass follow and every pattern kind as one motion kind. Timing is missing from
    // the chord list, chord density from the note list and velocity from the display list.
    constexpr Case cases[] = {
        {"masterTransform", "semitonesModifierTransform", true, true, true},
        {"semitonesModifierTransform", "voiceGroupingTransform", true, false, true},
        {"voiceGroupingTransform", "semitonesModifierTransform", false, true, false},
        {"arpeggioTransform", "octaveModifierTransform", false, true, true},
        {"octaveModifierTransform", "arpeggioTransform", true, false, false},
        {"divisiTransform", "arpeggioTransform", true, false, false},
        {"arpeggioTransform", "divisiTransform", false, true, true},
        {"divisiTransform", "bassFollowTransform", false, false, false},
        {"arpeggioTransform", "strummingTransform", false, false, false},
        {"timingModifierTransform", "humanizeTransform", false, true, false},
        {"masterTransform", "timingModifierTransform", false, true, true},
        {"chordDensityTransform", "humanizeTransform", true, false, false},
        {"humanizeTransform", "chordDensityTransform", false, false, true},
        {"velocityTransform", "humanizeTransform", true, false, false},
        {"humanizeTransform", "velocityTransform", false, true, false},
        {"unlistedTransform", "masterTransform", false, false, false},
        {"masterTransform", "unlistedTransform", false, false, false},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (std::string (testCase.first) + " < " + testCase.second);
        // The comparator works on uids and finds the kinds through the project, so both transforms
        // have to exist there before it is called.
        const auto a = makeTransform ({testCase.first})->getUid();
        const auto b = makeTransform ({testCase.second})->getUid();
        EXPECT_EQ (compareTransforms (project, TransformOrder::getChordTransformOrder()) (a, b), testCase.chordOrder);
        EXPECT_EQ (compareTransforms (project, TransformOrder::getNoteTransformOrder()) (a, b), testCase.noteOrder);
        EXPECT_EQ (compareTransforms (project, TransformOrder::getDisplayTransformOrder()) (a, b),
                   testCase.displayOrder);
        // A uid without a transform has no kind to compare, so the answer is false.
        EXPECT_FALSE (compareTransforms (project, TransformOrder::getNoteTransformOrder()) (a, 9999));
    }
}

TEST_F (TransformTest, AttachingSortsTheChainStablyByKind)
{
    // Timing is not in the chord list, so it stays where it was attached.
    struct Case
    {
        // Picks the list that sorts the chain: the chord list for a chord sequence, the note list
        // otherwise.
        bool isChord;
        std::vector<const char*> attached;
        std::vector<const char*> expected;
    };

    // The first two cases attach the same kinds in the same order, and only the list makes the
    // results differ: semitones come before voice grouping for chords and after it for notes. The
    // last case attaches five kinds in exactly the reverse of their final order.
    const std::vector<Case> cases = {
        {true,
         {"arpeggioTransform", "semitonesModifierTransform", "voiceGroupingTransform"},
         {"semitonesModifierTransform", "voiceGroupingTransform", "arpeggioTransform"}},
        {false,
         {"arpeggioTransform", "semitonesModifierTransform", "voiceGroupingTransform"},
         {"voiceGroupingTransform", "semitonesModifierTransform", "arpeggioTransform"}},
        {true,
         {"timingModifierTransform", "humanizeTransform", "masterTransform"},
         {"timingModifierTransform", "masterTransform", "humanizeTransform"}},
        {false,
         {"velocityTransform", "humanizeTransform", "divisiTransform", "pitchModifierTransform", "masterTransform"},
         {"masterTransform", "pitchModifierTransform", "divisiTransform", "humanizeTransform", "velocityTransform"}},
    };

    for (const auto& testCase : cases)
    {
        auto sequence = makeSequence (testCase.isChord);
        std::map<unsigned int, std::string> names;

        for (const auto* name : testCase.attached)
        {
            const auto uid = makeTransform ({name})->getUid();
            // The sequence reports only uids, so the names are kept here to translate its order
            // back for the comparison.
            names[uid] = name;
            // Transforms are attached one at a time, so each has to find its place among those
            // already in the chain. In the first case semitones go ahead of the arpeggio, and
            // voice grouping then lands between the two.
            sequence->attachTransform (uid, ActionContext::allClear());
        }

        std::vector<std::string> order;
        for (auto uid : sequence->getAttachedTransformUids())
            order.push_back (names[uid]);

        EXPECT_EQ (order, std::vector<std::string> (testCase.expected.begin(), testCase.expected.end()));
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
