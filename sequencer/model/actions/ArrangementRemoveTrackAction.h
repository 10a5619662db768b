#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;

/** Removes a track. Undo puts it back after the track that preceded it when the action was made,
    or at the end when it was first. */
class ArrangementRemoveTrackAction : public ArrangementAction
{
public:
    ArrangementRemoveTrackAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Track> trackToRemove);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Track> track;
    unsigned int previousUid;
};

} // namespace Quorel::Core::Sequencer
