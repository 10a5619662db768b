/*
 * Copies a leader's master track into a follower inside one process, with no registry or
 * connection. SyncState::capture turns the leader into message bytes, decode turns them into a
 * SyncMessage, and SyncState::apply puts that into the follower through a Retargeter, which
 * replaces leader uids with follower uids. The Retargeter keeps its mapping between applies, so it
 * stands for one connection. The tests compare the tracks as text and check that refused messages
 * change nothing; the last one drives the Retargeter alone.
 */
#include "playback/sync/SyncState.h"
#include "tests/playback/sync/SyncTestInstance.h"

#include <gtest/gtest.h>

namespace Quorel::Sync
{
namespace
{
namespace Model = Core::Sequencer;
using Core::Sequencer::SerializedData;
using Testing::SyncTestInstance;

const Core::MusicTheory::ScaleId someScale {juce::Uuid ("11111111-2222-3333-4444-555555555555"),
                                            juce::Uuid ("66666666-7777-8888-9999-aaaaaaaaaaaa")};

class SyncStateTest : public ::testing::Test
{
protected:
    SyncStateTest()
    {
        // The clips are added out of start order, 1920 before 960, so a track that comes out
        // sorted shows that the order comes from the starts. The follower's own clip at 0 has to
        // be gone after an apply.
        leader.addClip (0, 960, {60, 64, 67});
        leader.addClip (1920, 480, {62, 65, 69});
        leader.addClip (960, 960, {57, 60, 64});
        follower.addClip (0, 3840, {40});
    }

    static SyncMessage decoded (const juce::MemoryBlock& block)
    {
        // EXPECT is used because the ASSERT macros return without a value, which this function
        // cannot do. After a failure the test goes on with a default message.
        auto message = SyncMessage::decode (block.getData(), block.getSize());
        EXPECT_TRUE (message.has_value());
        return message.value_or (SyncMessage {});
    }

    bool applyLeaderState() { return SyncState::apply (follower, retargeter, decoded (SyncState::capture (leader))); }

    // An empty registry file is enough, since no test here starts a SyncManager.
    SyncTestInstance leader {{}}, follower {{}};
    // Built from the follower's project and arrangement, so it must stay declared after the
    // follower.
    Retargeter retargeter {follower.project, *follower.main};
};

TEST_F (SyncStateTest, TheFollowerHoldsOnlyTheLeadersClips)
{
    ASSERT_TRUE (applyLeaderState());

    EXPECT_EQ (follower.describeTrack(), leader.describeTrack());
    // The fixed text guards against both tracks being equal but wrong, for example both empty.
    // Each clip reads as start+length:keys.
    EXPECT_EQ (follower.describeTrack(), "0+960:60,64,67, 960+960:57,60,64, 1920+480:62,65,69, ");
    EXPECT_TRUE (follower.master()->isMaster());
    EXPECT_EQ (follower.main->getMasterTrack(), follower.master());
    EXPECT_FALSE (follower.undoManager.canUndo()) << "applying records nothing";
}

TEST_F (SyncStateTest, ASixtyFourClipTrackArrivesWhole)
{
    // The fixture has added three clips, so 3 to 63 adds 61 and makes 64. The first new clip
    // starts at 3840 + 960 * 3 = 6720, after the last fixture clip ends at 2400, and the rest
    // follow end to end without overlap.
    for (int i = 3; i < 64; ++i)
        leader.addClip (3840.0 + 960.0 * i, 960.0, {48 + i % 24, 52 + i % 24});

    ASSERT_TRUE (applyLeaderState());
    EXPECT_EQ (follower.master()->getClipUids().size(), 64u);
    EXPECT_EQ (follower.describeTrack(), leader.describeTrack());
}

TEST_F (SyncStateTest, GlobalTransformsStayOnTheLeader)
{
    const auto globalUid = leader.project.createGlobalTransform<Model::ModelTesting::NamedTransform> (
        SyncTestInstance::quiet, std::string ("voicingTransform"));
    ASSERT_NE (globalUid, 0u);
    const auto clip = leader.main->getClip (leader.master()->getClipUids().front());
    const auto& attached = clip->getNoteSequence()->getAttachedTransformUids();
    // The global transform has to be attached on the leader first, or the checks for its absence
    // below would pass without proving anything.
    ASSERT_NE (std::find (attached.begin(), attached.end(), globalUid), attached.end());

    const auto message = decoded (SyncState::capture (leader));
    const auto transforms = SerializedData::fromJSON (message.transforms);
    ASSERT_TRUE (transforms.has_value());
    for (const auto& transform : transforms->get<std::vector<SerializedData>> ("transforms"))
        EXPECT_NE (transform.get<unsigned int> ("uid"), globalUid);
    EXPECT_EQ (message.clips.find ("voicingTransform"), std::string::npos);

    int listsSeen = 0;
    // The walk serves only to look at the nodes; its result is not used. It finds the uid lists at
    // whatever depth the clips keep them.
    SerializedData::fromJSON (message.clips)
        ->transformed (
            [globalUid, &listsSeen] (SerializedData& node)
            {
                if (const auto* list = node.getOptional<std::vector<unsigned int>> ("attachedTransforms"))
                {
                    ++listsSeen;
                    EXPECT_EQ (std::find (list->begin(), list->end(), globalUid), list->end());
                }
            });
    // One list for each of the three clips. Without this count, a renamed key would skip the check
    // inside the walk unnoticed.
    EXPECT_EQ (listsSeen, 3);

    const auto followerGlobals = follower.project.getGlobalTransformUids();
    ASSERT_TRUE (SyncState::apply (follower, retargeter, message));
    EXPECT_EQ (follower.project.getGlobalTransformUids(), followerGlobals);
}

TEST_F (SyncStateTest, OneConnectionKeepsTheFollowerUidsAndANewOneMapsAfresh)
{
    ASSERT_TRUE (applyLeaderState());
    const auto first = follower.master()->getClipUids();

    // The same Retargeter already knows the leader's uids, so the second apply gives the clips the
    // uids they had.
    ASSERT_TRUE (applyLeaderState());
    EXPECT_EQ (follower.master()->getClipUids(), first);

    // A new Retargeter knows no earlier mapping and takes new uids from the follower's counters,
    // so none of the first uids may come back.
    Retargeter fresh {follower.project, *follower.main};
    ASSERT_TRUE (SyncState::apply (follower, fresh, decoded (SyncState::capture (leader))));
    const auto second = follower.master()->getClipUids();
    ASSERT_EQ (second.size(), first.size());
    for (const auto uid : second)
        EXPECT_EQ (std::find (first.begin(), first.end(), uid), first.end());
}

TEST_F (SyncStateTest, TheScaleChangesOnlyWhenTheLeaderNamesOne)
{
    // The leader has no scale yet, so the message names none and the follower's own choice has to
    // survive.
    follower.scale = someScale;
    ASSERT_TRUE (applyLeaderState());
    EXPECT_EQ (follower.scale, someScale);

    // A default juce::Uuid is a new random id, not a null one, so this scale differs from
    // someScale.
    const Core::MusicTheory::ScaleId other {juce::Uuid(), juce::Uuid()};
    leader.scale = other;
    ASSERT_TRUE (applyLeaderState());
    EXPECT_EQ (follower.scale, other);
}

TEST_F (SyncStateTest, ABadStateLeavesTheFollowerAsItWas)
{
    const auto good = decoded (SyncState::capture (leader));
    const auto trackWith = [&] (const std::function<void (SerializedData&)>& change)
    {
        // Starts from the valid track and changes one field, so that the row can fail for that
        // field alone.
        auto track = SerializedData::fromJSON (good.track).value();
        change (track);
        return track.toJSON();
    };

    struct Row
    {
        const char* name;
        std::string transforms, clips, track;
    };

    // The track rows come with valid transforms and clips, so they show whether apply had already
    // placed clips when it refused the track.
    const std::vector<Row> rows {
        {"invalid transforms JSON", "{", good.clips, good.track},
        {"invalid clips JSON", good.transforms, "[1,", good.track},
        {"empty track text", good.transforms, good.clips, ""},
        {"clips document without a clip list", good.transforms, "{\"clips\":5}", good.track},
        {"transforms document without a list", "{}", good.clips, good.track},
        {"track without uid", good.transforms, good.clips, trackWith ([] (SerializedData& t) { t.set ("uid", 0u); })},
        {"track uid of another kind", good.transforms, good.clips,
         trackWith ([] (SerializedData& t) { t.set ("uid", std::string ("7")); })},
        {"track that is no master track", good.transforms, good.clips,
         trackWith (
             [] (SerializedData& t)
             {
                 // This is a value of its own, so the changed properties have to be set back into
                 // the track.
                 auto properties = t.get<SerializedData> ("properties");
                 properties.set ("isMaster", false);
                 t.set ("properties", properties);
             })},
    };

    const auto before = follower.describeTrack();
    const auto masterUid = follower.master()->getUid();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SyncMessage message = good;
        message.transforms = row.transforms;
        message.clips = row.clips;
        message.track = row.track;
        // The scale is valid in each row. If apply selected it before it had checked the rest, the
        // scale check below would fail.
        message.scale = someScale;

        EXPECT_FALSE (SyncState::apply (follower, retargeter, message));
        EXPECT_EQ (follower.describeTrack(), before);
        EXPECT_EQ (follower.master()->getUid(), masterUid);
        EXPECT_FALSE (follower.scale.has_value());
    }

    // A message of another type is refused as well, even though it is valid as a request.
    SyncMessage request;
    request.type = SyncMessage::Type::stateRequest;
    EXPECT_FALSE (SyncState::apply (follower, retargeter, request));
    EXPECT_EQ (follower.describeTrack(), before);
}

TEST_F (SyncStateTest, ALeaderWithoutMasterTrackSendsTheTypeAlone)
{
    SyncTestInstance bare {{}};
    // The instance makes a master track when it is constructed, so it has to be deleted to get
    // this case.
    bare.main->deleteTrack (bare.master()->getUid(), SyncTestInstance::quiet);
    ASSERT_EQ (bare.main->getMasterTrack(), nullptr);

    const auto block = SyncState::capture (bare);
    EXPECT_EQ (block.getSize(), 4u);
    // The four bytes are a full state without its texts. decode refuses that, so a receiver gets
    // no message to apply.
    EXPECT_FALSE (SyncMessage::decode (block.getData(), block.getSize()).has_value());
}

TEST (SyncRetargeter, MapsEachKindFromItsOwnCounter)
{
    SyncTestInstance instance {{}};
    Retargeter retargeter {instance.project, *instance.main};
    // The counters are read before any mapping, because each new uid moves its counter on.
    const auto nextClip = instance.main->getNextClipUid();
    const auto nextTransform = instance.project.getNextTransformUid();

    EXPECT_EQ (retargeter.mapUid (500, "clip"), nextClip);
    EXPECT_EQ (retargeter.mapUid (501, "clip"), nextClip + 1);
    // A known uid gives its earlier result and uses no new number, so three clip calls move the
    // counter by two. As a transform, the same 500 is mapped separately.
    EXPECT_EQ (retargeter.mapUid (500, "clip"), nextClip);
    EXPECT_EQ (retargeter.mapUid (500, "transform"), nextTransform);
    // This kind has no mapping, so the result is empty rather than a made-up uid.
    EXPECT_FALSE (retargeter.mapUid (500, "noteSequence").has_value());
    EXPECT_EQ (instance.main->getNextClipUid(), nextClip + 2);

    SerializedData node;
    node.set ("type", std::string ("clip"));
    // The node's type decides how "uid" is mapped, while the other fields are mapped by their key.
    // So 501 becomes nextClip + 1, and 500 becomes nextClip as clipUid but nextTransform in the
    // attached list.
    node.set ("uid", 501u);
    node.set ("trackUid", 9u);
    node.set ("clipUid", 500u);
    node.set ("arrangementUid", 77u);
    node.set ("attachedTransforms", std::vector<unsigned int> {500u});
    const auto result = retargeter.retarget (node).value();

    EXPECT_EQ (result.get<unsigned int> ("uid"), nextClip + 1);
    EXPECT_EQ (result.get<unsigned int> ("clipUid"), nextClip);
    // The incoming 77 is not mapped through a counter: the follower's main arrangement takes its
    // place.
    EXPECT_EQ (result.get<unsigned int> ("arrangementUid"), instance.main->getUid());
    EXPECT_EQ (result.get<std::vector<unsigned int>> ("attachedTransforms"), std::vector<unsigned int> {nextTransform});
    // No track counter was read beforehand, so only the change from 9 is checked.
    EXPECT_NE (result.get<unsigned int> ("trackUid"), 9u);
}

} // namespace
} // namespace Quorel::Sync
