#include "detection/AutoDetectMode.h"
#include "BrowseStandIn.h"
#include "DetectionFixture.h"
#include "sequencer/document/SerializedData.h"
#include "sequencer/model/ModelKeys.h"
#include "theory/core/Chord.h"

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
    AutoDetectModeTest()
    {
        detector.setAttachOnly (true);
        detector.setEnabled (true);
        runMessageLoop();
        browse.handedOver = 0;
    }

    unsigned int attachChord (const std::vector<std::uint8_t>& keys, double start, bool isChord = true)
    {
        const auto clip = makeChordClip (*main, keys, isChord);
        main->getMasterTrack()->attachClip (clip->getUid(), start, 3840.0, ActionContext::notifyOnly());
        return clip->getUid();
    }

    /** The names of the chords the latest results were ranked on. */
    std::vector<std::string> rankedChords() const
    {
        std::vector<std::string> names;

        if (browse.analyseResults != nullptr && !browse.analyseResults->empty())
            for (const auto& chord : browse.analyseResults->front().getRecordedData()->chords)
                names.push_back (chord->getName (nullptr, false).toStdString());

        return names;
    }

    BrowseStandIn browse {undoManager};
    AutoDetectMode detector {main, &browse, &undoManager};
};

TEST_F (AutoDetectModeTest, RanksTheChordClipsOfTheMasterTrackAndSelectsTheBestScale)
{
    attachChord ({57, 60, 64}, 0.0);
    attachChord ({62, 65, 69}, 3840.0);
    attachChord ({64, 68, 71}, 7680.0);

    ASSERT_NE (browse.analyseResults, nullptr);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("A min", "D min", "E maj"));
    EXPECT_EQ (browse.selectedScaleId, browse.analyseResults->front().getScale()->getScaleId());
    EXPECT_EQ (browse.getSelectedScaleName(), "A Harmonic Minor scale");
    EXPECT_EQ (browse.handedOver, 3);
}

TEST_F (AutoDetectModeTest, OnlyChordSequencesCount)
{
    // A plain clip alone gives nothing to rank: the Browse state keeps what it had.
    attachChord ({60, 64, 67}, 0.0, false);
    EXPECT_EQ (browse.analyseResults, nullptr);

    const auto emptyContent = main->createClip ({Core::Sequencer::Clip::emptyContent, "empty"}, {}, quiet);
    main->getMasterTrack()->attachClip (emptyContent, 3840.0, 960.0, ActionContext::notifyOnly());
    EXPECT_EQ (browse.analyseResults, nullptr);
    EXPECT_EQ (browse.handedOver, 2);

    attachChord ({62, 66, 69}, 7680.0);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("D maj"));
}

TEST_F (AutoDetectModeTest, AttachOnlyIgnoresMovesResizesDetachmentsAndChangesThatKeepTheChords)
{
    const auto uid = attachChord ({60, 64, 67}, 0.0);
    const auto& track = *main->getMasterTrack();

    struct Edit
    {
        const char* name;
        bool altersChords;
        std::function<void()> run;
    };

    // The notes edit alternates between two chords, so that each run of it alters the chord.
    bool minor = false;
    const std::vector<Edit> edits {
        {"move", false, [&] { main->getMasterTrack()->setClipStart (uid, 960.0, ActionContext::notifyOnly()); }},
        {"resize", false, [&] { main->getMasterTrack()->setClipLength (uid, 960.0, ActionContext::notifyOnly()); }},
        {"mute", false,
         [&]
         {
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
             minor = !minor;
             main->getClip (uid)->getNoteSequence()->setChord (
                 minor ? std::vector<std::uint8_t> {60, 63, 67} : std::vector<std::uint8_t> {60, 64, 67}, reapplying);
         }},
        {"detach", false, [&] { main->getMasterTrack()->detachClip (uid, ActionContext::notifyOnly()); }},
    };

    for (const auto attachOnly : {true, false})
    {
        detector.setAttachOnly (attachOnly);

        for (const auto& edit : edits)
        {
            SCOPED_TRACE (testing::Message() << edit.name << (attachOnly ? " with attach only" : ""));

            if (!track.hasClip (uid))
                main->getMasterTrack()->attachClip (uid, 0.0, 3840.0, ActionContext::notifyOnly());

            browse.handedOver = 0;
            edit.run();
            if (attachOnly)
                EXPECT_EQ (browse.handedOver, edit.altersChords ? 1 : 0);
            else
                EXPECT_EQ (browse.handedOver, 1);
        }
    }
}

TEST_F (AutoDetectModeTest, EnablingRunsOneDetectionOnTheMessageLoop)
{
    detector.setEnabled (false);
    runMessageLoop();
    attachChord ({60, 64, 67}, 0.0);
    EXPECT_EQ (browse.handedOver, 0);

    detector.setEnabled (true);
    EXPECT_EQ (browse.handedOver, 0);
    runMessageLoop();
    EXPECT_EQ (browse.handedOver, 1);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("C maj"));

    // Switched off again before the loop ran: nothing.
    detector.setEnabled (true);
    detector.setEnabled (false);
    runMessageLoop();
    EXPECT_EQ (browse.handedOver, 1);
}

TEST_F (AutoDetectModeTest, SelectingTheDetectedScaleIsNotRecordedForUndo)
{
    struct ProjectScaleFollower : public BrowseStandIn::Listener
    {
        explicit ProjectScaleFollower (Core::Sequencer::Project& p) : project (p) {}
        void selectedScaleChanged (BrowseStandIn::ScalePtr scale) override { project.setScaleId (scale->getScaleId()); }
        Core::Sequencer::Project& project;
    } follower {project};

    browse.addListener (&follower);

    // The attachment is the user's step; the scale the detection selects rides along unrecorded.
    const auto clip = makeChordClip (*main, {62, 66, 69});
    main->getMasterTrack()->attachClip (clip->getUid(), 0.0, 3840.0, {});

    ASSERT_EQ (project.getScaleId(), browse.selectedScaleId);
    undoManager.undo();
    EXPECT_FALSE (main->getMasterTrack()->hasClip (clip->getUid()));
    EXPECT_EQ (project.getScaleId(), browse.selectedScaleId);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (AutoDetectModeTest, KeepsWorkingAfterARestoreOnceRebound)
{
    attachChord ({60, 64, 67}, 0.0);
    const auto document = project.serialize();

    const auto link = project.deserialize (document);
    link();
    main.reset();

    const auto restored = project.findArrangementByIdentifier ("arrange");
    ASSERT_NE (restored, nullptr);
    restored->refreshClips();

    // The detector still points at the arrangement the restore replaced.
    EXPECT_FALSE (detector.isWatchingTrack());
    browse.handedOver = 0;
    const auto clip = makeChordClip (*restored, {62, 65, 69});
    restored->getMasterTrack()->attachClip (clip->getUid(), 3840.0, 3840.0, ActionContext::notifyOnly());
    EXPECT_EQ (browse.handedOver, 0);

    detector.rebind (restored);
    EXPECT_TRUE (detector.isWatchingTrack());

    const auto next = makeChordClip (*restored, {64, 67, 71});
    restored->getMasterTrack()->attachClip (next->getUid(), 7680.0, 3840.0, ActionContext::notifyOnly());
    EXPECT_EQ (browse.handedOver, 1);
    EXPECT_THAT (rankedChords(), ::testing::ElementsAre ("C maj", "D min", "E min"));
}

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
