/*
 * Finds or creates the arrangement behind each chord section, puts chord clips into its master
 * track and passes scale, voicing and chord-length changes to the section builders. Sections are
 * weak references to arrangements of the project, so each use locks them and does nothing when the
 * arrangement is gone. attachArrangements has to run first, as the slots are empty until then. A
 * scale that arrives while the Create page is hidden waits until reapplyChordSet is called with
 * the page shown. During restorePageStates, changes are treated as restored, which keeps the saved
 * rows as they were.
 */
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"

#include <cmath>

namespace Quorel::State
{
namespace
{

// The position in each of these lists is the section's kind, so reordering the names would swap
// sections.
const char* const circleOfFifthsIdentifiers[] = {"Chord Suggestions", "Circle of Fifths", "Search Chords"};
// These start at kind 1, because kind 0 of the progressions is the main arrangement.
const char* const progressionIdentifiers[] = {"Progression Modulation Pathway", "Progression Scale Chords"};
const char* const secondaryScaleIdentifiers[] = {
    "Secondary Scale Modulation Pathway", "Secondary Scale Dominant Chords", "Secondary Scale Pre-Dominant Chords",
    "Secondary Scale Destination Chords"};
constexpr const char* lastPlayedIdentifier = "Last Played Chords";
constexpr const char* sketchPrefix = "Sketch ";
constexpr const char* coloursPrefix = "Colors ";
// The saved identifiers carry their row number after "Sketch " or "Colors ".
constexpr int slotNumberOffset = 7;
// Given to sequences whose caller supplies no scale.
constexpr const char* defaultScaleName = "C Major scale";
constexpr const char* chordClipName = "Chord";
// Fixed length in ticks of a single-key clip; it does not follow the chord preview length.
constexpr double keyChordLength = 3840.0;

std::string numbered (const char* prefix, int number) { return prefix + std::to_string (number); }

/** The number from the row-number offset on; 0, a row no section has, when there is none. */
int slotNumberOf (const std::string& identifier)
{
    // Both prefixes are seven characters long, so "Colors 2" leaves "2" and gives row 2.
    return juce::String (identifier).substring (slotNumberOffset).getIntValue();
}

// An index outside the array gives an empty section, whose lock() returns null, so the getters
// need no range check of their own.
template <size_t size>
CreateArrangementManager::Section at (const std::array<CreateArrangementManager::Section, size>& sections, int index)
{
    return index >= 0 && index < (int) size ? sections[(size_t) index] : CreateArrangementManager::Section {};
}

} // namespace

CreateArrangementManager::CreateArrangementManager (const Services& servicesToUse) :
    services (servicesToUse), createObserver (this, &services.create),
    colourSections (*this, services.project, services.browse, services.create, services.dataLibrary),
    progressionSections (*this, services.create, services.browse, services.getSecondaryScaleVoicing),
    modalInterchangeSections (*this, services.create), mediantSections (*this, services.create),
    neoRiemannianSections (*this, services.shouldMinimizeNeoRiemannianMovement),
    exploreRow (*this, services.browse, services.create, services.dataLibrary), circleOfFifthsRows (*this)
{
    services.browse.addListener (this);
    // Remembers the slot width that later clips are laid out with; chordDurationChanged divides by
    // it to find each clip's slot.
    laidOutChordLength = getChordLengthTicks();
}

CreateArrangementManager::~CreateArrangementManager()
{
    // Must happen before the members are destroyed, or Browse could still call into this object.
    services.browse.removeListener (this);
    pendingScale.reset();
}

double CreateArrangementManager::getChordLengthTicks() const { return services.getChordPreviewBeats() * ticksPerBeat; }

CreateArrangementManager::Section CreateArrangementManager::createSectionArrangement (const std::string& identifier,
                                                                                      bool saved)
{
    const ActionContext everything {};
    Core::Sequencer::ArrangementOptions options;
    options.identifier = identifier;
    options.serialize = saved;
    options.applyMotionGlobalTransform = true;

    auto arrangement = services.project.createArrangement (options, everything);
    if (arrangement == nullptr)
        return {};

    // The master track is what the clip methods work on; without one, adding and clearing chords
    // do nothing.
    Core::Sequencer::TrackOptions master;
    master.isMaster = true;
    master.name = identifier;
    // Taken from the last attachArrangements call, which is why that method sets the instrument
    // before it creates sections.
    master.description = instrumentId;
    arrangement->createTrack (master, everything);
    return arrangement;
}

CreateArrangementManager::Section CreateArrangementManager::findOrCreate (const std::string& identifier, bool saved)
{
    // An existing arrangement is returned untouched: the saved flag and the current instrument
    // apply to new ones alone. This also avoids duplicates when sections are attached again.
    if (auto existing = services.project.findArrangementByIdentifier (identifier))
        return existing;
    return createSectionArrangement (identifier, saved);
}

void CreateArrangementManager::attachArrangements (const std::shared_ptr<Arrangement>& mainArrangement,
                                                   const Core::Sequencer::Project::ArrangementMap& arrangements,
                                                   const std::string& instrumentIdToUse)
{
    // Suspends the undo manager until the method returns, so that setting up sections is not an
    // undo step for the user.
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (services.undoManager);
    instrumentId = instrumentIdToUse;

    for (int kind = 0; kind < numCircleOfFifths; ++kind)
        circleOfFifths[(size_t) kind] = findOrCreate (circleOfFifthsIdentifiers[kind], false);

    // Only referenced here; the caller's side keeps the main arrangement alive.
    progressions[0] = mainArrangement;
    for (int kind = 1; kind < numProgressions; ++kind)
        progressions[(size_t) kind] = findOrCreate (progressionIdentifiers[kind - 1], false);

    for (int kind = 0; kind < numSecondaryScales; ++kind)
        secondaryScales[(size_t) kind] = findOrCreate (secondaryScaleIdentifiers[kind], false);
    // Names count from 1 while slots count from 0: slot 0 is "Modal Interchange 1".
    for (int index = 0; index < numModalInterchange; ++index)
        modalInterchange[(size_t) index] = findOrCreate (numbered ("Modal Interchange ", index + 1), false);
    // Stops one short, because the last mediant slot is reserved for the last played chords.
    for (int kind = 0; kind < numMediants - 1; ++kind)
        mediants[(size_t) kind] = findOrCreate (numbered ("Mediant ", kind + 1), false);
    mediants[numMediants - 1] = findOrCreate (lastPlayedIdentifier, false);
    for (int index = 0; index < numNeoRiemannian; ++index)
        neoRiemannian[(size_t) index] = findOrCreate (numbered ("Neo Riemannian ", index + 1), false);

    // The saved sections come back with the project; a later match takes the slot of an earlier one.
    for (const auto& [uid, arrangement] : arrangements)
    {
        if (arrangement == nullptr)
            continue;

        const auto identifier = arrangement->getIdentifier();
        if (identifier.find (sketchPrefix) != std::string::npos)
        {
            const int number = slotNumberOf (identifier);
            // Rejects 0, which stands for a missing number, and numbers beyond the array; such an
            // arrangement fills no slot.
            if (number >= 1 && number <= numSketches)
                sketches[(size_t) number - 1] = arrangement;
        }
        else if (identifier.find (coloursPrefix) != std::string::npos)
        {
            const int number = slotNumberOf (identifier);
            if (number >= 1 && number <= numColourRows)
                colourRows[(size_t) number - 1] = arrangement;
        }
        else if (identifier.find (exploreIdentifier) != std::string::npos)
        {
            explore = arrangement;
        }
    }

    // Runs after the scan, so new saved sections are made just for the slots that no project
    // arrangement filled.
    for (int row = 0; row < numColourRows; ++row)
        if (colourRows[(size_t) row].expired())
            colourRows[(size_t) row] = createSectionArrangement (numbered (coloursPrefix, row + 1), true);
    for (int index = 0; index < numSketches; ++index)
        if (sketches[(size_t) index].expired())
            sketches[(size_t) index] = createSectionArrangement (numbered (sketchPrefix, index + 1), true);

    // A section that came back with the project skips this block and keeps its chords and its
    // chord set.
    if (explore.expired())
    {
        explore = createSectionArrangement (exploreIdentifier, true);
        // Announced to this manager as well, which fills the new section from the set.
        services.create.setExploreChordSetUuid (juce::Uuid (Create::defaultExploreChordSetUuid));
    }
}

CreateArrangementManager::Section CreateArrangementManager::getCircleOfFifthsArrangement (int kind) const
{
    return at (circleOfFifths, kind);
}

// Kind 0 returns the main arrangement, so a change made through it edits that arrangement and not
// a helper section.
CreateArrangementManager::Section CreateArrangementManager::getProgressionArrangement (int kind) const
{
    return at (progressions, kind);
}

CreateArrangementManager::Section CreateArrangementManager::getSecondaryScaleArrangement (int kind) const
{
    return at (secondaryScales, kind);
}

CreateArrangementManager::Section CreateArrangementManager::getModalInterchangeArrangement (int index) const
{
    return at (modalInterchange, index);
}

CreateArrangementManager::Section CreateArrangementManager::getMediantsArrangement (int kind) const
{
    return at (mediants, kind);
}

CreateArrangementManager::Section CreateArrangementManager::getNeoRiemannianArrangement (int index) const
{
    return at (neoRiemannian, index);
}

CreateArrangementManager::Section CreateArrangementManager::getColorsArrangement (int index) const
{
    return at (colourRows, index);
}

CreateArrangementManager::Section CreateArrangementManager::getSketchArrangement (int index) const
{
    return at (sketches, index);
}

// Returns the new clip's uid, or 0 when nothing was added: the section is gone, the chord is null,
// or there is no master track or clip.
unsigned int CreateArrangementManager::addChordClip (const Section& section, const ChordPtr& chord,
                                                     const ScalePtr& scale, int position, const ActionContext& ctx)
{
    const auto arrangement = section.lock();
    if (arrangement == nullptr || chord == nullptr)
        return 0;
    // Checked before the clip is created, since a clip without a track to attach it to would be
    // left loose in the arrangement.
    const auto master = arrangement->getMasterTrack();
    if (master == nullptr)
        return 0;

    const auto uid = arrangement->createNoteSequenceClip (chordClipName, true, ctx);
    const auto clip = arrangement->getClip (uid);
    if (clip == nullptr)
        return 0;

    if (auto* sequence = clip->getNoteSequence())
    {
        sequence->setFromChord (*chord, ctx);
        if (scale != nullptr)
            sequence->setScale (scale->getScaleId(), false);
        else if (const auto fallback = services.scales.getScaleByName (defaultScaleName))
            sequence->setScale (fallback->getScaleId(), true);
    }

    const double length = getChordLengthTicks();
    // Clips sit on a grid one chord length wide: position 3 starts at three lengths.
    // chordDurationChanged relies on this spacing to recover the position.
    master->attachClip (uid, position * length, length, ctx);
    return uid;
}

void CreateArrangementManager::clearMasterTrackClips (const Section& section)
{
    const auto arrangement = section.lock();
    if (arrangement == nullptr)
        return;
    const auto master = arrangement->getMasterTrack();
    if (master == nullptr)
        return;

    // Holds the uids from before the loop, as deleting clips changes what the track contains.
    const auto uids = master->getClipUids();
    // Only the last deletion passes true to the edit context; a track without clips makes no
    // deletion at all.
    for (size_t i = 0; i < uids.size(); ++i)
        arrangement->deleteClip (uids[i], sectionEditContext (i + 1 == uids.size()));
}

// Adds one clip with a single note at the start of the master track. It clears nothing first, so a
// caller that wants to replace the chord must do so itself.
void CreateArrangementManager::addKeyChordToMasterTrack (Arrangement& arrangement, int key, const ActionContext& ctx)
{
    const auto master = arrangement.getMasterTrack();
    // MIDI keys run from 0 to 127; anything else is dropped before the cast to an unsigned byte
    // could wrap it.
    if (master == nullptr || key < 0 || key > 127)
        return;

    const auto uid = arrangement.createNoteSequenceClip (chordClipName, true, ctx);
    const auto clip = arrangement.getClip (uid);
    if (clip == nullptr)
        return;

    if (auto* sequence = clip->getNoteSequence())
    {
        Core::Sequencer::NoteData note;
        note.key = (std::uint8_t) key;
        // Scales a 0 to 1 velocity to the MIDI range and drops the fraction: 0.5 gives 63.5,
        // stored as 63.
        note.velocity = (std::uint8_t) (services.project.getDefaultVelocity() * 127.0f);
        note.start = 0.0;
        // Open-ended: the note lasts as long as its clip, rather than ending where it starts.
        note.length = -1.0;
        sequence->createNote (note, ActionContext {});

        // The default scale is set only when Browse has no selection; otherwise this method
        // assigns no scale.
        if (services.browse.getSelectedScale() == nullptr)
            if (const auto fallback = services.scales.getScaleByName (defaultScaleName))
                sequence->setScale (fallback->getScaleId(), false);
    }

    master->attachClip (uid, 0.0, keyChordLength, ctx);
}

std::vector<CreateArrangementManager::Section> CreateArrangementManager::sectionsToRetime() const
{
    std::vector<Section> sections;
    sections.insert (sections.end(), colourRows.begin(), colourRows.end());
    sections.push_back (explore);
    sections.insert (sections.end(), circleOfFifths.begin(), circleOfFifths.end());
    sections.insert (sections.end(), secondaryScales.begin(), secondaryScales.end());
    sections.insert (sections.end(), modalInterchange.begin(), modalInterchange.end());
    sections.insert (sections.end(), mediants.begin(), mediants.end());
    sections.insert (sections.end(), neoRiemannian.begin(), neoRiemannian.end());
    sections.insert (sections.end(), sketches.begin(), sketches.end());
    // Starts at the second entry to leave out the main arrangement, whose clips keep their times
    // when the chord length changes.
    sections.insert (sections.end(), progressions.begin() + 1, progressions.end());
    return sections;
}

// Moves each clip to the same slot on the new grid. With a previous length of 960 and a new one of
// 1920, a clip at 2880 is in slot 3 and moves to 5760.
void CreateArrangementManager::chordDurationChanged()
{
    const double length = getChordLengthTicks();
    // The old length is needed for the division below, so it is read before being overwritten. A
    // stored length of zero or less is replaced by the new one.
    const double previous = laidOutChordLength > 0.0 ? laidOutChordLength : length;
    laidOutChordLength = length;

    const Core::Sequencer::UndoManager::ScopedSuspend suspend (services.undoManager);
    const auto quiet = ActionContext::allClear();

    for (const auto& section : sectionsToRetime())
    {
        const auto arrangement = section.lock();
        if (arrangement == nullptr)
            continue;

        for (const auto& track : arrangement->getTracks())
        {
            for (const auto uid : track->getClipUids())
            {
                // Rounding gives a whole slot even when the start is slightly off the grid: 2900 /
                // 960 is about 3.02 and counts as 3.
                const double slot = std::round (track->getClipStart (uid) / previous);
                track->setClipStart (uid, slot * length, quiet);
                track->setClipLength (uid, length, quiet);
            }
        }

        // A second pass, so observers are called once all clips of this arrangement have their new
        // times. The chords themselves have not changed.
        for (const auto& track : arrangement->getTracks())
        {
            for (const auto uid : track->getClipUids())
            {
                const auto clip = arrangement->getClip (uid);
                auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
                if (sequence != nullptr)
                    sequence->notifyObservers<Core::Sequencer::NoteSequence::Observer> (
                        [sequence] (Core::Sequencer::NoteSequence::Observer* observer)
                        { observer->onChordChanged (*sequence); });
            }
        }
    }
}

void CreateArrangementManager::selectedScaleChanged (ScalePtr scale) { applyScale (std::move (scale), restoring); }

void CreateArrangementManager::applyScale (ScalePtr scale, bool restored)
{
    // Only the newest scale is kept; one that arrives later while the page is hidden replaces it.
    if (!services.isCreatePageShown())
    {
        pendingScale = std::move (scale);
        // Stored with the scale, because the restoring flag may be off again by the time the scale
        // is applied.
        pendingScaleRestored = restored;
        return;
    }
    // Harmless to the scale in use: it was passed by value, so this holds even when
    // reapplyChordSet passes pendingScale itself.
    pendingScale.reset();

    // The saved sections were built with a restored scale already.
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (services.undoManager);
    modalInterchangeSections.rebuildModalInterchange (scale);
    if (!restored)
        setExploreScaleLock (services.create.getExploreScaleLock());

    // Row -1 means no selection; the picks are dropped because the first row is refilled and the
    // mediants are cleared next.
    for (int column = 0; column < Create::numMediantsColumns; ++column)
        services.create.setMediantsSelectedRow (column, -1);
    mediantSections.fillFirstRow (scale);
    mediantSections.clearMediants();

    // Skipped for a restored scale, as refilling would overwrite the saved colour rows with fresh
    // triads.
    if (!restored)
        colourSections.fillTriads (scale);
}

void CreateArrangementManager::exploreChordSetUuidChanged (juce::Uuid uuid)
{
    // A restored row holds what its chord set, its lock and any shift made of it.
    if (!restoring)
        exploreRow.chordSetUuidChanged (uuid);
}

void CreateArrangementManager::restorePageStates (const std::function<void()>& restore)
{
    // Puts the old value back on leaving, even if restore throws. Only callbacks that arrive
    // before restore returns see the flag.
    const juce::ScopedValueSetter<bool> restoringStates (restoring, true);
    restore();
}

void CreateArrangementManager::selectedModalVoicingChanged (int)
{
    // The new voicing argument is not used here, and the rebuild happens at once, whether or not
    // the page is shown.
    modalInterchangeSections.rebuildModalInterchange (services.browse.getSelectedScale());
}

void CreateArrangementManager::notifySectionChanged (const Section& section)
{
    const auto arrangement = section.lock();
    if (arrangement == nullptr)
        return;

    const auto uid = arrangement->getUid();
    // Observers get the uid rather than the arrangement, and it is copied into the lambda.
    notifyObservers<Observer> ([uid] (Observer* observer) { observer->onSectionsChanged (uid); });
}

void CreateArrangementManager::reapplyChordSet()
{
    // Null means no scale is waiting. If the page is still hidden, applyScale stores the scale
    // again.
    if (pendingScale != nullptr)
        applyScale (pendingScale, pendingScaleRestored);
}

CreateArrangementManager::ChordPtr CreateArrangementManager::firstChordOf (const Arrangement& arrangement)
{
    const auto master = arrangement.getMasterTrack();
    if (master == nullptr)
        return nullptr;
    const auto uids = master->getClipUids();
    if (uids.empty())
        return nullptr;

    // Takes the first uid the master track lists and does not compare start times.
    const auto clip = arrangement.getClip (uids.front());
    const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
    // The optional may be set and still hold a null pointer, so both are tested before the chord
    // is read.
    if (sequence == nullptr || !sequence->getChord().has_value() || *sequence->getChord() == nullptr)
        return nullptr;
    return (*sequence->getChord())->getChord (true);
}

} // namespace Quorel::State
