/*
 * Turns type names into transform objects and copies a prototype by way of its serialized form.
 * makeTransform holds the one mapping from name to class, and both create and deserialize go
 * through it. create builds, loads and links a copy, gives it its uid and initialises it before
 * the callback sees it. deserialize instead replaces the prototype itself, in a step that the
 * caller runs later.
 */
#include "transforms/core/TransformFactory.h"

#include "sequencer/model/Project.h"
#include "sequencer/undo/UndoManager.h"
#include "transforms/core/MasterTransform.h"
#include "transforms/expression/MelodicTransform.h"
#include "transforms/expression/Performances.h"
#include "transforms/expression/Rhythms.h"
#include "transforms/expression/StrummedSequences.h"
#include "transforms/modifiers/ChordDensity.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/modifiers/Inversion.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/modifiers/Pitch.h"
#include "transforms/modifiers/Semitones.h"
#include "transforms/modifiers/Timing.h"
#include "transforms/modifiers/Velocity.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/BassFollow.h"
#include "transforms/motion/Divisi.h"
#include "transforms/motion/Passages.h"
#include "transforms/motion/Strumming.h"
#include "transforms/voicing/VoicingTransform.h"

namespace Quorel::Core::Sequencer
{
namespace
{
constexpr auto typeKey = "type";
constexpr auto factoryType = "transformFactory";
constexpr auto transformsKey = "transforms";
constexpr auto transformTypeKey = "transformType";
} // namespace

std::shared_ptr<Transform> makeTransform (Project& project, UndoManager& undoManager, std::string_view typeName,
                                          unsigned int uid, const juce::Uuid& pattern, bool serialize)
{
    using Names = Transform::TypeNames;

    // The comparison is by content, so a stored name has to match exactly, including case. A new
    // kind needs a branch here before a document can bring it back.
    if (typeName == Names::master)
        return std::make_shared<MasterTransform> (uid, project, undoManager, serialize);

    using namespace Transforms::Modifiers;

    if (typeName == Names::pitch)
        return std::make_shared<Pitch> (uid, project, undoManager, serialize);

    if (typeName == Names::timing)
        return std::make_shared<Timing> (uid, project, undoManager, serialize);

    if (typeName == Names::inversion)
        return std::make_shared<Inversion> (uid, project, undoManager, serialize);

    if (typeName == Names::semitones)
        return std::make_shared<Semitones> (uid, project, undoManager, serialize);

    if (typeName == Names::octaves)
        return std::make_shared<Octaves> (uid, project, undoManager, serialize);

    if (typeName == Names::humanize)
        return std::make_shared<Humanize::Transform> (uid, project, undoManager, serialize);

    if (typeName == Names::chordDensity)
        return std::make_shared<ChordDensity> (uid, project, undoManager, serialize);

    if (typeName == Names::velocity)
        return std::make_shared<Velocity> (uid, project, undoManager, serialize);

    if (typeName == Names::passage)
        return std::make_shared<Passages::Transform> (uid, project, undoManager, serialize, pattern);

    if (typeName == Names::performances)
        return std::make_shared<Expression::Performances::Transform> (uid, project, undoManager, serialize, pattern);

    if (typeName == Names::rhythms)
        return std::make_shared<Expression::Rhythms::Transform> (uid, project, undoManager, serialize, pattern);

    if (typeName == Names::melodic)
        return std::make_shared<Expression::MelodicTransform> (uid, project, undoManager, serialize, pattern);

    if (typeName == Names::strummedSequences)
        return std::make_shared<Expression::StrummedSequences::Transform> (uid, project, undoManager, serialize,
                                                                           pattern);

    if (typeName == Names::bassFollow)
        return std::make_shared<BassFollow> (uid, project, undoManager, serialize);

    if (typeName == Names::divisi)
        return std::make_shared<Divisi> (uid, project, undoManager, serialize);

    if (typeName == Names::voicing)
        return std::make_shared<Voicing::Transform> (uid, project, undoManager, serialize);

    // The up pattern and the eighth step are only what the object is constructed with; create and
    // deserialize load the stored document afterwards.
    if (typeName == Names::arpeggio)
        return std::make_shared<Arpeggio::Transform> (uid, project, undoManager, serialize, Arpeggio::PatternType::up,
                                                      Arpeggio::StepSize::eighth);

    if (typeName == Names::strumming)
        return std::make_shared<Strumming::Transform> (uid, project, undoManager, serialize,
                                                       Strumming::ProfileType::slow);

    // Both callers in TransformFactory test for this empty result before they touch the transform.
    return {};
}

TransformFactory::TransformFactory (Project& owner, OnCreate callback, std::shared_ptr<Transform> source) :
    project (owner), onCreate (std::move (callback)), prototype (std::move (source))
{
}

std::shared_ptr<Transform> TransformFactory::create (Project& target, unsigned int uid, bool serialize)
{
    if (prototype == nullptr)
        return {};

    // The prototype is serialized again on each call, so a copy reflects its state at that moment.
    const auto document = prototype->serialize();
    const auto typeName = document.get<std::string> (transformTypeKey, {});
    // The target must have an undo manager, since the pointer is dereferenced here. The uid 0 is a
    // placeholder, and the null pattern is one that ExpressionTransform's constructor does not
    // store.
    auto transform = makeTransform (target, *target.getUndoManager(), typeName, 0u, juce::Uuid::null(), serialize);

    if (transform == nullptr)
        return {};

    // Loading comes in two steps, and the second may be empty, hence the test before the call.
    if (auto link = transform->deserialize (document))
        link();

    // Set after loading and linking, so the requested uid wins over anything the document brought,
    // and before initialise, which therefore already runs under the final uid.
    transform->setId (uid);
    transform->initialise();

    // The callback is optional and receives a transform that is loaded and initialised.
    if (onCreate)
        onCreate (transform);

    return transform;
}

SerializedData TransformFactory::serialize() const
{
    SerializedData data;

    // Without a prototype the document stays empty and does not even carry the type entry.
    if (prototype == nullptr)
        return data;

    data.set (typeKey, std::string (factoryType));
    // The prototype's own document is nested here, and the transformType entry inside it is what
    // deserialize later reads to choose the class.
    data.set (transformsKey, prototype->serialize());
    return data;
}

std::function<void()> TransformFactory::deserialize (const SerializedData& data)
{
    // The data is captured by value and may go away before the step runs; the factory is captured
    // by pointer and must still exist then.
    return [this, data]
    {
        const auto* nested = data.getOptional<SerializedData> (transformsKey);
        const auto document = SerializedData::orEmpty (nested);
        const auto typeName = document.get<std::string> (transformTypeKey, {});

        if (typeName.empty())
            return;

        // The prototype is built on the mock undo manager, whereas copies from create get the
        // manager of their target project.
        auto transform =
            makeTransform (project, MockUndoManager::getInstance(), typeName, 0u, juce::Uuid::null(), true);

        if (transform == nullptr)
            return;

        // The link step is kept aside and run only after the new transform has become the
        // prototype, which also keeps the object alive while it runs. The early returns above
        // leave the old prototype in place.
        auto link = transform->deserialize (document);
        prototype = std::move (transform);

        if (link)
            link();
    };
}

} // namespace Quorel::Core::Sequencer
