#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;

/** Inserts a track after the first listed track with a given uid, or at the end when there is none. */
class ArrangementAddTrackAction : public ArrangementAction
{
public:
    ArrangementAddTrackAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Track> trackToAdd,
                               unsigned int afterTrackUid);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Track> track;
    unsigned int afterUid;
};

} // namespace Quorel::Core::Sequencer
