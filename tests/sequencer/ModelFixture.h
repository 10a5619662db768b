/*
 * Sets up a small project for model tests and turns observer callbacks into strings that a test
 * can compare. ModelFixture owns the undo manager, the project and one arrangement; its make
 * functions edit the model and hand back the new object, looked up by the uid the edit returned.
 * The recorders write into a Log that the test passes by reference, so several of them can share
 * one Log and show the order of events across objects, provided the Log outlives them. Helpers
 * such as keysOf and eventsOf reduce model state to plain vectors.
 */
#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

namespace Quorel::Core::Sequencer::ModelTesting
{

/** A transform that passes for any kind by its document name. It moves keys by its int property
    "shift", so a duplicate (which copies the properties) behaves like its source.
*/
class NamedTransform : public Transform
{
public:
    NamedTransform (unsigned int uid, Project& owner, UndoManager& manager, bool serialize, std::string name) :
        Transform (uid, owner, manager, serialize), typeName (std::move (name))
    {
    }

    static bool isMotionName (std::string_view name)
    {
        // The match is exact and case-sensitive; a name outside these three counts as no motion.
        return name == "arpeggioTransform" || name == "strummingTransform" || name == "passageTransform";
    }

    // Objects of this class report the same type_index whatever name they carry, so only
    // getTypeName tells the kinds apart.
    std::type_index getTypeInfo() const override { return typeid (NamedTransform); }
    // The view points into this object's own string, so it must not be kept longer than the
    // transform.
    std::string_view getTypeName() const override { return typeName; }

    bool isMotion (const Transform& other) const override
    {
        // Both sides must be in the motion group: "arpeggioTransform" against "passageTransform"
        // gives true, and either of them against a name outside the group gives false.
        return isMotionName (typeName) && isMotionName (other.getTypeName());
    }

    bool apply (std::vector<TransformedNote>& notes) override
    {
        // Without a "shift" property the shift is 0 and the keys stay as they are.
        const auto shift = getProperties().get<int> ("shift", 0);

        // The sum is cut to eight bits, so it wraps modulo 256 and is not held to the MIDI range:
        // key 60 with shift 12 gives 72, key 250 with shift 10 gives 4.
        for (auto& note : notes)
            note.key = (std::uint8_t) (note.key + shift);

        // The result is true even for an empty list or a shift of 0, so it does not tell whether a
        // key changed.
        return true;
    }

    void revert (NoteData& data) const override
    {
        // Subtraction wraps in the same way as the addition in apply, so the pair cancels exactly:
        // 4 with shift 10 goes back to 250. The property is read anew here, so it must still hold
        // the shift that apply used.
        data.key = (std::uint8_t) (data.key - getProperties().get<int> ("shift", 0));
    }

    // A test can read the count to see how often initImpl ran on this object.
    void initImpl() override { ++initialisations; }

    std::string typeName;
    int initialisations = 0;
};

// Installed by ModelFixture as the project's transform maker. The juce::Uuid parameter is unnamed
// because the result does not depend on it.
inline std::shared_ptr<Transform> makeNamedTransform (Project& owner, UndoManager& manager, std::string_view typeName,
                                                      unsigned int uid, const juce::Uuid&, bool serialize)
{
    // These two names give a null pointer, which lets a test see how the project handles a kind
    // that cannot be made.
    if (typeName.empty() || typeName == "unknownTransform")
        return {};

    // The name is copied into a string of its own, because the view may refer to text that ends
    // with the call.
    return std::make_shared<NamedTransform> (uid, owner, manager, serialize, std::string (typeName));
}

//==============================================================================
/** Records, in order, what the model objects tell their observers. */
struct Log
{
    std::vector<std::string> events;

    void add (std::string event) { events.push_back (std::move (event)); }
    void clear() { events.clear(); }

    // Compares whole strings: count ("moved:3") does not include "moved:30".
    int count (const std::string& event) const { return (int) std::count (events.begin(), events.end(), event); }
};

struct TrackRecorder : public Track::Observer
{
    explicit TrackRecorder (Log& l) : log (l) {}

    void onClipAttached (Track&, unsigned int uid) override { log.add ("attached:" + std::to_string (uid)); }
    void onClipDetached (Track&, unsigned int uid) override { log.add ("detached:" + std::to_string (uid)); }
    void onClipMoved (Track&, unsigned int uid) override { log.add ("moved:" + std::to_string (uid)); }
    void onClipResized (Track&, unsigned int uid) override { log.add ("resized:" + std::to_string (uid)); }
    void onClipChanged (Track&, unsigned int uid) override { log.add ("changed:" + std::to_string (uid)); }
    void onClipContentOffsetChanged (Track&, unsigned int uid) override { log.add ("offset:" + std::to_string (uid)); }

    // Only the key is kept, so two changes of one property give two equal events whatever the
    // values were.
    void onTrackPropertyChanged (Track&, const std::string& key, const std::any&,
                                 const std::optional<std::any>&) override
    {
        log.add ("property:" + key);
    }

    Log& log;
};

struct ClipRecorder : public Clip::Observer
{
    explicit ClipRecorder (Log& l) : log (l) {}

    void onClipPropertyChanged (Clip&, const std::string& key, const std::any&, const std::optional<std::any>&) override
    {
        log.add ("clipProperty:" + key);
    }

    // Carries no uid, so two clips recorded into one Log cannot be told apart by this event.
    void onClipContentChanged (Clip&) override { log.add ("content"); }

    Log& log;
};

struct ArrangementRecorder : public Arrangement::Observer
{
    explicit ArrangementRecorder (Log& l) : log (l) {}

    void onClipAdded (Arrangement&, unsigned int uid) override { log.add ("clipAdded:" + std::to_string (uid)); }
    // The removed clip comes as a shared pointer, from which only the uid is taken. The recorder
    // does not store the pointer, so it never keeps a removed clip alive.
    void onClipRemoved (Arrangement&, std::shared_ptr<Clip> c) override
    {
        log.add ("clipRemoved:" + std::to_string (c->getUid()));
    }
    void onTrackAdded (Arrangement&, unsigned int uid) override { log.add ("trackAdded:" + std::to_string (uid)); }
    void onTrackDeleted (Arrangement&, std::shared_ptr<Track> t) override
    {
        log.add ("trackDeleted:" + std::to_string (t->getUid()));
    }
    void onTrackReordered (Arrangement&, unsigned int uid) override
    {
        log.add ("trackReordered:" + std::to_string (uid));
    }
    void onSceneAdded (Arrangement&, unsigned int uid) override { log.add ("sceneAdded:" + std::to_string (uid)); }
    void onSceneRemoved (Arrangement&, unsigned int uid) override { log.add ("sceneRemoved:" + std::to_string (uid)); }
    void onSceneChanged (Arrangement&, unsigned int uid) override { log.add ("sceneChanged:" + std::to_string (uid)); }
    void onBoundSceneChanged (Arrangement&, unsigned int uid) override
    {
        log.add ("boundScene:" + std::to_string (uid));
    }
    void onArrangementDeserialized (Arrangement&) override { log.add ("deserialized"); }

    Log& log;
};

struct ProjectRecorder : public Project::Observer
{
    explicit ProjectRecorder (Log& l) : log (l) {}

    void onTransformAdded (Project&, unsigned int uid) override { log.add ("transformAdded:" + std::to_string (uid)); }
    void onTransformRemoved (Project&, std::shared_ptr<Transform> t) override
    {
        log.add ("transformRemoved:" + std::to_string (t->getUid()));
    }
    void onGlobalTransformCreated (Project&, unsigned int uid) override
    {
        log.add ("globalCreated:" + std::to_string (uid));
    }
    void onArrangementAdded (Project&, unsigned int uid) override
    {
        log.add ("arrangementAdded:" + std::to_string (uid));
    }
    void onArrangementRemoved (Project&, std::shared_ptr<Arrangement> a) override
    {
        log.add ("arrangementRemoved:" + std::to_string (a->getUid()));
    }
    void onScaleChanged (Project&, MusicTheory::ScaleId) override { log.add ("scale"); }

    Log& log;
};

//==============================================================================
/** A note as the tests write it: start, length, key, velocity. */
struct NoteSpec
{
    double start;
    double length;
    int key;
    // The default lets a test leave velocity out: {0, 240, 60} is a complete note. makeClip
    // narrows key and velocity to eight bits, so both should stay within 0 to 127.
    int velocity = 100;
};

/** A MIDI event as the tests compare it: time, key, and whether it is a note-on. */
using MidiEvent = std::tuple<double, int, bool>;

inline std::vector<MidiEvent> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<MidiEvent> events;

    // JUCE treats a note-on with velocity 0 as a note-off, so such a message is listed here with
    // false. Events of other types are skipped.
    for (const auto* holder : sequence)
        if (holder->message.isNoteOnOrOff())
            events.emplace_back (holder->message.getTimeStamp(), holder->message.getNoteNumber(),
                                 holder->message.isNoteOn());

    // Tuples order by time, then key, then the flag, and false sorts before true. Where one note
    // ends at 240 and the same key starts again at 240, the note-off therefore comes first,
    // whatever order the sequence held them in.
    std::sort (events.begin(), events.end());
    return events;
}

/** A project with the "arrange" arrangement; transforms are made by name. */
class ModelFixture : public ::testing::Test
{
protected:
    static constexpr ActionContext userEdit {};
    static constexpr ActionContext quiet = ActionContext::allClear();

    // The members are already built when this body runs, so the arrangement is created before the
    // maker is set; transforms made by a test come after it.
    ModelFixture() { project.setTransformMaker (makeNamedTransform); }

    std::shared_ptr<Track> makeTrack (Arrangement& target, const std::string& name, bool isMaster = false,
                                      bool detached = false)
    {
        const auto uid = target.createTrack ({isMaster, name, {}, detached}, quiet);
        return target.getTrack (uid);
    }

    std::shared_ptr<Clip> makeClip (Arrangement& target, const std::vector<NoteSpec>& notes, bool isChord = false,
                                    bool detached = false, const std::string& name = "clip")
    {
        // The options take detached before isChord, the reverse of this function's own parameter
        // order.
        const auto uid = target.createClip ({Clip::noteSequenceContent, name}, {detached, isChord}, quiet);
        auto clip = target.getClip (uid);

        // The notes are added outside the undo history and open no transaction, so a test that
        // counts undo steps does not see the set-up.
        for (const auto& note : notes)
            clip->getNoteSequence()->createNote (
                {(std::uint8_t) note.key, (std::uint8_t) note.velocity, note.start, note.length},
                {.undoable = false, .newTransaction = false});

        return clip;
    }

    std::shared_ptr<NamedTransform> makeTransform (const std::string& typeName, int shift = 0)
    {
        const auto uid = project.createTransform<NamedTransform> (true, quiet, typeName);
        // The cast gives null if the project holds another class under this uid, and the next line
        // would then dereference it.
        auto transform = std::dynamic_pointer_cast<NamedTransform> (project.getTransform (uid).lock());
        transform->getProperties().set ("shift", shift, quiet);
        return transform;
    }

    static std::vector<int> keysOf (const NoteSequence& sequence)
    {
        std::vector<int> keys;

        for (const auto& note : sequence.getSortedNotes())
            keys.push_back (note->key);

        return keys;
    }

    static std::vector<std::string> typeNamesOf (Project& p, const NoteSequence& sequence)
    {
        std::vector<std::string> names;

        // A uid whose transform no longer exists is skipped, so the result can be shorter than the
        // list of uids.
        for (auto uid : sequence.getAttachedTransformUids())
            if (auto transform = p.getTransform (uid).lock())
                names.emplace_back (transform->getTypeName());

        return names;
    }

    using Placements = std::vector<std::tuple<unsigned int, double, double, double>>;

    juce::String lastTransactionName() const { return undoManager.getUndoDescription(); }

    // The order of these members matters: the project is built from the undo manager and the
    // expression sets, and the arrangement from the project. Destruction runs the other way round,
    // so nothing loses what it refers to.
    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    std::shared_ptr<Arrangement> arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);
};

} // namespace Quorel::Core::Sequencer::ModelTesting
