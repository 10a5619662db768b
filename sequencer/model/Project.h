#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ClipClipboard.h"
#include "sequencer/notes/Transform.h"
#include "sequencer/notes/VoicingData.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "sequencer/undo/Undoable.h"
#include "theory/scales/ScaleId.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace Quorel::Core::Data
{
class ExpressionSets;
}

namespace Quorel::Core::Sequencer
{
class UndoManager;

/** The root of the sequencer model.

    It owns every arrangement and every transform, hands out their uids from two counters that only
    grow, and keeps the set of global transforms, the clip clipboard, the project scale, the default
    velocity of new notes, and the tempo and time signature the transforms read.

    The project belongs to the message thread: debug builds assert it at every edit and at reading.
    The audio callback touches the project only through setTransportState, three separate atomic
    stores.
*/
class Project : private Utilities::NonCopyable,
                public Serializable,
                public Undoable,
                public ISubject,
                public Properties::Observer
{
public:
    using ArrangementOptions = Sequencer::ArrangementOptions;
    using ArrangementMap = std::map<unsigned int, std::shared_ptr<Arrangement>>;
    using TransformMap = std::map<unsigned int, std::shared_ptr<Transform>>;

    /** Global transform uids, ascending, so that "the first global transform" is stable. */
    using UidSet = std::set<unsigned int>;

    /** Makes a transform of the kind a document or a source transform names (its type name), with
        the given uid, pattern identifier and "serialize" flag; empty for a name it does not know.
    */
    using TransformMaker =
        std::function<std::shared_ptr<Transform> (Project&, UndoManager&, std::string_view typeName, unsigned int uid,
                                                  const juce::Uuid& pattern, bool serialize)>;

    class Observer : public IObserver
    {
    public:
        virtual void onTransformAdded (Project&, unsigned int /*transformUid*/) {}
        virtual void onTransformRemoved (Project&, std::shared_ptr<Transform>) {}
        virtual void onGlobalTransformCreated (Project&, unsigned int /*transformUid*/) {}
        virtual void onArrangementAdded (Project&, unsigned int /*arrangementUid*/) {}
        virtual void onArrangementRemoved (Project&, std::shared_ptr<Arrangement>) {}
        virtual void onScaleChanged (Project&, MusicTheory::ScaleId) {}
    };

    /** What note sequences register with to follow the project scale. Kept apart from the project's
        observers, since the undo history keeps deleted sequences registered: the project's other
        notices (a transform added, say) then never walk them. Told before the observers.
    */
    class ScaleFollowers : public ISubject
    {
    public:
        class Observer : public IObserver
        {
        public:
            virtual void onProjectScaleChanged (MusicTheory::ScaleId) = 0;
        };
    };

    static constexpr double defaultTempo = 120.0;
    static constexpr unsigned int defaultTimeSignatureNumerator = 4;
    static constexpr unsigned int defaultTimeSignatureDenominator = 4;
    static constexpr float initialDefaultVelocity = 110.0f / 127.0f;

    /** The pattern library is kept by reference, not owned. */
    Project (UndoManager& undoManager, Data::ExpressionSets& expressionSets);
    ~Project() override;

    Properties& getProperties() noexcept { return properties; }
    const Properties& getProperties() const noexcept { return properties; }

    Data::ExpressionSets& getExpressionSets() const noexcept { return expressionSets; }
    ClipClipboard& getClipClipboard() noexcept { return clipboard; }

    unsigned int getNextArrangementUid() const noexcept { return nextArrangementUid; }
    unsigned int getNextTransformUid() const noexcept { return nextTransformUid; }

    /** Hands out the next transform uid for a transform made elsewhere (live sync's uid mapping). */
    unsigned int takeNextTransformUid() noexcept { return nextTransformUid++; }

    //==============================================================================
    // Arrangements

    /** Creates an arrangement under "Project::createArrangement"; returned also when applied unrecorded. */
    std::shared_ptr<Arrangement> createArrangement (const ArrangementOptions& options, const ActionContext& ctx);

    std::shared_ptr<Arrangement> getArrangement (unsigned int uid) const;
    const ArrangementMap& getArrangements() const noexcept { return arrangements; }

    /** The first arrangement whose "identifier" is exactly this text, or empty. */
    std::shared_ptr<Arrangement> findArrangementByIdentifier (const std::string& identifier) const;

    /** The clip of that arrangement; the track uid is not consulted. */
    std::shared_ptr<Clip> getClip (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid) const;

    //==============================================================================
    // Transforms

    std::weak_ptr<Transform> getTransform (unsigned int uid) const;

    /** The transform when it exists and is a T (or derived from T). */
    template <typename T>
    std::weak_ptr<T> getTransformAs (unsigned int uid) const
    {
        if (auto transform = getTransform (uid).lock())
            return std::dynamic_pointer_cast<T> (transform);

        return {};
    }

    const TransformMap& getTransforms() const noexcept { return transforms; }

    /** Changes whenever a transform enters or leaves the map; never 0. */
    std::uint64_t getTransformsRevision() const noexcept { return transformsRevision; }
    UidSet getGlobalTransformUids() const { return globalTransformUids; }

    /** The global transform of kind T with the lowest uid, or empty. */
    template <typename T>
    std::weak_ptr<T> getGlobalTransform() const
    {
        for (auto uid : getGlobalTransformUids())
            if (auto transform = getTransformAs<T> (uid).lock())
                return transform;

        return {};
    }

    /** Creates a T (uid, project, undo manager, serialize, extra arguments) under
        "Project::createTransform" and returns its uid. The uid stays used when the creation is undone.
    */
    template <typename T, typename... Args>
    unsigned int createTransform (bool serialize, const ActionContext& ctx, Args&&... args)
    {
        const auto uid = nextTransformUid++;
        auto transform = std::make_shared<T> (uid, *this, *getUndoManager(), serialize, std::forward<Args> (args)...);
        performAddTransform (std::move (transform), ctx);
        return uid;
    }

    /** Creates a global transform of kind T. A new global motion transform replaces the former global
        motion transforms; the new transform is attached to the note-sequence clips on the master
        track of every arrangement that applies global transforms. Every recorded step joins the
        current transaction. Returns 0 when the transform cannot be found afterwards.
    */
    template <typename T, typename... Args>
    unsigned int createGlobalTransform (const ActionContext& ctx, Args&&... args)
    {
        // Its steps join the current transaction; called alone, they are one step of their own.
        std::optional<ScopedTransaction> scope;

        if (ctx.newTransaction)
            scope.emplace (getUndoManager(), "Project::createGlobalTransform");

        const auto formerGlobals = getGlobalTransformUids();
        const auto uid = createTransform<T> (true, joiningContext(), std::forward<Args> (args)...);
        return finishGlobalTransform (uid, formerGlobals, ctx);
    }

    /** A new transform of the same kind as an existing one, with that kind's default settings (the
        caller copies the settings); 0 when the source is gone or its kind cannot be made. A source
        that is gone takes no uid.
    */
    unsigned int createTransform (unsigned int sourceUid, const ActionContext& ctx);

    /** A new transform of the kind the type name names, with its default settings, under
        "Project::createTransform"; 0 when no kind answers to the name.
    */
    unsigned int createTransform (std::string_view typeName, bool serialize, const ActionContext& ctx);

    /** How transforms are made by type name, for duplicates and when a document is read. */
    void setTransformMaker (TransformMaker maker) { transformMaker = std::move (maker); }

    /** Detaches the transform from every note sequence, then removes it, in one transaction. */
    void deleteTransform (unsigned int uid, const ActionContext& ctx);

    /** Gives a note-sequence clip a master transform bound to it, first in its chain. Not recorded:
        placing the clip again makes a new one.
    */
    void attachMasterTransform (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid);

    /** Unbinds and deletes every master transform attached to the clip's note sequence. */
    void removeMasterTransforms (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid);

    /** Every transform binds again to what it watches, as after a load. */
    void observeTransforms();

    //==============================================================================
    // Scale, velocity, tempo

    MusicTheory::ScaleId getScaleId() const;

    /** Records "scaleId"; observers hear onScaleChanged. Setting the same scale records nothing. */
    void setScaleId (const MusicTheory::ScaleId& scaleId);

    ScaleFollowers& getScaleFollowers() noexcept { return scaleFollowers; }

    /** The voicing captured for the "Extracted" voicing mode; empty until one is captured. */
    const Voicing::Data& getExtractedVoicing() const noexcept { return extractedVoicing; }

    /** Replaces the extracted voicing; not recorded, nobody is told. */
    void setExtractedVoicing (const Voicing::Data& voicing) { extractedVoicing = voicing; }

    /** The velocity of new notes as a fraction of 127. */
    float getDefaultVelocity() const noexcept { return defaultVelocity.load(); }

    /** Stores the value limited to 0..1. */
    void setDefaultVelocity (float value) noexcept;

    double getTempo() const noexcept { return tempo.load(); }
    unsigned int getTimeSignatureNumerator() const noexcept { return timeSignatureNumerator.load(); }
    unsigned int getTimeSignatureDenominator() const noexcept { return timeSignatureDenominator.load(); }

    /** Audio thread: three independent stores, no lock and no allocation. */
    void setTransportState (double bpm, unsigned int numerator, unsigned int denominator) noexcept;

    /** The text form of a scale id: both uuids as 32 lowercase hex digits, joined by a comma. */
    static std::string scaleIdToText (const MusicTheory::ScaleId& scaleId);

    /** Reads the text before the first comma and after it as uuids, dashes removed. */
    static MusicTheory::ScaleId scaleIdFromText (const std::string& text);

    //==============================================================================
    // Primitive state changes, run by the undo actions

    void addArrangement (const ActionContext& ctx, const std::shared_ptr<Arrangement>& arrangement);
    void removeArrangement (const ActionContext& ctx, const std::shared_ptr<Arrangement>& arrangement);
    void addTransform (const ActionContext& ctx, const std::shared_ptr<Transform>& transform);
    void removeTransform (const ActionContext& ctx, const std::shared_ptr<Transform>& transform);

    //==============================================================================
    void onPropertyChanged (const Properties& source, const std::string& key, const std::any& value,
                            const std::optional<std::any>& previousValue) override;
    /** Undoing the first scale choice leaves no scale: the sequences that follow the project go
        back to their default.
    */
    void onPropertyRemoved (const Properties& source, const std::string& key, const std::any& oldValue) override;

    /** The project document: properties, the saved transforms and arrangements, ascending by uid,
        and the extracted voicing.
    */
    SerializedData serialize() const override;

    /** Replaces arrangements and transforms without notifying; the link step links transforms
        before arrangements and announces the properties last.
    */
    std::function<void()> deserialize (const SerializedData& data) override;

    std::function<void()> deserializeTransforms (const SerializedData& data);
    std::function<void()> deserializeArrangements (const SerializedData& data);

private:
    /** undoable, notify and update: the steps of a global creation join the current transaction. */
    static constexpr ActionContext joiningContext() noexcept { return {.newTransaction = false}; }

    void performAddTransform (std::shared_ptr<Transform> transform, const ActionContext& ctx);
    unsigned int finishGlobalTransform (unsigned int uid, const UidSet& formerGlobals, const ActionContext& ctx);
    void notifyScaleChanged (MusicTheory::ScaleId scaleId);

    ScaleFollowers scaleFollowers;

    Properties properties;
    std::unique_ptr<ScopedObserver<Project, Properties>> propertiesObserver;
    unsigned int nextArrangementUid = 1;
    ArrangementMap arrangements;
    ClipClipboard clipboard;
    unsigned int nextTransformUid = 1;
    TransformMap transforms;
    std::uint64_t transformsRevision = 1;
    UidSet globalTransformUids;
    Data::ExpressionSets& expressionSets;
    TransformMaker transformMaker;
    Voicing::Data extractedVoicing;
    std::atomic<double> tempo {defaultTempo};
    std::atomic<unsigned int> timeSignatureNumerator {defaultTimeSignatureNumerator};
    std::atomic<unsigned int> timeSignatureDenominator {defaultTimeSignatureDenominator};
    std::atomic<float> defaultVelocity {initialDefaultVelocity};
};

} // namespace Quorel::Core::Sequencer
