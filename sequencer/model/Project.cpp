/*
 * Holds a project's arrangements and transforms by uid, and creates, deletes, saves and loads
 * them. Creating and deleting go through actions handed to performAction, while the add and remove
 * methods change the maps and tell the observers. Loading has two phases: deserialize fills the
 * maps and returns a function that links the objects to one another afterwards. A transform is
 * registered before a note sequence attaches it and detached before it is removed. The scale lives
 * in the properties, and its changes reach the observers from there.
 */
#include "sequencer/model/Project.h"

#include "sequencer/document/LinkSteps.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/actions/ProjectAddArrangementAction.h"
#include "sequencer/model/actions/ProjectAddTransformAction.h"
#include "sequencer/model/actions/ProjectRemoveTransformAction.h"
#include "sequencer/notes/ScopedGlobalChange.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace Quorel::Core::Sequencer
{

namespace
{
using LinkSteps::runInOrder;

/** The note sequences that have the transform attached, taken before any of them is edited. */
std::vector<std::pair<std::shared_ptr<Clip>, NoteSequence*>>
collectSequencesWith (const Project::ArrangementMap& arrangements, unsigned int transformUid)
{
    // Each raw pointer points into its clip's content, so the clip's shared_ptr travels with it
    // and keeps the clip alive while the caller edits.
    std::vector<std::pair<std::shared_ptr<Clip>, NoteSequence*>> result;

    for (const auto& arrangementEntry : arrangements)
        for (const auto& clipEntry : arrangementEntry.second->getClips())
            if (auto* sequence = clipEntry.second->getNoteSequence();
                sequence != nullptr && sequence->isTransformAttached (transformUid))
                result.emplace_back (clipEntry.second, sequence);

    return result;
}
} // namespace

//==============================================================================
Project::Project (UndoManager& undoManager, Data::ExpressionSets& patternLibrary) :
    Undoable (&undoManager), properties (&undoManager),
    propertiesObserver (std::make_unique<ScopedObserver<Project, Properties>> (this, &properties)), clipboard (*this),
    expressionSets (patternLibrary)
{
}

Project::~Project() = default;

//==============================================================================
std::shared_ptr<Arrangement> Project::createArrangement (const ArrangementOptions& options, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto uid = nextArrangementUid++;
    // nextArrangementUid only moves up, here and in loading, so an arrangement that is removed
    // does not free its uid for another.
    auto arrangement = std::make_shared<Arrangement> (*this, uid, *getUndoManager(), options);
    performAction (std::make_unique<ProjectAddArrangementAction> (ctx, *this, arrangement),
                   "Project::createArrangement");
    return arrangement;
}

std::shared_ptr<Arrangement> Project::getArrangement (unsigned int uid) const
{
    auto it = arrangements.find (uid);
    return it != arrangements.end() ? it->second : nullptr;
}

std::shared_ptr<Arrangement> Project::findArrangementByIdentifier (const std::string& identifier) const
{
    for (const auto& entry : arrangements)
        if (entry.second->getIdentifier() == identifier)
            return entry.second;

    return {};
}

std::shared_ptr<Clip> Project::getClip (unsigned int arrangementUid, unsigned int, unsigned int clipUid) const
{
    // The middle uid takes no part: a clip is looked up in its arrangement alone, so one that lies
    // on no track is found too.
    const auto arrangement = getArrangement (arrangementUid);
    return arrangement != nullptr ? arrangement->getClip (clipUid) : nullptr;
}

//==============================================================================
std::weak_ptr<Transform> Project::getTransform (unsigned int uid) const
{
    auto it = transforms.find (uid);
    // The map keeps ownership. An unknown uid gives an empty weak_ptr, so one null test after
    // lock() covers both a missing and a deleted transform.
    return it != transforms.end() ? std::weak_ptr<Transform> (it->second) : std::weak_ptr<Transform> {};
}

// The new transform takes the type, the pattern and the serialize flag of the source; no other
// property is copied here. Returns 0 when the source is unknown or no transform can be made.
unsigned int Project::createTransform (unsigned int sourceUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto source = getTransform (sourceUid).lock();

    if (source == nullptr)
        return 0;

    const auto uid = nextTransformUid++;

    // Only the pattern kinds hold a "pattern"; every other kind is made with the null identifier.
    const auto pattern = source->getProperties().get<juce::Uuid> (ModelKeys::pattern, juce::Uuid::null());
    auto transform = transformMaker != nullptr ? transformMaker (*this, *getUndoManager(), source->getTypeName(), uid,
                                                                 pattern, source->shouldSerialize())
                                               : nullptr;

    if (transform == nullptr)
        return 0;

    performAddTransform (std::move (transform), ctx);
    return uid;
}

unsigned int Project::createTransform (std::string_view typeName, bool serialize, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (transformMaker == nullptr)
        return 0;

    // Only read here, and taken by the increment below once the transform exists. With the counter
    // at 7, a failed creation returns 0 and leaves 7; a successful one returns 7 and leaves 8.
    const auto uid = nextTransformUid;
    auto transform = transformMaker (*this, *getUndoManager(), typeName, uid, juce::Uuid::null(), serialize);

    if (transform == nullptr)
        return 0;

    ++nextTransformUid;
    performAddTransform (std::move (transform), ctx);
    return uid;
}

void Project::performAddTransform (std::shared_ptr<Transform> transform, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    performAction (std::make_unique<ProjectAddTransformAction> (ctx, *this, std::move (transform)),
                   "Project::createTransform");
}

// Marks a registered transform as global, deletes the former globals it replaces and attaches it
// to the clips of the master tracks. formerGlobals must be a set taken beforehand, not
// globalTransformUids itself, because removeTransform erases from that one while the loop below
// runs. ctx decides only whether observers are told; the steps use contexts of their own.
unsigned int Project::finishGlobalTransform (unsigned int uid, const UidSet& formerGlobals, const ActionContext& ctx)
{
    const auto transform = getTransform (uid).lock();

    if (uid == 0 || transform == nullptr)
        return 0;

    transform->getProperties().set (ModelKeys::global, true,
                                    ActionContext {.undoable = false, .newTransaction = false});

    const ScopedGlobalChange globalChange (true);
    // addTransform enters a uid here only when the transform is global at that moment, so one that
    // is marked afterwards has to be entered by hand.
    globalTransformUids.insert (uid);

    // A new global motion replaces the former ones; a global voicing replaces nothing.
    for (auto formerUid : formerGlobals)
        if (const auto former = getTransform (formerUid).lock(); former != nullptr && transform->isMotion (*former))
            deleteTransform (formerUid, joiningContext());

    // Walks a copy of the map, so a change to arrangements during the attaching cannot invalidate
    // the loop.
    for (const auto& entry : ArrangementMap (arrangements))
    {
        const auto& arrangement = entry.second;
        const auto master = arrangement->shouldApplyGlobalMotionTransform() ? arrangement->getMasterTrack() : nullptr;

        if (master == nullptr)
            continue;

        for (auto clipUid : master->getClipUids())
            if (const auto clip = arrangement->getClip (clipUid))
                if (auto* sequence = clip->getNoteSequence())
                    sequence->attachTransform (uid, joiningContext());
    }

    if (ctx.notify)
        notifyObservers<Project::Observer> ([this, uid] (Project::Observer* o)
                                            { o->onGlobalTransformCreated (*this, uid); });

    return uid;
}

void Project::deleteTransform (unsigned int uid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto transform = getTransform (uid).lock();

    if (transform == nullptr)
        return;

    // Detaching and removing are one undo step of their own, also when nothing is attached anywhere
    // (the removal alone would otherwise join whatever transaction came before).
    std::optional<ScopedTransaction> scope;

    // The scope opens before the first detachment and closes on return, so the detachments and the
    // removal fall inside it together.
    if (ctx.newTransaction)
        scope.emplace (getUndoManager(), "Project::deleteTransform");

    // A transform no sequence holds (a clip's own, detached as its clip is deleted) needs no search.
    if (transform->getAttachmentCount() > 0)
        for (const auto& [clip, sequence] : collectSequencesWith (arrangements, uid))
            sequence->detachTransform (uid, ctx);

    // The removal must join the detachments instead of asking for a transaction of its own, which
    // would split the step. When ctx wants no new transaction, no scope exists and the removal
    // joins whatever the caller has open.
    auto removal = ctx;
    removal.newTransaction = false;
    performAction (std::make_unique<ProjectRemoveTransformAction> (removal, *this, transform),
                   "Project::deleteTransform");
}

void Project::attachMasterTransform (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto arrangement = getArrangement (arrangementUid);
    const auto clip = arrangement != nullptr ? arrangement->getClip (clipUid) : nullptr;
    // A clip has no note sequence until its content is set, so this has to be called after that;
    // earlier calls return without attaching anything.
    auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

    if (sequence == nullptr || transformMaker == nullptr)
        return;

    // undoable is off for both the registration and the attachment, so neither is recorded as an
    // undo step.
    constexpr ActionContext context {.undoable = false, .newTransaction = false};
    const auto uid = nextTransformUid++;
    auto transform = transformMaker (*this, *getUndoManager(), Transform::TypeNames::master, uid, juce::Uuid::null(),
                                     arrangement->shouldSerialize());

    // The type is checked as well as the pointer, since a transform of another kind must not get
    // the binding keys below. The uid is used up by then and is simply skipped.
    if (transform == nullptr || transform->getTypeName() != Transform::TypeNames::master)
        return;

    performAddTransform (transform, context);

    // The binding keys of the master transform.
    transform->getProperties().set<unsigned int> ("arrangementUid", arrangementUid, ActionContext::allClear());
    transform->getProperties().set<unsigned int> ("trackUid", trackUid, ActionContext::allClear());
    transform->getProperties().set<unsigned int> ("clipUid", clipUid, ActionContext::allClear());

    // The three keys must be set first, as they name the clip to bind to; the sequence gets the
    // transform only after this.
    transform->observe();
    sequence->attachTransformToBegin (uid, context);
}

void Project::removeMasterTransforms (unsigned int arrangementUid, unsigned int, unsigned int clipUid)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto arrangement = getArrangement (arrangementUid);
    const auto clip = arrangement != nullptr ? arrangement->getClip (clipUid) : nullptr;
    auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

    if (sequence == nullptr)
        return;

    constexpr ActionContext context {.undoable = false, .newTransaction = false};

    for (const auto& transform : sequence->getAttachedTransforms())
    {
        if (transform->getTypeName() != Transform::TypeNames::master)
            continue;

        // Unbound while it is still attached and registered; the two calls below then take away
        // its attachment and its entry in the map.
        transform->unbind();
        // Detached from its own clip first, the deletion searches the other clips only when one of
        // them holds the transform too.
        sequence->detachTransform (transform->getUid(), context);
        deleteTransform (transform->getUid(), context);
    }
}

void Project::observeTransforms()
{
    // The copy of the map keeps each transform alive and the loop valid even if observing one
    // changes transforms.
    for (const auto& entry : TransformMap (transforms))
        entry.second->observe();
}

//==============================================================================
std::string Project::scaleIdToText (const MusicTheory::ScaleId& scaleId)
{
    // Uuid::toString writes 32 hex digits without dashes, so the comma stands at index 32.
    return (scaleId.rootNoteUuid.toString() + "," + scaleId.scaleTypeUuid.toString()).toStdString();
}

MusicTheory::ScaleId Project::scaleIdFromText (const std::string& text)
{
    // For "A,B" comma is 1, first is "A" and second is "B". Without a comma find gives npos, so
    // first takes the whole text and second stays empty.
    const auto comma = text.find (',');
    const auto first = text.substr (0, comma);
    const auto second = comma != std::string::npos ? text.substr (comma + 1) : std::string {};

    // Dashes are removed, so ids in dashed form are read as well as the plain ones scaleIdToText
    // writes.
    const auto toUuid = [] (const std::string& part)
    { return juce::Uuid (juce::String (part).removeCharacters ("-")); };

    return {toUuid (first), toUuid (second)};
}

MusicTheory::ScaleId Project::getScaleId() const
{
    return scaleIdFromText (properties.get<std::string> (ModelKeys::scaleId, {}));
}

// Only writes the property. Observers hear of it through onPropertyChanged, which is also how a
// loaded scale is announced, so nothing is notified here directly.
void Project::setScaleId (const MusicTheory::ScaleId& scaleId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    properties.set (ModelKeys::scaleId, scaleIdToText (scaleId), ActionContext {});
}

// Clamped before it is stored: 1.4 becomes 1.0 and -0.2 becomes 0.0.
void Project::setDefaultVelocity (float value) noexcept { defaultVelocity.exchange (std::clamp (value, 0.0f, 1.0f)); }

void Project::setTransportState (double bpm, unsigned int numerator, unsigned int denominator) noexcept
{
    tempo.store (bpm);
    timeSignatureNumerator.store (numerator);
    timeSignatureDenominator.store (denominator);
}

//==============================================================================
void Project::addArrangement (const ActionContext& ctx, const std::shared_ptr<Arrangement>& arrangement)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (arrangement == nullptr)
        return;

    const auto uid = arrangement->getUid();
    arrangements.try_emplace (uid, arrangement);

    if (ctx.notify)
        notifyObservers<Project::Observer> ([this, uid] (Project::Observer* o) { o->onArrangementAdded (*this, uid); });
}

void Project::removeArrangement (const ActionContext& ctx, const std::shared_ptr<Arrangement>& arrangement)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (arrangement == nullptr)
        return;

    // Clips refer to their arrangement by plain reference, so the clipboard lets go of its copies
    // before the arrangement leaves the map.
    clipboard.onArrangementRemoved (arrangement->getUid());
    arrangements.erase (arrangement->getUid());

    // getArrangement no longer finds the uid at this point, so observers get the arrangement
    // itself, whereas onArrangementAdded can pass just the uid.
    if (ctx.notify)
        notifyObservers<Project::Observer> ([this, &arrangement] (Project::Observer* o)
                                            { o->onArrangementRemoved (*this, arrangement); });
}

void Project::addTransform (const ActionContext& ctx, const std::shared_ptr<Transform>& transform)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (transform == nullptr)
        return;

    const auto uid = transform->getUid();
    transforms.try_emplace (uid, transform);
    ++transformsRevision;

    if (transform->isGlobal())
        globalTransformUids.insert (uid);

    // Runs after the map holds the transform, so it can be found by its uid during the call, and
    // before observers hear of it. The test keeps a transform that is added again from being
    // initialised twice.
    if (!transform->isInitialised())
        transform->initialise();

    if (ctx.notify)
        notifyObservers<Project::Observer> ([this, uid] (Project::Observer* o) { o->onTransformAdded (*this, uid); });
}

void Project::removeTransform (const ActionContext& ctx, const std::shared_ptr<Transform>& transform)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (transform == nullptr)
        return;

    transforms.erase (transform->getUid());
    ++transformsRevision;

    if (transform->isGlobal())
        globalTransformUids.erase (transform->getUid());

    if (ctx.notify)
        notifyObservers<Project::Observer> ([this, &transform] (Project::Observer* o)
                                            { o->onTransformRemoved (*this, transform); });
}

//==============================================================================
void Project::onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                                 const std::optional<std::any>&)
{
    if (key != ModelKeys::scaleId)
        return;

    // The pointer form of any_cast gives nullptr for another type instead of throwing, so a value
    // that is not a std::string is ignored.
    if (const auto* text = std::any_cast<std::string> (&value))
        notifyScaleChanged (scaleIdFromText (*text));
}

void Project::onPropertyRemoved (const Properties&, const std::string& key, const std::any&)
{
    if (key != ModelKeys::scaleId)
        return;

    // Passes on what getScaleId now reads, not the value that was removed.
    notifyScaleChanged (getScaleId());
}

void Project::notifyScaleChanged (MusicTheory::ScaleId scaleId)
{
    scaleFollowers.notifyObservers<ScaleFollowers::Observer> ([scaleId] (ScaleFollowers::Observer* o)
                                                              { o->onProjectScaleChanged (scaleId); });
    notifyObservers<Project::Observer> ([this, scaleId] (Project::Observer* o) { o->onScaleChanged (*this, scaleId); });
}

// The uid counters are not written, because loading raises them again from the uids it reads.
// Objects that are not to be saved are filtered out, so the lists can be shorter than the maps.
SerializedData Project::serialize() const
{
    SerializedData data;
    data.set (ModelKeys::type, std::string (ModelKeys::projectType));
    data.set (ModelKeys::properties, properties.serialize());

    std::vector<SerializedData> transformDocuments;
    transformDocuments.reserve (transforms.size());

    for (const auto& entry : transforms)
        if (entry.second->shouldSerialize())
            transformDocuments.push_back (entry.second->serialize());

    data.set (ModelKeys::transforms, std::move (transformDocuments));

    std::vector<SerializedData> arrangementDocuments;
    arrangementDocuments.reserve (arrangements.size());

    for (const auto& entry : arrangements)
        if (entry.second->shouldSerialize())
            arrangementDocuments.push_back (entry.second->serialize());

    data.set (ModelKeys::arrangements, std::move (arrangementDocuments));
    data.set (ModelKeys::extractedVoicing, extractedVoicing.serialize());
    return data;
}

// Returns the second phase as a function the caller has to run: until then the objects stand in
// the maps but are not linked. The function uses this project, which must therefore outlive it.
std::function<void()> Project::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    clipboard.clear();
    // The maps are emptied directly, without actions or notifications. nextArrangementUid and
    // nextTransformUid keep their values, so the loaded objects can only push them up.
    transforms.clear();
    ++transformsRevision;
    arrangements.clear();
    globalTransformUids.clear();

    const auto* propertiesDocument = data.getOptional<SerializedData> (ModelKeys::properties);
    auto propertiesStep = properties.deserialize (SerializedData::orEmpty (propertiesDocument));

    // A document without a voicing keeps the one the project has.
    const auto* voicingDocument = data.getOptional<SerializedData> (ModelKeys::extractedVoicing);
    auto voicingStep = extractedVoicing.deserialize (SerializedData::orEmpty (voicingDocument));
    auto transformsStep = deserializeTransforms (data);
    auto arrangementsStep = deserializeArrangements (data);

    // Transforms link first, so note sequences find them; the properties come last, so a loaded
    // scale is announced after every arrangement has been read.
    // Moved in one by one: a braced list would copy every step, and with them every captured document.
    std::vector<std::function<void()>> steps;
    steps.reserve (6);
    steps.push_back (std::move (transformsStep));
    steps.push_back (std::move (arrangementsStep));
    steps.push_back (std::move (voicingStep));
    // Master transforms bind to their clips once every arrangement is linked. The clips computed
    // their notes before that, so the arrangements that hold master transforms are refreshed
    // afterwards, main track first.
    steps.push_back (
        [this]
        {
            observeTransforms();

            // A set, so an arrangement with several master transforms is refreshed once: uids 2, 2
            // and 5 give two refreshes. A missing key reads as 0, a uid that
            // deserializeArrangements does not enter.
            std::set<unsigned int> boundArrangements;

            for (const auto& entry : transforms)
                if (entry.second->getTypeName() == Transform::TypeNames::master)
                    boundArrangements.insert (entry.second->getProperties().get<unsigned int> ("arrangementUid", 0u));

            for (auto arrangementUid : boundArrangements)
                if (const auto arrangement = getArrangement (arrangementUid))
                    arrangement->refreshClips();
        });
    steps.push_back (std::move (propertiesStep));
    return runInOrder (std::move (steps));
}

std::function<void()> Project::deserializeTransforms (const SerializedData& data)
{
    const auto* documents = data.getOptional<std::vector<SerializedData>> (ModelKeys::transforms);

    if (documents == nullptr || transformMaker == nullptr)
        return [] {};

    std::vector<std::shared_ptr<Transform>> loaded;
    std::vector<std::function<void()>> steps;

    for (const auto& document : *documents)
    {
        const auto typeName = document.get<std::string> (ModelKeys::transformType, {});
        // Made with uid 0 for the moment; deserialize reads the real one, so uid is taken after
        // that call.
        auto transform = transformMaker (*this, *getUndoManager(), typeName, 0u, juce::Uuid::null(), true);

        if (transform == nullptr)
            continue;

        auto step = transform->deserialize (document);
        const auto uid = transform->getUid();

        // A second transform under a uid would never be reached; it is dropped whole, so it neither
        // initialises nor binds to anything.
        if (transforms.find (uid) != transforms.end())
            continue;

        // Entered directly and not through addTransform, which would initialise and announce the
        // transform before the others are read.
        transforms.emplace (uid, transform);
        ++transformsRevision;

        if (transform->isGlobal())
            globalTransformUids.insert (uid);

        // Keeps the counter above every loaded uid: at 5, a loaded 12 raises it to 13, and a later
        // 3 leaves it there.
        if (uid >= nextTransformUid)
            nextTransformUid = uid + 1;

        steps.push_back (std::move (step));
        loaded.push_back (std::move (transform));
    }

    // Every step runs before the first initialise, so a transform initialises when all of them are
    // linked. The captured shared_ptrs keep the transforms alive until then. Empty steps are
    // passed over, as calling one would throw.
    return [steps = std::move (steps), loaded = std::move (loaded)]
    {
        for (const auto& step : steps)
            if (step)
                step();

        for (const auto& transform : loaded)
            if (!transform->isInitialised())
                transform->initialise();
    };
}

std::function<void()> Project::deserializeArrangements (const SerializedData& data)
{
    const auto* documents = data.getOptional<std::vector<SerializedData>> (ModelKeys::arrangements);

    if (documents == nullptr)
        return [] {};

    std::vector<std::function<void()>> steps;

    for (const auto& document : *documents)
    {
        // As with transforms, the uid is known only after deserialize. A document that fails the
        // check below loses its step too, so a rejected arrangement is never linked.
        auto arrangement = std::make_shared<Arrangement> (*this, 0u, *getUndoManager(), ArrangementOptions {});
        auto step = arrangement->deserialize (document);
        const auto uid = arrangement->getUid();

        // An arrangement without uid, or a second one under a uid, could never be found again.
        if (uid == 0 || arrangements.find (uid) != arrangements.end())
            continue;

        arrangements.emplace (uid, arrangement);

        if (uid >= nextArrangementUid)
            nextArrangementUid = uid + 1;

        // The step captures its arrangement, which therefore stays alive until it has been linked.
        steps.push_back (
            [arrangement, step = std::move (step)]
            {
                if (step)
                    step();
            });
    }

    return runInOrder (std::move (steps));
}

} // namespace Quorel::Core::Sequencer
