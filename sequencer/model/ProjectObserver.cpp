/*
 * Passes the project's scale changes on to one note sequence; the registration is owned by the
 * observer and ends with it, so the referenced sequence has to live longer.
 */
#include "sequencer/model/ProjectObserver.h"

#include "sequencer/notes/NoteSequence.h"

namespace Quorel::Core::Sequencer
{

ProjectObserver::ProjectObserver (NoteSequence& sequenceToKeep, Project& project) :
    sequence (sequenceToKeep),
    registration (
        std::make_unique<ScopedObserver<ProjectObserver, Project::ScaleFollowers>> (this, &project.getScaleFollowers()))
{
}

ProjectObserver::~ProjectObserver() = default;

void ProjectObserver::onProjectScaleChanged (MusicTheory::ScaleId scaleId) { sequence.setScale (scaleId, true); }

} // namespace Quorel::Core::Sequencer
