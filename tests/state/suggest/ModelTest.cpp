/*
 * Checks the model that suggests chords to follow the one being played and keeps them as clips in
 * its own "suggest" arrangement. A reported playback sets the current chord and marks the
 * suggestions stale; timerCallback then rewrites the clips, but only while the pop-up is open. The
 * tests call both steps by hand. Expected suggestions come from asking the progression index
 * directly, and clip names are compared with a leading "Rest", the first clip on the track. The
 * last test covers the voice leading as a pure function on notes.
 */
#include "state/suggest/Model.h"

#include "tests/state/StateFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/observers/ScopedObserver.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/NeoRiemannian.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorel::Suggest
{
namespace
{
using State::Testing::StateWorld;
using ChordList = Model::ChordList;
using Notes = std::vector<int>;

constexpr int followedKind = Model::followedPlaybackKind;
// A kind other than the followed one, which the model takes up only while live is on.
constexpr int otherKind = 1;

Core::MusicTheory::ChordsData& chords() { return *Core::MusicTheory::ChordsData::getInstance(); }

/** "7 dom7"-style rows: each chord's root pitch class and type name, which voicing never changes. */
std::vector<std::string> rootsAndTypes (const ChordList& list)
{
    std::vector<std::string> result;
    for (const auto& chord : list)
        result.push_back (std::to_string (chord->getRoot()->pitchClass) + " " + chord->getType()->name.toStdString());
    return result;
}

// Gives names in the form the model uses for its clips, so with "Rest" put in front the list can
// be compared with clipNames().
std::vector<std::string> plainNames (const ChordList& list)
{
    std::vector<std::string> result;
    for (const auto& chord : list)
        result.push_back (chord->getName (nullptr, false).toStdString());
    return result;
}

/** The project, Browse state and a seeded model whose pop-up is open unless the test closes it. */
struct SuggestWorld : StateWorld
{
    explicit SuggestWorld (juce::int64 seed = 7) : random (seed)
    {
        // The lambda reads popUpOpen at the moment it is called, so a test can flip the flag
        // without telling the model. It captures this, so a world must not be copied or moved.
        model = std::make_unique<Model> (
            *project, *library, browse, [this] { return popUpOpen; }, random);
    }

    std::shared_ptr<Core::Sequencer::Track> suggestMaster() const { return model->getArrangement()->getMasterTrack(); }

    /** The names of the clips on the suggest master track, in time order. */
    std::vector<std::string> clipNames() const
    {
        std::vector<std::string> names;
        for (const auto uid : suggestMaster()->getClipUids())
            names.push_back (model->getArrangement()->getClip (uid)->getName());
        return names;
    }

    /** A chord clip of the notes on the main master track, at the next free four beats. */
    unsigned int addMainChordClip (const Notes& notes)
    {
        // The clip is first created in the arrangement and then placed on its master track. It
        // starts where the content ends, so a second call lands behind the first clip instead of
        // on top of it.
        const auto uid = main->createChordClip (chords().getChordForMidiNotes (notes), quiet);
        const auto track = main->getMasterTrack();
        track->attachClip (uid, track->getContentEnd(), 3840.0, quiet);
        return uid;
    }

    void play (unsigned int clipUid, int kind = followedKind)
    {
        // Calls the playback callback directly, so no sequencer has to run. This alone leaves the
        // suggestion clips as they were.
        model->onLivePlaybackChanged (main->getUid(), main->getMasterTrack()->getUid(), clipUid, kind);
    }

    /** Plays a new chord clip of the notes and lets the timer run. */
    void playAndTick (const Notes& notes)
    {
        play (addMainChordClip (notes));
        model->timerCallback();
    }

    bool popUpOpen = true;
    juce::Random random;
    // Declared last and so destroyed first, while the project, library, Browse state and random
    // source it was given still exist.
    std::unique_ptr<Model> model;
};

// Counts notifications, not clips: a write of several clips may tell the track's observers just
// once.
struct AttachCounter : Core::Sequencer::Track::Observer
{
    void onClipAttached (Core::Sequencer::Track&, unsigned int) override { ++count; }
    int count = 0;
};

//==============================================================================
TEST (SuggestModelTest, StartsWithRestThenAChordSetDrawnFromTheSeededSource)
{
    for (const juce::int64 seed : {1, 7, 12345})
    {
        SCOPED_TRACE (seed);
        SuggestWorld world (seed);

        // Two sources with the same seed give the same numbers, so the twin predicts which set the
        // model draws. This holds only while both draw equally often: once for construction and
        // once for the call at the end.
        juce::Random twin (seed);
        const auto& sets = world.library->builtInSets;
        ASSERT_FALSE (sets.empty());
        auto expected = plainNames (sets[(size_t) twin.nextInt ((int) sets.size())]->createChords (3));
        expected.insert (expected.begin(), "Rest");

        const auto arrangement = world.project->findArrangementByIdentifier ("suggest");
        ASSERT_EQ (arrangement, world.model->getArrangement());
        EXPECT_FALSE (arrangement->shouldSerialize());
        EXPECT_EQ (arrangement->getName(), "suggest");
        // No timer call is needed for this; constructing the model already fills the track.
        EXPECT_EQ (world.clipNames(), expected);

        const auto track = world.suggestMaster();
        const auto uids = track->getClipUids();
        for (size_t i = 0; i < uids.size(); ++i)
        {
            // Clips follow each other without gaps: the rest starts at 0, the first chord at 3840,
            // the second at 7680.
            EXPECT_DOUBLE_EQ (track->getClipStart (uids[i]), (double) i * 3840.0);
            EXPECT_DOUBLE_EQ (track->getClipLength (uids[i]), 3840.0);
            // The rest is stored as a chord clip too.
            EXPECT_TRUE (arrangement->getClip (uids[i])->getNoteSequence()->isChord());
        }

        // Nothing of it is an undo step.
        EXPECT_FALSE (world.undoManager.canUndo());

        // Without a played chord, each call draws again from the same source.
        EXPECT_EQ (plainNames (world.model->getSuggestedChords()),
                   plainNames (sets[(size_t) twin.nextInt ((int) sets.size())]->createChords (3)));
    }
}

// Each row plays a chord and compares the suggestions with a direct query for the chord named in
// queried. A chord with no follower is replaced by its triad for the query: C maj13 and C aug both
// ask for C maj. In per scale mode C# dim, which C major does not contain, gets nothing.
TEST (SuggestModelTest, RelatedChordsOfThePlayedChordFallBackToItsTriad)
{
    const auto& scales = StateWorld::scales();

    struct Row
    {
        const char* name;
        int mode;
        const char* scale; // nullptr: none selected
        const char* played;
        const char* queried; // the chord whose query the suggestions are; nullptr: none
        size_t count;
    };

    // The counts pin the built-in progressions, so a row cannot pass by both sides being empty.
    static constexpr Row rows[] {
        {"tonal, dominant seventh", Model::tonal, nullptr, "G 7", "G 7", 20},
        {"per scale, minor seventh", Model::perScale, nullptr, "D min7", "D min7", 12},
        {"per scale, selected scale", Model::perScale, "G Major scale", "D maj", "D maj", 12},
        {"per scale, no follower: the triad", Model::perScale, nullptr, "C maj13", "C maj", 14},
        {"tonal, no follower: the triad", Model::tonal, nullptr, "C aug", "C maj", 20},
        {"per scale, outside the scale: nothing", Model::perScale, nullptr, "C# dim", nullptr, 0},
        {"unknown mode: nothing", 2, nullptr, "C maj", nullptr, 0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SuggestWorld world;
        // Mode and scale are set before the chord is played, so one timer call works with all
        // three.
        world.model->setMode (row.mode);
        if (row.scale != nullptr)
            world.browse.setSelectedScale (StateWorld::scaleNamed (row.scale));

        world.playAndTick (chords().getChordBySymbol (row.played)->getMidiNotes());

        ASSERT_NE (world.model->getCurrentChord(), nullptr);
        // The fallback is used for the query only. The current chord stays the one that was
        // played, so C maj13 is not shortened to C maj here.
        EXPECT_EQ (world.model->getCurrentChord()->getName (nullptr, false),
                   chords().getChordBySymbol (row.played)->getName (nullptr, false));

        // With no scale selected the model works in C major, so the expected query has to use it
        // as well.
        const auto scale = scales.getScaleByName (row.scale != nullptr ? row.scale : "C Major scale");
        // Stays empty for rows without a queried chord, which then demand no suggestions and a
        // track holding just the rest.
        ChordList expected;
        if (row.queried != nullptr)
        {
            const auto queried = chords().getChordBySymbol (row.queried);
            const auto& index = world.library->progressionIndex;
            expected = row.mode == Model::perScale ? index.suggestByNumeral (queried, scale, Model::maxSuggestions)
                                                   : index.suggestByPitch (queried, scale, Model::maxSuggestions);
        }
        EXPECT_EQ (expected.size(), row.count);

        const auto suggested = world.model->getSuggestedChords();
        // The suggestions have been given a voicing and the results of the index have not, so only
        // roots and types can be compared.
        EXPECT_EQ (rootsAndTypes (suggested), rootsAndTypes (expected));

        auto names = plainNames (suggested);
        names.insert (names.begin(), "Rest");
        EXPECT_EQ (world.clipNames(), names);

        for (const auto& chord : suggested)
        {
            // The played chords of this table are in root position, and the suggestions take that
            // over.
            EXPECT_EQ (chord->getInversion(), 0);
            EXPECT_EQ (chord->getVoicing()->name, Model::voicingName);
            if (row.mode == Model::perScale)
            {
                // Only the per scale mode has to keep every note inside the scale, so tonal rows
                // are not held to it.
                EXPECT_TRUE (scale->containsAllNotes (chord->getNotes())) << chord->getName (nullptr, false);
            }
        }
    }
}

TEST (SuggestModelTest, WithoutAChordTheScalesFirstDiatonicChordIsAsked)
{
    SuggestWorld world;
    world.browse.setSelectedScale (StateWorld::scaleNamed ("A Minor scale"));
    const auto scale = StateWorld::scales().getScaleByName ("A Minor scale");
    const auto first = scale->getDiatonicChordsForRoot (scale->getRootNote()).front();

    // Nothing has been played, so the chord on the scale's root is asked for instead. The mode is
    // still the default, tonal, hence the query by pitch.
    EXPECT_EQ (rootsAndTypes (world.model->getSuggestionsForChord (nullptr)),
               rootsAndTypes (world.library->progressionIndex.suggestByPitch (first, scale, Model::maxSuggestions)));
    // Guards the comparison above, which would also hold if both sides were empty.
    EXPECT_FALSE (world.model->getSuggestionsForChord (nullptr).empty());
}

TEST (SuggestModelTest, SuggestionsTakeThePlayedVoicingAndOptionallyLeadVoices)
{
    // C major in first inversion: the G major suggestion keeps the shape, B D G; led from E G C it
    // becomes D G B, with G held.
    struct Row
    {
        bool minimizeMovement;
        Notes gMajor;
    };

    // Led from 64 67 72, G at 67 is shared and stays, E at 64 goes down 2 to D at 62 rather than 5
    // to B, and C at 72 goes down 1 to B at 71. Without leading, the chord is stacked from its
    // third: 71 74 79.
    static const Row rows[] {{false, {71, 74, 79}}, {true, {62, 67, 71}}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.minimizeMovement);
        SuggestWorld world;
        world.model->setMinimizeMovement (row.minimizeMovement);
        world.playAndTick ({64, 67, 72});

        ChordList gMajor;
        for (const auto& chord : world.model->getSuggestedChords())
            if (chord->getRoot()->pitchClass == 7 && chord->getType()->name == "maj")
                gMajor.push_back (chord);

        // Exactly one G major must be suggested, otherwise front() could pick another chord or
        // read from an empty list.
        ASSERT_EQ (gMajor.size(), 1u);
        EXPECT_EQ (gMajor.front()->getMidiNotes(), row.gMajor);

        // The clips hold the voiced notes.
        bool found = false;
        for (const auto uid : world.suggestMaster()->getClipUids())
        {
            const auto* sequence = world.model->getArrangement()->getClip (uid)->getNoteSequence();
            const auto& chord = sequence->getTransformedChord();
            // The rest clip and the other suggestions are passed over. The optional and the
            // pointer inside it are separate checks, and both are needed before the name is read.
            if (!chord.has_value() || *chord == nullptr || (*chord)->getName() != "G maj")
                continue;
            found = true;
            Notes notes;
            for (const auto note : (*chord)->getMidiNotes())
                notes.push_back (note);
            EXPECT_EQ (notes, row.gMajor);
        }
        // Without this the test would pass even if no clip held the G major chord.
        EXPECT_TRUE (found);
    }
}

TEST (SuggestModelTest, PlayedClipsThatChangeTheCurrentChord)
{
    enum Target
    {
        mainChordClip,
        mainPlainClip,
        suggestClip,
        wholeTrack,
        unknownClip
    };

    struct Row
    {
        const char* name;
        bool live;
        int kind;
        Target target;
        bool follows;
    };

    // The first three rows vary only kind and live: the followed kind always counts, another kind
    // only while live is on. The last four use settings that would be followed, so the target
    // alone explains why nothing happens.
    static constexpr Row rows[] {
        {"kind 3 with live off", false, followedKind, mainChordClip, true},
        {"another kind with live off", false, otherKind, mainChordClip, false},
        {"another kind with live on", true, otherKind, mainChordClip, true},
        {"a clip that is no chord", true, followedKind, mainPlainClip, false},
        {"the model's own clip", true, followedKind, suggestClip, false},
        {"a whole track", true, followedKind, wholeTrack, false},
        {"a clip the project lacks", true, followedKind, unknownClip, false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SuggestWorld world;
        world.model->setLive (row.live);
        const auto chordUid = world.addMainChordClip ({62, 65, 69});
        // Lies on the same track as the chord clip but is not marked as a chord, so it has nothing
        // to suggest from.
        const auto plainUid = world.main->createNoteSequenceClip ("plain", false, StateWorld::quiet);
        world.main->getMasterTrack()->attachClip (plainUid, 7680.0, 3840.0, StateWorld::quiet);

        const auto mainUid = world.main->getUid();
        const auto mainTrack = world.main->getMasterTrack()->getUid();
        const auto suggest = world.model->getArrangement();
        const auto suggestTrack = world.suggestMaster()->getUid();

        switch (row.target)
        {
            case mainChordClip:
                world.model->onLivePlaybackChanged (mainUid, mainTrack, chordUid, row.kind);
                break;
            case mainPlainClip:
                world.model->onLivePlaybackChanged (mainUid, mainTrack, plainUid, row.kind);
                break;
            case suggestClip:
                // Playing a suggestion must not make it the current chord, or listening to the
                // list would replace the list.
                world.model->onLivePlaybackChanged (suggest->getUid(), suggestTrack,
                                                    world.suggestMaster()->getClipUids().back(), row.kind);
                break;
            case wholeTrack:
                // Clip uid 0 stands for the whole track and names no single chord.
                world.model->onLivePlaybackChanged (mainUid, mainTrack, 0, row.kind);
                break;
            case unknownClip:
                // No clip has the uid 999, so the lookup finds nothing and the call must be
                // ignored.
                world.model->onLivePlaybackChanged (mainUid, mainTrack, 999, row.kind);
                break;
        }

        // No timer has run, so the stale flag and the current chord are both set within the
        // callback.
        EXPECT_EQ (world.model->isDirty(), row.follows);
        if (row.follows)
        {
            ASSERT_NE (world.model->getCurrentChord(), nullptr);
            EXPECT_EQ (world.model->getCurrentChord()->getName (nullptr, false), "D min");
        }
        else
            EXPECT_EQ (world.model->getCurrentChord(), nullptr);
    }
}

TEST (SuggestModelTest, RecomputesOnlyWhileThePopUpIsOpenAndSomethingChanged)
{
    SuggestWorld world;
    // Closed only after construction, so the first suggestions are already on the track.
    world.popUpOpen = false;
    const auto before = world.suggestMaster()->getClipUids();

    for (const auto& notes : {Notes {60, 64, 67}, Notes {62, 65, 69}, Notes {67, 71, 74}})
    {
        world.playAndTick (notes);
        world.model->timerCallback();
    }
    // Uids are compared instead of names because a rewrite with the same chords would give the
    // same names. The model stays stale through all these timer calls, so no change is lost while
    // the pop-up is closed.
    EXPECT_EQ (world.suggestMaster()->getClipUids(), before);
    EXPECT_TRUE (world.model->isDirty());

    // Opening applies the last played chord.
    world.popUpOpen = true;
    world.model->timerCallback();
    EXPECT_FALSE (world.model->isDirty());
    auto expected = plainNames (world.model->getSuggestedChords());
    expected.insert (expected.begin(), "Rest");
    EXPECT_EQ (world.clipNames(), expected);
    // More than the rest alone, so two lists holding only "Rest" do not pass for a match.
    EXPECT_GT (expected.size(), 1u);

    // Nothing stale: nothing rewritten.
    const auto written = world.suggestMaster()->getClipUids();
    world.model->timerCallback();
    EXPECT_EQ (world.suggestMaster()->getClipUids(), written);
    // The arrangement holds just the clips now on the track: those from the earlier write were
    // removed and do not pile up.
    EXPECT_EQ (world.model->getArrangement()->getClips().size(), written.size());
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST (SuggestModelTest, SettingsAndScaleChangesMarkStaleOnlyWhenTheyChange)
{
    struct Row
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change) (SuggestWorld&);
        bool stale;
    };

    // The rows named "same" rely on the defaults, tonal mode and no minimized movement. Live
    // decides which playback is followed, not what is suggested, so switching it on leaves the
    // clips valid.
    static const Row rows[] {
        {"same mode", [] (SuggestWorld& w) { w.model->setMode (Model::tonal); }, false},
        {"other mode", [] (SuggestWorld& w) { w.model->setMode (Model::perScale); }, true},
        {"same minimize movement", [] (SuggestWorld& w) { w.model->setMinimizeMovement (false); }, false},
        {"minimize movement on", [] (SuggestWorld& w) { w.model->setMinimizeMovement (true); }, true},
        {"live on", [] (SuggestWorld& w) { w.model->setLive (true); }, false},
        {"scale selected",
         [] (SuggestWorld& w) { w.browse.setSelectedScale (StateWorld::scaleNamed ("D Major scale")); }, true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SuggestWorld world;
        // A new model must start out up to date, or each row expecting stale would pass without
        // its change.
        ASSERT_FALSE (world.model->isDirty());
        row.change (world);
        EXPECT_EQ (world.model->isDirty(), row.stale);
    }

    // A destroyed model has left the Browse listeners.
    SuggestWorld world;
    // The scale is selected after the model is gone. There is nothing to compare: a listener left
    // behind would be called on a destroyed object.
    world.model.reset();
    world.browse.setSelectedScale (StateWorld::scaleNamed ("D Major scale"));
}

TEST (SuggestModelTest, EachWriteTellsTheTrackOnce)
{
    struct Row
    {
        const char* name;
        bool withChords;
    };

    static constexpr Row rows[] {{"rest and chords", true}, {"rest only", false}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SuggestWorld world;
        AttachCounter counter;
        // Declared after world and counter, so the observer leaves the track before either is
        // destroyed.
        const Core::Sequencer::ScopedObserver<AttachCounter, Core::Sequencer::Track> registration (
            &counter, world.suggestMaster().get());

        ChordList list;
        if (row.withChords)
            list = {chords().getChordBySymbol ("F maj"), chords().getChordBySymbol ("G 7")};
        // Writes the list directly, without a played chord or the timer.
        world.model->writeSuggestions (list);

        // The first row attaches three clips, the rest and two chords, and still allows one
        // notification. The second must send one as well, though only the rest is written.
        EXPECT_EQ (counter.count, 1);
        // One clip per chord plus the rest, which also shows that the clips written at
        // construction are gone.
        EXPECT_EQ (world.model->getArrangement()->getClips().size(), list.size() + 1);
        EXPECT_EQ (world.clipNames().front(), "Rest");
    }
}

// The result holds each pitch once. From 60 64 67 to F major, 60 stays and 64 goes to 65; 67 is
// two away from both 65 and 69 and takes the lower class, F, so the two meet on 65 and 60 65
// remains.
TEST (SuggestModelTest, VoiceLeading)
{
    struct Row
    {
        const char* name;
        Notes current, target, expected;
    };

    // A tritone is equally far both ways and is taken without crossing the octave: 66 goes down to
    // 60, and 60 goes up to 66. Shorter moves may cross it, as 60 does on its way to B at 59. In
    // the row from 60 62 to 60 64, C is held by the shared note, so 62 must take 64 although C is
    // just as near.
    static const Row rows[] {
        {"C major to F major drops what no note reaches", {60, 64, 67}, {65, 69, 72}, {60, 65}},
        {"up across the octave boundary", {59}, {60}, {60}},
        {"down across the octave boundary", {60}, {71}, {59}},
        {"a tritone down to a lower class", {66}, {60}, {60}},
        {"a tritone up to a higher class", {60}, {66}, {66}},
        {"equal distances take the lower class", {62}, {60, 64}, {60}},
        {"no note moves onto a shared class", {60, 62}, {60, 64}, {60, 64}},
        {"a note with only shared targets is dropped", {60, 67}, {60}, {60}},
        {"octaves keep their register", {60, 72}, {61}, {61, 73}},
        {"two notes onto one pitch give one", {64, 65}, {66}, {66}},
        {"no current notes", {}, {60}, {}},
        {"no target notes", {60}, {}, {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (Model::leadVoices (row.current, row.target), row.expected);
    }
}

} // namespace
} // namespace Quorel::Suggest
