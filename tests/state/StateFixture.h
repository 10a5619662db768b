#pragma once

#include "state/Browse.h"
#include "state/Create.h"
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/content/DataLibrary.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorel::State::Testing
{

/** A project with the main arrangement "arrange", the Browse and Create states, and the section manager built
    the way the processor builds it. The chord preview length and the shown page are the fixture's to set.
*/
struct StateWorld
{
    using Arrangement = Core::Sequencer::Arrangement;
    using Project = Core::Sequencer::Project;

    static constexpr Core::Sequencer::ActionContext quiet {.undoable = false, .newTransaction = false};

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

    /** A chord set of absolute voicings, each a list of offsets from middle C at octave 3. */
    static Core::Data::ChordSetPtr makeChordSet (const char* folder, std::vector<std::vector<int>> chords)
    {
        std::vector<Core::Data::ChordSet::VoicingPtr> voicings;
        for (auto& offsets : chords)
            voicings.push_back (std::make_shared<Core::MusicTheory::Voicing> (std::move (offsets), "song", 0, 0));
        return Core::Data::makeChordSet ("Test set", std::move (voicings), folder, {}, juce::Uuid(), -1, "song", {}, {},
                                         {}, {});
    }

    /** Adds the set to the library's Explore sets, or to its built-in sets; returns its uuid. */
    juce::Uuid addExploreSet (std::vector<std::vector<int>> chords)
    {
        const auto set = makeChordSet ("Explore", std::move (chords));
        library->exploreSetsByUuid.emplace (set->uuid, set);
        return set->uuid;
    }
    juce::Uuid addBuiltInSet (std::vector<std::vector<int>> chords)
    {
        const auto set = makeChordSet ("Song Sets", std::move (chords));
        library->builtInSetsByUuid.emplace (set->uuid, set);
        return set->uuid;
    }

    /** The sorted keys of each clip of the arrangement's master track, in start order. */
    static std::vector<std::vector<int>> keysOf (const Arrangement& arrangement)
    {
        std::vector<std::vector<int>> keys;
        const auto master = arrangement.getMasterTrack();
        for (const auto uid : master->getClipUids())
        {
            std::vector<int> clipKeys;
            if (const auto* sequence = arrangement.getClip (uid)->getNoteSequence())
                for (const auto& note : sequence->getSortedNotes())
                    clipKeys.push_back (note->key);
            keys.push_back (clipKeys);
        }
        return keys;
    }

    /** The starts of the clips of the arrangement's master track, in order. */
    static std::vector<double> startsOf (const Arrangement& arrangement)
    {
        std::vector<double> starts;
        const auto master = arrangement.getMasterTrack();
        for (const auto uid : master->getClipUids())
            starts.push_back (master->getClipStart (uid));
        return starts;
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
