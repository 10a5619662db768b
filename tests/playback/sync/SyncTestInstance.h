#pragma once

#include "playback/sync/SyncHost.h"
#include "playback/sync/SyncManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/UndoManager.h"
#include "tests/sequencer/ModelFixture.h"
#include "theory/patterns/ExpressionSets.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorel::Sync::Testing
{
namespace Model = Core::Sequencer;

/** One instance as live sync sees it: a project whose "arrange" arrangement has a master track,
    a selected scale, the "auto_sync" switch and the disconnect question, with a registry file given
    by the test.
*/
class SyncTestInstance : public SyncHost
{
public:
    static constexpr Model::ActionContext quiet = Model::ActionContext::allClear();
    static constexpr Model::ActionContext userEdit {};

    explicit SyncTestInstance (juce::File registryFile) : registry (std::move (registryFile))
    {
        project.setTransformMaker (Model::ModelTesting::makeNamedTransform);
        main->createTrack ({true, "Master", {}, false}, quiet);
    }

    ~SyncTestInstance() override { manager.reset(); }

    /** Starts live sync, with the broadcast interval given. */
    SyncManager& startSync (int broadcastIntervalMs = 20)
    {
        manager = std::make_unique<SyncManager> (*this);
        manager->setBroadcastInterval (broadcastIntervalMs);
        return *manager;
    }

    std::shared_ptr<Model::Track> master() const { return main->getMasterTrack(); }

    /** A chord clip of the keys placed on the master track. */
    unsigned int addClip (double start, double length, const std::vector<int>& keys,
                          const Model::ActionContext& ctx = quiet)
    {
        const auto uid = main->createNoteSequenceClip ("clip", true, ctx);
        auto clip = main->getClip (uid);

        for (const auto key : keys)
            clip->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, length},
                                                 {.undoable = false, .newTransaction = false});

        master()->attachClip (uid, start, length, ctx);
        return uid;
    }

    /** Start, length and keys of every master-track clip in start order, as text. */
    std::string describeTrack() const
    {
        std::string text;

        for (const auto uid : master()->getClipUids())
        {
            text += std::to_string ((int) master()->getClipStart (uid)) + "+"
                    + std::to_string ((int) master()->getClipLength (uid)) + ":";

            if (const auto clip = main->getClip (uid); clip != nullptr && clip->getNoteSequence() != nullptr)
                for (const auto& note : clip->getNoteSequence()->getSortedNotes())
                    text += std::to_string ((int) note->key) + ",";

            text += " ";
        }

        return text;
    }

    //==============================================================================
    Model::Project& getProject() override { return project; }
    Model::Arrangement* getMainArrangement() override { return main.get(); }
    std::optional<Core::MusicTheory::ScaleId> getSelectedScale() override { return scale; }
    void selectScale (const Core::MusicTheory::ScaleId& id) override { scale = id; }

    void setAutoSyncParameter (bool on) override
    {
        autoSync = on;
        if (manager != nullptr)
            manager->setFollowEnabled (on);
    }

    void askToDisconnect (std::function<void (int)> done) override
    {
        ++questionsAsked;
        pendingAnswer = std::move (done);
    }

    juce::File getRegistryFile() override { return registry; }

    Model::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Model::Project project {undoManager, expressionSets};
    std::shared_ptr<Model::Arrangement> main = project.createArrangement ({"Main", "arrange", true, true}, quiet);
    juce::File registry;
    std::optional<Core::MusicTheory::ScaleId> scale;
    bool autoSync = true;
    int questionsAsked = 0;
    std::function<void (int)> pendingAnswer;
    std::unique_ptr<SyncManager> manager;
};

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        // Short slices, so that a wait ends soon after the condition comes true.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

/** Runs the message loop for the time. */
inline void runFor (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

} // namespace Quorel::Sync::Testing
