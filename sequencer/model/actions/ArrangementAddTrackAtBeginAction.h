#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;

/** Inserts a track at the front of the list; undo removes it. */
class ArrangementAddTrackAtBeginAction : public ArrangementAction
{
public:
    ArrangementAddTrackAtBeginAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Track> trackToAdd);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Track> track;
};

} // namespace Quorel::Core::Sequencer
