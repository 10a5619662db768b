/*
 * Checks that a processor's state can be saved to a memory block and restored, in the same
 * instance or a fresh one, and what stays in place when the block cannot be read. Helpers turn a
 * block into a tree and back, so a test can save, edit the tree and restore the result. Work
 * posted to the message thread has to be delivered before results are read, so the tests pair
 * rendered blocks with delivered calls. Observed adds a logging editor and observer, which show
 * the order of a restore's calls and whether the state lock was held. Later tests cover
 * preferences, the host's meter and sync roles.
 */
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/sampler/InternalInstrumentId.h"
#include "processor/StateRestoreHooks.h"
#include "sequencer/document/SerializedData.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/processor/SavedStateComparison.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/Timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

using Core::Parameters::AttachmentValue;
using Transport = ::Quorel::Playback::Transport;

// Edits made with this context stay out of the undo history and open no transaction, so setting up
// a model does not disturb the checks on canUndo().
constexpr Core::Sequencer::ActionContext quiet {.undoable = false, .newTransaction = false};
// Compared for equality as part of failedAlert, so this has to match the processor's alert text to
// the character, line breaks included.
constexpr const char* failedMessage =
    "Unfortunately, some of the data appears to have been stored incorrectly and could not be loaded.\n\n"
    "Please consider reverting to an earlier version of your preset or project.";

// Runs the message loop for 20 ms on the calling thread, which has to be the message thread. Calls
// posted by calls that run in that time can be delivered too.
void deliverPostedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// Delivers the posted calls before returning, so a caller can check the result of the restore at
// once, including what was finished asynchronously.
void restore (PluginAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    deliverPostedCalls();
}

// Renders 256 silent stereo samples with no MIDI input and drops the output. Tests use it for its
// side effects: the processor reads the play head and runs its parameter callbacks.
void runBlock (PluginAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// The block holds the header followed by the tree, which is the form that treeOf() takes apart.
juce::MemoryBlock save (PluginAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Skips the header and parses the rest. The block must be at least as long as the header, because
// the length is found by subtraction. Data that holds no tree gives an invalid one.
juce::ValueTree treeOf (const juce::MemoryBlock& blob)
{
    constexpr auto header = PluginAudioProcessor::stateHeaderSize;
    return juce::ValueTree::readFromData (static_cast<const char*> (blob.getData()) + header, blob.getSize() - header);
}

// The inverse of treeOf(): the header goes first and the serialized tree follows, so the result
// can be given to setStateInformation() like a real save.
juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    out.write (PluginAudioProcessor::stateHeader, PluginAudioProcessor::stateHeaderSize);
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The tree is parsed anew from the bytes, so the edit leaves the given block as it was and one
// save can serve for several variants.
juce::MemoryBlock edited (const juce::MemoryBlock& blob, const std::function<void (juce::ValueTree&)>& edit)
{
    auto tree = treeOf (blob);
    edit (tree);
    return blobOf (tree);
}

// A ValueTree is a handle to a shared node, so setting the property on the returned child changes
// the tree that was passed in. The child must exist; setSaved() is the variant that reports a
// missing one.
void setHidden (juce::ValueTree& tree, const char* id, float value)
{
    tree.getChildWithProperty ("param_name", id).setProperty ("param_val", value, nullptr);
}

// Gives the parameter's own value, not a normalised one. For a list of choices that is the index:
// "time_sig_den" reads 3 for a denominator of 8.
float valueOf (PluginAudioProcessor& processor, const char* id)
{
    return processor.getParameterManager().getValue (id);
}

// The lookup's result is dereferenced unchecked, so the name must be spelled as in the built-in
// scales.
Core::MusicTheory::ScaleId scaleNamed (const char* name)
{
    return Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name)->getScaleId();
}

// The clip lasts 3840 ticks, which is one 4/4 bar at 960 ticks per quarter note. Chords added at 0
// and 3840 therefore follow each other without a gap.
void addChord (Core::Sequencer::Arrangement& arrangement, std::vector<int> keys, double start)
{
    const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (keys);
    const auto uid = arrangement.createChordClip (chord, quiet);
    arrangement.getMasterTrack()->attachClip (uid, start, 3840.0, quiet);
}

/** Whether another thread finds the lock taken. */
bool heldElsewhere (juce::CriticalSection& lock)
{
    // A juce::CriticalSection is re-entrant, so trying it on the thread that holds it would
    // succeed and prove nothing. The attempt has to come from a second thread.
    bool entered = false;
    std::thread probe (
        [&]
        {
            // tryEnter() does not wait. A blocking enter would deadlock here, since the lock's
            // holder is itself waiting in join() for this thread.
            entered = lock.tryEnter();
            if (entered)
                lock.exit();
        });
    // Joining first makes the probe's write to the flag visible here and keeps the captured
    // reference valid for as long as the thread uses it.
    probe.join();
    return !entered;
}

/** Records the restore's calls, and whether the state lock was held at each. */
struct RestoreLog
{
    // Appends " locked" when the probe finds the lock taken, so one string comparison checks both
    // the order of the calls and the locking. The lock pointer must be set before the first call.
    void add (const std::string& what) { entries.push_back (what + (heldElsewhere (*lock) ? " locked" : "")); }
    // Not owned. It is null until the body of Observed's constructor points it at the processor's
    // state lock.
    juce::CriticalSection* lock = nullptr;
    std::vector<std::string> entries;
};

// An editor that also implements StateRestoreHooks, so the calls made to an open editor around a
// restore end up in the log.
struct HookedEditor : juce::AudioProcessorEditor, StateRestoreHooks
{
    HookedEditor (PluginAudioProcessor& p, RestoreLog& l) : juce::AudioProcessorEditor (p), processor (p), log (l)
    {
        // JUCE expects an editor to have a size by the time its constructor is done.
        setSize (100, 100);
    }
    void prepareForStateRestore() override
    {
        log.add ("prepare");
        // The models about to be replaced are still there.
        EXPECT_NE (processor.getCreateArrangementManager(), nullptr);
    }
    // Runs after the models were replaced or kept, so the manager has to exist again by now.
    // Together with the check in prepareForStateRestore() this covers both ends of the restore.
    void stateRestored() override
    {
        log.add ("editor restored");
        EXPECT_NE (processor.getCreateArrangementManager(), nullptr);
    }
    // Hides the base class's member of the same name, which is a plain AudioProcessor and would
    // not give access to getCreateArrangementManager().
    PluginAudioProcessor& processor;
    RestoreLog& log;
};

// The counterpart of HookedEditor for listeners that are not the editor. It logs under another
// name, so the log tells which of the two was called first.
struct LoggingObserver : PluginAudioProcessor::Observer
{
    explicit LoggingObserver (RestoreLog& l) : log (l) {}
    void stateRestored() override { log.add ("observer"); }
    RestoreLog& log;
};

/** A processor with an open editor and an observer, both logging the restore. */
struct Observed
{
    // The editor factory captures this and uses the log when it is called, not here. The log is
    // declared before the processor and so already exists if the call comes early.
    Observed() :
        processor (Edition::midi(), [this] (PluginAudioProcessor& owner) { return new HookedEditor (owner, log); })
    {
        // Has to precede the creation of the editor and any restore, since the log dereferences
        // this pointer at each entry.
        log.lock = &processor.getStateLock();
        // Collects alerts as "title|message", the form of failedAlert, so tests can compare the
        // text and count how many were raised.
        processor.showAlert = [this] (const juce::String& title, const juce::String& message)
        { alerts.push_back ((title + "|" + message).toStdString()); };
        // The caller owns the editor that JUCE returns here, hence the unique_ptr.
        editor.reset (processor.createEditorIfNeeded());
    }
    // The editor goes first, while the processor, the log and the observer's registration all
    // still exist. Resetting the pointer again in a test beforehand is harmless.
    ~Observed() { editor.reset(); }

    // The order of these members matters: the editor, the observer and the registration refer to
    // those above them, and members are destroyed from the last to the first.
    RestoreLog log;
    std::vector<std::string> alerts;
    PluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    LoggingObserver observer {log};
    // Declared last, so it is destroyed before the observer and the processor it was given.
    Core::Sequencer::ScopedObserver<LoggingObserver, PluginAudioProcessor> registration {observer, processor};
};

// Joined with the same separator as the showAlert handler in Observed uses.
const std::string failedAlert = std::string ("Failed to load|") + failedMessage;

/** Sets a value in a saved tree, as a host parameter's child or a hidden one's; false when it holds neither. */
bool setSaved (juce::ValueTree& tree, const juce::String& id, float value)
{
    // The two kinds of parameter are stored under different names: "id" with "value" for a host
    // parameter, "param_name" with "param_val" for a hidden one. The handles share the tree's
    // nodes, so the edit reaches the caller's tree.
    if (auto host = tree.getChildWithProperty ("id", id); host.isValid())
        host.setProperty ("value", value, nullptr);
    else if (auto hidden = tree.getChildWithProperty ("param_name", id); hidden.isValid())
        hidden.setProperty ("param_val", value, nullptr);
    else
        return false;
    return true;
}

/** Another value the record can hold, so that setting it is a change. */
float otherValueOf (const Core::Parameters::ParamData& record, float value)
{
    const auto& range = record.range;
    // Anything that is not a continuous float moves by one step and wraps to the start when that
    // would leave the range. In a range of 0 to 1, 0 becomes 1, while 1 would become 2 and so
    // becomes 0.
    if (range.interval > 0.0f || record.type != Core::Parameters::ParamData::Type::Float)
        return value + 1.0f <= range.end ? value + 1.0f : range.start;
    // A continuous value goes to the start of its range, or to the middle if it is already there.
    // In a range of 0 to 1, 0.7 becomes 0 and 0 becomes 0.5.
    return range.start + (range.end - range.start) * (value == range.start ? 0.5f : 0.0f);
}

/** A session given to a fresh instance, rendered and delivered, saved, and saved once more. */
struct Reopened
{
    explicit Reopened (const juce::MemoryBlock& given)
    {
        // The instance runs before the host gives it the session.
        runBlock (processor);
        // Delivers what the first block posted, so that those calls cannot arrive after the
        // restore and overwrite the session's values.
        deliverPostedCalls();
        restore (processor, given);
        // Some settings change others through callbacks and posted calls. Several rounds give such
        // a chain time to run, so a value that is overwritten late still shows up in the first
        // save.
        for (int i = 0; i < 3; ++i)
        {
            runBlock (processor);
            deliverPostedCalls();
        }
        saved = treeOf (save (processor));
        // One more round between the saves: a setting that still drifts, or a save that changes
        // the state, makes the two trees differ.
        runBlock (processor);
        deliverPostedCalls();
        savedAgain = treeOf (save (processor));
    }

    PluginAudioProcessor processor {Edition::midi()};
    juce::ValueTree saved, savedAgain;
};

//==============================================================================
// Each row sets settings a user leaves together, some of which follow each other (a detection source
// and its recording, the live engine's switches, the keys' mode and the keys lock); the last row changes
// every parameter, host or hidden, but the tempo and meter, which come from the host's transport. A
// fresh instance opens the session with each value, and saves it as it opened it, twice.
TEST (ProcessorSavedState, EverySettingSurvivesASaveAndReopenWithTheSettingsThatFollowEachOther)
{
    using Settings = std::vector<std::pair<juce::String, float>>;
    // Declared outside the block below, so the saved bytes outlive the instance that made them and
    // no author is running while the rows are tested.
    juce::MemoryBlock blank;
    Settings everySetting;
    {
        PluginAudioProcessor author (Edition::midi());
        runBlock (author);
        deliverPostedCalls();
        blank = save (author);
        auto& parameters = author.getParameterManager();
        // The new values are derived from the same settled instance that was just saved, so each
        // of them differs from what the blank session holds.
        for (const auto& id : parameters.getParameterIds())
            if (id != "bpm" && id != "time_sig_num" && id != "time_sig_den")
                everySetting.emplace_back (id, otherValueOf (parameters.getParamData (id), parameters.getValue (id)));
    }

    // Values are in each parameter's own units, as -20 and -5 show, not normalised to 0 to 1.
    const struct
    {
        const char* name;
        Settings settings;
    } rows[] = {
        {"detect MIDI, recording", {{"rec_modes", 0.0f}, {"detect_rec", 1.0f}}},
        {"detect audio, recording", {{"rec_modes", 1.0f}, {"detect_rec", 1.0f}}},
        {"detect audio, not recording", {{"rec_modes", 1.0f}, {"detect_rec", 0.0f}}},
        {"detect audio, recording and capturing",
         {{"rec_modes", 1.0f}, {"detect_rec", 1.0f}, {"capture_midi", 1.0f}, {"detect_sensitivity", -20.0f}}},
        {"live engine quantised, retriggered and latched",
         {{"midiInput_play_quantize", 1.0f},
          {"midiInput_play_quantize_to", 1.0f},
          {"midiInput_retrigger", 0.0f},
          {"midiInput_latch", 1.0f},
          {"midiInput_chordsOnly", 1.0f}}},
        {"live engine latched, not synced to the host",
         {{"midiInput_latch", 1.0f}, {"globalPlayback_syncToDaw", 0.0f}, {"metronome_enabled", 1.0f}}},
        {"keys lock on chord notes with the chords muted",
         {{"global_keys_lock_power", 1.0f}, {"global_keys_lock_type", 3.0f}, {"keys_lock_chord_mute", 1.0f}}},
        {"black keys bound, transposed", {{"bind_mode", 1.0f}, {"bind_octave", 4.0f}, {"bind_semi_transpose", -5.0f}}},
        {"true scale keys on the fretboard", {{"bind_mode", 3.0f}, {"key_fret_mode", 2.0f}, {"bind_zone", 4.0f}}},
        {"every setting", everySetting},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto given = treeOf (blank);
        // An id that the saved tree lacks ends the test here, so a misspelled or renamed parameter
        // cannot go unnoticed.
        for (const auto& [id, value] : row.settings)
            ASSERT_TRUE (setSaved (given, id, value)) << id;

        Reopened reopened (blobOf (given));
        auto& parameters = reopened.processor.getParameterManager();
        for (const auto& [id, value] : row.settings)
        {
            // Checks the live parameter first and the saved tree after it, since a value could be
            // right in one and wrong in the other.
            EXPECT_FLOAT_EQ (parameters.getValue (id), value) << id;
            auto saved = reopened.saved.getChildWithProperty ("param_name", id);
            // Hidden parameters are looked up first and host parameters second; the property that
            // holds the value follows from which lookup succeeded.
            const auto valueProperty = saved.isValid() ? "param_val" : "value";
            if (!saved.isValid())
                saved = reopened.saved.getChildWithProperty ("id", id);
            EXPECT_FLOAT_EQ (static_cast<float> (saved[valueProperty]), value) << id;
        }
        // Works on a deep copy, because removing the property through a shared handle would change
        // the caller's tree. Leaving the project out applies to the first comparison below; the
        // comparison of the two saves includes it.
        const auto withoutProject = [] (const juce::ValueTree& tree)
        {
            auto copy = tree.createCopy();
            copy.getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
            return copy;
        };
        EXPECT_EQ (SavedState::firstDifference (withoutProject (given), withoutProject (reopened.saved)), "");
        EXPECT_EQ (SavedState::firstDifference (reopened.saved, reopened.savedAgain), "");
    }
}

//==============================================================================
TEST (ProcessorSavedState, ASessionComesBackModelByModelInAFreshInstance)
{
    using Core::Sequencer::Transforms::Modifiers::Timing;
    // The first block, which runs every parameter's callback once, comes after the session is made, as
    // it does in the restored instance.
    PluginAudioProcessor first (Edition::midi());
    auto& project = *first.getProject();

    // Chords on the analysis track, a chord set and a scale on the Browse page, a Create selection.
    auto& analyse = *first.getAnalyseArrangement().lock();
    // These keys are A, C and E, and the next chord's are F, A and C, so the two bars hold
    // different chords and a swap would show.
    addChord (analyse, {57, 60, 64}, 0.0);
    addChord (analyse, {53, 57, 60}, 3840.0);
    first.getBrowse().setSelectedChordSetUuid (first.getDataLibrary().builtInSets.front()->uuid);
    first.getBrowse().setSelectedScale (scaleNamed ("A Minor scale"));
    first.getCreate().setSelectedDestinationScale (scaleNamed ("E Minor scale"));
    first.getCreate().setColourSettings (1, {3, State::ColourSettings::Substitution {1}});

    // A clip with a chain of transforms on a track of its own.
    auto& main = *first.getMainArrangement();
    const auto keys = main.getTrack (main.createTrack ({false, "Keys"}, quiet));
    const auto riff = main.getClip (main.createNoteSequenceClip ("Riff", false, quiet));
    // Four quarter notes on keys 48 to 51, starting at 0, 960, 1920 and 2880 ticks. They fill the
    // 3840 ticks over which the clip is attached.
    for (int n = 0; n < 4; ++n)
        riff->getNoteSequence()->createNote ({(std::uint8_t) (48 + n), 100, n * 960.0, 960.0}, quiet);
    // Two transforms of one type that are given different densities, -1 and then 1, so their order
    // in the chain can be told from their properties.
    for (int density : {-1, 1})
    {
        const auto uid = project.createTransform<Timing> (true, quiet);
        project.getTransform (uid).lock()->getProperties().set<int> (Timing::densityKey, density, quiet);
        riff->getNoteSequence()->attachTransform (uid, quiet);
    }
    keys->attachClip (riff->getUid(), 0.0, 3840.0, quiet);

    // Host and hidden parameters, the loop.
    auto& parameters = first.getParameterManager();
    // A host parameter takes a normalised value from 0 to 1 here, whereas setValue() below takes
    // the parameter's own value, such as 5 semitones.
    parameters.getHostParameter ("global_motion_power")->setValueNotifyingHost (0.0f);
    parameters.setValue ("chord_set_semis", AttachmentValue (5), true);
    parameters.setValue ("globalPlayback_chordDuration", AttachmentValue (2), true);
    first.getTransport().setLoopPointInQuarterNotes (4.0f, 12.0f);
    first.getTransport().setIsLooping (true);
    runBlock (first);
    deliverPostedCalls();

    const auto blob = save (first);
    const auto sequencer = treeOf (blob).getChildWithName ("Sequencer");
    for (const auto* document : {"Project", "Playback", "Transport"})
    {
        SCOPED_TRACE (document);
        // The documents are strings inside the tree. This checks that each one was written and
        // decodes to something, so the restore below is not merely comparing missing documents.
        ASSERT_TRUE (sequencer.getProperty (document).isString());
        EXPECT_FALSE (Core::Sequencer::SerializedData::fromString (sequencer[document].toString()).empty());
    }

    PluginAudioProcessor second (Edition::midi());
    restore (second, blob);
    runBlock (second);
    deliverPostedCalls();

    EXPECT_EQ (second.getParameterManager().getHostParameter ("global_motion_power")->getValue(), 0.0f);
    EXPECT_EQ (valueOf (second, "chord_set_semis"), 5.0f);
    EXPECT_EQ (second.getTransport().getLoopPointsInQuarterNotes(), (Transport::LoopRange {4.0f, 12.0f}));
    EXPECT_TRUE (second.getTransport().isLooping());
    ASSERT_NE (second.getCreate().getSelectedDestinationScale(), nullptr);
    EXPECT_EQ (second.getCreate().getSelectedDestinationScale()->getScaleId(), scaleNamed ("E Minor scale"));
    // Loading a session is not an edit: the user must not be able to undo into the state before
    // it.
    EXPECT_FALSE (second.getUndoManager().canUndo());

    // The chord-set row keeps its clips; the documents and page states save as they were loaded.
    EXPECT_EQ (second.getChordSetArrangement()->getMasterTrack()->getClipUids(),
               first.getChordSetArrangement()->getMasterTrack()->getClipUids());
    EXPECT_FALSE (first.getChordSetArrangement()->getMasterTrack()->getClipUids().empty());
    auto resaved = treeOf (save (second));
    auto original = treeOf (blob);
    // Iterates over pointers so that the two trees themselves lose the property. The project
    // string is left out of the tree comparison, and expectSame() then compares the two instances
    // directly.
    for (auto* tree : {&resaved, &original})
        tree->getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
    EXPECT_EQ (SavedState::firstDifference (original, resaved), "");
    SavedState::expectSame (first, second);

    // The onboarding flag travels with the state.
    EXPECT_FALSE (static_cast<bool> (treeOf (blob).getProperty ("Onboarding_Shown", true)));
    restore (second,
             edited (blob, [] (juce::ValueTree& tree) { tree.setProperty ("Onboarding_Shown", true, nullptr); }));
    // Without a fallback a missing property reads as false, so this too fails if the flag was not
    // saved.
    EXPECT_TRUE (static_cast<bool> (treeOf (save (second)).getProperty ("Onboarding_Shown")));
}

// A block whose tree cannot be used must change nothing at all, which is stricter than the case of
// an unreadable project, where the parameters are still taken.
TEST (ProcessorSavedState, AnUnreadableOrForeignTreeKeepsTheWholeStateAndAlerts)
{
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
    };
    const Case cases[] = {
        {"nothing after the header",
         [] (const juce::MemoryBlock&) { return juce::MemoryBlock (PluginAudioProcessor::stateHeader, 16); }},
        {"a tree of another kind",
         [] (const juce::MemoryBlock&) { return blobOf (juce::ValueTree ("foreign_state")); }},
        {"a tree cut short",
         [] (const juce::MemoryBlock& valid) { return juce::MemoryBlock (valid.getData(), valid.getSize() / 2); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Observed observed;
        auto& processor = observed.processor;
        // Moves a parameter to a chosen value first, so that keeping the state can be told apart
        // from falling back to the defaults.
        processor.getParameterManager().setValue ("chord_set_semis", AttachmentValue (5), true);
        const auto before = save (processor);

        restore (processor, c.make (before));

        // Exactly one alert per failed restore. Each case has its own Observed, so nothing is
        // carried over from the case before.
        EXPECT_EQ (observed.alerts, std::vector<std::string> {failedAlert});
        EXPECT_EQ (valueOf (processor, "chord_set_semis"), 5.0f);
        // Compares the saves byte for byte, which covers the models and page states as well as the
        // parameter checked above.
        EXPECT_EQ (save (processor), before);

        // The parameters stay attached to the tree: the next good state is taken.
        restore (processor, edited (before, [] (juce::ValueTree& tree) { setHidden (tree, "chord_set_semis", 7.0f); }));
        EXPECT_EQ (valueOf (processor, "chord_set_semis"), 7.0f);
        // Still the one alert from the failed attempt: the good restore added none.
        EXPECT_EQ (observed.alerts.size(), 1u);
    }
}

// The tree itself is valid here and one document inside it is not, so the restore is partial:
// parameters are taken, models are kept, and the closing steps still run.
TEST (ProcessorSavedState, AnUnreadableProjectKeepsTheModelsAndTheRestoreStillCompletes)
{
    Observed observed;
    auto& processor = observed.processor;
    processor.getBrowse().setSelectedScale (scaleNamed ("D Minor scale"));
    processor.getTransport().setLoopPointInQuarterNotes (2.0f, 6.0f);
    // Kept as a pointer so the check after the restore can show that the arrangement is the same
    // object, not an equal copy.
    auto* main = processor.getMainArrangement();
    const auto mainClips = main->getClips().size();
    const auto arrangements = processor.getProject()->getArrangements().size();
    const auto engines = processor.getPlaybackEngineManager();

    // Another instance's state, with every document but the project readable.
    juce::MemoryBlock other;
    {
        PluginAudioProcessor saver (Edition::midi());
        saver.getBrowse().setSelectedScale (scaleNamed ("G Major scale"));
        saver.getTransport().setLoopPointInQuarterNotes (8.0f, 16.0f);
        saver.getParameterManager().setValue ("chord_set_semis", AttachmentValue (3), true);
        // Each value set on this instance differs from the one on the observed processor, so every
        // check afterwards tells which of the two sides won.
        other = edited (
            save (saver),
            [] (juce::ValueTree& tree) {
                // Replaces just this document. The loop points and the selected scale in the block
                // remain readable, and the checks show that they are not applied without the
                // project.
                tree.getChildWithName ("Sequencer").setProperty ("Project", "%%% neither JSON nor Base64 %%%", nullptr);
            });
    }
    processor.getUndoManager().clearUndoHistory();
    const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67});
    // The default context, unlike quiet, records the edit, as the assertion below confirms. It
    // gives the restore a history to clear and adds the one clip counted in mainClips + 1.
    main->getMasterTrack()->attachClip (main->createChordClip (chord, {}), 0.0, 3840.0, {});
    ASSERT_TRUE (processor.getUndoManager().canUndo());
    // Leaves just the calls of the coming restore in the log.
    observed.log.entries.clear();

    restore (processor, other);

    EXPECT_EQ (observed.alerts, std::vector<std::string> {failedAlert});
    // The parameters come from the blob; the project, the transport and the page states stay.
    EXPECT_EQ (valueOf (processor, "chord_set_semis"), 3.0f);
    EXPECT_EQ (processor.getMainArrangement(), main);
    EXPECT_EQ (main->getClips().size(), mainClips + 1);
    EXPECT_EQ (processor.getProject()->getArrangements().size(), arrangements);
    EXPECT_EQ (processor.getTransport().getLoopPointsInQuarterNotes(), (Transport::LoopRange {2.0f, 6.0f}));
    EXPECT_EQ (processor.getBrowse().getSelectedScaleId(), scaleNamed ("D Minor scale"));

    // The fixed arrangements are bound again and the restore runs to its end.
    EXPECT_NE (processor.getPlaybackEngineManager(), nullptr);
    // The engine manager is built anew even though the arrangements it serves are kept, so
    // pointers to engines must not be held across a restore, not even a failed one.
    EXPECT_NE (processor.getPlaybackEngineManager(), engines);
    EXPECT_NE (processor.getCreateArrangementManager(), nullptr);
    EXPECT_EQ (observed.log.entries,
               (std::vector<std::string> {"prepare locked", "editor restored locked", "observer locked"}));
    // The history is cleared although the project, and with it the clip attached above, stayed.
    EXPECT_FALSE (processor.getUndoManager().canUndo());
}

// Compares the whole log, so a repeated call, a changed order or a call made without the lock
// fails the test.
TEST (ProcessorSavedState, TheEditorAndTheObserversAreToldUnderTheLockOnce)
{
    Observed observed;
    auto& processor = observed.processor;
    const auto blob = save (processor);

    restore (processor, blob);
    EXPECT_EQ (observed.log.entries,
               (std::vector<std::string> {"prepare locked", "editor restored locked", "observer locked"}));
    EXPECT_TRUE (observed.alerts.empty());

    // Without an editor only the observers hear of it.
    observed.editor.reset();
    observed.log.entries.clear();
    restore (processor, blob);
    EXPECT_EQ (observed.log.entries, std::vector<std::string> {"observer locked"});
}

//==============================================================================
/** Sets preference values for one test and removes them afterwards. */
struct ScopedPreferences
{
    ScopedPreferences (Preferences& p, std::initializer_list<std::pair<const char*, juce::var>> values) :
        preferences (p)
    {
        // Remembers the keys so the destructor can remove exactly these.
        for (const auto& [key, value] : values)
        {
            keys.add (key);
            preferences.getTree().setProperty (key, value, nullptr);
        }
    }
    ~ScopedPreferences()
    {
        // Removes the property instead of putting an earlier value back, so a key that already had
        // a value loses it. The tests that use this therefore run in a data root of their own.
        for (const auto& key : keys)
            preferences.getTree().removeProperty (juce::Identifier (key), nullptr);
    }
    // A reference into the processor, which must outlive this object. Declaring this after the
    // processor ensures that.
    Preferences& preferences;
    juce::StringArray keys;
};

// Sorts the settings into three groups: those that return to the default state, those that keep
// the user's current value, and those taken from the stored preferences.
TEST (ProcessorSavedState, NewSessionRestoresTheDefaultsButKeepsVelocityOctaveAndPreferences)
{
    // The preferences file is this test's own: tests running beside it write theirs.
    const Testing::ScopedDataRoot dataRoot;
    // The default state is taken at construction, with tooltips off.
    {
        PluginAudioProcessor writer (Edition::midi());
        writer.getPreferences().getTree().setProperty ("show_tooltips", false, nullptr);
    }
    PluginAudioProcessor processor (Edition::midi());
    processor.prepareToPlay (48000.0, 256);
    runBlock (processor);
    auto& parameters = processor.getParameterManager();
    const auto defaultSemis = valueOf (processor, "chord_set_semis");
    // Confirms that the preference written by the first instance reached this one; the later
    // checks on tooltips mean nothing without it.
    ASSERT_EQ (valueOf (processor, "show_tooltips"), 0.0f);

    // Velocity and octave are expected to survive the reset, while the semitones set below are
    // expected to go back.
    parameters.setValue ("globalPlayback_defaultVelocity", AttachmentValue (77), true);
    parameters.setValue ("bind_octave", AttachmentValue (5), true);
    parameters.setValue ("chord_set_semis", AttachmentValue (5), true);
    auto* main = processor.getMainArrangement();
    // A second track, so that finding a single one after the reset proves that the project was
    // replaced.
    main->createTrack ({false, "Keys"}, quiet);
    processor.startTransport();
    runBlock (processor);
    ASSERT_TRUE (processor.getTransport().isPlaying());

    // Stored now, after construction, so the preferences contradict both the current parameter and
    // the default state, which have tooltips off.
    const ScopedPreferences stored (processor.getPreferences(),
                                    {{"show_tooltips", true}, {"default_instrument_no_sound", true}});

    // A plain restore takes the blob's values, whatever the preferences hold.
    restore (processor, save (processor));
    EXPECT_EQ (valueOf (processor, "show_tooltips"), 0.0f);

    processor.resetToDefaultSettings();
    deliverPostedCalls();
    // The block lets the processor act on the reset before the transport is checked.
    runBlock (processor);

    EXPECT_EQ (valueOf (processor, "chord_set_semis"), defaultSemis);
    EXPECT_EQ (processor.getMainArrangement()->getTracks().size(), 1u);
    EXPECT_FALSE (processor.getUndoManager().canUndo());
    EXPECT_FALSE (processor.getTransport().isPlaying());
    EXPECT_LT (processor.getTransport().getCurrentPositionInQuarterNotes(), 0.5);

    EXPECT_EQ (valueOf (processor, "globalPlayback_defaultVelocity"), 77.0f);
    EXPECT_EQ (valueOf (processor, "bind_octave"), 5.0f);
    // The default state was taken with tooltips off, so a 1 here can only have come from the
    // preferences applied on top of it.
    EXPECT_EQ (valueOf (processor, "show_tooltips"), 1.0f);
    EXPECT_EQ (valueOf (processor, "default_instrument_no_sound"), 1.0f);

    const auto master = processor.getMainArrangement()->getMasterTrack();
    auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (master->getUid());
    ASSERT_NE (engine, nullptr);
    // The preference for no default sound is on, so the new master track's engine is left without
    // an instrument.
    EXPECT_TRUE (engine->getInstrumentId().isEmpty());
}

// Covers both sides of applying preferences: the effect on engines without an instrument, and the
// handling of stored values that a parameter cannot hold.
TEST (ProcessorSavedState, AppliedPreferencesGiveEmptyEnginesTheDefaultSoundAndStayInRange)
{
    // The preferences file is this test's own: tests running beside it write theirs.
    const Testing::ScopedDataRoot dataRoot;
    PluginAudioProcessor processor (Edition::midi());
    const auto master = processor.getMainArrangement()->getMasterTrack();
    auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (master->getUid());
    ASSERT_NE (engine, nullptr);
    // Empties the engine explicitly, so an instrument found later was set by applying the
    // preferences.
    engine->setInstrumentId ({});
    ASSERT_TRUE (engine->getInstrumentId().isEmpty());

    // The file is anyone's to edit; "bind_zone" is no preference.
    const ScopedPreferences stored (processor.getPreferences(),
                                    {{"default_instrument_no_sound", false},
                                     {"bind_octave", 1.0e12},
                                     {"globalPlayback_defaultVelocity", std::numeric_limits<double>::quiet_NaN()},
                                     {"bind_zone", 9}});
    // Read before applying, to compare with afterwards: the stored 9 must not reach the parameter.
    const auto zone = valueOf (processor, "bind_zone");
    processor.applyPreferencesToParameters();

    EXPECT_EQ (engine->getInstrumentId(), juce::String (Core::Sampler::makeInternalInstrumentId (41)));
    // The stored 1.0e12 is limited to the top of the parameter's range, not rejected.
    EXPECT_EQ (valueOf (processor, "bind_octave"),
               processor.getParameterManager().getParamData ("bind_octave").range.end);
    // A plain comparison against the range limits does not catch NaN, because every ordered
    // comparison with it is false. It therefore needs a check of its own.
    EXPECT_FALSE (std::isnan (valueOf (processor, "globalPlayback_defaultVelocity")));
    EXPECT_EQ (valueOf (processor, "bind_zone"), zone);
}

//==============================================================================
struct FakePlayHead : juce::AudioPlayHead
{
    // Returns whatever the test last put into info, standing in for a host's transport. Fields
    // that were not set stay empty.
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** The framework tells the standalone application by its application factory. */
using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

// The position is filled in before the block is run, as the processor picks up the meter while
// rendering. The processor keeps a pointer to the play head, so callers detach it before it goes
// out of scope.
void hostMeter (PluginAudioProcessor& processor, FakePlayHead& playHead, double bpm, int numerator, int denominator)
{
    playHead.info.setBpm (bpm);
    playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature {numerator, denominator});
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 256);
    runBlock (processor);
}

TEST (ProcessorSavedState, TheMeterParametersFollowTheHostsTransport)
{
    struct Case
    {
        int numerator, denominator;
        // The denominator is expected as an index into 1, 2, 4, 8, 16: 8 gives 3 and 16 gives 4.
        // For 7/32 both values stay at 4/4, so the numerator 7 is not taken alone.
        float expectedNumerator, expectedDenominatorIndex;
    };
    // "time_sig_den" offers 1, 2, 4, 8 and 16; a meter it cannot show changes neither parameter.
    const Case cases[] = {{7, 8, 7.0f, 3.0f}, {3, 4, 3.0f, 2.0f}, {5, 16, 5.0f, 4.0f}, {7, 32, 4.0f, 2.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        PluginAudioProcessor processor (Edition::midi());
        FakePlayHead playHead;
        hostMeter (processor, playHead, 100.0, c.numerator, c.denominator);

        // Called directly, so the test does not depend on when the processor would do this by
        // itself.
        processor.syncTimeSignatureParameters();
        EXPECT_EQ (valueOf (processor, "time_sig_num"), c.expectedNumerator);
        EXPECT_EQ (valueOf (processor, "time_sig_den"), c.expectedDenominatorIndex);
        // The play head is declared after the processor and so destroyed before it; detaching
        // leaves no dangling pointer in between.
        processor.setPlayHead (nullptr);
    }
}

// Runs the same restore in three settings. A tempo and meter already received from a host win over
// the saved ones; otherwise the saved ones apply.
TEST (ProcessorSavedState, ARestoreTakesTempoAndMeterFromTheHostButNotInTheStandaloneApplication)
{
    // Makes a state at 150 bpm in 5/8, the denominator being index 3. None of the three values
    // matches the 90 bpm and 3/4 of the host below.
    const auto blobWith = [] (PluginAudioProcessor& processor)
    {
        return edited (save (processor),
                       [] (juce::ValueTree& tree)
                       {
                           setHidden (tree, "bpm", 150.0f);
                           setHidden (tree, "time_sig_num", 5.0f);
                           setHidden (tree, "time_sig_den", 3.0f);
                       });
    };

    {
        SCOPED_TRACE ("in a host");
        PluginAudioProcessor processor (Edition::midi());
        FakePlayHead playHead;
        hostMeter (processor, playHead, 90.0, 3, 4);
        restore (processor, blobWith (processor));
        EXPECT_EQ (valueOf (processor, "bpm"), 90.0f);
        EXPECT_EQ (valueOf (processor, "time_sig_num"), 3.0f);
        EXPECT_EQ (valueOf (processor, "time_sig_den"), 2.0f);
        processor.setPlayHead (nullptr);
    }
    {
        SCOPED_TRACE ("before the host's first block");
        PluginAudioProcessor processor (Edition::midi());
        // No play head and no block so far, so there is no host tempo to prefer and the block's
        // values have to stand.
        restore (processor, blobWith (processor));
        EXPECT_EQ (valueOf (processor, "bpm"), 150.0f);
        EXPECT_EQ (valueOf (processor, "time_sig_num"), 5.0f);
        EXPECT_EQ (valueOf (processor, "time_sig_den"), 3.0f);
    }
    {
        SCOPED_TRACE ("standalone");
        // Has to exist before the processor is constructed; the assertion below confirms that the
        // processor took itself for standalone.
        const ScopedStandaloneFactory factory;
        PluginAudioProcessor processor (Edition::midi());
        ASSERT_TRUE (processor.isStandalone());
        // A block has run here, unlike in the case above, so keeping the saved values is down to
        // running standalone and not to a lack of rendering.
        runBlock (processor);
        restore (processor, blobWith (processor));
        // The explicit sync must not overwrite the restored meter with that of the processor's own
        // clock.
        processor.syncTimeSignatureParameters();
        EXPECT_EQ (valueOf (processor, "bpm"), 150.0f);
        EXPECT_EQ (valueOf (processor, "time_sig_num"), 5.0f);
        EXPECT_EQ (valueOf (processor, "time_sig_den"), 3.0f);
    }
}

// Missing role properties have to read as no role at all, not as the role the saving instance
// happened to have.
TEST (ProcessorSavedState, AStateSavedWithoutLiveSyncRestoresNoSyncRole)
{
    // Gives this test its own data folder, apart from tests running beside it.
    const Testing::ScopedDataRoot dataRoot;

    // A leader's state, following switched off, with the roles taken out as if saved without live sync.
    juce::MemoryBlock blob;
    {
        PluginAudioProcessor leader (Edition::midi());
        ASSERT_NE (leader.getSyncManager(), nullptr);
        leader.getParameterManager().setValue ("auto_sync", AttachmentValue (0), true);
        runBlock (leader);
        leader.getSyncManager()->setLeader (true);
        // Makes sure the saved state really comes from a leader; otherwise removing the roles
        // would test nothing.
        ASSERT_TRUE (leader.getSyncManager()->isLeader());
        blob = edited (save (leader),
                       [] (juce::ValueTree& tree)
                       {
                           // Guards against a renamed property: removing one that does not exist
                           // would silently leave the role in the block.
                           ASSERT_TRUE (tree.hasProperty ("Was_Leader"));
                           tree.removeProperty ("Was_Leader", nullptr);
                           tree.removeProperty ("Was_Follower", nullptr);
                       });
        // Gives up the role before the restored instance is made, so the two never take part in
        // live sync together.
        leader.getSyncManager()->leaveLiveSync();
    }

    PluginAudioProcessor restored (Edition::midi());
    restore (restored, blob);
    runBlock (restored);
    deliverPostedCalls();

    EXPECT_TRUE (restored.getSyncManager()->isDisconnected());
    // A restored follower would have switched following back on.
    EXPECT_EQ (valueOf (restored, "auto_sync"), 0.0f);
    // The fallback is true, so the new save must contain the property and hold false; leaving it
    // out fails too.
    EXPECT_FALSE (treeOf (save (restored)).getProperty ("Was_Leader", true));
}

} // namespace
} // namespace Quorel::Plugin
