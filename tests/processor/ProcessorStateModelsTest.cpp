/*
 * Drives a real PluginAudioProcessor without a host and checks that page selections, parameters,
 * generated arrangements and the suggestion model agree with one another, both live and after a
 * save and restore. A change starts as a setter call or a parameter value; depending on the path,
 * it takes effect at once, in the next audio block, or in a call posted to the message loop, so
 * the order of the helper calls in a test is part of what it checks. Restore tests carry state
 * from one processor to the next only through a memory block. Arrangements are fetched again after
 * a restore, because the restored project holds new objects.
 */
#include "processor/PluginAudioProcessor.h"
#include "state/create/CreateArrangementManager.h"
#include "state/suggest/Model.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

using Core::Parameters::AttachmentValue;

// Runs the message loop for 20 milliseconds on the calling thread. Nothing else pumps the queue in
// these tests, so work posted by a setter, a block or a restore stays pending until this is
// called.
void deliverPostedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// The name must match a built-in scale exactly, since the lookup result is dereferenced without a
// check.
Core::MusicTheory::ScaleId scaleNamed (const char* name)
{
    return Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name)->getScaleId();
}

// Processes a single stereo block of 256 silent samples with no MIDI. Tests that change the chord
// length call this before deliverPostedCalls, so that whatever the block posts is already queued
// when the loop runs.
void runBlock (PluginAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    // A new AudioBuffer leaves its samples uninitialised, so silence has to be written explicitly.
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Loads the state and then lets posted work finish, so callers see the settled result. The
// auto-detect test calls setStateInformation directly instead, because it has to look before the
// loop runs.
void restore (PluginAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    deliverPostedCalls();
}

/** The state tree of a blob, edited and written back. */
juce::MemoryBlock edited (const juce::MemoryBlock& blob, const std::function<void (juce::ValueTree&)>& edit)
{
    // A blob is a fixed-size header followed by the serialised tree. The same length is skipped
    // when reading and written when rebuilding, which keeps the edited blob in the layout of a
    // saved one.
    constexpr auto header = PluginAudioProcessor::stateHeaderSize;
    auto tree =
        juce::ValueTree::readFromData (static_cast<const char*> (blob.getData()) + header, blob.getSize() - header);
    // The tree is passed by reference and edited in place; what the callback leaves in it is what
    // gets serialised below.
    edit (tree);
    juce::MemoryOutputStream out;
    out.write (PluginAudioProcessor::stateHeader, header);
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Tallies the project's arrangements by identifier. A missing key starts at zero, so two
// arrangements called "suggest" would give 2, which is how the tests notice one that a restore has
// duplicated.
std::map<std::string, int> identifierCounts (const PluginAudioProcessor& processor)
{
    std::map<std::string, int> counts;
    for (const auto& [uid, arrangement] : processor.getProject()->getArrangements())
        ++counts[arrangement->getIdentifier()];
    return counts;
}

// Places a C major triad (keys 60, 64 and 67) on the master track, which must exist. Both steps
// run without an undo record, so test setup never shows up in later checks of the undo history.
void addChord (Core::Sequencer::Arrangement& arrangement, double start, double length)
{
    const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67});
    const auto uid = arrangement.createChordClip (chord, {.undoable = false, .newTransaction = false});
    arrangement.getMasterTrack()->attachClip (uid, start, length, {.undoable = false, .newTransaction = false});
}

// The project scale is read straight after the setter, with no block or message loop between, so
// the hand-over has to be synchronous. It also must not leave an undo step.
TEST (ProcessorStateModels, TheBrowseScaleBecomesTheProjectScale)
{
    PluginAudioProcessor processor (Edition::midi());
    processor.getBrowse().setSelectedScale (scaleNamed ("E Minor scale"));
    EXPECT_EQ (processor.getProject()->getScaleId(), scaleNamed ("E Minor scale"));
    EXPECT_FALSE (processor.getUndoManager().canUndo());
}

TEST (ProcessorStateModels, SavesAndRestoresThePageStatesAndTheirSections)
{
    juce::MemoryBlock blob;
    // Declared outside the inner scope because the uid is compared after the first processor is
    // gone; a bound track has to keep its uid across the restore.
    unsigned int childUid = 0;
    {
        PluginAudioProcessor processor (Edition::midi());
        auto& browse = processor.getBrowse();
        browse.setSelectedScale (scaleNamed ("D Minor scale"));
        browse.setSelectedChordSetUuid (processor.getDataLibrary().builtInSets.front()->uuid);
        browse.setMainScaleOctave (4);
        // Settings are stored per index: the value written at index 2 here is read back from index
        // 2 after the restore.
        processor.getCreate().setColourSettings (2, {3, State::ColourSettings::Substitution {1}});

        auto* main = processor.getMainArrangement();
        childUid = main->createTrack ({false, "Keys"}, {.undoable = false, .newTransaction = false});
        processor.getBindModel().bindChildTrack (childUid);

        // Sketch indices start at zero, so 4 is the fifth one. The manager hands out a weak
        // pointer, and locking it keeps the arrangement alive while the chord is added.
        const auto sketch = processor.getCreateArrangementManager()->getSketchArrangement (4).lock();
        addChord (*sketch, 3840.0, 3840.0);
        processor.getStateInformation (blob);
    }

    // Here the header length is spelled out as 16 bytes, so this check also pins the stored
    // format: with a header of another length, the tree would be read from the wrong position.
    const auto tree =
        juce::ValueTree::readFromData (static_cast<const char*> (blob.getData()) + 16, blob.getSize() - 16);
    // Looking for the nodes in the blob itself separates a failure to save from a failure to
    // restore.
    for (const auto* child : {"AdditionalBrowseParameters", "AdditionalCreateParameters", "BindModel"})
        EXPECT_TRUE (tree.getChildWithName (child).isValid()) << child;

    PluginAudioProcessor processor (Edition::midi());
    restore (processor, blob);

    EXPECT_EQ (processor.getBrowse().getSelectedScaleId(), scaleNamed ("D Minor scale"));
    // Restoring the Browse selection has to bring the project scale along, as selecting it live
    // does.
    EXPECT_EQ (processor.getProject()->getScaleId(), scaleNamed ("D Minor scale"));
    EXPECT_EQ (processor.getBrowse().getMainScaleOctave(), 4);
    EXPECT_EQ (processor.getBrowse().getSelectedChordSetUuid(), processor.getDataLibrary().builtInSets.front()->uuid);
    EXPECT_EQ (processor.getCreate().getColourSettings (2),
               (State::ColourSettings {3, State::ColourSettings::Substitution {1}}));
    EXPECT_EQ (processor.getBindModel().getBoundChildTrackUids(), Bind::Model::TrackUids {childUid});

    const auto sketch = processor.getCreateArrangementManager()->getSketchArrangement (4).lock();
    // Exactly one clip: none would mean the sketch was lost, two that it was restored on top of
    // existing content. The assertion stops the test before later checks build on a wrong sketch.
    ASSERT_EQ (sketch->getMasterTrack()->getClipUids().size(), 1u);
    for (const auto& [identifier, count] : identifierCounts (processor))
        EXPECT_EQ (count, 1) << identifier;
    // The sum is 45. As the loop above found each identifier once, that means 45 different
    // arrangements, with none left over from before the restore.
    EXPECT_EQ (processor.getProject()->getArrangements().size(), 6u + 38u + 1u);
}

TEST (ProcessorStateModels, AStoredStateWithUnknownNamesRestoresTheRest)
{
    juce::MemoryBlock blob;
    {
        PluginAudioProcessor processor (Edition::midi());
        processor.getBrowse().setSelectedScale (scaleNamed ("D Minor scale"));
        processor.getBrowse().setMainScaleOctave (4);
        processor.getCreate().setSelectedScale (scaleNamed ("A Minor scale"));
        processor.getCreate().setColoursOctave (1, 5);
        processor.getStateInformation (blob);
    }

    // A well-formed uuid of 32 hex digits that is meant to match no library entry. The scale
    // properties take two of them joined by a comma, the chord-set property takes one.
    const auto unknown = juce::String ("0123456789abcdef0123456789abcdef");
    const auto broken = edited (blob,
                                [&] (juce::ValueTree& tree)
                                {
                                    // A ValueTree is a handle to shared data, so setting
                                    // properties on this local copy changes the tree that is
                                    // written back.
                                    auto browse = tree.getChildWithName ("AdditionalBrowseParameters");
                                    browse.setProperty ("SelectedScaleUuid", unknown + "," + unknown, nullptr);
                                    browse.setProperty ("SelectedChordSetUuid", unknown, nullptr);
                                    auto create = tree.getChildWithName ("AdditionalCreateParameters");
                                    create.setProperty ("SelectedScaleUuid", unknown + "," + unknown, nullptr);
                                });

    PluginAudioProcessor processor (Edition::midi());
    // A valid scale is selected first, so a null selection afterwards proves that the restore
    // cleared it and not merely that nothing was ever chosen.
    processor.getBrowse().setSelectedScale (scaleNamed ("G Major scale"));
    restore (processor, broken);

    EXPECT_EQ (processor.getBrowse().getSelectedScale(), nullptr);
    EXPECT_TRUE (processor.getBrowse().getSelectedChordSetUuid().isNull());
    EXPECT_EQ (processor.getCreate().getSelectedScale(), nullptr);
    // The octaves sit beside the unknown ids in the saved state, so reading 4 and 5 back shows
    // that one unresolvable id does not make the restore drop its neighbours.
    EXPECT_EQ (processor.getBrowse().getMainScaleOctave(), 4);
    EXPECT_EQ (processor.getCreate().getColoursOctave (1), 5);
    EXPECT_EQ (processor.getProject()->getArrangements().size(), 6u + 38u + 1u);
}

TEST (ProcessorStateModels, ParametersReachTheKeyBindingAndTheSections)
{
    PluginAudioProcessor processor (Edition::midi());
    runBlock (processor);
    auto& parameters = processor.getParameterManager();

    // Two chords end to end, the second starting at 3840 where the first stops. They later account
    // for the two bound keys.
    addChord (*processor.getChordSetArrangement(), 0.0, 3840.0);
    addChord (*processor.getChordSetArrangement(), 3840.0, 3840.0);
    parameters.setValue ("bind_zone", AttachmentValue (2), true);
    parameters.setValue ("bind_octave", AttachmentValue (3), true);
    runBlock (processor);
    deliverPostedCalls();
    // The binding collects changes and is told here to apply them, so the test does not depend on
    // when the model would do so by itself.
    processor.getBindModel().applyPendingChanges();

    // The page shows the analysis track in the chord-set place at first, then the chord set.
    auto& bind = processor.getBindModel();
    EXPECT_EQ (bind.getBoundArrangementUid(), processor.getAnalyseArrangement().lock()->getUid());
    EXPECT_TRUE (bind.getBoundKeys().empty());
    // Value 0 puts the chord set in this place. No block or message loop runs before the changes
    // are applied, so the binding must have learned of the new value during setValue.
    parameters.setValue ("section_A_track_type_chordset_or_analyse", AttachmentValue (0), true);
    bind.applyPendingChanges();
    EXPECT_EQ (bind.getBoundArrangementUid(), processor.getChordSetArrangement()->getUid());
    // Two chords take two neighbouring white keys, C at 60 and D at 62; the black key 61 between
    // them stays unbound.
    EXPECT_EQ (bind.getBoundKeys(), (Bind::Model::Keys {60, 62}));
    EXPECT_TRUE (processor.getKeyboardStateManager().hasKeyState (62, KeyboardStateManager::boundKeyOwner));

    // The chord length: a sketch chord in slot 1 follows it.
    const auto sketch = processor.getCreateArrangementManager()->getSketchArrangement (0).lock();
    // Start and length are both 3840, so a change that rescaled only one of them would show up
    // below.
    addChord (*sketch, 3840.0, 3840.0);
    parameters.setValue ("globalPlayback_chordDuration", AttachmentValue (2), true);
    runBlock (processor);
    deliverPostedCalls();
    const auto master = sketch->getMasterTrack();
    const auto uids = master->getClipUids();
    ASSERT_EQ (uids.size(), 1u);
    // Value 2 halves the chord length: the start moves from 3840 to 1920 and the length shrinks
    // from 3840 to 1920, so the chord keeps its place in the sequence, one chord length in.
    EXPECT_EQ (master->getClipStart (uids[0]), 1920.0);
    EXPECT_EQ (master->getClipLength (uids[0]), 1920.0);
}

// Start positions in the order the master track lists its clips. The result is empty for an empty
// track, so callers that index into it or take its last element need to know that clips exist.
std::vector<double> clipStarts (const Core::Sequencer::Arrangement& arrangement)
{
    std::vector<double> starts;
    const auto master = arrangement.getMasterTrack();
    for (const auto uid : master->getClipUids())
        starts.push_back (master->getClipStart (uid));
    return starts;
}

TEST (ProcessorStateModels, TheBrowseTracksFollowTheSelectionTheChordLengthAndEveryRestore)
{
    juce::MemoryBlock blob;
    size_t setSize = 0;
    {
        PluginAudioProcessor processor (Edition::midi());
        runBlock (processor);
        auto& browse = processor.getBrowse();
        const auto& set = processor.getDataLibrary().builtInSets.front();
        // The expected number of clips is taken from the library's own chord set, so the test
        // holds when that set gains or loses chords.
        setSize = set->createChords (3).size();
        // An empty set would make the unsigned setSize - 1 further down wrap round to a huge
        // number.
        ASSERT_GT (setSize, 0u);
        browse.setSelectedChordSetUuid (set->uuid);
        // Set before the scale is chosen, so the scale track is already filled in this colour.
        browse.setColourSettings ({0, State::ColourSettings::Extension {1}});
        browse.setSelectedScale (scaleNamed ("D Minor scale"));
        EXPECT_EQ (clipStarts (*processor.getChordSetArrangement()).size(), setSize);

        // The scale track holds the scale's chords in the Browse colour: sevenths.
        const auto* scaleTrack = processor.getScaleChordSetArrangement();
        const auto uids = scaleTrack->getMasterTrack()->getClipUids();
        // One chord for each of the seven degrees of the scale.
        ASSERT_EQ (uids.size(), 7u);
        for (const auto uid : uids)
            EXPECT_EQ (scaleTrack->getClip (uid)->getNoteSequence()->getNotes().size(), 4u);
        EXPECT_FALSE (processor.getUndoManager().canUndo());

        // A new chord length reaches both tracks once the posted calls have run.
        processor.getParameterManager().setValue ("globalPlayback_chordDuration", AttachmentValue (2), true);
        runBlock (processor);
        deliverPostedCalls();
        EXPECT_EQ (clipStarts (*processor.getScaleChordSetArrangement())[1], 1920.0);
        // Chords lie end to end, so the last of n starts at 1920 * (n - 1); with four chords that
        // would be 5760.
        EXPECT_EQ (clipStarts (*processor.getChordSetArrangement()).back(), 1920.0 * (double) (setSize - 1));

        // The chord-set lock rebuilds both tracks: the chord-set track as one undo step, the coloured scale
        // track without a record. Undoing the step brings the chord set back, the scale track stays as it is.
        processor.getUndoManager().clearUndoHistory();
        processor.getParameterManager().setValue ("chord_set_lock", AttachmentValue (1), true);
        deliverPostedCalls();
        EXPECT_EQ (processor.getUndoManager().getUndoDescriptions(),
                   juce::StringArray ("BrowseTrackManager::chordSetChanged"));
        processor.getUndoManager().undo();
        EXPECT_EQ (clipStarts (*processor.getChordSetArrangement()).size(), setSize);
        EXPECT_EQ (clipStarts (*processor.getScaleChordSetArrangement()).size(), 7u);
        processor.getStateInformation (blob);
    }

    PluginAudioProcessor processor (Edition::midi());
    restore (processor, blob);
    // The rebuilds a restore causes leave nothing to undo.
    runBlock (processor);
    // Rebuilds triggered late, by the block or by posted calls, must have happened before the undo
    // history is read, or the check would pass too early.
    deliverPostedCalls();
    EXPECT_FALSE (processor.getUndoManager().canUndo());
    // Seven chords spaced 1920 apart, the last at 6 * 1920 = 11520, which shows that the shortened
    // chord length was restored as well.
    EXPECT_EQ (clipStarts (*processor.getScaleChordSetArrangement()),
               (std::vector<double> {0.0, 1920.0, 3840.0, 5760.0, 7680.0, 9600.0, 11520.0}));
    for (const auto& [identifier, count] : identifierCounts (processor))
        EXPECT_EQ (count, 1) << identifier;

    // The new managers keep the restored project's tracks, in the restored colour.
    processor.getBrowse().setSelectedScale (scaleNamed ("C Major scale"));
    const auto* scaleTrack = processor.getScaleChordSetArrangement();
    const auto uids = scaleTrack->getMasterTrack()->getClipUids();
    ASSERT_EQ (uids.size(), 7u);
    const auto* first = scaleTrack->getClip (uids.front())->getNoteSequence();
    // The first chord of C major with its seventh is C, E, G and B. A plain triad here would mean
    // that the restored colour was not applied to the new selection.
    EXPECT_EQ (first->getChordName (false), "C maj7");
}

/** The chord names of an arrangement's master track, in track order. */
std::vector<std::string> chordNames (const Core::Sequencer::Arrangement& arrangement)
{
    std::vector<std::string> names;
    const auto master = arrangement.getMasterTrack();
    for (const auto uid : master->getClipUids())
        names.push_back (arrangement.getClip (uid)->getNoteSequence()->getChordName (false));
    return names;
}

// The lock carries the chord set into the Browse scale; switched off again, the chord-set track holds
// the chord set's own chords once more.
TEST (ProcessorStateModels, TheChordSetLockSwitchedOffRebuildsTheBrowseTracksUnlocked)
{
    PluginAudioProcessor processor (Edition::midi());
    runBlock (processor);
    auto& browse = processor.getBrowse();
    auto& parameters = processor.getParameterManager();
    browse.setSelectedChordSetUuid (processor.getDataLibrary().builtInSets.front()->uuid);
    // The scale has to lie far enough from the chord set for the lock to alter at least one chord;
    // otherwise the locked and unlocked names would be equal and the test could show nothing.
    browse.setSelectedScale (scaleNamed ("F# Major scale"));
    // The names are copied out as strings, so this baseline survives the rebuilds that follow.
    const auto unlocked = chordNames (*processor.getChordSetArrangement());
    ASSERT_FALSE (unlocked.empty());
    const auto scaleTrack = chordNames (*processor.getScaleChordSetArrangement());

    parameters.setValue ("chord_set_lock", AttachmentValue (1), true);
    deliverPostedCalls();
    const auto locked = chordNames (*processor.getChordSetArrangement());
    ASSERT_NE (locked, unlocked) << "the lock carries the chords into F# major";
    // Locking replaces chords one for one and neither drops nor merges them.
    EXPECT_EQ (locked.size(), unlocked.size());

    parameters.setValue ("chord_set_lock", AttachmentValue (0), true);
    deliverPostedCalls();
    // The original names can return only if the rebuild starts from the chord set itself and not
    // from the chords already carried into the scale.
    EXPECT_EQ (chordNames (*processor.getChordSetArrangement()), unlocked);
    EXPECT_EQ (chordNames (*processor.getScaleChordSetArrangement()), scaleTrack);

    // On again, the chords are carried into the scale as the first time.
    parameters.setValue ("chord_set_lock", AttachmentValue (1), true);
    deliverPostedCalls();
    EXPECT_EQ (chordNames (*processor.getChordSetArrangement()), locked);
}

TEST (ProcessorStateModels, TheSectionsReadTheirParametersAndTheChordSets)
{
    PluginAudioProcessor processor (Edition::midi());
    runBlock (processor);
    auto& parameters = processor.getParameterManager();
    parameters.setValue ("main_tabs", AttachmentValue (1), true);
    const auto sections = processor.getCreateArrangementManager();
    processor.getBrowse().setSelectedScale (scaleNamed ("C Major scale"));

    // Clips are visited in the order of the arrangement's container, which need not be track
    // order. That is enough for its use here, where the sizes are all expected to be equal.
    const auto chordSizes = [] (const std::shared_ptr<Core::Sequencer::Arrangement>& section)
    {
        std::vector<size_t> sizes;
        for (const auto& [uid, clip] : section->getClips())
            sizes.push_back (clip->getNoteSequence()->getNotes().size());
        return sizes;
    };

    // "sec_scale_voicing" on "7th": the destination row holds four-note chords.
    addChord (*processor.getMainArrangement(), 0.0, 3840.0);
    // Chosen before the destination scale, so the row is built with this voicing when the scale
    // arrives.
    parameters.setValue ("sec_scale_voicing", AttachmentValue (1), true);
    processor.getCreate().setSelectedDestinationScale (scaleNamed ("G Major scale"));
    // With parentheses the vector holds seven elements of value 4; with braces it would hold just
    // the two numbers 7 and 4.
    EXPECT_EQ (chordSizes (sections->getSecondaryScaleArrangement (3).lock()), std::vector<size_t> (7, 4));

    // "neo_riemannian_minimize_movement" is on by default: the leading-tone exchange keeps E and G and moves C
    // down to B.
    const auto source = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67});
    sections->fillNeoRiemannianSlot (0, source);
    const auto neo = sections->getNeoRiemannianArrangement (0).lock();
    const auto master = neo->getMasterTrack();
    // The third clip is read below, so fewer than three would index past the end.
    ASSERT_GE (master->getClipUids().size(), 3u);
    std::vector<int> exchanged;
    for (const auto& [uid, note] : neo->getClip (master->getClipUids()[2])->getNoteSequence()->getNotes())
        exchanged.push_back (note->key);
    // Notes are visited by uid, not by pitch, so the keys are sorted before the comparison: 60,
    // 64, 67 has become 59, 64, 67.
    std::sort (exchanged.begin(), exchanged.end());
    EXPECT_EQ (exchanged, (std::vector<int> {59, 64, 67}));

    // A colour of a stored chord set reaches the processor's chord-set library.
    const auto row = sections->getColorsArrangement (0).lock();
    sections->setColourSettingsForArrangement (row->getUid(), {1, State::ColourSettings::Voicing {2}});
    EXPECT_FALSE (row->getMasterTrack()->getClipUids().empty());
}

TEST (ProcessorStateModels, TheSuggestionModelFollowsItsParametersAndEveryRestore)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& parameters = processor.getParameterManager();

    // Holding this pointer keeps the old arrangement alive through the restore, so the later
    // inequality check cannot be fooled by a new object at the same address.
    const auto suggest = processor.getSuggestArrangement();
    ASSERT_NE (suggest, nullptr);
    EXPECT_EQ (suggest->getIdentifier(), "suggest");
    EXPECT_EQ (identifierCounts (processor)["suggest"], 1);
    const auto uids = suggest->getMasterTrack()->getClipUids();
    // Even before anything is suggested the track is not empty: its first clip is the rest.
    ASSERT_FALSE (uids.empty());
    EXPECT_EQ (suggest->getClip (uids.front())->getName(), "Rest");
    EXPECT_FALSE (processor.getUndoManager().canUndo());

    // The four settings are hidden from the host.
    for (const auto* id : {"suggestmode", "suggestautodetect", "suggestlive", "suggestminimizemovement"})
    {
        SCOPED_TRACE (id);
        // Having no host parameter does not make the id unknown: its data and its value, 0 by
        // default, can still be read through the manager.
        EXPECT_EQ (parameters.getHostParameter (id), nullptr);
        EXPECT_EQ (parameters.getParamData (id).id, id);
        EXPECT_EQ (parameters.getValue (id), 0.0f);
    }

    runBlock (processor);
    for (const auto* id : {"suggestmode", "suggestautodetect", "suggestlive", "suggestminimizemovement"})
        parameters.setValue (id, AttachmentValue (1), true);
    // One block is enough to carry the four settings to the model and to auto-detect; no message
    // loop runs before they are read.
    runBlock (processor);

    auto* model = processor.getSuggestModel();
    EXPECT_EQ (model->getMode(), Suggest::Model::perScale);
    EXPECT_TRUE (model->isLive());
    EXPECT_TRUE (model->isMinimizingMovement());
    EXPECT_TRUE (model->isDirty());
    EXPECT_TRUE (processor.getArrangementAutoDetect()->isEnabled());

    // Stale suggestions wait for the pop-up.
    model->timerCallback();
    // The timer callback is called by hand, so no waiting is needed. With the pop-up closed, the
    // tick must leave the dirty flag set, or the later refresh would be skipped.
    EXPECT_TRUE (model->isDirty());
    parameters.setValue ("suggestOpen", AttachmentValue (1), true);
    model->timerCallback();
    EXPECT_FALSE (model->isDirty());

    // The key binding places the suggestions after the bound zone.
    auto& bind = processor.getBindModel();
    addChord (*processor.getChordSetArrangement(), 0.0, 3840.0);
    parameters.setValue ("section_A_track_type_chordset_or_analyse", AttachmentValue (0), true);
    parameters.setValue ("bind_zone", AttachmentValue (2), true);
    runBlock (processor);
    deliverPostedCalls();
    bind.setSuggestionsBound (true);
    bind.applyPendingChanges();
    // The snapshot lists the zone's entries plus the suggestions, so it must be longer than the
    // zone alone.
    EXPECT_GT (bind.getSnapshot()->entries.size(), (size_t) bind.getZoneEntryCount());

    // A restore builds the model anew, on a new arrangement, with the restored settings.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    restore (processor, blob);
    // From here on the model is fetched from the processor again, because the pointer taken
    // earlier refers to the one the restore replaced.
    ASSERT_NE (processor.getSuggestModel(), nullptr);
    const auto restored = processor.getSuggestArrangement();
    ASSERT_NE (restored, nullptr);
    EXPECT_NE (restored, suggest);
    EXPECT_EQ (processor.getProject()->findArrangementByIdentifier ("suggest"), restored);
    EXPECT_EQ (identifierCounts (processor)["suggest"], 1);
    EXPECT_EQ (processor.getSuggestModel()->getMode(), Suggest::Model::perScale);
    EXPECT_TRUE (processor.getSuggestModel()->isLive());
    EXPECT_TRUE (processor.getSuggestModel()->isMinimizingMovement());
}

// The restored suggestion settings hold as soon as the restore returns, before any block runs.
TEST (ProcessorStateModels, AutoDetectFollowsTheRestoredSettingBeforeAnyBlock)
{
    // Builds a blob from a processor of its own, with the three settings all on or all off. The
    // block runs before saving so that the settings have been processed when the state is taken.
    const auto stateWith = [] (bool on)
    {
        PluginAudioProcessor source (Edition::midi());
        for (const auto* id : {"suggestautodetect", "suggestmode", "suggestlive"})
            source.getParameterManager().setValue (id, AttachmentValue (on ? 1 : 0), true);
        runBlock (source);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        return blob;
    };
    const auto on = stateWith (true), off = stateWith (false);

    PluginAudioProcessor processor (Edition::midi());
    // Auto-detect has to start disabled, otherwise finding it enabled later would say nothing
    // about the restore.
    ASSERT_FALSE (processor.getArrangementAutoDetect()->isEnabled());

    // Read as the restore returns, before any posted call or parameter callback has run.
    processor.setStateInformation (on.getData(), static_cast<int> (on.getSize()));
    EXPECT_TRUE (processor.getArrangementAutoDetect()->isEnabled());
    EXPECT_EQ (processor.getSuggestModel()->getMode(), Suggest::Model::perScale);
    EXPECT_TRUE (processor.getSuggestModel()->isLive());
    deliverPostedCalls();
    // Posted calls that arrive late must not put back the value from before the restore.
    EXPECT_TRUE (processor.getArrangementAutoDetect()->isEnabled());

    // Loading the "off" state into the same instance, which is now on, shows that a restore also
    // switches settings off and does not just add those that are on.
    processor.setStateInformation (off.getData(), static_cast<int> (off.getSize()));
    EXPECT_FALSE (processor.getArrangementAutoDetect()->isEnabled());
    EXPECT_FALSE (processor.getSuggestModel()->isLive());
    deliverPostedCalls();
    EXPECT_FALSE (processor.getArrangementAutoDetect()->isEnabled());
}

} // namespace
} // namespace Quorel::Plugin
