/*
 * Loads each built plug-in binary through JUCE's hosting classes and checks it from the host's
 * side: its name and buses, audio and MIDI through processBlock, and sessions saved by one
 * instance and restored by another. Settings that are not host parameters are reached through the
 * saved state, which is taken out of the format's container, edited as a ValueTree, put back and
 * restored. What the plug-in detected is read the same way, by parsing the project text in its
 * state with the sequencer's own model. The tests run the message loop between steps, because
 * timers and posted calls of the plug-in get their turn only then.
 */
#include "HostedState.h"
#include "SavedSessions.h"

#include "sequencer/document/SerializedData.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/core/ChordsData.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Timing.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>

namespace
{

using Quorel::Testing::expectSameProjects;
using Quorel::Testing::firstDifference;
using Quorel::Testing::ReadProject;

struct DeliverableCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the list and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* label;
    // The binary itself; for VST3 this is the file inside the bundle, and pluginPathFor finds the
    // bundle from it.
    const char* binary;
    bool isVst3;
    const char* name;
    // Compared for VST3 only.
    const char* inputBus;
    // True when input audio comes out unchanged, false when the output is silence whatever goes
    // in.
    bool passesAudio;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of the bytes of the struct.
void PrintTo (const DeliverableCase& c, std::ostream* os) { *os << c.label; }

// A VST3 binary lives three folders below its bundle, which is what hosts load.
juce::String pluginPathFor (const DeliverableCase& c)
{
    // From Name.vst3/Contents/<architecture>/<binary>, the first parent is the architecture
    // folder, the second Contents and the third the bundle.
    const juce::File binary (c.binary);
    return c.isVst3 ? binary.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName()
                    : binary.getFullPathName();
}

class PluginHostingTest : public ::testing::TestWithParam<DeliverableCase>
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    // Gives null after recording a failure when the format or the plug-in is not found, so callers
    // assert on the result before using it. The instance is not prepared yet; loadPrepared does
    // that too.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        const auto& c = GetParam();
        formats.addDefaultFormats();

        // Points into the format manager, which keeps ownership. It stays null when JUCE was built
        // without hosting for the format, and that counts as a failure, not as a skipped test.
        juce::AudioPluginFormat* format = nullptr;
        for (auto* f : formats.getFormats())
            if (f->getName() == (c.isVst3 ? "VST3" : "VST"))
                format = f;

        if (format == nullptr)
        {
            ADD_FAILURE() << "the framework has no hosting for this format";
            return {};
        }

        // A plug-in file can describe several types; the first one found is the one created.
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, pluginPathFor (c));
        if (found.isEmpty())
        {
            ADD_FAILURE() << "no plug-in found in " << pluginPathFor (c);
            return {};
        }

        juce::String error;
        auto instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
        // Does not end the function: the message is recorded, and a null instance still reaches
        // the caller's own assertion.
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
    {
        auto plugin = load();
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }

    /** Processes silent blocks with the MIDI given (consumed by the first), letting posted calls run. */
    static void runBlocks (juce::AudioPluginInstance& plugin, juce::MidiBuffer& midi, int count)
    {
        // Two channels are enough for the one stereo input and output the tests expect; processing
        // happens in place in this buffer.
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            // Keeps the events from being played again with the next block, and drops MIDI the
            // plug-in may have put in the buffer as output, which would otherwise be fed back as
            // input. Callers can therefore reuse the buffer, empty, after each run.
            midi.clear();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
    }

    /** Plays each chord for twelve blocks and rests as long after it. */
    static void playChords (juce::AudioPluginInstance& plugin, juce::MidiBuffer& midi,
                            const std::vector<std::vector<int>>& chords)
    {
        // Twelve blocks are 12 * 256 = 3072 samples, or 64 ms of audio at 48 kHz, with about 24 ms
        // of message loop in between. That gives a timer on the message thread time to see the
        // chord while it is held, and the rest after it separates it from the next chord.
        for (const auto& chord : chords)
        {
            for (const auto key : chord)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            runBlocks (plugin, midi, 12);
            for (const auto key : chord)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
            runBlocks (plugin, midi, 12);
        }
    }

    /** The processor's state as the plug-in saves it, out of the format's container. */
    static juce::ValueTree processorState (juce::AudioPluginInstance& plugin)
    {
        // Each call makes the plug-in save afresh, so the tree is a snapshot; changing it does
        // nothing to the plug-in.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        return Quorel::Testing::HostedState::tree (
            Quorel::Testing::HostedState::extract (GetParam().isVst3, hostState));
    }

    /** Changes the processor's state and restores the plug-in from it, as a host restores a session. */
    static void editState (juce::AudioPluginInstance& plugin, const std::function<void (juce::ValueTree&)>& change)
    {
        using Quorel::Testing::HostedState;
        // The change works on a complete, current state, so whatever it leaves alone is restored
        // with the values the plug-in has now.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        auto state = HostedState::tree (HostedState::extract (GetParam().isVst3, hostState));
        // A fatal failure here returns from this function only. A caller that must not go on wraps
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE (state.isValid());
        change (state);
        // The edited blob goes into the container just saved, since setStateInformation expects
        // the format's wrapping and not the bare processor state.
        const auto changed = HostedState::replace (GetParam().isVst3, hostState, HostedState::blob (state));
        plugin.setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));
        // Lets the calls the restore posted to the message thread run before the caller sends more
        // blocks or saves again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    static void fill (juce::AudioBuffer<float>& buffer, float value)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
    }

    // As a member of the fixture it outlives the instances, which are locals of the tests.
    juce::AudioPluginFormatManager formats;
};

TEST_P (PluginHostingTest, LoadsWithItsNameAndBuses)
{
    const auto& c = GetParam();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), c.name);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    // More inputs than one are accepted; only the first is checked below.
    ASSERT_GE (plugin->getBusCount (true), 1);

    const auto* output = plugin->getBus (false, 0);
    const auto* input = plugin->getBus (true, 0);
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_TRUE (input->isEnabled());
    // The VST2 interface carries no bus names.
    if (c.isVst3)
    {
        EXPECT_EQ (output->getName(), "Output");
        EXPECT_EQ (input->getName(), c.inputBus);
    }
}

TEST_P (PluginHostingTest, ProcessesAudioAndMidi)
{
    const auto& c = GetParam();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (sampleRate, blockSize);
    // The larger of the two counts, because input and output share the buffer. The checks below
    // read channels 0 and 1.
    juce::AudioBuffer<float> buffer (
        juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        // Refilled for each block, as the previous call left its output here. The level is not
        // zero, so silence in the output can be told from input that was left in place.
        fill (buffer, 0.5f);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block), blockSize / 2);
        plugin->processBlock (buffer, midi);
    }

    // Judged on the last of the eight blocks, at its first and last sample in both channels.
    const float expected = c.passesAudio ? 0.5f : 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), expected);
        EXPECT_FLOAT_EQ (buffer.getSample (ch, blockSize - 1), expected);
    }
    plugin->releaseResources();
}

// Every parameter comes back through the format's own container; the session test below compares the saved
// documents themselves.
TEST_P (PluginHostingTest, StateRestoresIntoAFreshInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    auto& parameters = first->getParameters();
    ASSERT_FALSE (parameters.isEmpty());
    juce::AudioProcessorParameter* changed = nullptr;
    // Takes the first automatable parameter and passes over a bypass, which the format's wrapper
    // may have added itself, so that the change lands on a parameter of the processor.
    for (auto* parameter : parameters)
        if (parameter->isAutomatable() && !parameter->getName (64).containsIgnoreCase ("bypass"))
        {
            changed = parameter;
            break;
        }
    ASSERT_NE (changed, nullptr);
    // Moves to the far end of the range, so the value differs from the current one wherever it
    // stood: 0.3 becomes 1 and 0.7 becomes 0. Without a change, a fresh instance could match on
    // its defaults alone.
    changed->setValueNotifyingHost (changed->getValue() < 0.5f ? 1.0f : 0.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    // The format wrappers put their own container around the processor's blob.
    ASSERT_GT (state.getSize(), 16u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Has to hold before the loop, which uses the first instance's indices on the second. The
    // first instance is still alive, and its current values are the reference.
    ASSERT_EQ (second->getParameters().size(), parameters.size());
    for (int index = 0; index < parameters.size(); ++index)
        EXPECT_FLOAT_EQ (second->getParameters()[index]->getValue(), parameters[index]->getValue())
            << parameters[index]->getName (64);

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_GT (restored.getSize(), 16u);
}

/** What the processor's saved project says about the analysis track and the key. */
struct DetectionReport
{
    // In the order in which the analysis track lists its clips.
    std::vector<std::string> chordNames;
    // Empty when the project's scale id is not found in the table.
    juce::String scaleName;
};

DetectionReport readDetection (const juce::ValueTree& state)
{
    using namespace Quorel::Core;
    // The scale lookup below is done by the test's own code, so the table it searches has to be
    // loaded here first.
    MusicTheory::ScalesData::loadBuiltIn();

    const auto text = state.getChildWithName ("Sequencer").getProperty ("Project").toString();
    const auto document = Sequencer::SerializedData::fromString (text);

    // Both are handed to the project's constructor, so they are declared before it and destroyed
    // after it.
    Sequencer::UndoManager undo (30000, 30);
    Data::ExpressionSets patterns;
    Sequencer::Project project (undo, patterns);
    // Reading has two steps: deserialize returns a callable, and running it completes the links.
    // When it returns an empty one there is nothing to run.
    if (auto link = project.deserialize (document))
        link();

    DetectionReport report;
    // Without an analysis arrangement or a master track the name list stays empty, and the
    // caller's comparison shows that as a failure.
    if (const auto analyse = project.findArrangementByIdentifier ("analyse"))
        if (const auto track = analyse->getMasterTrack())
            for (const auto uid : track->getClipUids())
                report.chordNames.push_back (analyse->getClip (uid)->getNoteSequence()->getChordName (false));

    if (const auto scale = MusicTheory::ScalesData::getInstance()->findScale (project.getScaleId()))
        report.scaleName = scale->getName();
    return report;
}

// Parameters of this kind are children of the state, found by their param_name. The child has to
// exist already: an unknown id fails the test and adds nothing.
void setHiddenParameter (juce::ValueTree& state, const char* id, float value)
{
    auto child = state.getChildWithProperty ("param_name", id);
    ASSERT_TRUE (child.isValid()) << id;
    child.setProperty ("param_val", value, nullptr);
}

TEST_P (PluginHostingTest, DetectsChordsPlayedIntoThePluginAndTheirKey)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    juce::MidiBuffer midi;
    runBlocks (*plugin, midi, 2);

    // Detection recording is switched on the way the editor's record button leaves it in the state.
    ASSERT_NO_FATAL_FAILURE (
        editState (*plugin, [] (juce::ValueTree& state) { setHiddenParameter (state, "detect_rec", 1.0f); }));
    runBlocks (*plugin, midi, 2);
    // The analyser starts recording on its next timer tick, which a loaded machine may delay.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // The chords are A-C-E, F-A-C, C-E-G and G-B-D. Together they use the seven notes C D E F G A
    // B, which C major and A minor share, so either key is accepted below.
    playChords (*plugin, midi, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto report = readDetection (processorState (*plugin));
    EXPECT_EQ (report.chordNames, (std::vector<std::string> {"A min", "F maj", "C maj", "G maj"}));
    EXPECT_TRUE (report.scaleName.startsWith ("C Major") || report.scaleName.startsWith ("A Minor"))
        << report.scaleName;
}

/** Detection on, a hidden value and the Create page's settings changed, as the editor leaves them. */
void recordWithCreateSettings (juce::ValueTree& state)
{
    // Recording has to be on before any chord is played, so this edit comes first in the session.
    setHiddenParameter (state, "detect_rec", 1.0f);
    setHiddenParameter (state, "chord_set_semis", 5.0f);
    auto create = state.getChildWithName ("AdditionalCreateParameters");
    create.setProperty ("SketchLabels", "Intro,Verse,Chorus,Bridge,Outro,Tag,Coda", nullptr);
    // Flipped, not set, so it differs from what the plug-in had, whichever that was.
    create.setProperty ("ExploreScaleLock", !static_cast<bool> (create["ExploreScaleLock"]), nullptr);
    create.setProperty ("ColorsOctaves1", 5, nullptr);
}

/** Detection off again, and a clip with two transforms on a track of its own. */
void stopRecordingAndAddTransformedClip (juce::ValueTree& state)
{
    using Timing = Quorel::Core::Sequencer::Transforms::Modifiers::Timing;
    // Switched off in the same edit that adds the clip, after the chords were played; the chords
    // already detected stay in the project text.
    setHiddenParameter (state, "detect_rec", 0.0f);
    ReadProject read (state);
    // Edits made with this context are not undoable and open no transaction.
    constexpr Quorel::Core::Sequencer::ActionContext quiet {.undoable = false, .newTransaction = false};
    const auto main = read.project.findArrangementByIdentifier ("arrange");
    ASSERT_NE (main, nullptr);
    const auto keys = main->getTrack (main->createTrack ({false, "Keys"}, quiet));
    const auto riff = main->getClip (main->createNoteSequenceClip ("Riff", false, quiet));
    // Keys 60 to 63, each 960 long and starting at 0, 960, 1920 and 2880. The last ends at 3840,
    // the length the clip is given on its track.
    for (int n = 0; n < 4; ++n)
        riff->getNoteSequence()->createNote ({(std::uint8_t) (60 + n), 100, n * 960.0, 960.0}, quiet);
    for (const int density : {-1, 1})
    {
        const auto uid = read.project.createTransform<Timing> (true, quiet);
        read.project.getTransform (uid).lock()->getProperties().set<int> (Timing::densityKey, density, quiet);
        riff->getNoteSequence()->attachTransform (uid, quiet);
    }
    keys->attachClip (riff->getUid(), 0.0, 3840.0, quiet);
    // The model was parsed from the state's text and is separate from it, so the edits count only
    // once they are written back as text.
    state.getChildWithName ("Sequencer").setProperty ("Project", read.toText(), nullptr);
}

/** The detected chords, the transformed clip and the Create page's settings are in the restored state. */
void expectRestoredContent (const ReadProject& restoredProject, const juce::ValueTree& restored)
{
    const auto analyse = restoredProject.project.findArrangementByIdentifier ("analyse");
    ASSERT_NE (analyse, nullptr);
    std::vector<std::string> chords;
    for (const auto uid : analyse->getMasterTrack()->getClipUids())
        chords.push_back (analyse->getClip (uid)->getNoteSequence()->getChordName (false));
    EXPECT_EQ (chords, (std::vector<std::string> {"A min", "F maj"}));
    // Stays 0 when no clip is called Riff, so a lost clip fails the check below just as lost
    // transforms do. The clip is looked up by name, not by uid.
    size_t transforms = 0;
    for (const auto& [uid, clip] : restoredProject.project.findArrangementByIdentifier ("arrange")->getClips())
        if (clip->getName() == "Riff")
            transforms = clip->getNoteSequence()->getAttachedTransformUids().size();
    EXPECT_GE (transforms, 2u);
    EXPECT_EQ (restored.getChildWithName ("AdditionalCreateParameters")["SketchLabels"].toString(),
               "Intro,Verse,Chorus,Bridge,Outro,Tag,Coda");
    EXPECT_EQ (static_cast<float> (restored.getChildWithProperty ("param_name", "chord_set_semis")["param_val"]), 5.0f);
}

/** Saved again, everything but the project is equal as it stands, and the project model by model. */
void expectSameSaves (const juce::ValueTree& saved, const juce::ValueTree& restored, const ReadProject& savedProject,
                      const ReadProject& restoredProject)
{
    // Deep copies, because a ValueTree is a shared handle: removing the project from the originals
    // would take it from the caller's trees too.
    auto savedRest = saved.createCopy(), restoredRest = restored.createCopy();
    for (auto* tree : {&savedRest, &restoredRest})
        tree->getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
    EXPECT_EQ (firstDifference (savedRest, restoredRest), "");
    // The project is left out of the plain comparison because a restore builds some of its rows
    // anew with new ids, so equal projects can differ as text.
    expectSameProjects (savedProject, restoredProject);
}

// A session of detected chords, a clip with a chain of transforms, Create-page settings and changed host and
// hidden parameters is saved through the format's container and comes back whole in a fresh instance.
TEST_P (PluginHostingTest, ASessionComesBackInAFreshInstance)
{
    using Quorel::Testing::HostedState;
    const auto& c = GetParam();

    auto first = loadPrepared();
    ASSERT_NE (first, nullptr);
    juce::MidiBuffer midi;
    runBlocks (*first, midi, 2);

    // The order matters: recording on, time for the analyser to start, chords, time for it to
    // finish, and only then recording off with the clip added.
    editState (*first, recordWithCreateSettings);
    runBlocks (*first, midi, 2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    playChords (*first, midi, {{57, 60, 64}, {53, 57, 60}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editState (*first, stopRecordingAndAddTransformedClip);

    // With no break, this ends on the last automatable parameter.
    juce::AudioProcessorParameter* automatable = nullptr;
    for (auto* parameter : first->getParameters())
        if (parameter->isAutomatable())
            automatable = parameter;
    ASSERT_NE (automatable, nullptr);
    automatable->setValueNotifyingHost (automatable->getValue() < 0.5f ? 1.0f : 0.0f);
    // VST3 hosting passes a host's parameter change to the processor with a later block, so blocks
    // have to run before the save for it to hold the new value.
    runBlocks (*first, midi, 4);
    // What the blocks and the restores posted, such as the rebuilt rows, settles before each save.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    juce::MemoryBlock session;
    first->getStateInformation (session);
    const auto saved = HostedState::tree (HostedState::extract (c.isVst3, session));
    ASSERT_TRUE (saved.isValid());

    // The first instance stays loaded, as its live parameter values are compared with the second's
    // at the end.
    auto second = loadPrepared();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    runBlocks (*second, midi, 4);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const auto restored = processorState (*second);
    ASSERT_TRUE (restored.isValid());
    const ReadProject savedProject (saved), restoredProject (restored);
    // Stops here on a missing analysis arrangement, before the longer comparisons.
    ASSERT_NO_FATAL_FAILURE (expectRestoredContent (restoredProject, restored));
    EXPECT_EQ (second->getParameters()[automatable->getParameterIndex()]->getValue(), automatable->getValue());
    for (int index = 0; index < first->getParameters().size(); ++index)
        EXPECT_FLOAT_EQ (second->getParameters()[index]->getValue(), first->getParameters()[index]->getValue());
    expectSameSaves (saved, restored, savedProject, restoredProject);
}

// The binary paths are macros from the build. The MIDI plug-in is tested in both formats with the
// same name and bus, the audio one as VST3 only.
INSTANTIATE_TEST_SUITE_P (
    Deliverables, PluginHostingTest,
    ::testing::Values (DeliverableCase {"MidiVst3", QUOREL_MIDI_VST3, true, "Quorel Dizadada", "Sidechain", false},
                       DeliverableCase {"MidiVst2", QUOREL_MIDI_VST2, false, "Quorel Dizadada", "Sidechain", false},
                       DeliverableCase {"AudioVst3", QUOREL_AUDIO_VST3, true, "Quorel Dizadada Audio", "Input", true}),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });

} // namespace
