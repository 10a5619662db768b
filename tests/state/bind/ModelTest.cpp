/*
 * Checks how a Model turns the chord clips of the bound zone into a list of MIDI keys and a
 * snapshot of playable entries. Clips are placed in arrangements of a StateWorld, the FakeHost
 * hands those arrangements to the model, and the results are read through the model's getters and
 * a RecordingObserver. Clip changes, and settings made on another thread, wait until
 * applyPendingChanges runs, so the tests call it before they read the outcome. Child tracks of the
 * main arrangement add parts to the entries, and those bindings are also saved and restored.
 */
#include "state/bind/Model.h"

#include "tests/state/StateFixture.h"

#include "sequencer/model/Clip.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace Quorel::Bind
{
namespace
{

using Keys = Model::Keys;
using State::Testing::StateWorld;

// Lets the tables list keys as plain ints. The cast narrows without a check, so a value above 255
// would wrap; the rows stay within 0 to 127.
Keys keysOf (std::initializer_list<int> values)
{
    Keys keys;
    for (const auto value : values)
        keys.push_back ((std::uint8_t) value);
    return keys;
}

/** The fixed arrangements the zones bind, and a zone parameter that answers at once. */
struct FakeHost : Model::Host
{
    explicit FakeHost (StateWorld& w) : world (w) {}

    Model::ArrangementPtr getMainArrangement() const override { return world.main; }
    Model::ArrangementPtr getChordSetZoneArrangement() const override { return chordSet; }
    Model::ArrangementPtr getScaleSetArrangement() const override { return scaleSet; }
    Model::ArrangementPtr getSuggestArrangement() const override { return suggest; }
    std::shared_ptr<State::CreateArrangementManager> getCreateSections() const override { return world.sections; }
    // Records the request and then answers it on the spot, so a test can check both how often the
    // model asked and what the new zone led to. Until the fixture sets the model pointer, a
    // request is recorded and nothing more.
    void requestBindZone (int zone) override
    {
        requestedZones.push_back (zone);
        if (model != nullptr)
            model->setBoundZone (zone);
    }

    // Must stay declared before the arrangements: members are initialised in declaration order,
    // and the three initialisers below call through this reference.
    StateWorld& world;
    Model::ArrangementPtr chordSet = world.makeArrangement ("chord_set", true);
    Model::ArrangementPtr scaleSet = world.makeArrangement ("scale_chord_set", true);
    Model::ArrangementPtr suggest = world.makeArrangement ("suggest", false);
    // Not owned. It starts null because the Model takes the host in its constructor, so the host
    // has to exist first.
    Model* model = nullptr;
    std::vector<int> requestedZones;
};

// Keeps a copy of each notification in order of arrival, so a test can count the calls as well as
// compare the contents. Tests clear a list just before the step they measure.
struct RecordingObserver : Model::Observer
{
    void onBoundKeysChanged (const Keys& keys) override { keyLists.push_back (keys); }
    void onBoundChildTracksChanged (const Model::TrackUids& uids) override { childTrackLists.push_back (uids); }
    std::vector<Keys> keyLists;
    std::vector<Model::TrackUids> childTrackLists;
};

struct BindModelTest : ::testing::Test
{
    // The sections are attached after the model has been built. The host reads world.sections
    // afresh on each call, so later requests from the model see them.
    BindModelTest()
    {
        world.attachSections();
        host.model = &model;
        model.addObserver (&observer);
    }
    // The observer is declared after the model and so is destroyed first. Without this removal the
    // model would hold a pointer to a dead observer while it is torn down.
    ~BindModelTest() override { model.removeObserver (&observer); }

    /** Chord clips one bar apart, rooted on C and rising a tone each. */
    void addChords (StateWorld::Arrangement& arrangement, int count)
    {
        // Read once before the loop, because attaching clips moves the end of the content. A
        // second call therefore appends: after two chords of 3840 ticks, the next batch starts at
        // 7680.
        const auto start = arrangement.getMasterTrack()->getContentEnd();
        for (int i = 0; i < count; ++i)
        {
            // Roots run 48, 50, 52, 54, 56, 58 and then start again at 48, so a chord's index
            // tells its keys: index 1 gives root 50 and the major triad 50, 54, 57.
            const int root = 48 + 2 * (i % 6);
            const auto chord =
                Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({root, root + 4, root + 7});
            const auto uid = arrangement.createChordClip (chord, StateWorld::quiet);
            arrangement.getMasterTrack()->attachClip (uid, start + 3840.0 * i, 3840.0, StateWorld::quiet);
        }
    }

    // Sets the zone and then flushes whatever is still waiting, so the caller can read the keys
    // and the snapshot straight away without running a message loop.
    void bindZone (int zone)
    {
        model.setBoundZone (zone);
        model.applyPendingChanges();
    }

    // Declaration order matters here: the host refers to the world, and the model refers to both,
    // so each must be built after, and destroyed before, what it uses.
    StateWorld world;
    FakeHost host {world};
    Model model {*world.project, world.browse, host};
    RecordingObserver observer;
};

// Each row sets every layout setting, so no row depends on what the one before it left. The nine
// chords stay the same; the settings alone change which keys they land on.
TEST_F (BindModelTest, KeyLayout)
{
    addChords (*host.chordSet, 9);
    bindZone (chordSetZone);

    struct Row
    {
        const char* name;
        int mode, octave, transpose;
        bool lockOn;
        int lockType;
        const char* scale;
        Keys expected;
    };
    // The expected lists follow from a base key of 12 * (octave + 2) + transpose: octave 2 gives
    // 48, octave 0 with -12 gives 12, and octave 7 with 12 gives 120. From 120 only eight keys
    // remain up to 127, so the ninth chord gets none. The D-rooted scale begins on the D above the
    // base, 50.
    const Row rows[] = {
        {"white keys from C3", whiteKeys, 2, 0, false, 0, nullptr, keysOf ({48, 50, 52, 53, 55, 57, 59, 60, 62})},
        {"true scale follows a D-rooted scale", trueScaleKeys, 2, 0, false, 0, "D Minor scale",
         keysOf ({50, 52, 53, 55, 57, 58, 60, 62, 64})},
        {"true scale without a scale is white", trueScaleKeys, 2, 0, false, 0, nullptr,
         keysOf ({48, 50, 52, 53, 55, 57, 59, 60, 62})},
        {"chord extensions lock takes the black keys", whiteKeys, 2, 0, true, 4, nullptr,
         keysOf ({49, 51, 54, 56, 58, 61, 63, 66, 68})},
        {"a scale lock keeps the mode", allKeys, 2, 0, true, 0, nullptr, keysOf ({48, 49, 50, 51, 52, 53, 54, 55, 56})},
        {"transposed down from octave 0", allKeys, 0, -12, false, 0, nullptr,
         keysOf ({12, 13, 14, 15, 16, 17, 18, 19, 20})},
        {"keys beyond 127 are not bound", allKeys, 7, 12, false, 0, nullptr,
         keysOf ({120, 121, 122, 123, 124, 125, 126, 127})},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A row without a scale passes null straight to the model, so the D Minor scale of the
        // second row does not linger into the third.
        if (row.scale != nullptr)
            world.browse.setSelectedScale (StateWorld::scaleNamed (row.scale));
        else
            model.selectedScaleChanged (nullptr);
        model.setKeysLockType (row.lockType);
        model.setKeysLockOn (row.lockOn);
        model.setOctave (row.octave);
        model.setSemitoneTranspose (row.transpose);
        // Cleared after the other setters, so that the count below covers setBindMode alone. One
        // notification is expected even where the mode equals that of the previous row, as in the
        // last three rows.
        observer.keyLists.clear();
        model.setBindMode (row.mode);

        EXPECT_EQ (model.getBoundKeys(), row.expected);
        ASSERT_EQ (observer.keyLists.size(), 1u);
        EXPECT_EQ (observer.keyLists.back(), row.expected);
        const auto snapshot = model.getSnapshot();
        ASSERT_NE (snapshot, nullptr);
        EXPECT_EQ (snapshot->keys, row.expected);
        // Entries do not depend on keys: the row that binds only eight keys still has all nine
        // entries.
        EXPECT_EQ (snapshot->entries.size(), 9u);
    }
}

// Suggestions are appended behind the entries of the zone in one shared list, and
// getZoneEntryCount tells where they begin.
TEST_F (BindModelTest, SuggestionsFollowTheZoneKeys)
{
    addChords (*host.chordSet, 9);
    addChords (*host.suggest, 10);
    model.setSuggestionsBound (true);

    struct Row
    {
        const char* name;
        int zone;
        int zoneEntries;
        size_t entries;
        Keys expected;
    };
    // Ten suggestions are on offer but eight are taken, so the first row has 9 + 8 = 17 entries.
    // The zone's last key is 62, the next C above it is 72, and the eight suggestions go on the
    // white keys from there to 84. With no zone the eight entries remain but no keys are bound.
    const Row rows[] = {
        {"after the zone, from the next C", chordSetZone, 9, 17,
         keysOf ({48, 50, 52, 53, 55, 57, 59, 60, 62, 72, 74, 76, 77, 79, 81, 83, 84})},
        {"no zone: the suggestions get no keys", noZone, 0, 8, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        bindZone (row.zone);
        EXPECT_EQ (model.getZoneEntryCount(), row.zoneEntries);
        EXPECT_EQ (model.getSnapshot()->entries.size(), row.entries);
        EXPECT_EQ (model.getBoundKeys(), row.expected);
    }

    model.setSuggestionsBound (false);
    model.applyPendingChanges();
    EXPECT_TRUE (model.getSnapshot()->entries.empty());
}

// Covers what a single entry carries, how indexes outside the list are answered, and when a clip
// change reaches the snapshot.
TEST_F (BindModelTest, EntriesAreBuiltForTheAudioThread)
{
    addChords (*world.sections->getSketchArrangement (2).lock(), 2);
    bindZone (firstSketchZone + 2);
    EXPECT_EQ (model.getBoundArrangementUid(), world.sections->getSketchArrangement (2).lock()->getUid());

    // Index 1 is the second chord that addChords placed, with root 48 + 2 = 50, hence the note-ons
    // 50, 54 and 57 below.
    const auto entry = model.getEntry (1);
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->loopGrid, -1.0);
    EXPECT_FALSE (entry->raw);
    ASSERT_NE (entry->sequence, nullptr);
    std::vector<int> noteOns;
    for (const auto* event : *entry->sequence)
        if (event->message.isNoteOn())
            noteOns.push_back (event->message.getNoteNumber());
    EXPECT_EQ (noteOns, (std::vector<int> {50, 54, 57}));
    // A chord without a motion transform sounds while its key is held.
    EXPECT_TRUE (entry->openEnded);

    EXPECT_FALSE (model.getEntry (2).has_value());
    EXPECT_FALSE (model.getEntry (-1).has_value());
    // Unlike getEntry, which gives no value for a bad index, this call is expected to return an
    // object for index 7 of two entries: one with no parts and a length of -1. Callers can read it
    // without a null check.
    const auto parts = model.getEntryChildParts (7);
    ASSERT_NE (parts, nullptr);
    EXPECT_TRUE (parts->parts.empty());
    EXPECT_EQ (parts->progressLength, -1.0);

    // Changes are gathered into one rebuild on the message thread.
    const auto before = model.getSnapshot();
    addChords (*world.sections->getSketchArrangement (2).lock(), 3);
    // Compares the pointers, not the contents: the very same snapshot object must still be in
    // place until the changes are applied. Afterwards the 2 old and 3 new chords make 5 entries.
    EXPECT_EQ (model.getSnapshot(), before);
    model.applyPendingChanges();
    EXPECT_EQ (model.getSnapshot()->entries.size(), 5u);
    EXPECT_EQ (model.getBoundKeys().size(), 5u);

    // No zone binds nothing.
    bindZone (noZone);
    EXPECT_EQ (model.getBoundArrangementUid(), 0u);
    EXPECT_TRUE (model.getBoundKeys().empty());
    EXPECT_EQ (observer.keyLists.back(), Keys {});
    EXPECT_FALSE (model.getEntry (0).has_value());
}

// Settings made off the message thread must not show in the getters until the message thread
// applies them.
TEST_F (BindModelTest, SettingsFromAnotherThreadApplyOnTheMessageThread)
{
    addChords (*host.chordSet, 2);
    bindZone (chordSetZone);
    ASSERT_EQ (model.getBoundKeys(), keysOf ({48, 50}));

    std::thread audio (
        [this]
        {
            model.setOctave (3);
            model.setBoundZone (scaleSetZone);
        });
    // Joining first makes the checks below meaningful: both setters have certainly returned, so
    // unchanged keys mean the change is waiting, not that the thread has yet to run.
    audio.join();
    EXPECT_EQ (model.getBoundKeys(), keysOf ({48, 50}));
    EXPECT_EQ (model.getBoundArrangementUid(), host.chordSet->getUid());

    model.applyPendingChanges();
    EXPECT_EQ (model.getBoundArrangementUid(), host.scaleSet->getUid());
    // The scale set holds no chords yet, so the new octave cannot be seen. Once one chord is added
    // it lands on 60, an octave above the earlier 48, which proves that setOctave was applied too.
    EXPECT_TRUE (model.getBoundKeys().empty());
    addChords (*host.scaleSet, 1);
    model.applyPendingChanges();
    EXPECT_EQ (model.getBoundKeys(), keysOf ({60}));
}

TEST_F (BindModelTest, BindingAChildTrackMovesToTheMainTrack)
{
    const auto childUid = world.main->createTrack ({false, "Keys"}, StateWorld::quiet);
    bindZone (chordSetZone);
    observer.childTrackLists.clear();

    // Bound twice on purpose: the repeat must add neither a second zone request nor a second
    // notification. The zone is still the chord set here, so the first call has to ask the host
    // for the main track.
    model.bindChildTrack (childUid);
    model.bindChildTrack (childUid);
    model.applyPendingChanges();
    EXPECT_EQ (host.requestedZones, std::vector<int> {mainTrackZone});
    EXPECT_EQ (model.getBoundArrangementUid(), world.main->getUid());
    EXPECT_TRUE (model.isTrackBound (childUid));
    EXPECT_EQ (observer.childTrackLists, (std::vector<Model::TrackUids> {{childUid}}));

    observer.childTrackLists.clear();
    bindZone (scaleSetZone);
    EXPECT_FALSE (model.isTrackBound (childUid));
    // One notification with an empty list: leaving the main track drops the child bindings.
    EXPECT_EQ (observer.childTrackLists, (std::vector<Model::TrackUids> {{}}));
}

// Each chord of the main track cuts its own stretch out of the child track, with times counted
// from the start of that chord.
TEST_F (BindModelTest, ChildTracksGiveEachChordItsParts)
{
    addChords (*world.main, 3);
    const auto master = world.main->getMasterTrack();
    const auto child = world.main->getTrack (world.main->createTrack ({false, "Keys"}, StateWorld::quiet));

    // Under the first chord one held clip; under the second two short ones, which make a pattern.
    const auto placeNote = [&] (double start, double clipLength, double noteLength, int key)
    {
        // Each clip holds one note at its very start, so a clip's start on the track is also the
        // time at which its note is struck.
        const auto uid = world.main->createNoteSequenceClip ("part", false, StateWorld::quiet);
        world.main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, noteLength},
                                                                  StateWorld::quiet);
        child->attachClip (uid, start, clipLength, StateWorld::quiet);
    };
    placeNote (0.0, 3840.0, 1920.0, 72);
    placeNote (3840.0, 960.0, 960.0, 74);
    placeNote (3840.0 + 1920.0, 960.0, 960.0, 76);
    // Struck under the second chord and still sounding into the third.
    placeNote (7000.0, 1500.0, 1500.0, 78);

    bindZone (mainTrackZone);
    model.bindChildTrack (child->getUid());
    ASSERT_EQ (model.getSnapshot()->entries.size(), 3u);

    struct Row
    {
        int entry;
        bool loops;
        int progressMode;
        std::vector<std::pair<double, int>> noteOns;
    };
    // The chords start at 0, 3840 and 7680. The clips at 3840, 5760 and 7000 thus become 0, 1920
    // and 3160 within the second chord. The last one runs to 8500, past 7680, so the third chord
    // gets its key 78 again at time 0.
    const Row rows[] = {
        {0, false, 1, {{0.0, 72}}},
        {1, true, 2, {{0.0, 74}, {1920.0, 76}, {3160.0, 78}}},
        {2, false, 1, {{0.0, 78}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        const auto parts = model.getEntryChildParts (row.entry);
        ASSERT_EQ (parts->parts.size(), 1u);
        const auto& part = parts->parts.at (child->getUid());
        EXPECT_EQ (part.loops, row.loops);
        EXPECT_EQ (parts->progressMode, row.progressMode);
        EXPECT_EQ (parts->progressLength, 3840.0);
        // A track uid is given for progress only where the part loops; otherwise it is 0.
        EXPECT_EQ (parts->progressTrackUid, row.loops ? child->getUid() : 0u);
        EXPECT_EQ (parts->childTrackUids, Model::TrackUids {child->getUid()});

        std::vector<std::pair<double, int>> noteOns;
        for (const auto* event : *part.sequence)
        {
            if (event->message.isNoteOn())
            {
                noteOns.emplace_back (event->message.getTimeStamp(), event->message.getNoteNumber());
                // A pattern ends every note it starts.
                if (row.loops)
                {
                    EXPECT_NE (event->noteOffObject, nullptr);
                }
            }
        }
        EXPECT_EQ (noteOns, row.noteOns);

        // A main-track chord without a step of its own loops at its length while parts are bound.
        EXPECT_EQ (model.getEntry (row.entry)->loopGrid, master->getClipLength (master->getClipUids()[0]));
    }
}

// Saves two bound child tracks, makes one of them and an extra uid invalid, and expects the
// restore to keep just the survivor.
TEST_F (BindModelTest, RestoresOnlyChildTracksThatStillExist)
{
    const auto kept = world.main->createTrack ({false, "Keys"}, StateWorld::quiet);
    const auto deleted = world.main->createTrack ({false, "Bass"}, StateWorld::quiet);
    bindZone (mainTrackZone);
    model.bindChildTrack (kept);
    model.bindChildTrack (deleted);

    juce::ValueTree state ("State");
    model.saveState (state);
    auto tree = state.getChildWithName ("BindModel");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree["BoundChildTrackUids"].getArray()->size(), 2);

    // The master track's uid does not count as a child either.
    tree.getProperty ("BoundChildTrackUids").getArray()->add ((int) world.main->getMasterTrack()->getUid());
    // The tree still lists this uid, so the restore has to look up which tracks exist instead of
    // taking the list as it stands.
    world.main->deleteTrack (deleted, StateWorld::quiet);
    model.unbindChildTrack (kept);

    observer.childTrackLists.clear();
    // Restoring has two stages. The child list is back as soon as deserialize returns, but
    // observers hear of it only after the returned link has been called and the pending changes
    // applied. The callback supplies the zone.
    const auto link = model.deserialize (state, [] { return (int) mainTrackZone; });
    EXPECT_EQ (model.getBoundChildTrackUids(), Model::TrackUids {kept});
    EXPECT_TRUE (observer.childTrackLists.empty());
    link();
    model.applyPendingChanges();
    EXPECT_EQ (observer.childTrackLists, (std::vector<Model::TrackUids> {{kept}}));
    EXPECT_EQ (model.getBoundArrangementUid(), world.main->getUid());

    // A state without a BindModel child clears the bindings instead of leaving the earlier ones in
    // place.
    model.deserialize (juce::ValueTree ("State"), [] { return (int) noZone; });
    EXPECT_TRUE (model.getBoundChildTrackUids().empty());
}

// The first and the last zone of each Create-page group bind the section of that kind or index.
TEST_F (BindModelTest, EveryCreateZoneBindsItsSection)
{
    using Manager = State::CreateArrangementManager;
    struct Row
    {
        int zone;
        Manager::Section (Manager::*section) (int) const;
        int index;
    };
    // In most groups the index is the zone minus the group's first zone, for example 16 - 10 = 6.
    // The secondary scales differ: zones 8 and 9 are neighbours but bind indexes 0 and 3.
    const Row rows[] = {
        {5, &Manager::getProgressionArrangement, 0},       {7, &Manager::getProgressionArrangement, 2},
        {8, &Manager::getSecondaryScaleArrangement, 0},    {9, &Manager::getSecondaryScaleArrangement, 3},
        {10, &Manager::getModalInterchangeArrangement, 0}, {16, &Manager::getModalInterchangeArrangement, 6},
        {17, &Manager::getMediantsArrangement, 0},         {20, &Manager::getMediantsArrangement, 3},
        {21, &Manager::getNeoRiemannianArrangement, 0},    {24, &Manager::getNeoRiemannianArrangement, 3},
        {26, &Manager::getColorsArrangement, 0},           {30, &Manager::getColorsArrangement, 4},
        {31, &Manager::getSketchArrangement, 0},           {37, &Manager::getSketchArrangement, 6},
    };

    std::set<std::uint32_t> bound;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.zone);
        // Calls the getter named in the row through its member pointer. Locking yields a shared
        // pointer that keeps the section alive for the checks, or null if it is gone.
        const auto section = ((*world.sections).*row.section) (row.index).lock();
        ASSERT_NE (section, nullptr);
        ASSERT_NE (section->getMasterTrack(), nullptr);

        bindZone (row.zone);
        EXPECT_EQ (model.getBoundArrangementUid(), section->getUid());
        EXPECT_EQ (model.getBoundTrackUid(), section->getMasterTrack()->getUid());
        bound.insert (model.getBoundArrangementUid());
    }
    EXPECT_EQ (bound.size(), std::size (rows)) << "no two zones share a section";

    const auto explore = world.sections->getExploreArrangement().lock();
    ASSERT_NE (explore, nullptr);
    bindZone (exploreZone);
    EXPECT_EQ (model.getBoundArrangementUid(), explore->getUid());
}

} // namespace
} // namespace Quorel::Bind
