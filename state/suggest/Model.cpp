/*
 * Turns a played chord into a row of suggestion clips on an arrangement the model owns. Events and
 * setters store their value and raise the dirty flag; a timer tick consumes that flag and rebuilds
 * the whole row, so several changes between ticks cost one rebuild. A rebuild looks up related
 * chords, gives each the voicing of the played chord, optionally moves the played notes to the
 * nearest new ones instead, and then replaces every clip.
 */
#include "state/suggest/Model.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/VoicingData.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/NeoRiemannian.h"
#include "theory/scales/ScalesData.h"
#include "transforms/voicing/VoicingPitchRules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>

namespace Quorel::Suggest
{

namespace
{
using Core::Sequencer::ActionContext;

constexpr const char* fallbackScaleName = "C Major scale";
constexpr const char* fallbackChordSymbol = "C maj";
constexpr int suggestionOctave = 3;

// The % operator keeps the sign of its left side, so -1 % 12 is -1; adding 12 and reducing again
// gives 11. The result stays within 0 to 11, which leadVoices relies on when it indexes its table.
int pitchClassOf (int note) { return ((note % 12) + 12) % 12; }
} // namespace

Model::Model (Core::Sequencer::Project& projectToUse, const Core::Data::DataLibrary& libraryToUse,
              State::Browse& browseToFollow, std::function<bool()> isPopUpOpenToUse, juce::Random& randomToUse) :
    project (projectToUse),
    library (libraryToUse), browse (browseToFollow), isPopUpOpen (std::move (isPopUpOpenToUse)), random (randomToUse)
{
    Core::Sequencer::ArrangementOptions options;
    options.name = arrangementIdentifier;
    options.identifier = arrangementIdentifier;
    options.serialize = false;
    options.applyMotionGlobalTransform = true;

    {
        // The model's own arrangement is no user edit: undo must never take it away.
        const Core::Sequencer::UndoManager::ScopedSuspend suspension (project.getUndoManager());
        arrangement = project.createArrangement (options, ActionContext {});
    }

    browse.addListener (this);

    // The master track has to exist before the first recompute, because writeSuggestions returns
    // early without one.
    Core::Sequencer::TrackOptions master;
    master.isMaster = true;
    arrangement->createTrackAtBegin (master, ActionContext::allClear());

    // Called directly, since the timer would not write this first list: dirty starts out false and
    // ticks do nothing while the pop-up is closed.
    recompute();
    startTimer (timerIntervalMs);
}

Model::~Model()
{
    stopTimer();
    browse.removeListener (this);
}

//==============================================================================
void Model::onLivePlaybackChanged (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid, int kind)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!live.load() && kind != followedPlaybackKind)
        return;

    // Clips of the model's own arrangement are ignored; otherwise playing a suggestion would make
    // it the current chord and replace the list it came from.
    if (arrangementUid == 0 || trackUid == 0 || clipUid == 0 || arrangementUid == arrangement->getUid())
        return;

    const auto clip = project.getClip (arrangementUid, trackUid, clipUid);
    const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

    if (sequence == nullptr || !sequence->isChord())
        return;

    const auto& transformed = sequence->getTransformedChord();

    if (!transformed.has_value() || *transformed == nullptr)
        return;

    if (auto chord = (*transformed)->getChord (true))
    {
        currentChord = std::move (chord);
        dirty.store (true);
    }
}

void Model::selectedScaleChanged (ScalePtr newScale)
{
    // A null scale is accepted and resolved later by getSuggestionsForChord. While no chord has
    // been played, a scale change still leads to a recompute, which draws another random set.
    scale = std::move (newScale);
    dirty.store (true);
}

void Model::setMode (int newMode)
{
    // The exchange stores the new value and returns the old one in a single atomic step, so
    // setting the same mode again causes no rebuild.
    if (mode.exchange (newMode) != newMode)
        dirty.store (true);
}

void Model::setMinimizeMovement (bool shouldMinimize)
{
    if (minimizeMovement.exchange (shouldMinimize) != shouldMinimize)
        dirty.store (true);
}

void Model::timerCallback()
{
    // This returns before touching dirty, so a change made while the pop-up is closed stays
    // pending until the first tick after it opens. An empty function counts as closed, as calling
    // it would throw.
    if (isPopUpOpen == nullptr || !isPopUpOpen())
        return;

    // The flag is cleared before the work starts. A setter on another thread that fires during
    // recompute raises it again for the next tick; clearing it afterwards would lose that change.
    if (dirty.exchange (false))
        recompute();
}

//==============================================================================
void Model::recompute() { writeSuggestions (getSuggestedChords()); }

Model::ChordList Model::getSuggestedChords()
{
    if (currentChord != nullptr)
        return getSuggestionsForChord (currentChord);

    const auto& sets = library.builtInSets;

    if (sets.empty())
        return {};

    const auto& set = sets[(size_t) random.nextInt ((int) sets.size())];
    return set != nullptr ? set->createChords (suggestionOctave) : ChordList {};
}

Model::ChordList Model::queryRelatedChords (const ChordPtr& chord, const ScalePtr& inScale) const
{
    // The mode is a plain int that setMode stores unchecked; a value outside the enum gives no
    // suggestions, which leaves only the rest clip.
    switch (mode.load())
    {
        case perScale:
            return library.progressionIndex.suggestByNumeral (chord, inScale, maxSuggestions);
        case tonal:
            return library.progressionIndex.suggestByPitch (chord, inScale, maxSuggestions);
        default:
            return {};
    }
}

void Model::setExactVoicing (Core::MusicTheory::Chord& chord, const std::vector<int>& midiNotes)
{
    // Offsets from the C of the chord's octave, which a voicing of this name places unchanged.
    const auto base = chord.getOctave() * 12 + 24;
    // At octave 3 the base is 60, so notes 55, 64 and 67 become -5, 4 and 7.
    std::vector<int> intervals;
    intervals.reserve (midiNotes.size());

    for (const auto note : midiNotes)
        intervals.push_back (note - base);

    const auto root = chord.getRoot();
    const auto rootPitch = root != nullptr ? root->pitchClass : 0;
    chord.setVoicing (std::make_shared<Core::MusicTheory::Voicing> (std::move (intervals), voicingName, rootPitch, 0));
    chord.setInversion (0);
}

Model::ChordList Model::getSuggestionsForChord (ChordPtr chord) const
{
    auto inScale = scale;

    if (inScale == nullptr)
        inScale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (fallbackScaleName);

    if (inScale == nullptr)
        return {};

    if (chord == nullptr)
    {
        const auto diatonic = inScale->getDiatonicChordsForRoot (inScale->getRootNote());

        if (!diatonic.empty())
            chord = diatonic.front();
    }

    if (chord == nullptr)
        chord = Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol (fallbackChordSymbol);

    if (chord == nullptr)
        return {};

    // Captured from the chord as played, before any reduction to a triad, so suggestions found
    // through the triad still take the full chord's voicing.
    const Core::Sequencer::Voicing::Data captured (chord);

    auto suggestions = queryRelatedChords (chord, inScale);

    if (suggestions.empty())
        if (auto triad = Core::MusicTheory::reduceToTriad (chord))
            suggestions = queryRelatedChords (triad, inScale);

    const auto currentNotes = chord->getMidiNotes();

    for (const auto& suggestion : suggestions)
    {
        const auto root = suggestion->getRoot();
        const auto rootPitch = root != nullptr ? std::max (root->pitchClass, 0) : 0;
        setExactVoicing (*suggestion, Core::Sequencer::Voicing::applyExtractedVoicing (
                                          rootPitch, suggestion->getMidiNotes(), captured));

        // With both lists non-empty, leadVoices returns at least one note: either some target
        // class is new, and every current note can move, or all are shared and those stay.
        if (minimizeMovement.load() && !currentNotes.empty() && !suggestion->getMidiNotes().empty())
            setExactVoicing (*suggestion, leadVoices (currentNotes, suggestion->getMidiNotes()));
    }

    return suggestions;
}

//==============================================================================
void Model::writeSuggestions (const ChordList& chords)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto master = arrangement->getMasterTrack();

    if (master == nullptr)
        return;

    constexpr auto quiet = ActionContext::allClear();

    std::vector<unsigned int> oldClips;
    for (const auto& entry : arrangement->getClips())
        oldClips.push_back (entry.first);

    // The uids were gathered first so that no clip is deleted while getClips is being walked.
    for (const auto uid : oldClips)
        arrangement->deleteClip (uid, quiet);

    const auto restUid = arrangement->createNoteSequenceClip (restClipName, true, quiet);

    if (const auto rest = arrangement->getClip (restUid))
        if (auto* sequence = rest->getNoteSequence())
            sequence->setFromChord (*Core::MusicTheory::ChordsData::getInstance()->getRestChord(), quiet);

    // With no chord after it, the rest clip's placement is the one edit that tells the views.
    master->attachClip (restUid, 0.0, clipLength, chords.empty() ? ActionContext::notifyOnly() : quiet);

    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto& chord = chords[i];

        if (chord == nullptr)
            continue;

        const ActionContext context {.undoable = false, .notify = i + 1 == chords.size(), .newTransaction = false};
        const auto uid =
            arrangement->createNoteSequenceClip (chord->getName (nullptr, false).toStdString(), true, quiet);

        if (const auto clip = arrangement->getClip (uid))
            if (auto* sequence = clip->getNoteSequence())
                sequence->setFromChord (*chord, context);

        // The rest clip fills the first slot, so chord 0 starts at 3840 and chord 1 at 7680. The
        // position follows the index, so a skipped null chord leaves its slot empty.
        master->attachClip (uid, (double) (i + 1) * clipLength, clipLength, context);
    }
}

//==============================================================================
std::vector<int> Model::leadVoices (const std::vector<int>& current, const std::vector<int>& target)
{
    if (current.empty() || target.empty())
        return {};

    // Only pitch classes matter here, so the octaves of the target are ignored. For 60 64 67
    // towards 65 69 72, C stays, E moves to F, and G is two semitones from both F and A and takes
    // F; the result is 60 65, without an A.
    std::set<int> currentClasses, targetClasses;
    for (const auto note : current)
        currentClasses.insert (pitchClassOf (note));
    for (const auto note : target)
        targetClasses.insert (pitchClassOf (note));

    struct Move
    {
        int pitchClass;
        int distance;
    };

    // Indexed by the class a note leaves. An entry stays empty when the current notes already hold
    // every target class but not this one, and such notes are dropped below.
    std::array<std::optional<Move>, 12> moves;

    for (const auto from : currentClasses)
    {
        auto& move = moves[(size_t) from];

        for (const auto to : targetClasses)
        {
            if (to == from)
            {
                // Overrides a neighbour stored earlier in the loop, since classes are visited in
                // ascending order.
                move = Move {to, 0};
                break;
            }

            // A class both chords hold is kept by its own notes, so no other note moves onto it.
            if (currentClasses.count (to) != 0)
                continue;

            auto distance = std::abs (from - to);
            // Distance runs around the octave: from 11 to 0 is 11 steps one way but 1 the other,
            // so it never exceeds 6.
            if (distance > 6)
                distance = 12 - distance;

            // The strict comparison lets the lower class win a tie.
            if (!move.has_value() || distance < move->distance)
                move = Move {to, distance};
        }
    }

    std::vector<int> result;
    result.reserve (current.size());

    for (const auto note : current)
    {
        const auto from = pitchClassOf (note);
        const auto& move = moves[(size_t) from];

        if (!move.has_value())
            continue;

        const auto to = move->pitchClass;
        const auto distance = move->distance;

        // The distance has no sign, so the direction is found by testing which way lands on the
        // class without wrapping. From 11 to 0, 11 - 1 is not 0, so note 71 rises to 72; from 0 to
        // 11, note 60 falls to 59.
        if (to < from)
            result.push_back (from - distance == to ? note - distance : note + distance);
        else if (to > from)
            result.push_back (from + distance == to ? note + distance : note - distance);
        else
            result.push_back (note);
    }

    // Two notes may land on the same pitch, and std::unique drops only adjacent equals, so the
    // sort must come first.
    std::sort (result.begin(), result.end());
    result.erase (std::unique (result.begin(), result.end()), result.end());
    return result;
}

} // namespace Quorel::Suggest
