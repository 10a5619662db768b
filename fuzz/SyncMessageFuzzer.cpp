// Feeds arbitrary bytes to live sync as the payload of a frame from a leader. Decoding must never
// crash or read out of bounds, a decoded message must encode back to what was read, and applying
// it to a follower must either change nothing or leave the follower's master track in place.

#include "FuzzEnvironment.h"

#include "playback/sync/Retargeter.h"
#include "playback/sync/SyncHost.h"
#include "playback/sync/SyncMessage.h"
#include "playback/sync/SyncState.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"
#include "transforms/core/TransformFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
namespace Model = Quorel::Core::Sequencer;

/** A follower with one clip on its master track. */
struct Follower : Quorel::Sync::SyncHost
{
    Follower()
    {
        project.setTransformMaker (Model::makeTransform);
        main->createTrack ({true, "Master", {}, false}, quiet);
        const auto clip = main->createNoteSequenceClip ("clip", true, quiet);
        main->getMasterTrack()->attachClip (clip, 0.0, 960.0, quiet);
    }

    Model::Project& getProject() override { return project; }
    Model::Arrangement* getMainArrangement() override { return main.get(); }
    std::optional<Quorel::Core::MusicTheory::ScaleId> getSelectedScale() override { return {}; }
    void selectScale (const Quorel::Core::MusicTheory::ScaleId&) override {}
    void setAutoSyncParameter (bool) override {}
    void askToDisconnect (std::function<void (int)>) override {}
    juce::File getRegistryFile() override { return {}; }

    static constexpr Model::ActionContext quiet = Model::ActionContext::allClear();
    Model::UndoManager undoManager {30000, 30};
    Quorel::Core::Data::ExpressionSets expressionSets;
    Model::Project project {undoManager, expressionSets};
    std::shared_ptr<Model::Arrangement> main = project.createArrangement ({"Main", "arrange", true, true}, quiet);
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Quorel::Fuzzing::bringUpFramework();
    using Quorel::Sync::SyncMessage;

    const auto message = SyncMessage::decode (data, size);

    if (!message.has_value())
        return 0;

    if (message->type == SyncMessage::Type::fullState)
    {
        const auto again =
            SyncMessage::encodeFullState (message->transforms, message->clips, message->track, message->scale);
        const auto reread = SyncMessage::decode (again.getData(), again.getSize());

        if (!reread.has_value() || reread->transforms != message->transforms || reread->clips != message->clips
            || reread->track != message->track || reread->scale != message->scale)
            std::abort();
    }

    Follower follower;
    const auto master = follower.main->getMasterTrack();
    const auto before = master->getClipUids();
    Quorel::Sync::Retargeter retargeter (follower.project, *follower.main);

    const auto applied = Quorel::Sync::SyncState::apply (follower, retargeter, *message);

    if (follower.main->getMasterTrack() != master || !master->isMaster())
        std::abort();

    if (!applied && master->getClipUids() != before)
        std::abort();

    return 0;
}
