#pragma once

#include "state/Browse.h"
#include "state/Create.h"
#include "state/create/CircleOfFifthsSections.h"
#include "state/create/ColourSections.h"
#include "state/create/ExploreSection.h"
#include "state/create/MediantSections.h"
#include "state/create/ModalInterchangeSections.h"
#include "state/create/NeoRiemannianSections.h"
#include "state/create/ProgressionSections.h"

#include "sequencer/model/Project.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "theory/core/Chord.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorel::State
{

/**
    Finds or creates the arrangements behind the chord rows of the Create page (the sections), keeps weak
    references to them by row, and lays out their chord clips: the chord at position i of a section starts at
    i × L ticks and lasts L, L being the chord preview length.

    Every section has one master track named like its identifier. The colour rows, the sketches and Explore are
    saved with the project and found again by identifier; the others are made for each project. Section edits
    are never recorded for undo.

    Message thread only.
*/
class CreateArrangementManager : public Create::Observer, public Browse::Listener, public Core::Sequencer::ISubject
{
public:
    using Arrangement = Core::Sequencer::Arrangement;
    using Section = std::weak_ptr<Arrangement>;
    using ActionContext = Core::Sequencer::ActionContext;
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ScalePtr = Browse::ScalePtr;

    /** The chord of the first clip on the arrangement's master track, forced out of any scale;
        null when there is no such clip or it holds no chord. */
    static ChordPtr firstChordOf (const Arrangement& arrangement);

    static constexpr int numCircleOfFifths = 3;
    static constexpr int numProgressions = 3;
    static constexpr int numSecondaryScales = 4;
    static constexpr int numModalInterchange = 7;
    static constexpr int numMediants = 5;
    static constexpr int numNeoRiemannian = 4;
    static constexpr int numColourRows = 5;
    static constexpr int numSketches = 7;
    static constexpr double ticksPerBeat = 960.0;
    static constexpr const char* exploreIdentifier = "Explore ";

    struct Observer : Core::Sequencer::IObserver
    {
        /** The clips of the section with this arrangement uid were replaced as a whole. */
        virtual void onSectionsChanged (unsigned int arrangementUid) = 0;
    };

    /** What the manager works with; the functions are asked each time they are needed. */
    struct Services
    {
        Core::Sequencer::Project& project;
        Core::Sequencer::UndoManager& undoManager;
        const Core::MusicTheory::ScalesData& scales;
        Browse& browse;
        Create& create;

        /** The Create page is the page shown. */
        std::function<bool()> isCreatePageShown;

        /** The chord preview length in beats. */
        std::function<double()> getChordPreviewBeats;

        /** The stored chord sets behind some colours; without it those colours build nothing. */
        const Core::Data::DataLibrary* dataLibrary = nullptr;

        /** The choice of "sec_scale_voicing", 0 (triads) to 4 (thirteenths); triads when not given. */
        std::function<int()> getSecondaryScaleVoicing;

        /** "neo_riemannian_minimize_movement" is on; off when not given. */
        std::function<bool()> shouldMinimizeNeoRiemannianMovement;
    };

    explicit CreateArrangementManager (const Services& services);
    ~CreateArrangementManager() override;

    CreateArrangementManager (const CreateArrangementManager&) = delete;
    CreateArrangementManager& operator= (const CreateArrangementManager&) = delete;

    /** Fills the section table: the saved sections are taken from the arrangements by identifier, every other
        one is made (an arrangement that already has its exact identifier is reused, so attaching twice makes
        no duplicate). A new Explore section starts with the built-in Explore chord set.
    */
    void attachArrangements (const std::shared_ptr<Arrangement>& mainArrangement,
                             const Core::Sequencer::Project::ArrangementMap& arrangements,
                             const std::string& instrumentId);

    /** Empty for an index out of range. Progression 0 is the main arrangement. */
    Section getCircleOfFifthsArrangement (int kind) const;
    Section getProgressionArrangement (int kind) const;
    Section getSecondaryScaleArrangement (int kind) const;
    Section getModalInterchangeArrangement (int index) const;
    Section getMediantsArrangement (int kind) const;
    Section getNeoRiemannianArrangement (int index) const;
    Section getExploreArrangement() const { return explore; }
    Section getColorsArrangement (int index) const;
    Section getSketchArrangement (int index) const;

    /** The chord preview length in ticks. */
    double getChordLengthTicks() const;

    /** Places one chord clip at the position; 0 and no clip for an empty chord or an absent section. Without a
        scale the clip follows the project scale, with one it keeps that scale.
    */
    unsigned int addChordClip (const Section& section, const ChordPtr& chord, const ScalePtr& scale, int position,
                               const ActionContext& ctx);

    /** The contexts of the section edits: notify only where asked. */
    static ActionContext sectionEditContext (bool notify) noexcept
    {
        return {.undoable = false, .notify = notify, .newTransaction = false};
    }

    /** Deletes every clip of the section's master track, announcing only the last deletion. */
    void clearMasterTrackClips (const Section& section);

    /** One clip on the master track holding the key alone for four beats; the note is recorded for undo. */
    void addKeyChordToMasterTrack (Arrangement& arrangement, int key, const ActionContext& ctx);

    /** Moves every clip of every section but the main arrangement to the slot it held and gives it the new
        chord length.
    */
    void chordDurationChanged();

    /** Rebuilds the scale's sections while the Create page is shown; otherwise keeps the scale as pending. */
    void selectedScaleChanged (ScalePtr scale) override;

    /** Applies a pending scale, if any. */
    void reapplyChordSet();

    /** Runs the restore of the page states. What they announce rebuilds only the sections made for each
        project: the saved ones (Explore and the colour rows) stay as the restored project holds them, also
        when a restored scale is applied once the Create page is shown.
    */
    void restorePageStates (const std::function<void()>& restore);

    bool hasPendingScale() const noexcept { return pendingScale != nullptr; }

    /** Tells the observers that the section's clips were replaced; nothing for an absent section. */
    void notifySectionChanged (const Section& section);

    //==============================================================================
    // Explore
    void exploreChordSetUuidChanged (juce::Uuid uuid) override;
    void setExploreScaleLock (bool locked) { exploreRow.setScaleLock (locked); }
    void setExploreDynamicScaleLock (bool locked) { exploreRow.setDynamicScaleLock (locked); }
    void applySelectedScaleToExplore() { exploreRow.applySelectedScale(); }
    void applyScaleToExplore (ScalePtr scale) { exploreRow.applyScale (scale); }
    void transposeExplore (int semitones) { exploreRow.transpose (semitones); }
    void lockArrangementToScale (std::shared_ptr<Arrangement> arrangement)
    {
        exploreRow.lockArrangementToScale (arrangement);
    }
    static void transposeArrangementChords (std::shared_ptr<Arrangement> arrangement, int semitones)
    {
        ExploreSection::transposeArrangementChords (arrangement, semitones);
    }

    //==============================================================================
    // Circle of fifths, chord suggestions and chord search
    void selectedCO5ScaleChanged (ScalePtr scale, ScalePtr browseScale) override
    {
        circleOfFifthsRows.selectedScaleChanged (scale, browseScale);
    }
    void setSuggestionsForChord (ChordPtr chord) { circleOfFifthsRows.setSuggestionsForChord (chord); }
    void updateSearchResultsCO5 (std::vector<ChordPtr> chords) { circleOfFifthsRows.updateSearchResults (chords); }

    /** Stores the colour of a colour row or of the Browse scale track and rebuilds its chords. */
    void setColourSettingsForArrangement (unsigned int arrangementUid, const ColourSettings& colour)
    {
        colourSections.setColourSettingsForArrangement (arrangementUid, colour);
    }

    /** Moves a colour row's or the scale track's chords to the octave and stores it. */
    void setArrangementOctave (unsigned int arrangementUid, int octave)
    {
        colourSections.setArrangementOctave (arrangementUid, octave);
    }

    // Progression and Secondary Scale tools.
    void selectedDestinationScaleChanged (ScalePtr destination, ScalePtr browseScale) override
    {
        progressionSections.selectedDestinationScaleChanged (destination, browseScale);
    }
    void selectedModPathwayPageChanged (int) override { progressionSections.selectedModPathwayPageChanged(); }
    void selectedSecScaleIndexChanged (ScalePtr destination, ScalePtr browseScale, int index) override
    {
        progressionSections.selectedSecScaleIndexChanged (destination, browseScale, index);
    }
    void rebuildModulationPathway (const ScalePtr& destination, const ScalePtr& origin, bool reset)
    {
        progressionSections.rebuildModulationPathway (destination, origin, reset);
    }

    // Modal Interchange, Mediants and Neo-Riemannian tools.
    void selectedModalVoicingChanged (int) override;
    void rebuildModalInterchange (const ScalePtr& scale) { modalInterchangeSections.rebuildModalInterchange (scale); }
    void fillMediantsRow (int kind, const ChordPtr& chord) { mediantSections.fillMediantsRow (kind, chord); }
    void clearMediants() { mediantSections.clearMediants(); }
    void addLastPlayedChord (const ChordPtr& chord) { mediantSections.addLastPlayedChord (chord); }
    void fillNeoRiemannianSlot (int slot, const ChordPtr& source)
    {
        neoRiemannianSections.fillNeoRiemannianSlot (slot, source);
    }
    void selectNeoRiemannianChord (const ChordPtr& chord, int slot)
    {
        neoRiemannianSections.selectNeoRiemannianChord (chord, slot);
    }
    void updateNeoRiemannianSuggestions() { neoRiemannianSections.updateNeoRiemannianSuggestions(); }
    void clearNeoRiemannian() { neoRiemannianSections.clearNeoRiemannian(); }

    /** The colour row 0..4 of the arrangement, -1 when none. */
    int getColoursRowIndex (unsigned int arrangementUid) const
    {
        return colourSections.getColoursRowIndex (arrangementUid);
    }

    /** The octave of a colour row or of the scale track; 2 for any other arrangement. */
    int getArrangementOctave (unsigned int arrangementUid) const
    {
        return colourSections.getArrangementOctave (arrangementUid);
    }

private:
    Section createSectionArrangement (const std::string& identifier, bool saved);
    Section findOrCreate (const std::string& identifier, bool saved);
    std::vector<Section> sectionsToRetime() const;
    void applyScale (ScalePtr scale, bool restored);

    Services services;
    Core::Sequencer::ScopedObserver<CreateArrangementManager, Create> createObserver;
    std::string instrumentId;

    std::array<Section, numCircleOfFifths> circleOfFifths;
    std::array<Section, numProgressions> progressions;
    std::array<Section, numSecondaryScales> secondaryScales;
    std::array<Section, numModalInterchange> modalInterchange;
    std::array<Section, numMediants> mediants;
    std::array<Section, numNeoRiemannian> neoRiemannian;
    Section explore;
    std::array<Section, numColourRows> colourRows;
    std::array<Section, numSketches> sketches;

    ScalePtr pendingScale;
    bool pendingScaleRestored = false;
    bool restoring = false;
    ColourSections colourSections;
    ProgressionSections progressionSections;
    ModalInterchangeSections modalInterchangeSections;
    MediantSections mediantSections;
    NeoRiemannianSections neoRiemannianSections;
    ExploreSection exploreRow;
    CircleOfFifthsSections circleOfFifthsRows;

    // The chord length the clips were last laid out with; re-timing finds a clip's slot by it, so a clip the
    // user resized keeps its slot.
    double laidOutChordLength = 0.0;
};

} // namespace Quorel::State
