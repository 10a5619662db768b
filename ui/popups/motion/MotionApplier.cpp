/*
 * Applies a motion picked in the pop-up to selected clips, an existing track, a new track or the
 * whole project. The entry point first settles the target, then resolves the menu path into a
 * Motion, whose type drives which transform is created, searched for or serialized. Clips and the
 * project reuse a transform of the same type where one exists, while the track targets create one
 * transform per clip and also set the track's template document. The work runs inside one
 * transaction scope, and uid 0 stands for "no transform" throughout.
 */
#include "ui/popups/motion/MotionApplier.h"

#include "processor/parameters/GlobalParamSet.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "sequencer/undo/SequencerAction.h"
#include "theory/patterns/ExpressionSets.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/expression/MelodicTransform.h"
#include "transforms/expression/Performances.h"
#include "transforms/expression/Rhythms.h"
#include "transforms/expression/StrummedSequences.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/BassFollow.h"
#include "transforms/motion/Divisi.h"
#include "transforms/motion/Passages.h"
#include "transforms/motion/Strumming.h"

#include <algorithm>
#include <typeinfo>

namespace Quorel::UI::Layout
{
namespace
{
namespace Seq = Core::Sequencer;
using Seq::ActionContext;

constexpr auto selectionPathKey = "expressionSelectionPath";
constexpr auto stepSizeKey = "stepSize";
constexpr auto resolutionKey = "resolution";

/** Swaps a track's transform template, undoably. */
class FactoryDocumentAction : public Seq::SequencerAction
{
public:
    FactoryDocumentAction (std::weak_ptr<Seq::Track> trackToChange, std::optional<Seq::SerializedData> document) :
        SequencerAction ({}), track (std::move (trackToChange)), other (std::move (document))
    {
    }

    bool perform() override { return swap(); }
    bool undo() override { return swap(); }

private:
    // Undo and perform are the same exchange. If the track holds A and the action holds B, perform
    // leaves B on the track and A here, and undo turns that round. A track that no longer exists
    // makes the action report failure.
    bool swap()
    {
        const auto target = track.lock();

        if (target == nullptr)
            return false;

        auto previous = target->getDefaultTransformFactoryDocument();
        target->setDefaultTransformFactoryDocument (std::move (other));
        other = std::move (previous);
        return true;
    }

    // Held weakly so that the undo history does not keep a deleted track alive.
    std::weak_ptr<Seq::Track> track;
    std::optional<Seq::SerializedData> other;
};

bool isMotionTransform (const Seq::Transform& transform)
{
    // The cast also accepts classes derived from MotionTransform, unlike the exact typeid
    // comparison in findGlobal.
    return dynamic_cast<const Seq::MotionTransform*> (&transform) != nullptr;
}

} // namespace

/** A resolved choice: its kind and what identifies it. */
struct MotionApplier::Motion
{
    int articulation = -1; // Motions::Articulation, -1 for an expression set
    int categoryIndex = Seq::Expression::ExpressionTransform::noExpressionType;
    int patternIndex = 0; // arpeggio pattern or strumming profile
    juce::Uuid uuid;      // passage or expression set
    juce::String name;
    std::optional<juce::String> selectionPath; // expression sets chosen from the preview list
    // Set when the path names a menu but no usable item. The Motion is still returned, so a new
    // track can be made for it, but hasTransform turns false.
    bool appliesNothing = false;

    bool isExpression() const noexcept { return articulation < 0; }
    bool hasTransform() const noexcept
    {
        // Chord follow and user track are valid picks that bring no transform. Callers check this
        // before using type(), which would fall through to the melodic type for them.
        return !appliesNothing && articulation != Motions::chordFollow && articulation != Motions::userTrack;
    }

    const std::type_info& type() const
    {
        // The articulation decides first. An expression set has -1 here, reaches the default and
        // is told apart by its category index below, where 0, 2 and 6 have classes of their own
        // and the rest, the "no type" value included, share the melodic one.
        switch (articulation)
        {
            case Motions::arpeggio:
                return typeid (Seq::Arpeggio::Transform);
            case Motions::passages:
                return typeid (Seq::Passages::Transform);
            case Motions::strumming:
                return typeid (Seq::Strumming::Transform);
            case Motions::bassFollow:
                return typeid (Seq::BassFollow);
            case Motions::divisi:
                return typeid (Seq::Divisi);
            default:
                break;
        }

        switch (categoryIndex)
        {
            case 0:
                return typeid (Seq::Expression::Performances::Transform);
            case 2:
                return typeid (Seq::Expression::Rhythms::Transform);
            case 6:
                return typeid (Seq::Expression::StrummedSequences::Transform);
            default:
                return typeid (Seq::Expression::MelodicTransform);
        }
    }

    std::string_view typeName() const
    {
        using Names = Seq::Transform::TypeNames;
        // Has to stay in step with type(): a type added there but not here would be given the
        // melodic name, and makeFactoryDocument would build the wrong prototype.
        const auto& t = type();
        if (t == typeid (Seq::Arpeggio::Transform))
            return Names::arpeggio;
        if (t == typeid (Seq::Passages::Transform))
            return Names::passage;
        if (t == typeid (Seq::Strumming::Transform))
            return Names::strumming;
        if (t == typeid (Seq::BassFollow))
            return Names::bassFollow;
        if (t == typeid (Seq::Divisi))
            return Names::divisi;
        if (t == typeid (Seq::Expression::Performances::Transform))
            return Names::performances;
        if (t == typeid (Seq::Expression::Rhythms::Transform))
            return Names::rhythms;
        if (t == typeid (Seq::Expression::StrummedSequences::Transform))
            return Names::strummedSequences;
        return Names::melodic;
    }
};

MotionApplier::MotionApplier (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse) {}

// There are three outcomes. A Motion means the pick can be carried out, even if it applies
// nothing. No Motion with endsAtOnce set makes apply report that it is not finished. No Motion
// without the flag makes apply return with just the mode filled in.
std::optional<MotionApplier::Motion>
MotionApplier::resolve (const SelectionPath& path, const std::optional<PreviewEntry>& entry, bool& endsAtOnce) const
{
    const auto& library = processor.getProject()->getExpressionSets();
    Motion motion;
    endsAtOnce = false;

    if (path.menu == Motions::articulations)
    {
        // Uses userTrack as the upper limit, so it has to stay the highest articulation value.
        if (path.level1 < 0 || path.level1 > Motions::userTrack)
        {
            endsAtOnce = true;
            return std::nullopt;
        }

        motion.articulation = path.level1;

        switch (path.level1)
        {
            case Motions::arpeggio:
            {
                const auto& names = Seq::Arpeggio::Transform::getPatternNames();
                // An item outside the list, such as -1, is not an error here. The index is kept,
                // but appliesNothing stops it from being cast to a pattern type later.
                motion.appliesNothing = !juce::isPositiveAndBelow (path.item, names.size());
                motion.patternIndex = path.item;
                motion.name = names[path.item];
                break;
            }
            case Motions::passages:
            {
                const auto& passages = library.getPassages();
                // Unlike arpeggio and strumming, a passage without a valid item ends the request,
                // since there would be no uuid to identify it.
                if (!juce::isPositiveAndBelow (path.item, (int) passages.size())
                    || passages[(size_t) path.item] == nullptr)
                {
                    endsAtOnce = true;
                    return std::nullopt;
                }
                motion.uuid = passages[(size_t) path.item]->uuid;
                motion.name = passages[(size_t) path.item]->name;
                break;
            }
            case Motions::strumming:
            {
                const auto& names = Motions::getStrummingProfileNames();
                motion.appliesNothing = !juce::isPositiveAndBelow (path.item, names.size());
                motion.patternIndex = path.item;
                motion.name = names[path.item];
                break;
            }
            case Motions::bassFollow:
                motion.name = "Bass Follow";
                break;
            case Motions::divisi:
                motion.name = "Divisi";
                break;
            default:
                break;
        }

        return motion;
    }

    // The range test needs the expression, mood and genre menus to have consecutive values.
    if (path.menu >= Motions::expressions && path.menu <= Motions::genres)
    {
        // The set comes from the preview entry's uuid and not from the path's levels. Without an
        // entry, or with an unknown uuid, the Motion applies nothing.
        const auto set = entry.has_value() ? library.getExpressionSet (entry->patternUuid) : nullptr;
        motion.appliesNothing = set == nullptr;

        if (set != nullptr)
        {
            motion.uuid = set->uuid;
            motion.name = set->name;
            // This index is what type() later uses to choose the transform class.
            motion.categoryIndex = Seq::Expression::ExpressionTransform::getExpressionTypeIndex (set);
            motion.selectionPath = entry->text;
        }

        return motion;
    }

    return std::nullopt;
}

unsigned int MotionApplier::createTransform (const Motion& motion, bool serialize) const
{
    auto& project = *processor.getProject();
    const ActionContext ctx;
    unsigned int uid = 0;
    // One branch per class, because the type is a template argument. The pattern casts depend on
    // resolve having checked the index, and the last branch takes the melodic type. A class added
    // to type() needs a branch here and in applyGlobal.
    const auto& t = motion.type();

    if (t == typeid (Seq::Arpeggio::Transform))
        uid = project.createTransform<Seq::Arpeggio::Transform> (serialize, ctx,
                                                                 (Seq::Arpeggio::PatternType) motion.patternIndex);
    else if (t == typeid (Seq::Passages::Transform))
        uid = project.createTransform<Seq::Passages::Transform> (serialize, ctx, motion.uuid);
    else if (t == typeid (Seq::Strumming::Transform))
        uid = project.createTransform<Seq::Strumming::Transform> (serialize, ctx,
                                                                  (Seq::Strumming::ProfileType) motion.patternIndex);
    else if (t == typeid (Seq::BassFollow))
        uid = project.createTransform<Seq::BassFollow> (serialize, ctx);
    else if (t == typeid (Seq::Divisi))
        uid = project.createTransform<Seq::Divisi> (serialize, ctx);
    else if (t == typeid (Seq::Expression::Performances::Transform))
        uid = project.createTransform<Seq::Expression::Performances::Transform> (serialize, ctx, motion.uuid);
    else if (t == typeid (Seq::Expression::Rhythms::Transform))
        uid = project.createTransform<Seq::Expression::Rhythms::Transform> (serialize, ctx, motion.uuid);
    else if (t == typeid (Seq::Expression::StrummedSequences::Transform))
        uid = project.createTransform<Seq::Expression::StrummedSequences::Transform> (serialize, ctx, motion.uuid);
    else
        uid = project.createTransform<Seq::Expression::MelodicTransform> (serialize, ctx, motion.uuid);

    // Looking the uid up again confirms that the transform exists, so callers get either a usable
    // uid or 0.
    if (const auto created = project.getTransform (uid).lock())
    {
        if (motion.isExpression() && motion.selectionPath.has_value())
            created->getProperties().set<std::string> (selectionPathKey, motion.selectionPath->toStdString(), ctx);
        return uid;
    }

    return 0;
}

MotionApplier::TransformPtr MotionApplier::findGlobal (const Motion& motion) const
{
    auto& project = *processor.getProject();

    for (const auto uid : project.getGlobalTransformUids())
        if (const auto transform = project.getTransform (uid).lock();
            transform != nullptr && typeid (*transform) == motion.type())
            return transform;

    return nullptr;
}

// Points an existing transform at the new pattern and leaves its other properties, such as bypass
// and timing, as the user set them. Bass follow and divisi have no pattern, so nothing changes for
// them.
void MotionApplier::configure (Seq::Transform& transform, const Motion& motion) const
{
    const ActionContext ctx;
    auto& properties = transform.getProperties();
    const auto& t = motion.type();

    if (t == typeid (Seq::Arpeggio::Transform))
        properties.set<int> (Seq::Arpeggio::Transform::patternKey, motion.patternIndex, ctx);
    else if (t == typeid (Seq::Strumming::Transform))
        properties.set<int> (Seq::Strumming::Transform::profileKey, motion.patternIndex, ctx);
    else if (t == typeid (Seq::Passages::Transform) || motion.isExpression())
    {
        // Expression sets are stored under the same key as passages. Picking the same one again
        // skips the write.
        if (properties.get<juce::Uuid> (Seq::Passages::Transform::patternKey, juce::Uuid::null()) != motion.uuid)
            properties.set<juce::Uuid> (Seq::Passages::Transform::patternKey, motion.uuid, ctx);

        if (motion.isExpression() && motion.selectionPath.has_value())
            properties.set<std::string> (selectionPathKey, motion.selectionPath->toStdString(), ctx);
    }
}

void MotionApplier::applyGlobal (const Motion& motion, Result& result) const
{
    if (!motion.hasTransform())
        return;

    // A global transform of the same type is changed in place, so lastCreatedTransform stays unset
    // and the parameter values below are not applied to it.
    if (const auto existing = findGlobal (motion))
    {
        configure (*existing, motion);
        return;
    }

    auto& project = *processor.getProject();
    auto& parameters = processor.getParameterManager();
    const auto* globals = processor.getGlobalParamSet();
    // Reads as 0 without a global parameter set, which means that the new transform then starts
    // bypassed.
    const auto valueOf = [&] (int index)
    { return globals != nullptr ? parameters.getValue (globals->getParam (index).id) : 0.0f; };

    const ActionContext ctx;
    unsigned int uid = 0;
    const auto& t = motion.type();

    if (t == typeid (Seq::Arpeggio::Transform))
        uid = project.createGlobalTransform<Seq::Arpeggio::Transform> (
            ctx, (Seq::Arpeggio::PatternType) motion.patternIndex);
    else if (t == typeid (Seq::Passages::Transform))
        uid = project.createGlobalTransform<Seq::Passages::Transform> (ctx, motion.uuid);
    else if (t == typeid (Seq::Strumming::Transform))
        uid = project.createGlobalTransform<Seq::Strumming::Transform> (
            ctx, (Seq::Strumming::ProfileType) motion.patternIndex);
    else if (t == typeid (Seq::BassFollow))
        uid = project.createGlobalTransform<Seq::BassFollow> (ctx);
    else if (t == typeid (Seq::Divisi))
        uid = project.createGlobalTransform<Seq::Divisi> (ctx);
    else if (t == typeid (Seq::Expression::Performances::Transform))
        uid = project.createGlobalTransform<Seq::Expression::Performances::Transform> (ctx, motion.uuid);
    else if (t == typeid (Seq::Expression::Rhythms::Transform))
        uid = project.createGlobalTransform<Seq::Expression::Rhythms::Transform> (ctx, motion.uuid);
    else if (t == typeid (Seq::Expression::StrummedSequences::Transform))
        uid = project.createGlobalTransform<Seq::Expression::StrummedSequences::Transform> (ctx, motion.uuid);
    else
        uid = project.createGlobalTransform<Seq::Expression::MelodicTransform> (ctx, motion.uuid);

    const auto created = project.getTransform (uid).lock();

    if (created == nullptr)
        return;

    result.lastCreatedTransform = uid;
    auto& properties = created->getProperties();
    // Power 0 gives bypass true and power 1 gives bypass false, so a new global motion starts in
    // the state the power parameter shows.
    properties.set<bool> (Seq::Transform::bypassKey, valueOf (Parameters::GlobalParamSet::motionPower) == 0.0f, ctx);

    // The timing goes under a different key by type: step size for arpeggios, resolution for
    // passages and expression sets. The float parameter is cut to an int. Strumming, bass follow
    // and divisi take no timing.
    if (t == typeid (Seq::Arpeggio::Transform))
        properties.set<int> (stepSizeKey, (int) valueOf (Parameters::GlobalParamSet::motionArpTiming), ctx);
    else if (t == typeid (Seq::Passages::Transform) || motion.isExpression())
        properties.set<int> (resolutionKey, (int) valueOf (Parameters::GlobalParamSet::motionExpressionTiming), ctx);

    if (motion.isExpression() && motion.selectionPath.has_value())
        properties.set<std::string> (selectionPathKey, motion.selectionPath->toStdString(), ctx);
}

// Takes the motion transforms off a sequence and leaves other kinds, such as octaves, attached. A
// keptUid of 0 spares none, and globalsToo decides whether global motions go as well.
void MotionApplier::detachMotions (Seq::NoteSequence& sequence, unsigned int keptUid, bool globalsToo) const
{
    auto& project = *processor.getProject();
    // A copy of the list, because detaching changes the sequence's own list during the loop.
    const auto attached = sequence.getAttachedTransformUids();

    for (const auto uid : attached)
        if (uid != keptUid)
            if (const auto transform = project.getTransform (uid).lock();
                transform != nullptr && isMotionTransform (*transform) && (globalsToo || !transform->isGlobal()))
                sequence.detachTransform (uid, {});
}

void MotionApplier::lowerOctave (Seq::NoteSequence& sequence) const
{
    using Seq::Transforms::Modifiers::Octaves;

    // Lowers the octave relative to its present value, so 0 becomes -1 and -1 becomes -2. A
    // sequence without an Octaves transform is left alone.
    if (const auto octaves =
            std::dynamic_pointer_cast<Octaves> (sequence.getAttachedTransformOfType (typeid (Octaves), false).lock()))
        octaves->setOctave (octaves->getProperties().get<int> (Octaves::octaveKey, 0) - 1, {});
}

unsigned int MotionApplier::applyToNoteSequence (Seq::NoteSequence& sequence, const Motion& motion,
                                                 bool serialize) const
{
    // A sequence that already has this type keeps its transform and gets the new pattern. The
    // return value is 0 because nothing was created, so the caller's lastCreatedTransform does not
    // change.
    if (const auto found = sequence.getAttachedTransformOfType (motion.type(), true).lock())
    {
        detachMotions (sequence, found->getUid(), false);
        configure (*found, motion);
        return 0;
    }

    detachMotions (sequence, 0, false);
    const auto uid = createTransform (motion, serialize);

    if (uid == 0)
        return 0;

    sequence.attachTransform (uid, {});

    // Reached just for a newly attached bass follow. Picking it again for the same clip takes the
    // branch above and does not lower the octave a second time.
    if (motion.articulation == Motions::bassFollow)
        lowerOctave (sequence);

    return uid;
}

std::optional<Seq::SerializedData> MotionApplier::makeFactoryDocument (const Motion& motion, bool serialize) const
{
    if (!motion.hasTransform())
        return std::nullopt;

    auto& project = *processor.getProject();
    // Built with uid 0 as a model for the document. Passages and expression sets get their uuid
    // here, whereas arpeggio and strumming get their pattern index as a property below.
    auto prototype =
        Seq::makeTransform (project, processor.getUndoManager(), motion.typeName(), 0, motion.uuid, serialize);

    if (prototype == nullptr)
        return std::nullopt;

    // The prototype is filled in with the all-clear context; the undoable change to the track is
    // made by setFactoryDocument once the document is complete.
    const auto quiet = ActionContext::allClear();
    auto& properties = prototype->getProperties();

    if (motion.articulation == Motions::arpeggio)
        properties.set<int> (Seq::Arpeggio::Transform::patternKey, motion.patternIndex, quiet);
    else if (motion.articulation == Motions::strumming)
        properties.set<int> (Seq::Strumming::Transform::profileKey, motion.patternIndex, quiet);

    if (motion.isExpression() && motion.selectionPath.has_value())
        properties.set<std::string> (selectionPathKey, motion.selectionPath->toStdString(), quiet);

    const Seq::TransformFactory factory (project, {}, std::move (prototype));
    return factory.serialize();
}

void MotionApplier::setFactoryDocument (Seq::Track& track, std::optional<Seq::SerializedData> document)
{
    // The action needs a shared pointer to watch the track weakly, so it is fetched from the
    // arrangement by uid. A track the arrangement does not know is skipped.
    const auto shared = track.getArrangement().getTrack (track.getUid());

    if (shared != nullptr)
        processor.getUndoManager().performAction (
            std::make_unique<FactoryDocumentAction> (shared, std::move (document)), transactionName);
}

void MotionApplier::applyToTrack (Seq::Track& track, const Motion& motion, bool serialize, Result& result) const
{
    auto& arrangement = track.getArrangement();

    for (const auto clipUid : track.getClipUids())
    {
        const auto clip = arrangement.getClip (clipUid);
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        if (sequence == nullptr)
            continue;

        // Global motions are detached too, unlike in applyToNoteSequence, so the clip ends up with
        // the track's motion alone.
        detachMotions (*sequence, 0, true);

        if (!motion.hasTransform())
            continue;

        // Each clip gets a transform of its own, and the result remembers the last one.
        if (const auto uid = createTransform (motion, serialize); uid != 0)
        {
            sequence->attachTransform (uid, {});
            result.lastCreatedTransform = uid;

            if (motion.articulation == Motions::bassFollow)
                lowerOctave (*sequence);
        }
    }
}

// Covers the timeline with motion clips cut at scene edges. With scenes at 0 to 8 and 8 to 16 and
// a last main track clip ending at 20, the boundaries are 0, 8, 16 and 20, which gives three
// clips. Overlapping scenes of 0 to 8 and 4 to 12 are cut at 4 and 8 as well. Without scenes there
// is one clip from 0 to the end.
void MotionApplier::populateMotionTrack (Seq::Track& track, const Motion& motion, bool serialize, Result& result) const
{
    auto& arrangement = track.getArrangement();
    const auto master = arrangement.getMasterTrack();

    if (master == nullptr)
        return;

    const auto clipUids = master->getClipUids();

    if (clipUids.empty())
        return;

    auto lastStart = clipUids.front();
    // Finds the clip with the latest start whatever the list order; on equal starts the later one
    // in the list wins.
    for (const auto uid : clipUids)
        if (master->getClipStart (uid) >= master->getClipStart (lastStart))
            lastStart = uid;

    double end = master->getClipStart (lastStart) + master->getClipLength (lastStart);
    std::vector<double> boundaries {0.0};

    for (const auto& [uid, scene] : arrangement.getScenes())
    {
        juce::ignoreUnused (uid);
        end = std::max (end, scene->getEnd());
        boundaries.push_back (scene->start);
        boundaries.push_back (scene->getEnd());
    }

    boundaries.push_back (end);
    // std::unique removes equal neighbours only, so the sort has to come first.
    std::sort (boundaries.begin(), boundaries.end());
    boundaries.erase (std::unique (boundaries.begin(), boundaries.end()), boundaries.end());

    for (size_t i = 0; i + 1 < boundaries.size(); ++i)
    {
        const auto left = boundaries[i], right = boundaries[i + 1];

        if (right <= left)
            continue;

        const auto clipUid = arrangement.createNoteSequenceClip (motion.name.toStdString(), false, {});

        // A motion without a transform still gets its clips, which then stay plain.
        if (motion.hasTransform())
            if (const auto clip = arrangement.getClip (clipUid))
                if (auto* sequence = clip->getNoteSequence())
                    if (const auto uid = createTransform (motion, serialize); uid != 0)
                    {
                        sequence->attachTransform (uid, {});
                        result.lastCreatedTransform = uid;
                    }

        track.attachClip (clipUid, left, right - left, {});
    }
}

// Articulations and expressions are named by the first menu level. Moods and genres use the second
// level, whose names depend on the first. An index outside the list gives "Track".
juce::String MotionApplier::getMotionTrackName (const SelectionPath& path) const
{
    const auto& library = processor.getProject()->getExpressionSets();
    juce::StringArray names;
    int index = -1;

    if (path.menu == Motions::articulations)
    {
        names = Motions::getArticulationNames();
        index = path.level1;
    }
    else if (path.menu == Motions::expressions)
    {
        names = Core::Data::ExpressionSets::getCategoryNames (library.getExpressionsTree());
        index = path.level1;
    }
    else if (path.menu == Motions::moods || path.menu == Motions::genres)
    {
        const auto& tree = path.menu == Motions::moods ? library.getMoodsTree() : library.getGenresTree();
        names = Core::Data::ExpressionSets::getSubcategoryNames (tree, path.level1);
        index = path.level2;
    }

    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String ("Track");
}

MotionApplier::Result MotionApplier::apply (const Components::PopUpComponent::Request& request, bool newTrack,
                                            bool hasClips, const SelectionPath& path,
                                            const std::optional<PreviewEntry>& entry)
{
    // Opened before any change and closed on return, so all actions below fall into the same
    // transaction.
    const Seq::ScopedTransaction scope (processor.getUndoManager(), transactionName);
    Result result;

    // No menu is chosen, so nothing can be applied yet.
    if (path.menu == -1)
    {
        result.finished = false;
        return result;
    }

    auto& project = *processor.getProject();
    const auto arrangement = project.getArrangement ((unsigned int) request.arrangementUid);
    const bool serialize = arrangement != nullptr && arrangement->shouldSerialize();

    // Raw pointers, which rely on the arrangement keeping its clips while the motion is applied.
    // Clips that are missing or hold no note sequence drop out.
    std::vector<Seq::NoteSequence*> sequences;
    if (hasClips && arrangement != nullptr)
        for (const auto clipUid : request.clipUids)
            if (const auto clip = arrangement->getClip ((unsigned int) clipUid))
                if (auto* sequence = clip->getNoteSequence())
                    sequences.push_back (sequence);

    const bool clipMode = hasClips && !sequences.empty();
    const bool trackMode =
        !clipMode && !newTrack && request.trackMode && request.trackUid != 0 && request.arrangementUid != 0;
    // Clips come first, then the track, then a new track, then the project. With newTrack set and
    // usable clips selected, the mode is clips and no track is made.
    result.mode = clipMode ? Mode::clips : trackMode ? Mode::track : newTrack ? Mode::newTrack : Mode::global;

    bool endsAtOnce = false;
    const auto motion = resolve (path, entry, endsAtOnce);

    if (endsAtOnce)
    {
        result.finished = false;
        return result;
    }

    if (!motion.has_value())
        return result;

    result.motionName = motion->hasTransform() ? motion->name : juce::String();

    // Mode global is also what remains when clips were selected but none had a note sequence. The
    // extra hasClips test keeps such a pick from changing the whole project.
    if (result.mode == Mode::global && !newTrack && !hasClips)
        applyGlobal (*motion, result);
    else if (clipMode && motion->hasTransform())
        for (auto* sequence : sequences)
            if (const auto uid = applyToNoteSequence (*sequence, *motion, serialize); uid != 0)
                result.lastCreatedTransform = uid;

    if (result.mode == Mode::newTrack)
    {
        // The new track goes into the main arrangement, whatever arrangement the request names,
        // and so takes its serialize flag from there.
        auto* main = processor.getMainArrangement();

        if (main == nullptr)
            return result;

        Seq::TrackOptions options;
        options.isMaster = false;
        options.name = getMotionTrackName (path).toStdString();
        options.detached = path.menu == Motions::articulations && path.level1 == Motions::userTrack;
        const auto trackUid = main->createTrack (options, {});

        if (const auto track = main->getTrack (trackUid))
        {
            result.newTrackUid = trackUid;

            // A pick without a transform, such as the user track, yields no document, and the new
            // track keeps the template it was created with.
            if (auto document = makeFactoryDocument (*motion, main->shouldSerialize()))
                setFactoryDocument (*track, std::move (document));

            populateMotionTrack (*track, *motion, main->shouldSerialize(), result);
        }
    }
    else if (result.mode == Mode::track && arrangement != nullptr)
    {
        if (const auto track = arrangement->getTrack ((unsigned int) request.trackUid);
            track != nullptr && motion->hasTransform())
        {
            setFactoryDocument (*track, makeFactoryDocument (*motion, serialize));
            applyToTrack (*track, *motion, serialize, result);
        }
    }

    return result;
}

} // namespace Quorel::UI::Layout
