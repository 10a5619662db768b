#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;

/** Moves a track after another. It never notifies: the caller announces the new order once. */
class ArrangementReorderTrackAction : public ArrangementAction
{
public:
    ArrangementReorderTrackAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Track> trackToMove,
                                   unsigned int afterTrackUid);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Track> track;
    unsigned int previousUid;
    unsigned int afterUid;
};

} // namespace Quorel::Core::Sequencer
