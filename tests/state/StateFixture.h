#pragma once

#include "state/Browse.h"
#include "state/Create.h"
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "theory/content/DataLibrary.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"

#include <memory>
#include <string>

namespace Quorel::State::Testing
{

/** A project with the main arrangement "arrange", the Browse and Create states, and the section manager built
    the way the processor builds it. The chord preview length and the shown page are the fixture's to set.
*/
struct StateWorld
{
    using Arrangement = Core::Sequencer::Arrangement;
    using Project = Core::Sequencer::Project;

    static constexpr Core::Sequencer::ActionContext quiet {false, true, true, false};

    /** A new project, or one read from a saved project document. */
    explicit StateWorld (const Core::Sequencer::SerializedData* savedProject = nullptr)
    {
        project->setTransformMaker (Core::Sequencer::makeTransform);
        if (savedProject != nullptr)
            if (auto link = project->deserialize (*savedProject))
                link();
        main = project->findArrangementByIdentifier ("arrange");
        if (main == nullptr)
            main = makeArrangement ("arrange", true);
    }

    static const Core::MusicTheory::ScalesData& scales() { return Core::MusicTheory::ScalesData::loadBuiltIn(); }
    static Browse::ScaleId scaleNamed (const char* name) { return scales().getScaleByName (name)->getScaleId(); }

    std::shared_ptr<Arrangement> makeArrangement (const std::string& identifier, bool saved)
    {
        Core::Sequencer::ArrangementOptions options;
        options.identifier = identifier;
        options.serialize = saved;
        auto arrangement = project->createArrangement (options, quiet);
        Core::Sequencer::TrackOptions master;
        master.isMaster = true;
        master.name = identifier;
        arrangement->createTrack (master, quiet);
        return arrangement;
    }

    /** Builds the section manager and attaches it, as after a start or a restore. */
    void attachSections()
    {
        sections.reset();
        sections = std::make_shared<CreateArrangementManager> (CreateArrangementManager::Services {
            *project, undoManager, scales(), browse, create, [this] { return createPageShown; },
            [this] { return chordPreviewBeats; }, library.get(), [this] { return secondaryScaleVoicing; },
            [this] { return minimizeNeoRiemannianMovement; }});
        sections->attachArrangements (main, project->getArrangements(), "QUOREL3-INTERNAL-41");
    }

    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets patterns;
    std::unique_ptr<Core::Data::DataLibrary> library = Core::Data::DataLibrary::createWithBuiltInContent ({}, {});
    std::unique_ptr<Project> project = std::make_unique<Project> (undoManager, patterns);
    std::shared_ptr<Arrangement> main;
    Browse browse {scales(), *library, undoManager, [] { return false; }};
    Create create {scales(), browse};
    bool createPageShown = true;
    double chordPreviewBeats = 4.0;
    int secondaryScaleVoicing = 0;
    bool minimizeNeoRiemannianMovement = false;
    std::shared_ptr<CreateArrangementManager> sections;
};

} // namespace Quorel::State::Testing
