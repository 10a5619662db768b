#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/notes/Note.h"
#include "sequencer/notes/NoteData.h"
#include "sequencer/notes/Transform.h"
#include "sequencer/notes/TransformedNote.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/Undoable.h"
#include "theory/scales/ScaleId.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Chord;
class Scale;
} // namespace Quorel::Core::MusicTheory

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Chord;
class Project;
class ProjectObserver;

/** The note content of a clip: the notes the user or a generator wrote, the chord flag, the ordered
    list of attached transforms, and what is derived from them (the transformed notes that play and
    three chord snapshots).

    A chord sequence (property "isChord") stands for one chord lasting the whole clip: its notes all
    start at 0 with length -1, time deltas are ignored, and only it derives chord values.

    Every public edit records undoable actions under "NoteSequence::..." transaction names. The
    actions call back into the inner note and transform operations, which recompute and notify as
    the action's context asks. The sequence belongs to the message thread: debug builds assert it
    at every edit, notification and reading.
*/
class NoteSequence : private Utilities::NonCopyable,
                     public Undoable,
                     public ISubject,
                     public Serializable,
                     public Transform::Observer,
                     public Properties::Observer
{
public:
    struct Options
    {
        bool detached = false;
        bool isChord = false;
    };

    class Observer : public IObserver
    {
    public:
        /** Notes or transforms changed and the transformed notes were recomputed (when asked). */
        virtual void onNoteSequenceChanged (NoteSequence&) {}

        /** An attached transform changed and the transformed notes differ from before. */
        virtual void onTransformedNotesChanged (NoteSequence&) {}

        /** The attached transform list changed. */
        virtual void onTransformsChanged (NoteSequence&) {}

        virtual void onNoteSequencePropertyChanged (NoteSequence&, const std::string& /*key*/,
                                                    const std::any& /*value*/,
                                                    const std::optional<std::any>& /*oldValue*/)
        {
        }

        /** A new chord value was built from the notes, or its scale changed. */
        virtual void onChordChanged (NoteSequence&) {}

        /** A new chord value was built after the master transform, transposition and velocity. */
        virtual void onSlaveChordChanged (NoteSequence&) {}

        /** A new chord value was built after the chord-shaping transforms, or its scale changed. */
        virtual void onTransformedChordChanged (NoteSequence&) {}
    };

    /** Notes by uid; ordered so that every "first" or "last" note is the same from run to run. */
    using NoteMap = std::map<std::uint32_t, std::shared_ptr<Note>>;
    using NoteList = std::vector<std::shared_ptr<Note>>;
    using ChordValue = std::optional<std::shared_ptr<Chord>>;

    NoteSequence (Arrangement& arrangement, UndoManager& undoManager, const Options& options);
    ~NoteSequence() override;

    //==============================================================================
    bool isChord() const;
    bool isDetached() const;

    Properties& getProperties() noexcept { return properties; }
    const Properties& getProperties() const noexcept { return properties; }

    Arrangement& getArrangement() const noexcept { return arrangement; }
    Project& getProject() const;
    UndoManager& getUndoManager() const noexcept { return undoManager; }

    const NoteMap& getNotes() const noexcept { return notes; }

    /** The note with this uid, or empty. */
    std::shared_ptr<Note> getNote (std::uint32_t uid) const;

    /** The uid the next created note receives. */
    std::uint32_t getNextNoteUid() const noexcept { return nextNoteUid; }

    const std::vector<TransformedNote>& getTransformedNotes() const noexcept { return transformedNotes; }
    const std::vector<TransformedNote>& getMasterTransformedNotes() const noexcept { return masterNotes; }
    const std::vector<TransformedNote>& getTransformedChordNotes() const noexcept { return transformedChordNotes; }
    const std::vector<TransformedNote>& getSlaveChordNotes() const noexcept { return slaveChordNotes; }
    const std::list<std::uint32_t>& getAttachedTransformUids() const noexcept { return attachedTransformUids; }

    /** The chord of the notes themselves; engaged on a chord sequence only. */
    const ChordValue& getChord() const noexcept { return chord; }
    /** The chord after the master transform, transposition and velocity. */
    const ChordValue& getSlaveChord() const noexcept { return slaveChord; }
    /** The chord after every chord-shaping transform. */
    const ChordValue& getTransformedChord() const noexcept { return transformedChord; }

    /** While set, transform change notifications are ignored; set it around a batch of transform edits. */
    void setReapplySuspended (bool shouldBeSuspended) noexcept { reapplySuspended = shouldBeSuspended; }
    bool isReapplySuspended() const noexcept { return reapplySuspended; }

    /** How often the transforms were run over the notes since the sequence was made. */
    std::uint64_t getReapplicationCount() const noexcept { return reapplications; }

    SerializedData serialize() const override;
    std::function<void()> deserialize (const SerializedData& data) override;

    //==============================================================================
    // Note queries

    /** All notes, ascending by key, then by velocity (stable over uid order). */
    NoteList getSortedNotes() const;

    /** The notes of this sequence behind the given transformed notes, once per uid, in input order. */
    NoteList getSourceNotes (const std::vector<TransformedNote>& transformed) const;

    /** True on a chord sequence with an effective chord-shaping transform attached: edits then apply
        to the shaped chord, which becomes the sequence's notes.
    */
    bool isChordDestructive() const;

    //==============================================================================
    // Note edits

    /** Creates one note; empty when nothing was created (length -1 on a plain sequence). */
    std::shared_ptr<Note> createNote (const NoteData& data, const ActionContext& ctx);

    /** Copies the notes (from any sequence) into new notes of this one, at the same places. */
    NoteList copySelection (const NoteList& sourceNotes, const ActionContext& ctx);

    void deleteSelection (const NoteList& notesToDelete, const ActionContext& ctx);

    /** The editors' delete, on the notes they show. */
    void deleteNotes (const std::vector<TransformedNote>& shownNotes, const ActionContext& ctx);

    /** Moves, transposes, stretches or changes the velocity of the notes the editor shows.

        The key delta is limited so that no key leaves 0..127; velocities stay within 1..127.
    */
    void changeDelta (const std::vector<TransformedNote>& shownNotes, std::int8_t keyDelta, std::int8_t velocityDelta,
                      double startDelta, double lengthDelta, const ActionContext& ctx);

    /** The same on the given notes, without chord handling. */
    void changeDelta (const NoteList& notesToChange, std::int8_t keyDelta, std::int8_t velocityDelta, double startDelta,
                      double lengthDelta, const ActionContext& ctx);

    /** Sets the velocity of the notes, limited to 1..127. */
    void setVelocity (const NoteList& notesToChange, std::uint8_t velocity, const ActionContext& ctx);

    /** Splits a note at a position strictly inside it; returns the uid of the new right-hand note, or 0. */
    std::uint32_t splitNote (std::uint32_t uid, double position, const ActionContext& ctx);

    /** Frees [start, start + length) on one key: notes reaching into the range are cut at its edges,
        and what lies inside is deleted. The parts before and after the range stay.
    */
    void clearRange (double start, double length, std::uint8_t key, const ActionContext& ctx);

    /** Copies part of another sequence onto this one, overwriting what lies under each copied note. */
    void copyNotesFrom (const NoteSequence& source, double sourceStart, double targetStart,
                        std::optional<double> sourceEnd, std::optional<double> targetEnd, const ActionContext& ctx);

    /** Replaces every note by one chord note (start 0, length -1) per distinct key, at the project's
        default velocity.
    */
    void setChord (const std::vector<std::uint8_t>& keys, const ActionContext& ctx);
    void setChord (const Chord& chordValue, const ActionContext& ctx);

    /** Sets the notes of a music-theory chord, rebuilds the chord value and recomputes when asked. */
    void setFromChord (const MusicTheory::Chord& theoryChord, const ActionContext& ctx);

    //==============================================================================
    // Inner note operations, run by the undoable actions

    /** Puts each note in the map under its uid (a uid already there keeps its note). */
    void addNoteSelection (const ActionContext& ctx, const NoteList& notesToAdd);

    /** Removes each note's uid from the map; absent uids are ignored. */
    void removeNoteSelection (const ActionContext& ctx, const NoteList& notesToRemove);

    /** Empties the map, then adds the notes. */
    void replaceNotes (const ActionContext& ctx, const NoteList& newNotes);

    /** Makes the map hold exactly the given values, then recomputes and notifies as replaceNotes does.
        Notes whose uid is in the map take the values in place, so actions and views holding them
        stay valid; the others are added as fresh copies, so the snapshot itself is never changed.
    */
    void restoreNotes (const ActionContext& ctx, const std::vector<Note>& snapshot);

    /** Sends onNoteSequenceChanged. */
    void notifyNoteSequenceChanged();

    /** Sends onTransformsChanged. */
    void notifyTransformsChanged();

    //==============================================================================
    // Attached transforms

    /** Appends an existing transform of the project (the list is then kept in kind order). */
    void attachTransform (std::uint32_t uid, const ActionContext& ctx);

    /** Inserts an existing transform at the front, when it is not attached yet. */
    void attachTransformToBegin (std::uint32_t uid, const ActionContext& ctx);

    void detachTransform (std::uint32_t uid, const ActionContext& ctx);

    /** Detaches everything and deletes from the project the non-global transforms nobody else uses. */
    void removeTransforms (const ActionContext& ctx, bool quiet);

    /** Attaches the project's global transforms, when the arrangement applies them. */
    void attachGlobalTransforms (const ActionContext& ctx);
    void detachGlobalTransforms (const ActionContext& ctx);

    //==============================================================================
    // Detaching from the master track

    /** Detaching freezes what the clip plays into its own notes ("NoteSequence::detachClip");
        reattaching gives the clip back to the master track and drops them
        ("NoteSequence::reattachClip").
    */
    void setDetached (bool detached, const ActionContext& ctx);

    /** Inner steps of the two actions: the flags, the global transforms and the modifiers. */
    void detach (const ActionContext& ctx);
    void reattach (const ActionContext& ctx);

    /** Attaches a modifier of each kind that stays active on a detached clip and is not attached yet;
        the uids made.
    */
    std::vector<std::uint32_t> createMissingModifiers (const ActionContext& ctx);

    /** Recomputes with update and tells of changed transforms and notes with notify. */
    void recompute (const ActionContext& ctx) { recomputeAndNotify (ctx, true); }

    /** A note made from the values under the next uid, not added. */
    std::shared_ptr<Note> makeDetachedNote (const NoteData& data) { return makeNote (data); }

    /** Inner operations of the transform actions. */
    void addTransform (const ActionContext& ctx, const std::shared_ptr<Transform>& transform, bool atBegin);
    void replaceTransforms (const ActionContext& ctx, const std::list<std::shared_ptr<Transform>>& transforms);

    /** The attached transforms that exist, in list order. */
    std::list<std::shared_ptr<Transform>> getAttachedTransforms() const;

    bool isTransformAttached (std::uint32_t uid) const;

    /** The first attached transform of the given kind; empty when none. */
    std::weak_ptr<Transform> getAttachedTransformOfType (const std::type_info& type, bool skipGlobal) const;

    /** The first attached transform of a motion kind; empty when none. */
    std::weak_ptr<Transform> getAttachedMotionTransform (bool skipGlobal) const;

    /** True when no attached transform is an effective motion kind whose notes keep their own lengths. */
    bool hasNoActiveMotionTransform() const;

    /** The largest step resolution of the effective attached transforms, or -1. */
    double getMaxTransformResolution() const;

    //==============================================================================
    // Derived notes and chords

    /** Runs the notes through the attached transforms and takes the chord snapshots. Returns whether
        the chord value or the transformed notes changed.
    */
    bool reapplyTransforms();

    bool updateChord();
    bool updateSlaveChord (std::vector<TransformedNote>& notesToLink);
    bool updateTransformedChord (std::vector<TransformedNote>& notesToLink);

    void onTransformNeedsReapply (Transform& transform) override;

    void onPropertyChanged (const Properties& source, const std::string& key, const std::any& value,
                            const std::optional<std::any>& oldValue) override;

    /** Chooses the scale the chords are spelled against: the project's, or one of the sequence's own. */
    void setScale (const MusicTheory::ScaleId& scaleId, bool followProject);

    MusicTheory::ScaleId getScaleId() const;

    /** The display name of the clip's chord, optionally with " / " and the bass note. */
    std::string getChordName (bool withBass) const;

    /** Writes the transformed notes as MIDI on channel 1, in ticks relative to offset.

        maxLength -1 means no limit. A velocity of 0 or more is used for every note (limited to
        1/127..1, since a note-on of velocity 0 reads as a note-off); a negative one keeps each
        note's own velocity.
    */
    void addToMidiSequence (juce::MidiMessageSequence& out, double maxLength, bool skipRepeats, double offset,
                            float velocity) const;

    /** Copies sorted stably by start, then by key. */
    std::vector<TransformedNote> getSortedTransformedNotes() const;
    std::vector<TransformedNote> getSortedTransformedChordNotes() const;

    //==============================================================================
    /** A velocity limited to 1..127. */
    static std::uint8_t limitVelocity (int velocity) noexcept;

    /** The part of a key delta that keeps every one of the notes within 0..127. */
    static std::int8_t limitKeyDelta (const NoteList& notesToMove, std::int8_t keyDelta) noexcept;

    /** Copies times, key, velocity and chord link, leaving the uid. */
    static void copyNoteValues (Note& target, const Note& source);

    static bool isMasterKind (const Transform& transform);

private:
    /** Follows the project's scale from now on, unless the sequence does already. */
    void observeProject();

    friend class NoteSequenceChordDestructiveAction;

    std::shared_ptr<Note> makeNote (const NoteData& data);
    std::shared_ptr<Note> createNoteFrom (const NoteData& data, const ActionContext& ctx, bool revertTransforms);
    NoteList resolve (const NoteList& given) const;
    NoteList findNotesContaining (std::uint8_t key, double position) const;
    bool updateSnapshot (ChordValue& value, std::vector<TransformedNote>& kept,
                         std::vector<TransformedNote>& notesToLink);
    std::shared_ptr<Transform> findTransform (std::uint32_t uid) const;

    /** The attached transforms in chain order. Looked up in the project again only after the chain
        or the project's transforms changed: every run of the chain asks for them.
    */
    std::vector<std::shared_ptr<Transform>> getChain() const;

    /** The chain's uids changed. */
    void chainChanged() noexcept { ++chainRevision; }
    std::shared_ptr<MusicTheory::Scale> findEffectiveScale() const;
    std::uint8_t getDefaultNoteVelocity() const;
    void sortAttachedTransforms();
    void recomputeAndNotify (const ActionContext& ctx, bool transformsChanged);

    UndoManager& undoManager;
    Arrangement& arrangement;
    Properties properties;
    ScopedObserver<NoteSequence, Properties> propertiesObserver {this, &properties};
    std::unique_ptr<ProjectObserver> projectObserver;
    std::uint32_t nextNoteUid = 1;
    NoteMap notes;
    std::vector<TransformedNote> masterNotes;
    std::vector<TransformedNote> transformedChordNotes;
    std::vector<TransformedNote> slaveChordNotes;
    std::vector<TransformedNote> transformedNotes;
    std::vector<std::unique_ptr<ScopedObserver<NoteSequence, Transform>>> transformObservers;
    std::list<std::uint32_t> attachedTransformUids;
    ChordValue chord;
    ChordValue slaveChord;
    ChordValue transformedChord;
    std::shared_ptr<MusicTheory::Scale> ownScale;
    std::optional<MusicTheory::ScaleId> defaultScaleId;
    bool announcingLoadedProperties = false;
    bool reapplySuspended = false;
    // Set while a batch holds a reapply this sequence asked for: only then does its destructor
    // reach the undo manager, which may itself be going (its history owns sequences).
    bool reapplyWaiting = false;
    std::uint64_t reapplications = 0;
    std::uint64_t chainRevision = 1;
    mutable std::uint64_t resolvedChainRevision = 0, resolvedTransformsRevision = 0;
    mutable std::vector<std::weak_ptr<Transform>> resolvedChain;
};

} // namespace Quorel::Core::Sequencer
