#include "sequencer/model/ProjectObserver.h"

#include "sequencer/notes/NoteSequence.h"

namespace Quorel::Core::Sequencer
{

ProjectObserver::ProjectObserver (NoteSequence& sequenceToKeep, Project& project) :
    sequence (sequenceToKeep),
    registration (std::make_unique<ScopedObserver<ProjectObserver, Project>> (this, &project))
{
}

ProjectObserver::~ProjectObserver() = default;

void ProjectObserver::onScaleChanged (Project&, MusicTheory::ScaleId scaleId) { sequence.setScale (scaleId, true); }

} // namespace Quorel::Core::Sequencer
