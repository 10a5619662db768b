/*
 * Checks the manager that loads chord sets onto the analysis track, changes the length of the
 * chords there and empties the track. The tests place clips, call the manager and compare the
 * clips left on the track. Observers record whether notifications arrive inside a batch, and the
 * undo history must stay empty. The manager asks a callback for its arrangement, which lets a test
 * withdraw the target. Calls from another thread take effect once the message loop runs.
 */
#include "detection/DetectionChordSetManager.h"
#include "BrowseStandIn.h"
#include "DetectionFixture.h"
#include "detection/AutoDetectMode.h"
#include "sequencer/observers/ScopedObserver.h"
#include "theory/content/ChordSet.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/Voicing.h"

#include <gmock/gmock.h>

#include <thread>

namespace Quorel::Testing
{
namespace
{
using Plugin::DetectionChordSetManager;
using ::testing::ElementsAre;

class DetectionChordSetManagerTest : public DetectionFixture
{
protected:
    // Runs once for the whole suite, so the tests share one library. release() passes ownership to
    // the raw static pointer, which TearDownTestSuite() deletes.
    static void SetUpTestSuite()
    {
        library = Core::Data::DataLibrary::createWithBuiltInContent ({}, {}).release();

        // Five chords on roots C, A, F, G and C, each a triad above its root.
        std::vector<Core::MusicTheory::VoicingPtr> voicings;

        // Pairs of root and third in semitones, with the fifth fixed at 7. {9, 3} is A with a
        // minor third, intervals 0, 3, 7, and is placed as keys 69, 72, 76 when loaded.
        for (const auto& [root, third] : {std::pair {0, 4}, {9, 3}, {5, 4}, {7, 4}, {0, 4}})
            voicings.push_back (std::make_shared<Core::MusicTheory::Voicing> (
                std::vector<int> {0, third, 7}, Core::MusicTheory::Voicing::chordName, root, 0));

        const auto set =
            Core::Data::makeChordSet ("Detected", voicings, "Detect", {}, fiveChordsUuid, -1, {}, {}, {}, {}, {});
        // Entered straight into the built-in map, so the manager can find the set by its uuid.
        library->builtInSetsByUuid[fiveChordsUuid] = set;
    }

    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    // Evaluated when the manager asks, not when it is built, so a test can clear available halfway
    // and make the target disappear.
    std::shared_ptr<Arrangement> source() const { return available ? analysis : nullptr; }

    /** Clips that a detection wrote: on the track, with gaps between them. */
    void writeDetectedClips (std::initializer_list<double> starts)
    {
        // Clips are 3840 long, so starts of 0 and 5000 leave a gap of 1160 between them.
        for (const auto start : starts)
        {
            const auto clip = makeChordClip (*analysis, {60, 64, 67});
            analysisTrack()->attachClip (clip->getUid(), start, 3840.0, quiet);
        }
    }

    static inline Core::Data::DataLibrary* library = nullptr;
    // Default construction of a juce::Uuid generates a random id, not a null one.
    static inline const juce::Uuid fiveChordsUuid;

    bool available = true;
    DetectionChordSetManager manager {undoManager, *library, [this] { return source(); }};
};

TEST_F (DetectionChordSetManagerTest, LoadingAChordSetReplacesTheTrackWithoutAnUndoStep)
{
    writeDetectedClips ({0.0, 5000.0});
    // Starts from an empty history, so a step found afterwards could only have come from the
    // manager.
    undoManager.clearUndoHistory();

    // A quarter note is 960 units, so 2.0 makes each chord 1920 long and the five start at 0,
    // 1920, 3840, 5760 and 7680.
    manager.setChordDurationInPpq (2.0);
    manager.reloadDetectionChordSet (fiveChordsUuid);

    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"Chord", 0.0, 1920.0, {60, 64, 67}},
                                                   PlacedClip {"Chord", 1920.0, 1920.0, {69, 72, 76}},
                                                   PlacedClip {"Chord", 3840.0, 1920.0, {65, 69, 72}},
                                                   PlacedClip {"Chord", 5760.0, 1920.0, {67, 71, 74}},
                                                   PlacedClip {"Chord", 7680.0, 1920.0, {60, 64, 67}}));
    // The arrangement holds five clips and not seven: the two earlier ones were deleted, not just
    // taken off the track.
    EXPECT_EQ (analysis->getClips().size(), 5u);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (DetectionChordSetManagerTest, LoadedChordsCountForKeyDetectionAtOnce)
{
    BrowseStandIn browse (undoManager);
    Suggest::AutoDetectMode keyDetection (analysis, &browse, &undoManager);
    keyDetection.setAttachOnly (true);
    keyDetection.setEnabled (true);
    // Uses up the detection that enabling asked for, so the results below come from the loaded
    // chords.
    runMessageLoop();

    manager.reloadDetectionChordSet (fiveChordsUuid);
    keyDetection.handleUpdateNowIfNeeded();

    ASSERT_NE (browse.analyseResults, nullptr);
    EXPECT_EQ (browse.analyseResults->front().getRecordedData()->chords.size(), 5u);
    EXPECT_EQ (browse.getSelectedScaleName(), "C Major scale");
}

TEST_F (DetectionChordSetManagerTest, UnknownSetsAndMissingTargetsChangeNothing)
{
    writeDetectedClips ({0.0});

    manager.reloadDetectionChordSet (juce::Uuid::null());
    // A freshly generated id, which matches no set, as opposed to the null id above.
    manager.reloadDetectionChordSet (juce::Uuid());
    EXPECT_EQ (clipsOn (*analysis).size(), 1u);

    // From here the callback returns null. Loading, resetting and retiming leave the clip alone,
    // yet the new duration is still remembered.
    available = false;
    manager.reloadDetectionChordSet (fiveChordsUuid);
    manager.resetDetection();
    manager.setChordDurationInPpq (1.0);
    EXPECT_EQ (clipsOn (*analysis).size(), 1u);
    EXPECT_FALSE (manager.isObservingArrangement());
    EXPECT_EQ (manager.getChordDuration(), 1.0f);
}

// The track's views hear of every move and resize within one batch, so that they lay the track out
// once rather than once per clip.
TEST_F (DetectionChordSetManagerTest, RetimingLaysTheClipsBackToBackUnrecordedInOneBatch)
{
    // Notes for every move and resize whether a batch was open at that moment.
    struct Edits : Track::Observer
    {
        explicit Edits (Core::Sequencer::UndoManager& u) : undo (u) {}
        void onClipMoved (Track&, unsigned int) override { heard.push_back (undo.isBatching()); }
        void onClipResized (Track&, unsigned int) override { heard.push_back (undo.isBatching()); }

        Core::Sequencer::UndoManager& undo;
        std::vector<bool> heard;
    };

    writeDetectedClips ({0.0, 5000.0, 12000.0});
    undoManager.clearUndoHistory();
    Edits edits (undoManager);
    const Core::Sequencer::ScopedObserver<Edits, Track> registration (edits, *analysisTrack());

    // 0.5 of a quarter note is 480 units. The clips from 0, 5000 and 12000 close up to 0, 480 and
    // 960.
    manager.setChordDurationInPpq (0.5);

    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"clip", 0.0, 480.0, {60, 64, 67}},
                                                   PlacedClip {"clip", 480.0, 480.0, {60, 64, 67}},
                                                   PlacedClip {"clip", 960.0, 480.0, {60, 64, 67}}));
    EXPECT_FALSE (undoManager.canUndo());
    // Needed because the comparison below would also hold for an empty list, that is, if no
    // notification came.
    ASSERT_FALSE (edits.heard.empty());
    EXPECT_EQ (edits.heard, std::vector<bool> (edits.heard.size(), true));
}

TEST_F (DetectionChordSetManagerTest, ResetEmptiesTheTrackNotifyingOnceAndReRegisters)
{
    struct Removals : public Arrangement::Observer
    {
        void onClipRemoved (Arrangement&, std::shared_ptr<Clip>) override { ++count; }
        int count = 0;
    } removals;

    // What the track tells its views of each clip taken off comes within one batch, so they redo
    // their work once rather than once per clip.
    struct TrackNotices : Track::Observer
    {
        explicit TrackNotices (Core::Sequencer::UndoManager& u) : undo (u) {}
        void onClipDetached (Track&, unsigned int) override { heard.push_back (undo.isBatching()); }
        void onClipChanged (Track&, unsigned int) override { heard.push_back (undo.isBatching()); }

        Core::Sequencer::UndoManager& undo;
        std::vector<bool> heard;
    };

    // Both observers are registered through scoped objects, which end the registration when the
    // test leaves. The one on the track comes after the clips are written, so it hears the reset
    // alone.
    const Core::Sequencer::ScopedObserver<Removals, Arrangement> registration (removals, *analysis);
    writeDetectedClips ({0.0, 3840.0, 7680.0});
    undoManager.clearUndoHistory();
    TrackNotices notices (undoManager);
    const Core::Sequencer::ScopedObserver<TrackNotices, Track> trackRegistration (notices, *analysisTrack());

    manager.resetDetection();

    EXPECT_TRUE (analysisTrack()->getClipUids().empty());
    EXPECT_TRUE (analysis->getClips().empty());
    // Three clips go, but the arrangement announces a removal once.
    EXPECT_EQ (removals.count, 1);
    ASSERT_FALSE (notices.heard.empty());
    EXPECT_EQ (notices.heard, std::vector<bool> (notices.heard.size(), true));
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_TRUE (manager.isObservingArrangement());

    // An empty track still gets the arrangement observed again.
    manager.unbindArrangement();
    // Observation is ended by hand first, so finding it active afterwards can only be the work of
    // the reset.
    manager.resetDetection();
    EXPECT_TRUE (manager.isObservingArrangement());
}

TEST_F (DetectionChordSetManagerTest, WatchesClipsAddedByTheAnalysersButNotItsOwn)
{
    manager.observeCurrentArrangement();

    // Created as the analysers create them, announced to the arrangement's observers.
    for (const auto start : {0.0, 3840.0})
    {
        const auto uid = analysis->createNoteSequenceClip ("detected", true, ActionContext::notifyOnly());
        analysisTrack()->attachClip (uid, start, 3840.0, ActionContext::notifyOnly());
    }

    // Both clips were picked up through the arrangement's notifications, without another call to
    // the manager.
    EXPECT_EQ (manager.getNumObservedClips(), 2u);

    analysis->deleteClip (analysisTrack()->getClipUids().front(), ActionContext::notifyOnly());
    EXPECT_EQ (manager.getNumObservedClips(), 1u);

    manager.reloadDetectionChordSet (fiveChordsUuid);
    // The remaining watched clip was replaced, and the five loaded ones are not added to the
    // watch.
    EXPECT_EQ (manager.getNumObservedClips(), 0u);
}

TEST_F (DetectionChordSetManagerTest, CallsFromOtherThreadsRunOnTheMessageThreadWhileTheManagerLives)
{
    writeDetectedClips ({0.0, 5000.0});

    std::thread ([this] { manager.setChordDurationInPpq (1.0); }).join();
    // The other thread has finished, yet the second clip is still at 5000: the call was passed on
    // to the message thread and not carried out where it was made.
    EXPECT_EQ (analysisTrack()->getClipStart (analysisTrack()->getClipUids().back()), 5000.0);
    runMessageLoop();
    // At 1.0 the chords are 960 long, so the second one now starts at 960.
    EXPECT_EQ (analysisTrack()->getClipStart (analysisTrack()->getClipUids().back()), 960.0);

    auto transient = std::make_unique<DetectionChordSetManager> (undoManager, *library, [this] { return source(); });
    std::thread ([&transient] { transient->resetDetection(); }).join();
    // Destroyed while its reset is still waiting. Running the loop must then drop that call, which
    // is why both clips are still there.
    transient.reset();
    runMessageLoop();
    EXPECT_EQ (analysisTrack()->getClipUids().size(), 2u);
}

} // namespace
} // namespace Quorel::Testing
