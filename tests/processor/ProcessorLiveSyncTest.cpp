/*
 * Runs up to three complete processors in one process and checks how they share live sync and how
 * saved state carries sync roles, scale filters and fretboard settings between them. The fixture
 * sets QUOREL_DATA_ROOT to a temporary folder before it makes a processor, so the processors of
 * one test meet in the same registry file. Tests advance sync themselves by calling each manager's
 * timerCallback inside runUntil, which pumps the message loop between tries. State travels as a
 * memory block from getStateInformation to setStateInformation.
 */
#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quorel::Plugin
{
namespace
{
namespace Model = Core::Sequencer;
using Core::Parameters::AttachmentValue;

// Tests the condition before pumping, so one that already holds returns true with no message
// dispatched. The condition runs again after every 5 ms pump and may do work of its own, as the
// polling lambdas below do. Call it on the message thread, since it runs the dispatch loop.
bool runUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void runBlock (PluginAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// The starts come in the order of getClipUids, so comparing two results also compares clip order,
// and the doubles must match exactly. A master track without clips gives an empty vector.
std::vector<double> clipStarts (const PluginAudioProcessor& processor)
{
    std::vector<double> starts;
    const auto master = processor.getMainArrangement()->getMasterTrack();
    for (const auto uid : master->getClipUids())
        starts.push_back (master->getClipStart (uid));
    return starts;
}

/** Processors whose data folders, and so their live-sync registry, lie in a folder of this test
    alone, away from every other test that runs at the same time. */
class ProcessorLiveSyncTest : public ::testing::Test
{
protected:
    ProcessorLiveSyncTest()
    {
        // createTempFile only picks an unused name, so the directory has to be made here.
        folder.createDirectory();
        previousRoot = juce::SystemStats::getEnvironmentVariable ("QUOREL_DATA_ROOT", {});
        ::setenv ("QUOREL_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ProcessorLiveSyncTest() override
    {
        // The processors must go while the variable still names their folder and the folder still
        // exists. Left to member destruction, they would outlive both, because members are
        // destroyed after this body.
        processors.clear();
        ::setenv ("QUOREL_DATA_ROOT", previousRoot.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The fixture owns the processor. The reference stays valid when later calls grow the vector,
    // because the vector holds pointers.
    PluginAudioProcessor& make()
    {
        processors.push_back (std::make_unique<PluginAudioProcessor> (Edition::midi()));
        auto& processor = *processors.back();
        processor.showAlert = [] (const juce::String&, const juce::String&) {};
        return processor;
    }

    static void addClip (PluginAudioProcessor& processor, double start)
    {
        auto* arrangement = processor.getMainArrangement();
        const auto uid = arrangement->createNoteSequenceClip ("clip", true, Model::ActionContext {});
        arrangement->getClip (uid)->getNoteSequence()->createNote ({60, 100, 0.0, 960.0}, Model::ActionContext {});
        arrangement->getMasterTrack()->attachClip (uid, start, 960.0, Model::ActionContext {});
    }

    // Goes in order of creation, so a leader made first is polled before its followers within a
    // round.
    void pollAll()
    {
        for (auto& processor : processors)
            processor->getSyncManager()->timerCallback();
    }

    juce::File folder = juce::File::createTempFile ("processor-live-sync");
    juce::String previousRoot;
    std::vector<std::unique_ptr<PluginAudioProcessor>> processors;
};

TEST_F (ProcessorLiveSyncTest, TheRegistryLiesInTheDataFolders)
{
    auto& processor = make();
    ASSERT_NE (processor.getSyncManager(), nullptr);
    EXPECT_TRUE (folder.getChildFile ("AppData").getChildFile ("q3_live_sync.sync").existsAsFile());
    EXPECT_TRUE (processor.getSyncManager()->isDisconnected());
    EXPECT_TRUE (processor.getSyncManager()->isFollowEnabled());

    // Following is on at this point, as checked above, so 0 is a real change.
    processor.getParameterManager().setValue ("auto_sync", AttachmentValue (0), true);
    runBlock (processor);
    EXPECT_FALSE (processor.getSyncManager()->isFollowEnabled());
}

TEST_F (ProcessorLiveSyncTest, AFollowerTakesTheLeadersTrackAndFollowsAgainAfterARestore)
{
    auto& leader = make();
    auto& follower = make();
    addClip (leader, 0.0);
    addClip (leader, 1920.0);

    leader.getSyncManager()->setLeader (true);
    // Both halves are needed: the role alone does not show that the clips have arrived. The
    // expected starts are 0 and 1920.
    ASSERT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return follower.getSyncManager()->isFollowing() && clipStarts (follower) == clipStarts (leader);
        }));

    juce::MemoryBlock saved;
    follower.getStateInformation (saved);
    juce::MemoryBlock savedLeader;
    leader.getStateInformation (savedLeader);

    // A restore while following leaves live sync first; the saved role brings the instance back.
    auto& restored = make();
    // Switched off beforehand, so that following can only come from the restored state, which must
    // also turn the parameter back to 1.
    restored.getParameterManager().setValue ("auto_sync", AttachmentValue (0), true);
    runBlock (restored);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return restored.getSyncManager()->isFollowing() && clipStarts (restored) == clipStarts (leader);
        }));
    EXPECT_EQ (restored.getParameterManager().getValue ("auto_sync"), 1.0f);

    // The role is dropped and checked first, so that leading again can only be due to the restore.
    // The wait that follows pumps messages without polling the managers.
    leader.getSyncManager()->leaveLiveSync();
    ASSERT_FALSE (leader.getSyncManager()->isLeader());
    leader.setStateInformation (savedLeader.getData(), (int) savedLeader.getSize());
    EXPECT_TRUE (runUntil ([&] { return leader.getSyncManager()->isLeader(); }));
}

TEST_F (ProcessorLiveSyncTest, TheFiltersAndTheFretboardAreSavedWithTheState)
{
    auto& processor = make();
    auto* filters = processor.getAllScalesFilters();
    ASSERT_NE (filters, nullptr);
    EXPECT_EQ (processor.getParameterManager().getValue ("root_key"), -1.0f);
    // The parameter manager knows the value, but the host is offered no such parameter.
    EXPECT_EQ (processor.getParameterManager().getHostParameter ("root_key"), nullptr);

    filters->setFilterValue (State::AllScalesFilters::ParameterType::keySelected, 4, 1.0f);
    EXPECT_EQ (processor.getParameterManager().getValue ("root_key"), 4.0f);
    processor.getFretboardModel().setFretboardViewId (3);
    processor.getFretboardModel().setLeftHanded (true);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    auto& other = make();
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    // The result is not checked here: after a timeout the expectation on isLeftHanded below fails.
    runUntil ([&] { return other.getFretboardModel().isLeftHanded(); }, 2000);

    EXPECT_EQ (other.getParameterManager().getValue ("is_key_selected4"), 1.0f);
    EXPECT_EQ (other.getParameterManager().getValue ("root_key"), 4.0f);
    EXPECT_EQ (other.getFretboardModel().getFretboardViewId(), State::FretboardModel::intervals);
    EXPECT_TRUE (other.getFretboardModel().isLeftHanded());

    other.getAllScalesFilters()->clearFilters();
    EXPECT_EQ (other.getParameterManager().getValue ("root_key"), -1.0f);
    EXPECT_EQ (other.getParameterManager().getValue ("is_key_selected4"), 0.0f);
}

} // namespace
} // namespace Quorel::Plugin
