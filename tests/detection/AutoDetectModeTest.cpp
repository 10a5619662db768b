/*
 * Drives the key detector by editing chord clips on a master track and checking what it hands to a
 * recording receiver. An edit files a request, settling runs the pending detection at once, and
 * the receiver's counters and latest results show how often it ranked and on which chords. Because
 * requests made between two settles merge into one, where a test settles decides the counts it
 * expects. The last part repeats the idea with complete plugin processors, whose saved state has
 * to bring back the user's chosen scale.
 */
#include "detection/AutoDetectMode.h"
#include "BrowseStandIn.h"
#include "DetectionFixture.h"
#include "detection/DetectedChordClip.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/document/SerializedData.h"
#include "sequencer/model/ModelKeys.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gmock/gmock.h>

#include <functional>

namespace Quorel::Testing
{
namespace
{
using Suggest::AutoDetectMode;

class AutoDetectModeTest : public DetectionFixture
{
protected:
    // Enabling asks for a detection by itself, so that request is run here and the counter reset.
    // Without this, the first settle() of a test would also be answering the constructor's
    // request.
    AutoDetectModeTest()
    {
        detector.setAttachOnly (true);
        detector.setEnabled (true);
        detector.handleUpdateNowIfNeeded();
        browse.handedOver = 0;
    }

    /** The turn of the message loop after the edits: the ranking they asked for. */
    void settle() { detector.handleUpdateNowIfNeeded(); }

    // Makes a clip with these keys and attaches it with length 3840, so starts of 0, 3840 and 7680
    // lie back to back. The edit notifies observers but does not settle, which lets a test pile up
    // several edits before one ranking. With isChord false the clip holds the same notes but does
    // not count as a chord.
    unsigned int attachChord (const std::vector<std::uint8_t>& keys, double start, bool isChord = true)
    {
        const auto clip = makeChordClip (*main, keys, isChord);
        main->getMasterTrack()->attachClip (clip->getUid(), start, 3840.0, ActionContext::notifyOnly());
        return clip->getUid();
    }

    /** The names of the chords the latest results were ranked on. */
    std::vector<std::string> rankedChords() const
    {
        // The chords are read from the first result, in recorded order. With no results, or an
        // empty list, the vector stays empty, so comparing it with expected names fails instead of
        // dereferencing null.
        std::vector<std::string> names;

        if (browse.analyseResults != nullptr && !browse.analyseResults->empty())
            for (const auto& chord : browse.analyseResults->front().getRecordedData()->chords)
                names.push_back (chord->getName (nullptr, false).toStdString());

        return names;
    }

    // Declared before the detector, which is given its address: members are destroyed in reverse
    // order, so the receiver outlives the detector.
    BrowseStandIn browse {undoManager};
    AutoDetectMode detector {main, &browse, &undoManager};
};

TEST_F (AutoDetectModeTest, RanksTheChordClipsOfTheMasterTrackOnceAndSelectsTheBestScale)
{
    // The third chord decides the scale: key 68 is G sharp, the raised seventh of A. A minor and D
    // minor alone would also fit A natural minor, but E major with its G sharp points to A
    // harmonic minor.
    attachChord ({57, 60, 64}, 0.0);
    attachChord ({62, 65, 69}, 3840.0);
    attachChord ({64, 68, 71}, 7680.0);
    EXPECT_EQ (browse.handedOver, 0) << "the ranking waits for the message loop";

    // Three attachments lead to a single run here, hence the count of 1 below rather than 3.
    settle();
    ASSERT_NE (browse.analyseResults, nullptr);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("A min", "D min", "E maj"));
    EXPECT_EQ (browse.selectedScaleId, browse.analyseResults->front().getScale()->getScaleId());
    EXPECT_EQ (browse.getSelectedScaleName(), "A Harmonic Minor scale");
    EXPECT_EQ (browse.handedOver, 1);
}

// As a MIDI file's analysis writes its chords in one go: each clip is attached with its first note and
// grows note by note.
TEST_F (AutoDetectModeTest, ChordsWrittenNoteByNoteInOneTurnAreRankedOnce)
{
    // C, A minor, F and G, whose notes all belong to C major.
    const std::vector<std::vector<std::uint8_t>> chords {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    auto growing = ActionContext::notifyOnly();
    growing.update = true;
    for (size_t i = 0; i < chords.size(); ++i)
    {
        // The clip goes on the track with the chord's lowest key alone, so at this moment it is
        // not yet the triad that the ranking should see.
        const auto uid = attachChord ({chords[i][0]}, 3840.0 * (double) i);
        // Passes growing prefixes of the chord. For the first one that is {60, 64} and then {60,
        // 64, 67}. Over four chords this makes four attachments and eight note changes before the
        // loop is allowed to run.
        for (size_t notes = 2; notes <= chords[i].size(); ++notes)
            main->getClip (uid)->getNoteSequence()->setChord (
                std::vector<std::uint8_t> (chords[i].begin(), chords[i].begin() + (long) notes), growing);
    }

    settle();
    EXPECT_EQ (browse.handedOver, 1);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("C maj", "A min", "F maj", "G maj"));
    EXPECT_EQ (browse.getSelectedScaleName(), "C Major scale");

    // The earlier run used up the request, so settling again finds nothing pending and the counter
    // stays at 1.
    settle();
    EXPECT_EQ (browse.handedOver, 1) << "nothing more was asked for";
}

// Whether a clip counts depends on its being a chord sequence, not on its being on the track or
// having notes. The receiver must be left untouched, neither handed results nor cleared, as long
// as no chord has been ranked.
TEST_F (AutoDetectModeTest, OnlyChordSequencesCount)
{
    // A plain clip alone gives nothing to rank: the Browse state keeps what it had.
    attachChord ({60, 64, 67}, 0.0, false);
    settle();
    EXPECT_EQ (browse.analyseResults, nullptr);

    // A second kind of clip to be passed over, created with emptyContent instead of a note
    // sequence.
    const auto emptyContent = main->createClip ({Core::Sequencer::Clip::emptyContent, "empty"}, {}, quiet);
    main->getMasterTrack()->attachClip (emptyContent, 3840.0, 960.0, ActionContext::notifyOnly());
    settle();
    EXPECT_EQ (browse.analyseResults, nullptr);
    EXPECT_EQ (browse.handedOver, 0);
    EXPECT_EQ (browse.cleared, 0) << "nothing was ranked that could go";

    // Shows that the detector was working all along: the first real chord is ranked, and the list
    // has D major alone although the plain clip with C major's keys is still at the start of the
    // track.
    attachChord ({62, 66, 69}, 7680.0);
    settle();
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("D maj"));
}

TEST_F (AutoDetectModeTest, RemovingChordsRanksOnceOnWhatIsLeftAndTheLastTakesTheRankingAway)
{
    // Filled in the order of the list below, so uids[0] is A minor at 0 and uids[3] is C major at
    // 11520.
    std::vector<unsigned int> uids;
    for (const auto& [keys, start] : {std::pair<std::vector<std::uint8_t>, double> {{57, 60, 64}, 0.0},
                                      {{62, 65, 69}, 3840.0},
                                      {{64, 68, 71}, 7680.0},
                                      {{60, 64, 67}, 11520.0}})
        uids.push_back (attachChord (keys, start));
    settle();
    // Drops the ranking of the four attachments from the count, so the numbers below come from
    // removals.
    browse.handedOver = 0;

    // Detaching takes the clip off the track, while deleteClip further down goes through the
    // arrangement. Both routes have to reach the detector and rank what remains.
    main->getMasterTrack()->detachClip (uids[3], ActionContext::notifyOnly());
    settle();
    EXPECT_EQ (browse.handedOver, 1);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("A min", "D min", "E maj"));

    main->deleteClip (uids[0], ActionContext::notifyOnly());
    settle();
    EXPECT_EQ (browse.handedOver, 2);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("D min", "E maj"));
    EXPECT_EQ (browse.cleared, 0);

    // Both at once, as the trash button deletes: one clearing, no ranking of the one between.
    main->getMasterTrack()->detachClip (uids[1], ActionContext::notifyOnly());
    // D minor and E major go within one turn. A run between the two would have ranked E major
    // alone and raised handedOver to 3.
    main->getMasterTrack()->detachClip (uids[2], ActionContext::notifyOnly());
    settle();
    EXPECT_EQ (browse.handedOver, 2);
    EXPECT_EQ (browse.cleared, 1);
    EXPECT_EQ (browse.analyseResults, nullptr);
    EXPECT_EQ (browse.getSelectedScale(), nullptr);
}

// Runs the same five edits with attach-only on and then off, and compares the calls the receiver
// gets. Attach-only, despite its name, also reacts to changed notes and to detaching; what it
// ignores is moving, resizing and muting.
TEST_F (AutoDetectModeTest, AttachOnlyRanksOnlyEditsThatAlterTheChords)
{
    const auto uid = attachChord ({60, 64, 67}, 0.0);
    const auto& track = *main->getMasterTrack();

    // One row of the table: altersChords says whether the edit must be noticed with attach-only
    // on.
    struct Edit
    {
        const char* name;
        bool altersChords;
        std::function<void()> run;
        // Set when the edit takes the last chord away. The reaction is then expected as a
        // clearing, not as a ranking.
        bool leavesNoChord = false;
    };

    // The notes edit alternates between two chords, so that each run of it alters the chord.
    bool minor = false;
    // The lambdas capture by reference and run later in the loop, so the clip uid and the minor
    // flag have to be declared outside the table. Detach comes last, and the next pass puts the
    // clip back.
    const std::vector<Edit> edits {
        {"move", false, [&] { main->getMasterTrack()->setClipStart (uid, 960.0, ActionContext::notifyOnly()); }},
        {"resize", false, [&] { main->getMasterTrack()->setClipLength (uid, 960.0, ActionContext::notifyOnly()); }},
        {"mute", false,
         [&]
         {
             // Writes the opposite of the current value, so the property really changes in both
             // passes.
             auto& properties = main->getClip (uid)->getProperties();
             properties.set<bool> (Core::Sequencer::ModelKeys::clipMute,
                                   !properties.get<bool> (Core::Sequencer::ModelKeys::clipMute, false),
                                   ActionContext::notifyOnly());
         }},
        {"notes", true,
         [&]
         {
             // As an edit of the chord does: its transforms are applied again, giving its new chord.
             auto reapplying = ActionContext::notifyOnly();
             reapplying.update = true;
             // Flips before use: the first run gives {60, 63, 67}, C minor, and the next one {60,
             // 64, 67}, C major. Setting the same keys twice would leave nothing to detect.
             minor = !minor;
             main->getClip (uid)->getNoteSequence()->setChord (
                 minor ? std::vector<std::uint8_t> {60, 63, 67} : std::vector<std::uint8_t> {60, 64, 67}, reapplying);
         }},
        {"detach", true, [&] { main->getMasterTrack()->detachClip (uid, ActionContext::notifyOnly()); }, true},
    };

    for (const auto attachOnly : {true, false})
    {
        detector.setAttachOnly (attachOnly);

        for (const auto& edit : edits)
        {
            SCOPED_TRACE (testing::Message() << edit.name << (attachOnly ? " with attach only" : ""));

            // True after the detach row of the previous pass. The attachment is settled before the
            // counters are reset, so it does not count towards the edit under test.
            if (!track.hasClip (uid))
                main->getMasterTrack()->attachClip (uid, 0.0, 3840.0, ActionContext::notifyOnly());
            settle();

            browse.handedOver = 0;
            browse.cleared = 0;
            edit.run();
            settle();
            // Worked through: a move gives 0 with attach-only and 1 without. Detach alters the
            // chords, so expected is 1 in both passes, and leavesNoChord shifts that 1 from
            // handedOver to cleared.
            const int expected = attachOnly && !edit.altersChords ? 0 : 1;
            EXPECT_EQ (browse.handedOver, edit.leavesNoChord ? 0 : expected);
            EXPECT_EQ (browse.cleared, edit.leavesNoChord ? expected : 0);
        }
    }
}

TEST_F (AutoDetectModeTest, EnablingRunsOneDetectionOnTheMessageLoop)
{
    // Off while the chord is attached, so a later ranking can come from switching on and not from
    // the attachment.
    detector.setEnabled (false);
    runMessageLoop();
    attachChord ({60, 64, 67}, 0.0);
    runMessageLoop();
    EXPECT_EQ (browse.handedOver, 0);

    detector.setEnabled (true);
    // Checked before the loop runs: enabling files a request and does not rank inside the call.
    EXPECT_EQ (browse.handedOver, 0);
    runMessageLoop();
    EXPECT_EQ (browse.handedOver, 1);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("C maj"));

    // Switched on again while on: nothing; switched off again before the loop ran: nothing.
    detector.setEnabled (true);
    runMessageLoop();
    detector.setEnabled (false);
    detector.setEnabled (true);
    detector.setEnabled (false);
    runMessageLoop();
    EXPECT_EQ (browse.handedOver, 1);

    // Switched on again, it ranks the same chords again and selects the best.
    browse.setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("A Minor scale")->getScaleId());
    // The scale was set to A minor by hand just before, so finding C major afterwards shows that
    // this run made a selection and did not merely leave the earlier one in place.
    detector.setEnabled (true);
    runMessageLoop();
    EXPECT_EQ (browse.handedOver, 2);
    EXPECT_EQ (browse.getSelectedScaleName(), "C Major scale");
}

TEST_F (AutoDetectModeTest, SelectingTheDetectedScaleIsNotRecordedForUndo)
{
    // Copies the selected scale into the project, which is a change that could be recorded. A null
    // scale is ignored and leaves the project's scale as it is.
    struct ProjectScaleFollower : public BrowseStandIn::Listener
    {
        explicit ProjectScaleFollower (Core::Sequencer::Project& p) : project (p) {}
        void selectedScaleChanged (BrowseStandIn::ScalePtr scale) override
        {
            if (scale != nullptr)
                project.setScaleId (scale->getScaleId());
        }
        Core::Sequencer::Project& project;
    } follower {project};

    browse.addListener (&follower);

    // The attachment is the user's step; the scale the detection selects rides along unrecorded.
    const auto clip = makeChordClip (*main, {62, 66, 69});
    // The default context, unlike notifyOnly() in the other tests, records the attachment as an
    // undo step.
    main->getMasterTrack()->attachClip (clip->getUid(), 0.0, 3840.0, {});
    settle();

    // The project took the scale over while the receiver was still inside its selection, where
    // undo recording is suspended.
    ASSERT_EQ (project.getScaleId(), browse.selectedScaleId);
    const auto selected = browse.selectedScaleId;
    // A single undo must reach the attachment. Had the scale been recorded too, this call would
    // have reverted the scale first and left the clip on the track.
    undoManager.undo();
    EXPECT_FALSE (main->getMasterTrack()->hasClip (clip->getUid()));
    EXPECT_EQ (project.getScaleId(), selected);
    EXPECT_FALSE (undoManager.canUndo());
}

// A restore puts a new arrangement in place of the old one, and the detector does not follow by
// itself. It stays silent until rebind() gives it the new arrangement, then ranks the chords
// already there and watches for more.
TEST_F (AutoDetectModeTest, KeepsWorkingAfterARestoreOnceRebound)
{
    attachChord ({60, 64, 67}, 0.0);
    const auto document = project.serialize();

    const auto link = project.deserialize (document);
    // Deserializing hands back a second step, which has to run before the restored arrangement is
    // looked up.
    link();
    // Gives up the fixture's own reference to the old arrangement, so the test does not keep it
    // alive.
    main.reset();

    const auto restored = project.findArrangementByIdentifier ("arrange");
    ASSERT_NE (restored, nullptr);
    restored->refreshClips();

    // The detector still points at the arrangement the restore replaced.
    EXPECT_FALSE (detector.isWatchingTrack());
    // Counts from here on. The chord attached next is on an arrangement the detector does not
    // watch, so the counter stays at 0.
    browse.handedOver = 0;
    const auto clip = makeChordClip (*restored, {62, 65, 69});
    restored->getMasterTrack()->attachClip (clip->getUid(), 3840.0, 3840.0, ActionContext::notifyOnly());
    settle();
    EXPECT_EQ (browse.handedOver, 0);

    detector.rebind (restored);
    EXPECT_TRUE (detector.isWatchingTrack());
    // Rebinding has asked for a detection. It includes D minor, although that chord was attached
    // while nobody was watching.
    settle();
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("C maj", "D min"));

    const auto next = makeChordClip (*restored, {64, 67, 71});
    restored->getMasterTrack()->attachClip (next->getUid(), 7680.0, 3840.0, ActionContext::notifyOnly());
    settle();
    // One ranking for the rebind and one for the E minor attachment, which shows that the new
    // track is being observed.
    EXPECT_EQ (browse.handedOver, 2);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("C maj", "D min", "E min"));
}

// As a restore builds a new instance on the restored arrangement: the scale restored with it stays until
// the chords change.
TEST_F (AutoDetectModeTest, TheFirstRankingOfANewInstanceKeepsTheSelectedScale)
{
    const auto aMinor = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("A Minor scale")->getScaleId();
    for (const bool withChords : {true, false})
    {
        SCOPED_TRACE (withChords ? "with chords" : "on an empty track");
        auto restored = makeFixedArrangement (project, "restored", "Restored Track");
        if (withChords)
            for (const auto& [keys, start] :
                 {std::pair<std::vector<std::uint8_t>, double> {{60, 64, 67}, 0.0}, {{65, 69, 72}, 3840.0}})
                restored->getMasterTrack()->attachClip (makeChordClip (*restored, keys)->getUid(), start, 3840.0,
                                                        ActionContext::notifyOnly());
        // Stands for the scale that came back with the restore. It differs from what the chords
        // would give, so an unwanted selection would show.
        browse.setSelectedScale (aMinor);
        browse.handedOver = browse.cleared = 0;

        AutoDetectMode fresh (restored, &browse, &undoManager);
        fresh.setAttachOnly (true);
        fresh.setEnabled (true);
        // The first run hands over results without selecting from them. On the empty track it
        // neither hands over nor clears, since clearing would lose the restored scale.
        fresh.handleUpdateNowIfNeeded();
        EXPECT_EQ (browse.handedOver, withChords ? 1 : 0) << "the restored chords are ranked";
        EXPECT_EQ (browse.cleared, 0);
        EXPECT_EQ (browse.selectedScaleId, aMinor);

        restored->getMasterTrack()->attachClip (makeChordClip (*restored, {67, 71, 74})->getUid(), 7680.0, 3840.0,
                                                ActionContext::notifyOnly());
        // From the second run on the best scale is selected again. C, F and G major together give
        // C major; on the empty track G major stands alone and gives G major. The first run thus
        // used up its exception even where it found no chords.
        fresh.handleUpdateNowIfNeeded();
        EXPECT_EQ (browse.getSelectedScaleName(), withChords ? "C Major scale" : "G Major scale")
            << "a new chord selects the best scale";
    }
}

// detect() is called directly, without enabling, once on an arrangement that has no master track
// and once on a null one. Both must return without reaching the receiver.
TEST_F (AutoDetectModeTest, AnArrangementWithoutMasterTrackOrGoneDetectsNothing)
{
    auto bare = project.createArrangement ({"", "bare", true, true}, quiet);
    AutoDetectMode onBare (bare, &browse, &undoManager);
    onBare.detect();
    EXPECT_FALSE (onBare.isWatchingTrack());

    AutoDetectMode onNothing (nullptr, &browse, &undoManager);
    onNothing.detect();
    EXPECT_EQ (browse.handedOver, 0);
}

} // namespace
} // namespace Quorel::Testing

namespace Quorel::Testing
{
namespace
{
using Plugin::PluginAudioProcessor;

/** Runs what a processor posted: its key detections, then the rest of the queue. */
void settle (PluginAudioProcessor& processor)
{
    // Either detector may be null and is then skipped. Pending detections run directly first, so
    // they do not depend on being reached within the 20 milliseconds the dispatch loop is given.
    for (auto* detector : {processor.getAnalysisAutoDetect(), processor.getArrangementAutoDetect()})
        if (detector != nullptr)
            detector->handleUpdateNowIfNeeded();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// The scale the user chose over the ranking is part of the session: a host reopening it, the
// standalone's next start (a new processor given the state) and a restore in place bring it back.
TEST (AutoDetectModeInTheProcessor, TheChosenScaleComesBackWithTheSessionWithOrWithoutChords)
{
    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto aMinor = scales.getScaleByName ("A Minor scale");
    const auto dMajor = scales.getScaleByName ("D Major scale");
    const auto& chords = *Core::MusicTheory::ChordsData::getInstance();

    for (const bool withChords : {true, false})
        for (const bool inPlace : {false, true})
        {
            SCOPED_TRACE (testing::Message() << (withChords ? "with chords" : "without chords")
                                             << (inPlace ? ", restored in place" : ", reopened"));
            // Settled before chords are added, so the new detector's first run, which keeps the
            // selected scale, is over. The ranking of the chords then selects C major as asserted
            // below.
            auto saved = std::make_unique<PluginAudioProcessor> (Plugin::Edition::midi());
            settle (*saved);
            if (withChords)
            {
                const auto analysis = saved->getAnalyseArrangement().lock();
                for (const auto& [root, type] : {std::pair {"C", "maj"}, {"F", "maj"}, {"G", "maj"}})
                    Core::Analysis::appendDetectedChordClip (*analysis, *analysis->getMasterTrack(),
                                                             *chords.getChordByName (root, type), 3840.0,
                                                             Core::Sequencer::ActionContext {});
                settle (*saved);
                ASSERT_NE (saved->getBrowse().getSelectedScale(), nullptr);
                ASSERT_EQ (saved->getBrowse().getSelectedScale()->getName(), "C Major scale");
            }
            // Chosen against the ranking: with chords, C major was selected a moment ago. A
            // restore that let the ranking choose would come back with C major instead.
            saved->getBrowse().setSelectedScale (aMinor->getScaleId());
            juce::MemoryBlock blob;
            saved->getStateInformation (blob);

            // In place, the same processor moves over and takes its own state back. Otherwise a
            // second one is built while the first still exists.
            auto restored =
                inPlace ? std::move (saved) : std::make_unique<PluginAudioProcessor> (Plugin::Edition::midi());
            settle (*restored);
            // A scale that is neither saved nor ranked, so A minor can reappear only through the
            // state and not because it was still selected.
            restored->getBrowse().setSelectedScale (dMajor->getScaleId());
            restored->setStateInformation (blob.getData(), (int) blob.getSize());
            settle (*restored);

            ASSERT_NE (restored->getBrowse().getSelectedScale(), nullptr);
            EXPECT_EQ (restored->getBrowse().getSelectedScale()->getName(), aMinor->getName());
            const auto results = restored->getBrowse().getAnalyseResults();
            // With chords the ranking has to be back as well, on the three restored chords, even
            // though it must not select. Without chords the scale alone is checked.
            if (withChords)
            {
                ASSERT_NE (results, nullptr) << "the restored chords are ranked";
                EXPECT_EQ (results->front().getRecordedData()->chords.size(), 3u);
            }
        }
}

} // namespace
} // namespace Quorel::Testing
