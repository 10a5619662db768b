#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/model/Project.h"
#include "sequencer/observers/ScopedObserver.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class NoteSequence;

/** Keeps a note sequence on the project's scale while the sequence has no scale of its own. */
class ProjectObserver : public Project::ScaleFollowers::Observer, private Utilities::NonCopyable
{
public:
    ProjectObserver (NoteSequence& sequence, Project& project);
    ~ProjectObserver() override;

    void onProjectScaleChanged (MusicTheory::ScaleId scaleId) override;

private:
    NoteSequence& sequence;
    std::unique_ptr<ScopedObserver<ProjectObserver, Project::ScaleFollowers>> registration;
};

} // namespace Quorel::Core::Sequencer
