/*
 * Checks how a changed global parameter record reaches the global transforms of the processor's
 * project. A record's onChange callback posts the edit, and the message loop carries it out, so a
 * test must let the loop run before it reads a transform. The tests do this with change(), or call
 * a callback directly and then deliverPostedCalls(). They read the result from the transform's
 * properties, from the serialized project or from the undo history, which tells whether an edit
 * was recorded. The extracted voicing is followed further, through saving and restoring the
 * processor's state.
 */
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/GlobalParamSet.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "transforms/expression/Rhythms.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/Passages.h"
#include "transforms/voicing/VoicingTransform.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{
using namespace Core::Sequencer;
using Set = Parameters::GlobalParamSet;

// Runs the JUCE message loop for 20 ms on the calling thread, which has to be the message thread.
// The time is a fixed allowance and not a wait for a certain call, so work that takes longer may
// still be pending on return.
void deliverPostedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// Keeps the project's order and leaves out uids that do not lock as a voicing. The returned shared
// pointers own the transforms, so they stay valid while a test holds them.
std::vector<std::shared_ptr<Voicing::Transform>> globalVoicingsOf (const Project& project)
{
    std::vector<std::shared_ptr<Voicing::Transform>> found;

    for (const auto uid : project.getGlobalTransformUids())
        if (auto voicing = project.getTransformAs<Voicing::Transform> (uid).lock())
            found.push_back (voicing);

    return found;
}

/** Runs a global record's change callback as the message thread does, then delivers what it posted.
    The records' first callbacks, due since construction, run before it. */
void change (PluginAudioProcessor& processor, int index, float value)
{
    deliverPostedCalls();
    processor.getGlobalParamSet()->getParam (index).onChange (value);
    deliverPostedCalls();
}

TEST (ProcessorGlobalTransforms, AfterConstructionThereIsOneGlobalVoicingSetFromItsParameters)
{
    PluginAudioProcessor processor (Edition::midi());
    const auto voicings = globalVoicingsOf (*processor.getProject());

    ASSERT_EQ (voicings.size(), 1u);
    // The fallback is the opposite of the expected value, so a bypass property that was never
    // written fails here instead of passing by default.
    EXPECT_TRUE (voicings.front()->getProperties().get<bool> (Transform::bypassKey, false))
        << "global_voice_grouping_power is off";
    EXPECT_EQ (voicings.front()->getMode(), (int) Voicing::Mode::dynamic) << "global_voice_grouping_type";
    EXPECT_FALSE (processor.getUndoManager().canUndo());

    // The second call must find the voicing made during construction; adding another would make
    // the count 2.
    processor.ensureGlobalVoicingTransform();
    EXPECT_EQ (globalVoicingsOf (*processor.getProject()).size(), 1u) << "an existing one is kept";
}

TEST (ProcessorGlobalTransforms, VoicingPowerSwitchesTheGlobalAndTheChordSetClipVoicingsOppositely)
{
    // Set-up edits with this context are not recorded for undo, so they cannot satisfy the canUndo
    // check at the end of the test.
    constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    const auto chordSet = project.findArrangementByIdentifier ("chord_set");
    ASSERT_NE (chordSet, nullptr);

    const auto clip = chordSet->getClip (chordSet->createNoteSequenceClip ("C", true, quiet));
    clip->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, quiet);
    chordSet->getMasterTrack()->attachClip (clip->getUid(), 0, 3840, quiet);

    auto* sequence = clip->getNoteSequence();
    auto own = sequence->getAttachedTransformOfType (typeid (Voicing::Transform), true).lock();

    // The test works whether or not the new clip already carries its own voicing. After attaching
    // one it is looked up again, so that own is the transform the sequence really holds.
    if (own == nullptr)
    {
        sequence->attachTransform (project.createTransform<Voicing::Transform> (true, quiet), quiet);
        own = sequence->getAttachedTransformOfType (typeid (Voicing::Transform), true).lock();
    }

    ASSERT_NE (own, nullptr);
    const auto global = globalVoicingsOf (project).front();

    // Power 1 comes first because the global voicing starts bypassed, which makes both rounds real
    // switches. At 1 the global bypass is false and the clip's is true; at 0 they swap.
    for (const auto power : {1.0f, 0.0f})
    {
        SCOPED_TRACE (power);
        change (processor, Set::voiceGroupingPower, power);
        EXPECT_EQ (global->getProperties().get<bool> (Transform::bypassKey, false), power < 0.5f);
        EXPECT_EQ (own->getProperties().get<bool> (Transform::bypassKey, false), power >= 0.5f);
    }

    EXPECT_TRUE (processor.getUndoManager().canUndo()) << "a user's switch is an undoable edit";
}

TEST (ProcessorGlobalTransforms, VoicingTypeSetsTheModeAndCapturesTheExtractedVoicingAgain)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    const auto global = globalVoicingsOf (project).front();

    Voicing::Data captured;
    captured.pitchToOctaves = {{0, {3}}, {7, {2}}};
    // The voicing has to be in the project before the mode changes, since choosing the extracted
    // mode is what copies it into the global transform.
    project.setExtractedVoicing (captured);

    change (processor, Set::voiceGroupingType, (float) Voicing::Mode::extracted);
    EXPECT_EQ (global->getMode(), (int) Voicing::Mode::extracted);
    EXPECT_TRUE (global->getExtractedVoicing() == captured);

    change (processor, Set::voiceGroupingType, (float) Voicing::Mode::drop2);
    EXPECT_EQ (global->getMode(), (int) Voicing::Mode::drop2);
}

// A voicing handed to the processor is the one the "Extracted" mode takes, it is saved with the
// state, and after a restore it goes to the restored project.
TEST (ProcessorGlobalTransforms, AnExtractedVoicingGivenToTheProcessorIsCapturedAndSaved)
{
    // The two voicings differ so that the later comparisons can tell a restored value from one
    // that was simply left in place.
    Voicing::Data captured, other;
    captured.pitchToOctaves = {{0, {3}}, {4, {4}}, {7, {2}}};
    captured.lowestNote = 48;
    captured.highestNote = 64;
    other.pitchToOctaves = {{0, {2, 3}}};

    PluginAudioProcessor first (Edition::midi());
    first.setExtractedVoicing (captured);
    const auto global = globalVoicingsOf (*first.getProject()).front();
    change (first, Set::voiceGroupingType, (float) Voicing::Mode::extracted);
    EXPECT_TRUE (global->getExtractedVoicing() == captured);

    juce::MemoryBlock blob;
    first.getStateInformation (blob);
    PluginAudioProcessor second (Edition::midi());
    // Gives the second processor a different voicing first; finding captured afterwards proves
    // that the restore replaced it.
    second.setExtractedVoicing (other);
    second.setStateInformation (blob.getData(), (int) blob.getSize());
    deliverPostedCalls();
    EXPECT_TRUE (second.getProject()->getExtractedVoicing() == captured);

    // Set after the restore, the voicing must land in the project that getProject() returns now,
    // not in the one the processor was built with.
    second.setExtractedVoicing (other);
    EXPECT_TRUE (second.getProject()->getExtractedVoicing() == other);
}

TEST (ProcessorGlobalTransforms, MotionSwitchAndArpeggioTimingReachTheGlobalArpeggio)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    // Creation returns a uid, which is looked up and locked once. The shared pointer then serves
    // every check below, so the changes must edit this very transform and not put a new one in its
    // place.
    const auto arpeggio =
        project.getTransformAs<Arpeggio::Transform> (project.createGlobalTransform<Arpeggio::Transform> ({})).lock();
    ASSERT_NE (arpeggio, nullptr);

    change (processor, Set::motionPower, 0.0f);
    EXPECT_TRUE (arpeggio->getProperties().get<bool> (Transform::bypassKey, false));
    change (processor, Set::motionPower, 1.0f);
    // The fallback is now true, again the opposite of what is expected, so only a stored false
    // passes.
    EXPECT_FALSE (arpeggio->getProperties().get<bool> (Transform::bypassKey, true));

    change (processor, Set::motionArpTiming, 12.0f);
    EXPECT_EQ (arpeggio->getProperties().get<int> (Arpeggio::Transform::stepSizeKey, 0), 12);
}

TEST (ProcessorGlobalTransforms, HumanizeRecordsReachTheGlobalHumanize)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    const auto humanize =
        project.getTransformAs<Humanize::Transform> (project.createGlobalTransform<Humanize::Transform> ({})).lock();
    ASSERT_NE (humanize, nullptr);
    // Bound once and read after each change, so it has to refer to the live properties. The
    // humanize pointer keeps their owner alive for the whole test.
    const auto& properties = humanize->getProperties();

    change (processor, Set::humanizePower, 0.0f);
    EXPECT_TRUE (properties.get<bool> (Transform::bypassKey, false));
    change (processor, Set::humanizePower, 1.0f);
    EXPECT_FALSE (properties.get<bool> (Transform::bypassKey, true));

    // The record's float value arrives as the integer mode: 2.0 is stored as 2. The fallback of -1
    // can match no expected value here, so a missing property shows up as a failure.
    change (processor, Set::humanizeType, 2.0f);
    EXPECT_EQ (properties.get<int> (Humanize::Transform::modeKey, -1), 2);
    change (processor, Set::humanizeTiming, 9.0f);
    EXPECT_EQ (properties.get<int> (Humanize::Transform::resolutionKey, -1), 9);

    // The depth is only written when it changes: the same value leaves no undo record.
    change (processor, Set::humanizeAmount, 0.25f);
    EXPECT_FLOAT_EQ (properties.get<float> (Humanize::Transform::depthKey, 0.0f), 0.25f);
    // The changes above have left undo records. They are dropped here so that canUndo afterwards
    // speaks only of the repeated 0.25.
    processor.getUndoManager().clearUndoHistory();
    change (processor, Set::humanizeAmount, 0.25f);
    EXPECT_FALSE (processor.getUndoManager().canUndo());
}

TEST (ProcessorGlobalTransforms, ExpressionTimingGoesToTheGlobalExpressionElseToThePassages)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    const auto passages = project
                              .getTransformAs<Passages::Transform> (
                                  project.createGlobalTransform<Passages::Transform> ({}, juce::Uuid::null()))
                              .lock();
    ASSERT_NE (passages, nullptr);
    // Reads both kinds of transform through the key of Passages, which works only while the
    // rhythms keep their resolution under the same key.
    const auto resolutionOf = [] (const auto& transform)
    { return transform->getProperties().template get<int> (Passages::Transform::resolutionKey, -1); };

    change (processor, Set::motionExpressionTiming, 4.0f);
    EXPECT_EQ (resolutionOf (passages), 4) << "no expression: the passages take it";

    const auto rhythm = project
                            .getTransformAs<Expression::Rhythms::Transform> (
                                project.createGlobalTransform<Expression::Rhythms::Transform> ({}, juce::Uuid::null()))
                            .lock();
    ASSERT_NE (rhythm, nullptr);
    // A different number from the 4 above separates moving from copying: the rhythm must read 7
    // while the passages still hold 4.
    change (processor, Set::motionExpressionTiming, 7.0f);
    EXPECT_EQ (resolutionOf (rhythm), 7);
    EXPECT_EQ (resolutionOf (passages), 4) << "the expression comes first";
}

// The audio thread only stores values: a burst of changes allocates nothing there and reaches the
// transform once, with the latest value.
TEST (ProcessorGlobalTransforms, ChangesArePostedWithoutAllocatingAndTheLatestValueWins)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    const auto humanize =
        project.getTransformAs<Humanize::Transform> (project.createGlobalTransform<Humanize::Transform> ({})).lock();
    ASSERT_NE (humanize, nullptr);
    // Callbacks due since construction are delivered and their undo records cleared first;
    // otherwise they could mix with the burst and spoil the check for a single edit.
    deliverPostedCalls();
    processor.getUndoManager().clearUndoHistory();
    // A reference into the processor's parameter set, so it is usable only while the processor
    // lives.
    const auto& callback = processor.getGlobalParamSet()->getParam (Set::humanizeTiming).onChange;

    long allocations = 0;
    {
        // Only the callbacks run while the count is taken. It is copied out before the scope ends,
        // so neither the message loop nor the test framework's own allocations are included.
        Testing::ScopedAllocationCounter counter;
        // Sends 0 to 7 without letting the message loop run in between, so all eight changes are
        // waiting together and the value to arrive is 7.
        for (int value = 0; value < 8; ++value)
            callback ((float) value);
        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    deliverPostedCalls();
    EXPECT_EQ (humanize->getProperties().get<int> (Humanize::Transform::resolutionKey, -1), 7);
    EXPECT_TRUE (processor.getUndoManager().canUndo());
    // One undo must empty the history. Had each of the eight values been written as its own edit,
    // more would remain to undo.
    processor.getUndoManager().undo();
    EXPECT_FALSE (processor.getUndoManager().canUndo()) << "one edit for the whole burst";
}

TEST (ProcessorGlobalTransforms, AKindWithoutAGlobalTransformChangesNothing)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    // Taken before change() delivers the callbacks due since construction, so the comparison
    // covers those as well as the two motion changes.
    const auto before = project.serialize().toJSON();

    change (processor, Set::motionPower, 0.0f);
    change (processor, Set::motionArpTiming, 3.0f);

    EXPECT_EQ (project.serialize().toJSON(), before);
    EXPECT_FALSE (processor.getUndoManager().canUndo());
}

TEST (ProcessorGlobalTransforms, AChangeArrivingAfterTheProcessorIsGoneDoesNothing)
{
    auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
    // This reference dies with the processor. It is used only for the set-up, and the checks after
    // the reset go through the shared pointers collected below.
    auto& project = *processor->getProject();

    // The global transforms the changes would edit, kept alive past the processor to be looked at.
    project.createGlobalTransform<Humanize::Transform> ({});
    project.createGlobalTransform<Arpeggio::Transform> ({});
    std::vector<std::shared_ptr<Transform>> transforms;
    for (const auto uid : project.getGlobalTransformUids())
        transforms.push_back (project.getTransform (uid).lock());
    // The voicing made during construction plus the humanize and the arpeggio created above. A
    // smaller number would mean that some callbacks had nothing to edit and the test proved less.
    ASSERT_EQ (transforms.size(), 3u);
    // Serializes the properties to text, so that a later comparison notices a change to any
    // serialized property and not just the ones the callbacks are known to write.
    const auto snapshot = [&transforms]
    {
        std::vector<juce::String> texts;
        for (const auto& transform : transforms)
            texts.push_back (transform->getProperties().serialize().toJSON());
        return texts;
    };
    const auto before = snapshot();

    // The callbacks are copied out of the records, because the parameter set cannot be reached
    // once the processor is destroyed.
    std::vector<Core::Parameters::ParamData::ChangeCallback> callbacks;
    for (const auto index :
         {Set::motionPower, Set::motionArpTiming, Set::humanizeAmount, Set::voiceGroupingPower, Set::voiceGroupingType})
        callbacks.push_back (processor->getGlobalParamSet()->getParam (index).onChange);

    // Posted while the processor lives, delivered after it is destroyed; and posted afterwards.
    for (const auto& callback : callbacks)
        callback (1.0f);

    // Destroys the processor while the calls posted above are still undelivered, as the message
    // loop has not run since they were made.
    processor.reset();

    // Sends 0 where the first round sent 1, so each record has been given two different values,
    // and an edit that slipped through is likely to differ from the snapshot.
    for (const auto& callback : callbacks)
        callback (0.0f);

    // Calls left from before the reset and calls made after it both get their chance to run here,
    // before the snapshots are compared.
    deliverPostedCalls();
    EXPECT_EQ (snapshot(), before);
}

} // namespace
} // namespace Quorel::Plugin
