/*
 * Keeps a sequence's stored notes in a map by uid and derives from them the notes that are played.
 * Public edits hand an action to performAction, while the inner operations change the map or the
 * transform list directly and then go through recomputeAndNotify. reapplyTransforms is the centre:
 * it copies the stored notes, runs the attached transforms over the copies in list order and, for
 * a chord, takes the slave and transformed chord snapshots on the way. Transforms are held by uid
 * and looked up in the project, so a lookup may find none. The methods that assert it belong to
 * the message thread.
 */
#include "sequencer/notes/NoteSequence.h"

#include "sequencer/document/LinkSteps.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/ProjectObserver.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformOrder.h"
#include "sequencer/notes/actions/NoteAddAction.h"
#include "sequencer/notes/actions/NoteChangeDeltaAction.h"
#include "sequencer/notes/actions/NoteRemoveAction.h"
#include "sequencer/notes/actions/NoteReplaceAction.h"
#include "sequencer/notes/actions/NoteSequenceChordDestructiveAddAction.h"
#include "sequencer/notes/actions/NoteSequenceChordDestructiveDeleteAction.h"
#include "sequencer/notes/actions/NoteSequenceChordDestructiveDeltaAction.h"
#include "sequencer/notes/actions/NoteSequenceDetachAction.h"
#include "sequencer/notes/actions/NoteSequenceReattachAction.h"
#include "sequencer/notes/actions/NoteSetLengthAction.h"
#include "sequencer/notes/actions/NoteSetVelocityAction.h"
#include "sequencer/notes/actions/TransformAddAction.h"
#include "sequencer/notes/actions/TransformRemoveAction.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/core/Chord.h"
#include "theory/core/NotesData.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <tuple>

namespace Quorel::Core::Sequencer
{
namespace
{
constexpr auto defaultScaleName = "C Major scale";

// Document keys of a sequence.
constexpr auto noteSequenceType = "noteSequence";
constexpr auto notesKey = "notes";
constexpr auto attachedTransformsKey = "attachedTransforms";
// JUCE counts MIDI channels from 1 to 16, so this is the first channel.
constexpr int midiChannel = 1;
// In ticks. It applies to a note of negative length when no maximum length is given: starting at
// 480, the note ends at 1440.
constexpr double chordNoteSoundingLength = 960.0;

// The kinds the chord snapshots and the MIDI writer tell apart, by their document names.
constexpr std::string_view slaveKindNames[] = {Transform::TypeNames::master, Transform::TypeNames::semitones,
                                               Transform::TypeNames::velocity};

// The list also decides note-offs: addToMidiSequence asks hasNoActiveMotionTransform, and a kind
// missing here does not count as motion there.
constexpr std::string_view motionKindNames[] = {
    Transform::TypeNames::arpeggio,          Transform::TypeNames::strumming,  Transform::TypeNames::passage,
    Transform::TypeNames::performances,      Transform::TypeNames::melodic,    Transform::TypeNames::rhythms,
    Transform::TypeNames::strummedSequences, Transform::TypeNames::bassFollow, Transform::TypeNames::divisi};

// Motion kinds that hold the chord's notes rather than giving each note its own length.
constexpr std::string_view chordSustainingKindNames[] = {
    Transform::TypeNames::strumming, Transform::TypeNames::bassFollow, Transform::TypeNames::divisi};

template <size_t N>
bool isOneOf (const Transform& transform, const std::string_view (&names)[N])
{
    const auto name = transform.getTypeName();
    return std::find (std::begin (names), std::end (names), name) != std::end (names);
}

// A run of these kinds at the head of the chain holds back the slave chord snapshot in
// reapplyTransforms; the first other kind, masters aside, triggers it.
bool isSlaveKind (const Transform& transform) { return isOneOf (transform, slaveKindNames); }
bool isMotionKind (const Transform& transform) { return isOneOf (transform, motionKindNames); }
bool sustainsChord (const Transform& transform) { return isOneOf (transform, chordSustainingKindNames); }

/** A vector copy that keeps every field; assigning TransformedNotes element-wise would not. */
std::vector<TransformedNote> copyOf (const std::vector<TransformedNote>& source)
{
    return std::vector<TransformedNote> (source);
}

/** Sorted through an index, since moving TransformedNotes by assignment would not carry every field. */
std::vector<TransformedNote> sortedByStartThenKey (const std::vector<TransformedNote>& source)
{
    std::vector<size_t> order (source.size());
    std::iota (order.begin(), order.end(), size_t {0});
    // Equal start and key keep their source order. Notes at (0, key 64), (480, key 60) and (0, key
    // 60) give the index order 2, 0, 1.
    std::stable_sort (order.begin(), order.end(),
                      [&source] (auto a, auto b) {
                          return std::tie (source[a].start, source[a].key) < std::tie (source[b].start, source[b].key);
                      });

    std::vector<TransformedNote> result;
    result.reserve (source.size());

    for (auto index : order)
        result.push_back (source[index]);

    return result;
}

// The tolerance is relative, one epsilon of the larger magnitude: near 960 ticks that is about
// 2e-13, enough for rounding noise and nothing more. An infinity equals only itself, and NaN
// equals nothing.
bool approximatelyEqual (double a, double b)
{
    if (!std::isfinite (a) || !std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// Compares exactly and position by position, so a changed order counts as a difference. Chord
// links are not looked at, which is why the callers compare the chord separately.
bool sameTimedNotes (const std::vector<TransformedNote>& a, const std::vector<TransformedNote>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].velocity != b[i].velocity || a[i].length != b[i].length
            || a[i].start != b[i].start)
            return false;

    return true;
}

// Order plays no part: keys {64, 60} match a chord of {60, 64}, while {60} alone fails on the
// size. A match lets the chord object stay, so a new pointer signals new keys.
bool chordHoldsKeys (const Chord& chordValue, const std::vector<std::uint8_t>& keys)
{
    const auto midiNotes = chordValue.getMidiNotes();

    if (midiNotes.size() != keys.size())
        return false;

    return std::all_of (keys.begin(), keys.end(),
                        [&midiNotes] (auto key)
                        { return std::find (midiNotes.begin(), midiNotes.end(), key) != midiNotes.end(); });
}

std::vector<std::uint8_t> keysOf (const std::vector<TransformedNote>& notes)
{
    std::vector<std::uint8_t> keys;
    keys.reserve (notes.size());

    for (const auto& note : notes)
        keys.push_back (note.key);

    return keys;
}

// Works on its own copy, so the caller's context keeps its flag. Steps after the first use the
// result to join the transaction that the first one opened.
ActionContext withoutNewTransaction (ActionContext ctx)
{
    ctx.newTransaction = false;
    return ctx;
}

ActionContext withoutNotify (ActionContext ctx)
{
    ctx.notify = false;
    return ctx;
}

/** Opens a named scope for an operation made of several actions, so that it undoes as one step. */
std::optional<ScopedTransaction> openScopeFor (UndoManager& undoManager, const ActionContext& ctx, const char* name)
{
    // The caller must keep the result in a local until its last action is done. Building in place
    // means that ScopedTransaction need not be movable.
    if (ctx.undoable && ctx.newTransaction)
        return std::optional<ScopedTransaction> (std::in_place, undoManager, std::string (name));

    return std::nullopt;
}

// Both ends are excluded, so a note from 0 to 480 does not contain 480. A chord note of length -1
// ends before it starts and contains no position.
bool isContainedStrictly (const Note& note, double position)
{
    return note.start < position && position < note.start + note.length;
}
} // namespace

//==============================================================================
NoteSequence::NoteSequence (Arrangement& owner, UndoManager& manager, const Options& options) :
    Undoable (&manager), undoManager (manager), arrangement (owner), properties (&manager)
{
    // The built-in library never changes once loaded, so the default is looked up once, by the
    // first sequence made. Sequences keep a copy of its id, not a share of the scale, so that
    // nothing of the library is left to free at exit.
    static const auto builtInDefault = []
    {
        const auto scale = MusicTheory::ScalesData::loadBuiltIn().getScaleByName (juce::String (defaultScaleName));
        // Stays empty when the library has no scale of that name; getScaleId then hands out the
        // project's id even if it is null.
        return scale != nullptr ? std::optional<MusicTheory::ScaleId> (scale->getScaleId()) : std::nullopt;
    }();
    defaultScaleId = builtInDefault;

    if (options.isChord)
    {
        // An engaged optional around a null pointer means "a chord, not built yet", whereas an
        // empty optional means plain notes. updateChord and the snapshots fill these in.
        chord.emplace();
        slaveChord.emplace();
        transformedChord.emplace();
    }

    // The detached flag goes in first and silently, so that whatever reacts to the announcement of
    // isChord already reads the right value; reapplyTransforms depends on both.
    properties.set<bool> (ModelKeys::detached, options.detached, ActionContext::allClear());
    properties.set<bool> (ModelKeys::isChord, options.isChord, ActionContext::notifyOnly());
    observeProject();
}

NoteSequence::~NoteSequence()
{
    // The waiting run captures this, so it is withdrawn before the object goes; otherwise the end
    // of the batch would call into a destroyed sequence.
    if (reapplyWaiting)
        undoManager.cancelDeferred (this);
    transformObservers.clear();
    projectObserver.reset();
}

void NoteSequence::observeProject()
{
    // An existing observer is kept, so repeated calls do not register twice. setScale drops it for
    // a sequence with its own scale and calls here to bring it back.
    if (projectObserver == nullptr)
        projectObserver = std::make_unique<ProjectObserver> (*this, getProject());
}

bool NoteSequence::isChord() const { return properties.get<bool> (ModelKeys::isChord, false); }

bool NoteSequence::isDetached() const { return properties.get<bool> (ModelKeys::detached, false); }

Project& NoteSequence::getProject() const { return arrangement.getProject(); }

std::shared_ptr<Note> NoteSequence::getNote (std::uint32_t uid) const
{
    auto it = notes.find (uid);
    return it != notes.end() ? it->second : nullptr;
}

// The lower bound is 1 because MIDI reads a note-on of velocity 0 as a note-off. So 0 becomes 1
// and 200 becomes 127.
std::uint8_t NoteSequence::limitVelocity (int velocity) noexcept
{
    return (std::uint8_t) std::clamp (velocity, 1, 127);
}

// Shrinks the step until it fits every note, which keeps the intervals between them. Keys 60 and
// 120 moved by 12 leave room for 67 and 7, so both move by 7. The step can shrink to 0 but never
// changes sign, and the int arithmetic avoids the 8-bit wrap of the keys.
std::int8_t NoteSequence::limitKeyDelta (const NoteList& notesToMove, std::int8_t keyDelta) noexcept
{
    int delta = keyDelta;

    for (const auto& note : notesToMove)
    {
        if (delta > 0)
            delta = std::max (0, std::min (delta, 127 - (int) note->key));
        else if (delta < 0)
            delta = std::min (0, std::max (delta, -(int) note->key));
    }

    return (std::int8_t) delta;
}

// Leaves the uid alone: the target sits in the note map under its own uid, and the two must agree.
void NoteSequence::copyNoteValues (Note& target, const Note& source)
{
    target.start = source.start;
    target.length = source.length;
    target.key = source.key;
    target.velocity = source.velocity;
    target.chord = source.chord;
}

bool NoteSequence::isMasterKind (const Transform& transform)
{
    return transform.getTypeName() == Transform::TypeNames::master;
}

//==============================================================================
// Document

SerializedData NoteSequence::serialize() const
{
    SerializedData data;
    data.reserveCapacity (5);
    data.set (ModelKeys::type, std::string (noteSequenceType));
    data.set (ModelKeys::properties, properties.serialize());

    std::vector<SerializedData> noteDocuments;
    noteDocuments.reserve (notes.size());

    for (const auto& [uid, note] : notes)
        noteDocuments.push_back (note->serialize());

    data.set (notesKey, std::move (noteDocuments));
    // Stands beside the properties because deserialize reads this top-level value to decide how
    // the notes are to be loaded.
    data.set (ModelKeys::isChord, isChord());

    // Only the uids are written, in chain order; the transforms belong to the project. deserialize
    // asks for exactly this vector type.
    std::vector<unsigned int> transformUids (attachedTransformUids.begin(), attachedTransformUids.end());
    data.set (attachedTransformsKey, std::move (transformUids));
    return data;
}

namespace
{
/** The notes a sequence document holds, in stored order. */
NoteSequence::NoteList readStoredNotes (const SerializedData& data)
{
    NoteSequence::NoteList result;

    if (const auto* noteDocuments = data.getOptional<std::vector<SerializedData>> (notesKey))
    {
        result.reserve (noteDocuments->size());

        for (const auto& noteDocument : *noteDocuments)
        {
            // Starts from uid 0, which readFields leaves in place when the document has no uid.
            // The link step takes 0 as the sign that a chord note needs a fresh one.
            auto note = std::make_shared<Note> (0u, 0.0, 0.0, (std::uint8_t) 0, (std::uint8_t) 0);
            note->readFields (noteDocument);
            result.push_back (std::move (note));
        }
    }

    return result;
}
} // namespace

// Loads in two phases. What depends on the document alone is read at once; the returned step
// attaches transforms, so it must run when the project can find them by uid. That step captures
// this, so the sequence has to outlive it.
std::function<void()> NoteSequence::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    notes.clear();
    // Emptying the list this way gives each transform that is still found its attachment count
    // back and ends its observation, which a plain clear of the uids would not do.
    replaceTransforms (ActionContext::allClear(), {});

    std::vector<std::function<void()>> linkSteps;

    const auto* propertiesDocument = data.getOptional<SerializedData> (ModelKeys::properties);
    linkSteps.push_back (properties.deserialize (SerializedData::orEmpty (propertiesDocument)));

    auto readNotes = readStoredNotes (data);

    // Raises the counter above every stored uid, so that later notes cannot collide: stored uids 3
    // and 7 leave it at 8 or more. It is never lowered.
    for (const auto& note : readNotes)
        nextNoteUid = std::max (nextNoteUid, note->getId() + 1);

    // The link step keeps only what it reads of the document, not the document itself.
    const auto loadedAsChord = data.get<bool> (ModelKeys::isChord, false);
    const auto* storedTransformUids = data.getOptional<std::vector<unsigned int>> (attachedTransformsKey);
    auto transformUids = storedTransformUids != nullptr ? *storedTransformUids : std::vector<unsigned int> {};

    // A detached sequence's notes are what it played, frozen: they load as stored, chord or not.
    const auto* detachedValue = properties.getAny (ModelKeys::detached);
    // The pointer form of any_cast yields null for a value of another type instead of throwing, so
    // a flag that is not a bool counts as not detached.
    const auto* loadedDetached = detachedValue != nullptr ? std::any_cast<bool> (detachedValue) : nullptr;
    const auto asChordNotes = loadedAsChord && !(loadedDetached != nullptr && *loadedDetached);

    // Plain notes go in now, silently: they depend on nothing but the document. Stored notes come
    // in uid order, so each goes in at the end. Without transforms to find, they are derived now
    // too, which leaves the link step the announcements.
    std::shared_ptr<NoteList> loaded;

    if (asChordNotes)
    {
        // The list is shared because std::function needs a copyable callable; copies of the link
        // step then refer to one list.
        loaded = std::make_shared<NoteList> (std::move (readNotes));
    }
    else
    {
        // std::move is only a cast at this point, so the order in which the arguments are
        // evaluated does not matter. If two stored notes have the same uid, the first one stays.
        for (auto& note : readNotes)
            notes.emplace_hint (notes.end(), note->getId(), std::move (note));

        if (transformUids.empty())
            reapplyTransforms();
    }

    return [this, loadedAsChord, transformUids = std::move (transformUids), loaded = std::move (loaded),
            linkSteps = LinkSteps::runInOrder (std::move (linkSteps))]() mutable
    {
        // A detached chord sequence comes here with loaded null: its notes are already in the map
        // and must stay as they are.
        if (loadedAsChord && loaded != nullptr)
        {
            // One chord note per key, the first stored one, under its stored uid and velocity, so
            // that the sequence writes the document it was read from. A note without a usable uid
            // takes a fresh one, above every stored uid.
            NoteList chordNotes;
            std::set<std::uint8_t> keys;
            std::set<std::uint32_t> uids;

            // With the counter at 9, stored notes (uid 5, key 60), (uid 5, key 64), (uid 0, key
            // 67) and (uid 8, key 60) become uids 5, 9 and 10; the last is dropped because its key
            // is taken.
            for (const auto& note : *loaded)
            {
                if (!keys.insert (note->key).second)
                    continue;

                const auto uid =
                    note->getId() != 0 && uids.insert (note->getId()).second ? note->getId() : nextNoteUid++;
                // Stored start and length are ignored, since a chord note begins at 0 and lasts to
                // the end of its clip.
                chordNotes.push_back (
                    std::make_shared<Note> (uid, 0.0, -1.0, note->key, limitVelocity (note->velocity)));
            }

            replaceNotes (ActionContext::allClear(), chordNotes);
        }

        if (!transformUids.empty())
        {
            std::set<unsigned int> seen;

            // Linked without recomputing: the notes are computed once, below, with the whole list.
            for (auto uid : transformUids)
            {
                if (!seen.insert (uid).second)
                    continue;

                // A uid the project does not know is passed over, and so it is absent when the
                // sequence is next written.
                if (auto transform = findTransform (uid))
                    addTransform (ActionContext::allClear(), transform, false);
            }
        }

        if (loadedAsChord || !transformUids.empty())
            reapplyTransforms();

        // The loaded properties are announced next: the transforms were just applied with the
        // loaded "isChord", so its announcement needs no second pass.
        announcingLoadedProperties = true;
        // The guard lowers the flag on an exception too. Left up, it would make onPropertyChanged
        // take a later first value of isChord for a loaded one and skip the recomputation.
        const auto announced = juce::ScopeGuard {[this] { announcingLoadedProperties = false; }};
        linkSteps();
        loaded.reset();
    };
}

//==============================================================================
// Note queries

NoteSequence::NoteList NoteSequence::getSortedNotes() const
{
    NoteList result;
    result.reserve (notes.size());

    for (const auto& [uid, note] : notes)
        result.push_back (note);

    // The order is by key and then velocity, not by time; equal notes stay in map order.
    // updateChord relies on it to get the keys from low to high.
    std::stable_sort (result.begin(), result.end(),
                      [] (const auto& a, const auto& b)
                      { return std::tie (a->key, a->velocity) < std::tie (b->key, b->velocity); });
    return result;
}

// Several shown notes can come from one stored note, and each stored note is returned once, at its
// first appearance, so that an edit does not hit it twice. Source uids 4, 4 and 9, with 9 not
// held, give note 4 alone.
NoteSequence::NoteList NoteSequence::getSourceNotes (const std::vector<TransformedNote>& transformed) const
{
    NoteList result;
    std::set<std::uint32_t> taken;

    for (const auto& shown : transformed)
        if (auto note = getNote (shown.sourceUid); note != nullptr && taken.insert (shown.sourceUid).second)
            result.push_back (note);

    return result;
}

// True when an effective transform changes which keys the chord has. A shown key then need not
// match a stored one, so adding, deleting and moving by key take the destructive actions instead.
bool NoteSequence::isChordDestructive() const
{
    if (!isChord())
        return false;

    for (auto uid : attachedTransformUids)
        if (auto transform = findTransform (uid);
            transform != nullptr && transform->modifiesChord() && transform->isEffective())
            return true;

    return false;
}

//==============================================================================
// Note edits

std::shared_ptr<Note> NoteSequence::makeNote (const NoteData& data)
{
    // The uid is used up at once, even if the note is never added, so gaps in the numbering are
    // normal.
    return std::make_shared<Note> (nextNoteUid++, data.start, data.length, data.key, data.velocity);
}

// Callers may pass copies or notes removed since. Matching by uid gives back the objects the map
// really holds, each once; nulls and unknown uids fall out.
NoteSequence::NoteList NoteSequence::resolve (const NoteList& given) const
{
    NoteList result;
    std::set<std::uint32_t> taken;

    for (const auto& note : given)
        if (note != nullptr)
            if (auto held = getNote (note->getId()); held != nullptr && taken.insert (note->getId()).second)
                result.push_back (held);

    return result;
}

std::shared_ptr<Note> NoteSequence::createNote (const NoteData& data, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return createNoteFrom (data, ctx, true);
}

std::shared_ptr<Note> NoteSequence::createNoteFrom (const NoteData& data, const ActionContext& ctx,
                                                    bool revertTransforms)
{
    auto record = data;

    // -1 is the mark for "to the end of the clip", which belongs to chords alone. A chord forces
    // it on every new note, and a plain sequence refuses a record that carries it.
    if (isChord())
        record.length = -1.0;
    else if (record.length == -1.0)
        return nullptr;

    // revert rewrites the record in place, one effective transform after another in chain order,
    // which is why the caller's data was copied first.
    if (revertTransforms && isDetached())
        for (const auto& transform : getAttachedTransforms())
            if (transform->isEffective())
                transform->revert (record);

    // Comes after the reverts so that a velocity they produce is brought into 1 to 127 as well.
    record.velocity = limitVelocity (record.velocity);
    auto note = makeNote (record);

    if (isChordDestructive())
    {
        auto scope = openScopeFor (undoManager, ctx, "NoteSequence::NoteSequenceChordDestructiveAddAction");
        performAction (std::make_unique<NoteSequenceChordDestructiveAddAction> (ctx, *this, note),
                       "NoteSequence::NoteSequenceChordDestructiveAddAction");
    }
    else
    {
        performAction (std::make_unique<NoteAddAction> (ctx, *this, NoteList {note}), "NoteSequence::createNote");
    }

    return note;
}

// Unlike the other selection edits this does not resolve the given notes, so they may come from
// another sequence. The copies get fresh uids and carry no chord link.
NoteSequence::NoteList NoteSequence::copySelection (const NoteList& sourceNotes, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    NoteList copies;
    copies.reserve (sourceNotes.size());

    for (const auto& source : sourceNotes)
        if (source != nullptr)
            copies.push_back (
                makeNote ({source->key, limitVelocity (source->velocity), source->start, source->length}));

    performAction (std::make_unique<NoteAddAction> (ctx, *this, copies), "NoteSequence::copySelection");
    return copies;
}

void NoteSequence::deleteSelection (const NoteList& notesToDelete, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    performAction (std::make_unique<NoteRemoveAction> (ctx, *this, resolve (notesToDelete)),
                   "NoteSequence::deleteSelection");
}

// Outside the destructive case a shown note is deleted through its stored source, so other shown
// notes derived from the same source go with it at the next recomputation.
void NoteSequence::deleteNotes (const std::vector<TransformedNote>& shownNotes, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isChordDestructive())
    {
        auto scope = openScopeFor (undoManager, ctx, "NoteSequence::NoteSequenceChordDestructiveDeleteAction");
        performAction (std::make_unique<NoteSequenceChordDestructiveDeleteAction> (ctx, *this, shownNotes),
                       "NoteSequence::NoteSequenceChordDestructiveDeleteAction");
        return;
    }

    deleteSelection (getSourceNotes (shownNotes), ctx);
}

void NoteSequence::changeDelta (const std::vector<TransformedNote>& shownNotes, std::int8_t keyDelta,
                                std::int8_t velocityDelta, double startDelta, double lengthDelta,
                                const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isChord())
        startDelta = lengthDelta = 0.0;

    // Only a key change needs the destructive route. A change of velocity alone goes to the source
    // notes below even when a transform alters the chord.
    if (keyDelta != 0 && isChordDestructive())
    {
        auto scope = openScopeFor (undoManager, ctx, "NoteSequence::NoteSequenceChordDestructiveDeltaAction");
        performAction (std::make_unique<NoteSequenceChordDestructiveDeltaAction> (ctx, *this, shownNotes, keyDelta),
                       "NoteSequence::NoteSequenceChordDestructiveDeltaAction");
        return;
    }

    changeDelta (getSourceNotes (shownNotes), keyDelta, velocityDelta, startDelta, lengthDelta, ctx);
}

void NoteSequence::changeDelta (const NoteList& notesToChange, std::int8_t keyDelta, std::int8_t velocityDelta,
                                double startDelta, double lengthDelta, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto held = resolve (notesToChange);
    // Measured over the resolved notes, so a note that is not held here cannot narrow the step.
    const auto limitedKeyDelta = limitKeyDelta (held, keyDelta);

    performAction (std::make_unique<NoteChangeDeltaAction> (ctx, *this, std::move (held), limitedKeyDelta,
                                                            velocityDelta, startDelta, lengthDelta),
                   "NoteSequence::changeDelta");
}

void NoteSequence::setVelocity (const NoteList& notesToChange, std::uint8_t velocity, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    performAction (
        std::make_unique<NoteSetVelocityAction> (ctx, *this, resolve (notesToChange), limitVelocity (velocity)),
        "NoteSequence::setVelocity");
}

// Shortens the note and adds a second one for the rest. A note from 0 to 960 split at 240 keeps
// 240 ticks, and the new note runs 720 ticks from 240. Returns the new uid, or 0 when nothing was
// split.
std::uint32_t NoteSequence::splitNote (std::uint32_t uid, double position, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto note = getNote (uid);

    if (position < 0.0 || note == nullptr)
        return 0;

    // Both values are read before the length action changes this same note; the right-hand part
    // needs the old end.
    const auto start = note->start;
    const auto end = note->start + note->length;

    if (approximatelyEqual (position, start) || approximatelyEqual (position, end))
        return 0;

    // Written as a negation so that a NaN position is refused too. Chord notes also stop here,
    // since their length of -1 puts the end before the start.
    if (!(start < position && position < end))
        return 0;

    auto scope = openScopeFor (undoManager, ctx, "NoteSequence::setLength");

    performAction (std::make_unique<NoteSetLengthAction> (ctx, *this, NoteList {note}, position - start),
                   "NoteSequence::setLength");

    // The right-hand part keeps the stored key and velocity as they are: they were reverted already.
    auto right = createNoteFrom ({note->key, note->velocity, position, end - position}, ctx, false);
    return right != nullptr ? right->getId() : 0;
}

// Collects the matches first because the caller splits them, which adds notes to the map and must
// not happen during a walk over it.
NoteSequence::NoteList NoteSequence::findNotesContaining (std::uint8_t key, double position) const
{
    NoteList found;

    for (const auto& [uid, note] : notes)
        if (note->key == key && isContainedStrictly (*note, position))
            found.push_back (note);

    return found;
}

// Clearing 240 ticks from 240 in a note from 0 to 960 first gives 0 to 240 and 240 to 960, then
// cuts the latter at 480, and finally removes 240 to 480.
void NoteSequence::clearRange (double start, double length, std::uint8_t key, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto scope = openScopeFor (undoManager, ctx, "NoteSequence::deleteSelection");
    const auto end = start + length;

    // Notes reaching into the range from before keep their heads and notes reaching out of it keep
    // their tails, also when one note does both; only what lies inside the range goes.
    for (const auto& head : findNotesContaining (key, start))
        splitNote (head->getId(), start, ctx);

    // Searched anew after the first splits: a note that spanned the whole range is now a part
    // beginning at its start, and that part is the one to cut.
    for (const auto& tail : findNotesContaining (key, end))
        splitNote (tail->getId(), end, ctx);

    NoteList overlapping;

    // Both comparisons are strict, so a head that ends at the start of the range and a tail that
    // begins at its end are left alone.
    for (const auto& note : getSortedNotes())
        if (note->key == key && note->start < end && start < note->start + note->length)
            overlapping.push_back (note);

    if (!overlapping.empty())
        performAction (std::make_unique<NoteRemoveAction> (ctx, *this, std::move (overlapping)),
                       "NoteSequence::deleteSelection");
}

// Notes are chosen by their start and cut at the ends. With sourceStart 960, sourceEnd 1920 and
// targetStart 0, a note at 1440 of 960 ticks lands at 480 with 480 ticks; a targetEnd of 800 cuts
// it to 320. A note that begins before sourceStart is left out whole, even if it reaches into the
// range.
void NoteSequence::copyNotesFrom (const NoteSequence& source, double sourceStart, double targetStart,
                                  std::optional<double> sourceEnd, std::optional<double> targetEnd,
                                  const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (&source == this)
        return;

    auto scope = openScopeFor (undoManager, ctx, "NoteSequence::copyNotesFrom");

    for (const auto& note : source.getSortedNotes())
    {
        if (note->start < sourceStart || (sourceEnd && note->start >= *sourceEnd))
            continue;

        const auto newStart = targetStart - sourceStart + note->start;

        if (newStart < targetStart || (targetEnd && newStart >= *targetEnd))
            continue;

        auto length = note->length;

        if (sourceEnd)
            length = std::min (length, *sourceEnd - note->start);

        if (targetEnd)
            length = std::min (length, *targetEnd - newStart);

        // Notes on the same key make room first, measured by the trimmed length, so that nothing
        // past the copied note is cleared.
        clearRange (newStart, length, note->key, ctx);
        createNote ({note->key, note->velocity, newStart, length}, ctx);
    }
}

// Repeated keys are taken once, at their first place. All notes get the default velocity and fresh
// uids, so the old ones are not carried over.
void NoteSequence::setChord (const std::vector<std::uint8_t>& keys, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto velocity = getDefaultNoteVelocity();
    std::set<std::uint8_t> seen;
    NoteList chordNotes;

    for (auto key : keys)
        if (seen.insert (key).second)
            chordNotes.push_back (makeNote ({key, velocity, 0.0, -1.0}));

    performAction (std::make_unique<NoteReplaceAction> (ctx, *this, std::move (chordNotes)), "NoteSequence::setChord");
}

void NoteSequence::setChord (const Chord& chordValue, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setChord (chordValue.getMidiNotes(), ctx);
}

void NoteSequence::setFromChord (const MusicTheory::Chord& theoryChord, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<std::uint8_t> keys;

    for (auto midiNote : theoryChord.getMidiNotes())
        keys.push_back ((std::uint8_t) midiNote);

    setChord (keys, ctx);
    // Called directly so that the chord value follows the new keys even when ctx.update is off. If
    // it already holds them, it stays and nothing is announced.
    updateChord();

    if (ctx.update)
        reapplyTransforms();
}

// The product is cut, not rounded: a default of 0.8 gives 101.6 and so 101. The limit then keeps 0
// from becoming a silent note.
std::uint8_t NoteSequence::getDefaultNoteVelocity() const
{
    return limitVelocity ((int) (getProject().getDefaultVelocity() * 127.0));
}

//==============================================================================
// Inner note operations

void NoteSequence::addNoteSelection (const ActionContext& ctx, const NoteList& notesToAdd)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto& note : notesToAdd)
        notes.emplace (note->getId(), note);

    // The transform list is unchanged, hence false: observers hear of the notes only.
    recomputeAndNotify (ctx, false);
}

void NoteSequence::removeNoteSelection (const ActionContext& ctx, const NoteList& notesToRemove)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto& note : notesToRemove)
        notes.erase (note->getId());

    recomputeAndNotify (ctx, false);
}

void NoteSequence::replaceNotes (const ActionContext& ctx, const NoteList& newNotes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    notes.clear();
    addNoteSelection (ctx, newNotes);
}

// Notes that still exist get their old values written into the same object, so pointers held
// elsewhere stay valid. Notes missing from the map are made again under their old uid, and notes
// not in the snapshot go.
void NoteSequence::restoreNotes (const ActionContext& ctx, const std::vector<Note>& snapshot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    NoteMap restored;

    for (const auto& values : snapshot)
    {
        auto note = getNote (values.getId());

        if (note != nullptr)
            copyNoteValues (*note, values);
        else
            note = std::make_shared<Note> (values);

        restored.emplace (values.getId(), std::move (note));
    }

    // Swapped in only after the loop, because getNote searches the current map for the objects to
    // reuse.
    notes = std::move (restored);
    recomputeAndNotify (ctx, false);
}

// Recomputes before it notifies, so that observers which read the played notes find the new ones.
// A change of the chain is announced ahead of the change of notes.
void NoteSequence::recomputeAndNotify (const ActionContext& ctx, bool transformsChanged)
{
    if (ctx.update)
        reapplyTransforms();

    if (ctx.notify)
    {
        if (transformsChanged)
            notifyTransformsChanged();

        notifyNoteSequenceChanged();
    }
}

void NoteSequence::notifyNoteSequenceChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD

    notifyObservers<Observer> ([this] (Observer* observer) { observer->onNoteSequenceChanged (*this); });
}

void NoteSequence::notifyTransformsChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD

    notifyObservers<Observer> ([this] (Observer* observer) { observer->onTransformsChanged (*this); });
}

//==============================================================================
// Attached transforms

std::shared_ptr<Transform> NoteSequence::findTransform (std::uint32_t uid) const
{
    return getProject().getTransform (uid).lock();
}

// Looking up each uid is saved until the own chain or the project's set of transforms has a new
// revision. The cache holds weak pointers and so keeps no deleted transform alive.
std::vector<std::shared_ptr<Transform>> NoteSequence::getChain() const
{
    const auto transformsRevision = getProject().getTransformsRevision();

    if (resolvedChainRevision != chainRevision || resolvedTransformsRevision != transformsRevision)
    {
        resolvedChain.clear();

        for (auto uid : attachedTransformUids)
            if (auto transform = findTransform (uid))
                resolvedChain.push_back (transform);

        resolvedChainRevision = chainRevision;
        resolvedTransformsRevision = transformsRevision;
    }

    // The caller gets owning pointers in a list of its own: the transforms live and the list
    // stands while it works, even if the chain changes meanwhile.
    std::vector<std::shared_ptr<Transform>> result;
    result.reserve (resolvedChain.size());

    for (const auto& entry : resolvedChain)
        if (auto transform = entry.lock())
            result.push_back (std::move (transform));

    return result;
}

bool NoteSequence::isTransformAttached (std::uint32_t uid) const
{
    return std::find (attachedTransformUids.begin(), attachedTransformUids.end(), uid) != attachedTransformUids.end();
}

void NoteSequence::attachTransform (std::uint32_t uid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto transform = findTransform (uid))
        performAction (std::make_unique<TransformAddAction> (ctx, *this, getAttachedTransforms(), transform, false),
                       "NoteSequence::attachTransform");
}

void NoteSequence::attachTransformToBegin (std::uint32_t uid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto transform = findTransform (uid); transform != nullptr && !isTransformAttached (uid))
        performAction (std::make_unique<TransformAddAction> (ctx, *this, getAttachedTransforms(), transform, true),
                       "NoteSequence::attachTransformToBegin");
}

void NoteSequence::detachTransform (std::uint32_t uid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto transform = findTransform (uid); transform != nullptr && isTransformAttached (uid))
        performAction (std::make_unique<TransformRemoveAction> (ctx, *this, getAttachedTransforms(), uid),
                       "NoteSequence::detachTransform");
}

// Detaches each transform and then deletes from the project those that no sequence uses any more,
// sparing the global ones.
void NoteSequence::removeTransforms (const ActionContext& ctx, bool quiet)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::optional<ScopedTransaction> scope;

    if (ctx.newTransaction)
        scope.emplace (undoManager, "NoteSequence::removeTransforms");

    // Detaching changes the member list, so the loop walks over a copy.
    const auto uids = attachedTransformUids;

    for (auto uid : uids)
    {
        // This pointer keeps the transform alive past the detaching, so that its attachment count
        // can still be read below.
        auto transform = findTransform (uid);

        if (transform == nullptr)
            continue;

        // quiet silences the detaching only; the deletion runs with the context as given.
        detachTransform (uid, quiet ? withoutNotify (ctx) : ctx);

        if (transform->getAttachmentCount() == 0 && !transform->isGlobal())
            getProject().deleteTransform (uid, ctx);
    }
}

void NoteSequence::attachGlobalTransforms (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!arrangement.shouldApplyGlobalMotionTransform())
        return;

    auto stepContext = ctx;

    for (auto uid : getProject().getGlobalTransformUids())
    {
        if (isTransformAttached (uid))
            continue;

        attachTransform (uid, stepContext);
        // Changed only after a transform was really attached. If the first ones are skipped, the
        // transaction is still opened by the first step that does something.
        stepContext = withoutNewTransaction (ctx);
    }
}

void NoteSequence::detachGlobalTransforms (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto stepContext = ctx;

    // Does not ask the arrangement as attaching does, so global transforms can be removed even
    // after it stops applying them.
    for (auto uid : getProject().getGlobalTransformUids())
    {
        if (!isTransformAttached (uid))
            continue;

        detachTransform (uid, stepContext);
        stepContext = withoutNewTransaction (ctx);
    }
}

void NoteSequence::addTransform (const ActionContext& ctx, const std::shared_ptr<Transform>& transform, bool atBegin)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (transform == nullptr || isTransformAttached (transform->getUid()))
        return;

    // Each attachment counts once; replaceTransforms takes the count back. removeTransforms
    // deletes by this number, so the two must stay in balance.
    transform->changeAttachmentCount (1);
    auto registration = std::make_unique<ScopedObserver<NoteSequence, Transform>> (this, transform.get());

    // The uids are sorted below but the registrations are not, so a registration cannot be found
    // by the position of its uid.
    if (atBegin)
    {
        attachedTransformUids.push_front (transform->getUid());
        transformObservers.insert (transformObservers.begin(), std::move (registration));
    }
    else
    {
        attachedTransformUids.push_back (transform->getUid());
        transformObservers.push_back (std::move (registration));
    }

    chainChanged();

    // Must precede the recomputation, which runs the transforms in list order. atBegin therefore
    // matters only between transforms that the sorting leaves as they stand.
    sortAttachedTransforms();
    recomputeAndNotify (ctx, true);
}

// Gives up the counts of the old chain before it takes those of the new one, so a transform in
// both ends with the count it had. The given order is kept without sorting.
void NoteSequence::replaceTransforms (const ActionContext& ctx, const std::list<std::shared_ptr<Transform>>& transforms)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto uid : attachedTransformUids)
        if (auto transform = findTransform (uid))
            transform->changeAttachmentCount (-1);

    attachedTransformUids.clear();
    transformObservers.clear();
    chainChanged();

    for (const auto& transform : transforms)
    {
        // Accepts only the very object the project holds under that uid; a deleted transform, or
        // another one with the same uid, is left out.
        if (transform == nullptr || findTransform (transform->getUid()) != transform)
            continue;

        attachedTransformUids.push_back (transform->getUid());
        transformObservers.push_back (
            std::make_unique<ScopedObserver<NoteSequence, Transform>> (this, transform.get()));
        transform->changeAttachmentCount (1);
    }

    recomputeAndNotify (ctx, true);
}

void NoteSequence::sortAttachedTransforms()
{
    // The list's own sort is a stable merge sort; it never needs a strict weak order, which the
    // comparison is not (a kind missing from the list compares false with everything).
    const auto& order = isChord() ? TransformOrder::getChordTransformOrder() : TransformOrder::getNoteTransformOrder();

    // Each transform's place is looked up once, not at every comparison; the comparison is the
    // one compareTransforms makes (a transform not found has no place).
    std::list<std::pair<int, std::uint32_t>> placed;
    for (auto uid : attachedTransformUids)
    {
        const auto transform = findTransform (uid);
        placed.emplace_back (transform != nullptr ? TransformOrder::getOrderPosition (order, *transform) : -1, uid);
    }

    placed.sort ([] (const auto& a, const auto& b) { return a.first >= 0 && b.first >= 0 && a.first < b.first; });
    // There is one entry for each uid, so the copy back fills the list exactly.
    std::transform (placed.begin(), placed.end(), attachedTransformUids.begin(),
                    [] (const auto& entry) { return entry.second; });
    chainChanged();
}

//==============================================================================
void NoteSequence::setDetached (bool detached, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (detached)
        performAction (std::make_unique<NoteSequenceDetachAction> (ctx, *this), "NoteSequence::detachClip");
    else
        performAction (std::make_unique<NoteSequenceReattachAction> (ctx, *this), "NoteSequence::reattachClip");
}

void NoteSequence::detach (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto flagContext = ctx;
    // The property change is not recorded by itself, since setDetached performs an action for the
    // whole switch.
    flagContext.undoable = false;
    flagContext.newTransaction = false;
    properties.set<bool> (ModelKeys::detached, true, flagContext);

    // Walks over a copy, because detachTransform may take entries out of the member list.
    for (auto uid : std::list (attachedTransformUids))
    {
        const auto transform = findTransform (uid);

        if (transform == nullptr)
            continue;

        // The flag lives in the transform itself, so on a global one it would show in other
        // sequences too; such a transform is detached instead.
        if (transform->isGlobal())
            detachTransform (uid, ActionContext::allClear());
        else
            transform->getProperties().set<bool> (Transform::detachedClipKey, true, ActionContext::allClear());
    }

    // Follows the loop so that a kind supplied only by a global transform counts as missing and
    // gets one of its own.
    createMissingModifiers (ActionContext::allClear());
    recomputeAndNotify (ctx, true);
}

void NoteSequence::reattach (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto flagContext = ctx;
    flagContext.undoable = false;
    flagContext.newTransaction = false;
    properties.set<bool> (ModelKeys::detached, false, flagContext);
    // The notes kept while detached are dropped, so the chain starts from an empty list. The flag
    // is already false, which lets a master transform write into the played notes again.
    notes.clear();

    for (const auto& transform : getAttachedTransforms())
        if (!transform->isGlobal())
            transform->getProperties().set<bool> (Transform::detachedClipKey, false, ActionContext::allClear());

    recomputeAndNotify (ctx, true);
}

// Returns the uids it made, in the order of the kinds below. A kind for which the project returns
// 0 is passed over and the others are still tried.
std::vector<std::uint32_t> NoteSequence::createMissingModifiers (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    using Names = Transform::TypeNames;
    std::vector<std::uint32_t> created;
    const auto attached = getAttachedTransforms();

    for (const auto kind : {Names::octaves, Names::semitones, Names::timing, Names::humanize, Names::velocity})
    {
        // Exactly the kind: a pattern kind built on the timing modifier does not count.
        if (std::any_of (attached.begin(), attached.end(),
                         [kind] (const auto& transform) { return transform->getTypeName() == kind; }))
            continue;

        const auto uid = getProject().createTransform (kind, arrangement.shouldSerialize(), ctx);

        if (uid == 0)
            continue;

        attachTransform (uid, ctx);
        created.push_back (uid);
    }

    return created;
}

std::list<std::shared_ptr<Transform>> NoteSequence::getAttachedTransforms() const
{
    const auto chain = getChain();
    return {chain.begin(), chain.end()};
}

// Matches the exact type, not a base class, and returns the first hit in chain order or an empty
// pointer.
std::weak_ptr<Transform> NoteSequence::getAttachedTransformOfType (const std::type_info& type, bool skipGlobal) const
{
    for (const auto& transform : getAttachedTransforms())
        if (transform->getTypeInfo() == std::type_index (type) && !(skipGlobal && transform->isGlobal()))
            return transform;

    return {};
}

// Goes by the kind alone, so a disabled motion transform is found as well;
// hasNoActiveMotionTransform looks at effective ones only.
std::weak_ptr<Transform> NoteSequence::getAttachedMotionTransform (bool skipGlobal) const
{
    for (const auto& transform : getAttachedTransforms())
        if (isMotionKind (*transform) && !(skipGlobal && transform->isGlobal()))
            return transform;

    return {};
}

// Kinds that hold the chord do not count here: with strumming alone the answer is true, with an
// effective arpeggio it is false.
bool NoteSequence::hasNoActiveMotionTransform() const
{
    for (const auto& transform : getAttachedTransforms())
        if (transform->isEffective() && isMotionKind (*transform) && !sustainsChord (*transform))
            return false;

    return true;
}

double NoteSequence::getMaxTransformResolution() const
{
    auto result = -1.0;

    for (const auto& transform : getAttachedTransforms())
        if (transform->isEffective())
            result = std::max (result, transform->getResolution());

    return result;
}

//==============================================================================
// Derived notes and chords

bool NoteSequence::reapplyTransforms()
{
    JUCE_ASSERT_MESSAGE_THREAD

    ++reapplications;
    // Holding the old chord also keeps it alive, so a new chord cannot appear at its address and
    // pass for the same one below.
    const auto previousNotes = copyOf (transformedNotes);
    const auto previousChord = chord;

    // Links the stored notes to the current chord, so it has to run before they are handed to
    // TransformedNote.
    updateChord();

    transformedNotes.clear();
    transformedNotes.reserve (notes.size());
    const auto chordFlag = isChord();

    for (const auto& [uid, note] : notes)
        transformedNotes.emplace_back (*note, chordFlag);

    // Each flag stays true while the chain is still in the run that shapes its snapshot. For
    // semitones, velocity and arpeggio, with only the first changing the chord, the transformed
    // chord is taken before velocity runs and the slave chord before arpeggio runs. Master
    // transforms leave both flags as they are.
    auto chordPending = true;
    auto slavePending = true;

    if (attachedTransformUids.empty())
    {
        updateSlaveChord (transformedNotes);
        slavePending = false;
    }
    else
    {
        const auto detached = isDetached();

        // A copy: the snapshot notifications may lead observers to change the list.
        for (const auto& transform : getChain())
        {
            const auto master = isMasterKind (*transform);

            if (!master)
            {
                // Once a flag is false it stays false, so a later transform of the same sort
                // cannot cause a second snapshot. Both snapshots are taken before the transform is
                // applied.
                const auto stillChord = chordPending && transform->modifiesChord();
                const auto stillSlave = slavePending && isSlaveKind (*transform);

                if (chordPending && !stillChord)
                    updateTransformedChord (transformedNotes);

                chordPending = stillChord;

                if (slavePending && !stillSlave)
                    updateSlaveChord (transformedNotes);

                slavePending = stillSlave;
            }

            if (master && detached)
            {
                // While detached, the stored notes are what plays, so the master writes into its
                // own list and leaves the played notes untouched.
                masterNotes.clear();
                transform->applyIfEnabled (masterNotes, true);
                continue;
            }

            transform->applyIfEnabled (transformedNotes);

            // Copied at once, before later transforms change the list.
            if (master)
                masterNotes = copyOf (transformedNotes);
        }

        if (slavePending)
            updateSlaveChord (transformedNotes);
    }

    // Still pending when every transform changed the chord or there was none; the final notes then
    // make the snapshot.
    if (chordPending)
        updateTransformedChord (transformedNotes);

    // Comparing pointers is enough, because updateChord makes a new object only when the keys no
    // longer match.
    const auto chordChanged =
        previousChord.has_value() != chord.has_value() || (previousChord.has_value() && *previousChord != *chord);

    return chordChanged || !sameTimedNotes (previousNotes, transformedNotes);
}

// Null when either half of the id is null or the library does not know it; chords are then built
// without a scale.
std::shared_ptr<MusicTheory::Scale> NoteSequence::findEffectiveScale() const
{
    const auto scaleId = getScaleId();

    if (scaleId.rootNoteUuid.isNull() || scaleId.scaleTypeUuid.isNull())
        return nullptr;

    return MusicTheory::ScalesData::loadBuiltIn().findScale (scaleId);
}

// The result says whether the sequence is a chord, not whether the chord changed. An existing
// chord with the same keys is kept along with its scale.
bool NoteSequence::updateChord()
{
    if (!isChord())
    {
        chord.reset();
        return false;
    }

    const auto sorted = getSortedNotes();
    std::vector<std::uint8_t> keys;
    keys.reserve (sorted.size());

    for (const auto& note : sorted)
        keys.push_back (note->key);

    const auto stands = chord.has_value() && *chord != nullptr && chordHoldsKeys (**chord, keys);

    if (!stands)
    {
        auto built = std::make_shared<Chord> (keys);
        built->setScale (findEffectiveScale());
        chord = std::move (built);
    }

    // Done even when the chord stands, since notes added or restored since the last run may not be
    // linked to it.
    for (const auto& [uid, note] : notes)
        note->chord = *chord;

    // Announced last, when the chord and all its notes already agree.
    if (!stands)
        notifyObservers<Observer> ([this] (Observer* observer) { observer->onChordChanged (*this); });

    return true;
}

// Returns true only when a new chord value was built, which the callers turn into their
// announcement.
bool NoteSequence::updateSnapshot (ChordValue& value, std::vector<TransformedNote>& kept,
                                   std::vector<TransformedNote>& notesToLink)
{
    if (!isChord())
    {
        value.reset();
        return false;
    }

    const auto keys = keysOf (notesToLink);
    const auto stands = value.has_value() && *value != nullptr && chordHoldsKeys (**value, keys);

    if (!stands)
    {
        auto built = std::make_shared<Chord> (keys);
        built->setScale (findEffectiveScale());
        value = std::move (built);
    }

    // This is the working list itself, so transforms that run later see the link; the second
    // snapshot then replaces the link of the first.
    for (auto& note : notesToLink)
        note.chord = *value;

    // Copied after the linking so that the kept notes carry it, and apart from the working list,
    // which goes on changing.
    kept = copyOf (notesToLink);
    return !stands;
}

bool NoteSequence::updateSlaveChord (std::vector<TransformedNote>& notesToLink)
{
    if (!isChord())
    {
        slaveChord.reset();
        return false;
    }

    if (updateSnapshot (slaveChord, slaveChordNotes, notesToLink))
        notifyObservers<Observer> ([this] (Observer* observer) { observer->onSlaveChordChanged (*this); });

    return true;
}

bool NoteSequence::updateTransformedChord (std::vector<TransformedNote>& notesToLink)
{
    if (!isChord())
    {
        transformedChord.reset();
        return false;
    }

    if (updateSnapshot (transformedChord, transformedChordNotes, notesToLink))
        notifyObservers<Observer> ([this] (Observer* observer) { observer->onTransformedChordChanged (*this); });

    return true;
}

void NoteSequence::onTransformNeedsReapply (Transform&)
{
    if (reapplySuspended)
        return;

    // Within an undo or redo every transform asking is answered by one run at its end; chord
    // sequences run first, since the sequences that follow them read their chords. What the run
    // gives is compared with what the sequence played when first asked, since an undone step may
    // have computed the new notes in between without telling anybody.
    const auto stage = isChord() ? UndoManager::BatchStage::chordSequences : UndoManager::BatchStage::sequences;

    // Asked again before the batch ends: the run already waiting answers this too.
    if (reapplyWaiting && undoManager.isBatching())
        return;

    // Raised before the hand-over because the run lowers it again; the destructor reads it to know
    // whether there is a run to cancel.
    reapplyWaiting = true;
    undoManager.deferToBatchEnd (this, stage,
                                 [this, notesBefore = copyOf (transformedNotes), chordBefore = chord]
                                 {
                                     reapplyWaiting = false;

                                     // Asked again because reapplying may have been suspended
                                     // between the request and this run.
                                     if (reapplySuspended)
                                         return;

                                     const auto changed = reapplyTransforms();
                                     const auto chordChanged = chordBefore.has_value() != chord.has_value()
                                                               || (chordBefore.has_value() && *chordBefore != *chord);

                                     if (changed || chordChanged || !sameTimedNotes (notesBefore, transformedNotes))
                                     {
                                         notifyNoteSequenceChanged();
                                         notifyObservers<Observer> ([this] (Observer* observer)
                                                                    { observer->onTransformedNotesChanged (*this); });
                                     }
                                 });
}

void NoteSequence::onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                                      const std::optional<std::any>& oldValue)
{
    if (key == ModelKeys::isChord && !(announcingLoadedProperties && !oldValue.has_value()))
    {
        // Null values match no keys, so the run below builds and announces all three anew for a
        // chord; for plain notes it resets them.
        chord.emplace();
        slaveChord.emplace();
        transformedChord.emplace();
        reapplyTransforms();
    }

    notifyObservers<Observer> ([this, &key, &value, &oldValue] (Observer* observer)
                               { observer->onNoteSequencePropertyChanged (*this, key, value, oldValue); });
}

void NoteSequence::setScale (const MusicTheory::ScaleId& scaleId, bool followProject)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (followProject)
    {
        ownScale.reset();

        observeProject();
    }
    else
    {
        // Without the observer, a sequence with its own scale is no longer told of changes in the
        // project.
        projectObserver.reset();
        ownScale = MusicTheory::ScalesData::loadBuiltIn().findScale (scaleId);
    }

    auto scale = findEffectiveScale();

    if (scale == nullptr || !isChord())
        return;

    // The chord takes the scale in place. Its keys are unaffected, so the notes linked to it stay
    // linked and no recomputation is needed.
    if (chord.has_value() && *chord != nullptr)
    {
        (*chord)->setScale (scale);
        notifyObservers<Observer> ([this] (Observer* observer) { observer->onChordChanged (*this); });
    }

    if (transformedChord.has_value() && *transformedChord != nullptr)
    {
        (*transformedChord)->setScale (scale);
        notifyObservers<Observer> ([this] (Observer* observer) { observer->onTransformedChordChanged (*this); });
    }
}

// The own scale comes first, then the project's, then the built-in default, which steps in when
// either half of the project's id is null.
MusicTheory::ScaleId NoteSequence::getScaleId() const
{
    if (ownScale != nullptr)
        return ownScale->getScaleId();

    const auto projectScaleId = getProject().getScaleId();

    if ((projectScaleId.rootNoteUuid.isNull() || projectScaleId.scaleTypeUuid.isNull()) && defaultScaleId.has_value())
        return *defaultScaleId;

    return projectScaleId;
}

// The name comes from the slave chord and the bass from the transformed one. If the first
// transformed key is 64, its pitch class is 4; with a root of 0 the scale's name for 4 follows
// after a slash. A plain sequence gives an empty string.
std::string NoteSequence::getChordName (bool withBass) const
{
    if (!slaveChord.has_value() || *slaveChord == nullptr)
        return {};

    const auto& slave = **slaveChord;
    auto name = juce::String (slave.getName()).toStdString();

    if (!withBass || slave.getMidiNotes().size() <= 2)
        return name;

    if (!transformedChord.has_value() || *transformedChord == nullptr)
        return name;

    // The transformed chord carries a scale exactly when it hands out its chord without being forced.
    const auto& shaped = **transformedChord;
    const auto shapedNotes = shaped.getMidiNotes();
    const auto scale = findEffectiveScale();

    if (shapedNotes.empty() || shaped.getChord (false) == nullptr || scale == nullptr)
        return name;

    const auto bassPitchClass = shapedNotes.front() % 12;
    const auto root = slave.getRoot();

    // A chord standing on its root needs no bass. Without a known root the bass is named.
    if (root != nullptr && root->pitchClass == bassPitchClass)
        return name;

    if (auto bassNote = MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (bassPitchClass))
        name += " / " + scale->getNoteName (*bassNote).toStdString();

    return name;
}

void NoteSequence::addToMidiSequence (juce::MidiMessageSequence& out, double maxLength, bool skipRepeats, double offset,
                                      float velocity) const
{
    const auto limited = maxLength != -1.0;
    // With no limit and no active motion only note-ons are written.
    const auto writeNoteOffs = limited || !hasNoActiveMotionTransform();

    // Velocity is not part of the entry, so of two notes with equal key, start and end the first
    // one sets it.
    std::set<std::tuple<int, double, double>> written;

    for (const auto& note : transformedNotes)
    {
        if (skipRepeats && note.repeat)
            continue;

        // A note already sounding at the offset is left out, not shortened.
        if (note.start < offset)
            continue;

        const auto rel = note.start - offset;

        // A note-on of velocity 0 reads as a note-off, so nothing is written softer than 1/127.
        const auto noteVelocity = velocity >= 0.0f ? std::clamp (velocity, 1.0f / 127.0f, 1.0f)
                                                   : std::clamp (note.velocity / 127.0f, 1.0f / 127.0f, 1.0f);

        if (limited && maxLength <= rel)
            continue;

        // Stays at the start when no note-offs are written, so repeats are then told by key and
        // start alone.
        auto end = rel;

        if (writeNoteOffs)
        {
            // A chord note at 480 ends at 3840 when that is the limit, and at 1440 without one.
            if (note.length < 0.0)
                end = limited ? maxLength : rel + chordNoteSoundingLength;
            else
                end = limited ? std::min (rel + note.length, maxLength) : rel + note.length;

            if (!(rel < end))
                continue;
        }

        if (!written.emplace (note.key, rel, end).second)
            continue;

        out.addEvent (juce::MidiMessage::noteOn (midiChannel, note.key, noteVelocity), rel);

        if (writeNoteOffs)
            out.addEvent (juce::MidiMessage::noteOff (midiChannel, note.key, noteVelocity), end);
    }

    // Links each note-on with its note-off, which adding events does not do, so it has to follow
    // the last event.
    out.updateMatchedPairs();
}

std::vector<TransformedNote> NoteSequence::getSortedTransformedNotes() const
{
    return sortedByStartThenKey (transformedNotes);
}

// These are the notes as they stood at the transformed chord snapshot, before the transforms that
// follow it.
std::vector<TransformedNote> NoteSequence::getSortedTransformedChordNotes() const
{
    return sortedByStartThenKey (transformedChordNotes);
}

} // namespace Quorel::Core::Sequencer
