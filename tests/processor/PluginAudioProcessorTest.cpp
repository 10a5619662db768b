/*
 * Builds processors of both editions and drives them as a host does, through bus queries,
 * prepareToPlay, processBlock and saving and restoring state, then checks the model, parameters,
 * levels and detected chords. HostPlayer runs blocks and ticks the MIDI analyser by hand, so
 * detection advances without a running timer. Work posted to the message thread gets its turn when
 * deliverPostedCalls runs the dispatch loop, which is why it stands between an action and the
 * checks that depend on it. Several state tests edit a saved blob or build one, a fixed header
 * followed by a serialised ValueTree, and feed it back.
 */
#include "processor/PluginAudioProcessor.h"
#include "detection/audio/AudioAnalyserImpl.h"
#include "processor/preferences/FavoritesManager.h"

#include "tests/processor/SavedStateComparison.h"

#include "tests/detection/audio/EngineTestSignals.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/support/ScopedDataRoot.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>

namespace Quorel::Plugin
{
namespace
{

// The six fixed arrangements, the 38 Create-page sections and the suggestions, each once.
constexpr size_t allArrangements = 6 + 38 + 1;

// Restores run posted to the message thread; wait a bounded time for them.
void deliverPostedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// Hands over the whole blob, header included, then runs the message loop so that posted work gets
// its turn before the caller checks anything.
void restore (PluginAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    deliverPostedCalls();
}

/** Plays chords as a host would: note-ons, a few blocks held, note-offs, with the analyser's timer
    running between blocks. */
struct HostPlayer
{
    // A host runs blocks from the start; the first one runs every parameter's first callback.
    explicit HostPlayer (PluginAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, blockSize);
        juce::MidiBuffer none;
        block (none);
    }

    // The analyser's timer is called directly after the block on the same thread, so detection
    // moves in step with the blocks. The audio is silent, which leaves the MIDI as the input. The
    // buffer is passed on by reference and may come back changed.
    void block (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);
        processor.getMidiAnalyser().timerCallback();
    }

    // One chord takes five blocks: the note-ons at samples 0, 1, 2 and so on of the first, three
    // blocks held, and the note-offs at sample 10 of the fifth. That is 1280 samples, about 27 ms
    // at 48 kHz, so the lengths expected of detected clips cannot come from how long the keys were
    // down.
    void play (std::initializer_list<int> keys)
    {
        juce::MidiBuffer midi;
        int offset = 0;
        for (const auto key : keys)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), offset++);
        block (midi);
        for (int held = 0; held < 3; ++held)
        {
            juce::MidiBuffer none;
            block (none);
        }
        juce::MidiBuffer offs;
        for (const auto key : keys)
            offs.addEvent (juce::MidiMessage::noteOff (1, key), 10);
        block (offs);
    }

    // Looks the arrangement up anew on each call, because a restore can put another one in its
    // place and a pointer kept from before would show the old clips.
    std::vector<std::string> chordNamesOnAnalyseTrack() const
    {
        std::vector<std::string> names;
        const auto analyse = processor.getAnalyseArrangement().lock();
        for (const auto uid : analyse->getMasterTrack()->getClipUids())
            names.push_back (analyse->getClip (uid)->getNoteSequence()->getChordName (false));
        return names;
    }

    // Shared by prepareToPlay and the buffers, so a block is as long as the processor was told to
    // expect. The audio detection test feeds its samples in steps of the same size.
    static constexpr int blockSize = 256;
    // Held by reference: the processor must outlive the player.
    PluginAudioProcessor& processor;
};

/** Start and length of each clip on the analysis track, in track order. */
std::vector<std::pair<double, double>> clipsOnAnalyseTrack (const PluginAudioProcessor& processor)
{
    // Both values count 960 to the beat, so a clip of 16 beats reads as 15360.
    std::vector<std::pair<double, double>> clips;
    const auto analyse = processor.getAnalyseArrangement().lock();
    const auto track = analyse->getMasterTrack();
    for (const auto uid : track->getClipUids())
        clips.emplace_back (track->getClipStart (uid), track->getClipLength (uid));
    return clips;
}

// What is expected to differ between the editions. passesAudio stands for two rules: whether input
// reaches the output, and, inverted, whether the input bus may be disabled.
struct EditionCase
{
    Edition edition;
    const char* name;
    const char* inputBus;
    bool passesAudio;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the failing case; without
// it the parameter would be printed as raw bytes.
void PrintTo (const EditionCase& c, std::ostream* os) { *os << c.name; }

// Holds no state: each test builds its own processor from GetParam, so the editions do not
// influence each other.
class PluginAudioProcessorEditionTest : public ::testing::TestWithParam<EditionCase>
{
};

TEST_P (PluginAudioProcessorEditionTest, DeclaresIdentityAndBuses)
{
    const auto& c = GetParam();
    PluginAudioProcessor processor (c.edition);

    EXPECT_EQ (processor.getName(), c.name);
    EXPECT_FALSE (processor.isStandalone());
    EXPECT_FALSE (processor.getHostPosition().has_value());

    // The counts are asserted first, because getBus returns null for a bus that does not exist and
    // the checks below dereference it.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (input->getName(), c.inputBus);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
}

TEST_P (PluginAudioProcessorEditionTest, AnswersTheFixedQueries)
{
    PluginAudioProcessor processor (GetParam().edition);

    // The answers are the same for both editions. The MIDI flags are expected to be false although
    // other tests feed processBlock MIDI; it handles the buffer whatever these queries say.
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Validators refuse a program without a name: before a preset is loaded it is "Default".
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Renaming the program is accepted without error and has no effect.
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.isInputChannelStereoPair (0));
    EXPECT_FALSE (processor.silenceInProducesSilenceOut());
}

TEST_P (PluginAudioProcessorEditionTest, PassesAudioThroughOnlyInTheAudioEdition)
{
    const auto& c = GetParam();
    PluginAudioProcessor processor (c.edition);
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    // The channels differ in size and sign, so a swap or a lost sign shows. Their mono mix is
    // (0.25 - 0.5) / 2 = -0.125, which the input meters report as the magnitude 0.125; the right
    // output meter likewise turns -0.5 into 0.5.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, ch == 0 ? 0.25f : -0.5f);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // The first sample of one channel and the last of the other are read, so a block handled only
    // in part is noticed at either end.
    EXPECT_EQ (buffer.getSample (0, 0), c.passesAudio ? 0.25f : 0.0f);
    EXPECT_EQ (buffer.getSample (1, 63), c.passesAudio ? -0.5f : 0.0f);

    // The input meters see the mono mix in both editions; the output meters what leaves.
    EXPECT_FLOAT_EQ (processor.getInputLevel (0), 0.125f);
    EXPECT_FLOAT_EQ (processor.getInputLevel (1), 0.125f);
    // Starting at -1, which no magnitude can be, makes a level that was not written fail the
    // check.
    float left = -1.0f, right = -1.0f;
    processor.getOutputLevels (left, right);
    EXPECT_FLOAT_EQ (left, c.passesAudio ? 0.25f : 0.0f);
    EXPECT_FLOAT_EQ (right, c.passesAudio ? 0.5f : 0.0f);
}

TEST_P (PluginAudioProcessorEditionTest, AcceptsMonoOrStereoAndADisabledInputOnlyInTheMidiEdition)
{
    const auto& c = GetParam();
    PluginAudioProcessor processor (c.edition);

    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using Set = juce::AudioChannelSet;

    // Mono and stereo are accepted, and a mono input may feed a stereo output. Anything wider on
    // either side is refused, as is a disabled output. The disabled input in the last check
    // depends on the edition: the MIDI edition's input is a sidechain it can do without, while the
    // audio edition passes its input through.
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::quadraphonic())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::create5point1(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::disabled())));
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())), !c.passesAudio);
}

// The suite above runs once for each row, so what differs between the editions is written down
// here and the test bodies stay shared.
INSTANTIATE_TEST_SUITE_P (Editions, PluginAudioProcessorEditionTest,
                          ::testing::Values (EditionCase {Edition::midi(), "Quorel Dizadada", "Sidechain", false},
                                             EditionCase {Edition::audio(), "Quorel Dizadada Audio", "Input", true}));

//==============================================================================
TEST (PluginAudioProcessorConstruction, LeavesTheModelReadyWithoutUndoHistory)
{
    PluginAudioProcessor processor (Edition::midi());

    // Construction creates arrangements and tracks, and none of that may be left in the undo
    // history, or the first undo would start to take the fixed model apart.
    EXPECT_FALSE (processor.getUndoManager().canUndo());
    EXPECT_FALSE (processor.getDefaultSnapshot().isEmpty());

    // Bypass is pinned to the first position as well as to its identifier, and the query for the
    // bypass parameter must give that same object.
    const auto& host = processor.getParameters();
    ASSERT_EQ (host.size(), 12);
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (host[0])->getParameterID(), "host_bypass");
    EXPECT_EQ (processor.getBypassParameter(), host[0]);
    // The count and the identifier check work together: a second automatable parameter fails both,
    // and losing the one there is leaves the count at 0.
    int automatable = 0;
    for (auto* parameter : host)
        if (parameter->isAutomatable())
        {
            ++automatable;
            EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID(),
                       "global_motion_power");
        }
    EXPECT_EQ (automatable, 1);

    ASSERT_NE (processor.getFavoritesPresets(), nullptr);
    EXPECT_EQ (processor.getFavoritesPresets()->getCategory(), "FavoritesPresets");
    EXPECT_EQ (processor.getFavoritesMotions()->getCategory(), "FavoritesMotions");
    EXPECT_EQ (processor.getFavoritesPlugins()->getCategory(), "FavoritesPlugins");
    EXPECT_EQ (processor.getFavoritesChordSets()->getCategory(), "FavoritesChordSets");
}

TEST (PluginAudioProcessorConstruction, CreatesTheSixFixedArrangementsWithTheirMasterTracks)
{
    PluginAudioProcessor processor (Edition::midi());
    // The slots and the static descriptions are matched by index alone, so reordering one without
    // the other would give an arrangement the wrong identifier and master track name.
    const auto& fixed = processor.getFixedArrangements();

    for (size_t slot = 0; slot < fixed.slots.size(); ++slot)
    {
        const auto& description = FixedArrangements::descriptions[slot];
        SCOPED_TRACE (description.identifier);
        const auto& arrangement = fixed.slots[slot];
        ASSERT_NE (arrangement, nullptr);
        EXPECT_EQ (arrangement->getIdentifier(), description.identifier);
        // The project must hold the very object that sits in the slot, not an equal copy, so that
        // a change made through either is seen by both.
        EXPECT_EQ (processor.getProject()->findArrangementByIdentifier (description.identifier), arrangement);
        const auto master = arrangement->getMasterTrack();
        ASSERT_NE (master, nullptr);
        EXPECT_EQ (master->getName(), description.masterTrackName);
    }

    EXPECT_EQ (processor.getMainArrangement(), fixed[FixedArrangements::arrange].get());
    EXPECT_EQ (processor.getAnalyseArrangement().lock(), fixed[FixedArrangements::analyse]);
    EXPECT_EQ (processor.getProject()->getArrangements().size(), allArrangements);
}

TEST (PluginAudioProcessorConstruction, ASecondProcessorFindsTheTablesLoaded)
{
    auto first = std::make_unique<PluginAudioProcessor> (Edition::midi());
    // The first processor already exists, so these are the addresses of the tables in use. The
    // second processor must leave them in place: a replaced table changes the pointer, and one
    // loaded twice into the same object would change the number of scales.
    auto* notes = &Core::MusicTheory::NotesData::loadBuiltIn();
    auto* chordTypes = &Core::MusicTheory::ChordTypeData::loadBuiltIn();
    auto* scales = &Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto numScales = scales->getScales().size();

    PluginAudioProcessor second (Edition::audio());
    EXPECT_EQ (notes, Core::MusicTheory::NotesData::getInstance());
    EXPECT_EQ (chordTypes, Core::MusicTheory::ChordTypeData::getInstance());
    EXPECT_EQ (scales, Core::MusicTheory::ScalesData::getInstance());
    EXPECT_EQ (scales->getScales().size(), numScales);

    // The tables must outlive the processor that was there first, since the second one goes on
    // using them.
    first.reset();
    EXPECT_EQ (Core::MusicTheory::ScalesData::getInstance()->getScales().size(), numScales);
}

TEST (PluginAudioProcessorConstruction, AppliesTheStoredTooltipPreference)
{
    // Keeps the preferences written here under a root of their own, away from those of the user
    // running the tests.
    const Testing::ScopedDataRoot dataRoot;
    for (const bool stored : {false, true})
    {
        SCOPED_TRACE (stored);
        {
            // The writer is gone before the reader is built, so the value has to come from
            // storage. Running with both false and true means one pass differs from the default,
            // whichever that is.
            PluginAudioProcessor writer (Edition::midi());
            writer.getPreferences().getTree().setProperty ("show_tooltips", stored, nullptr);
        }
        PluginAudioProcessor processor (Edition::midi());
        EXPECT_EQ (processor.getParameterManager().getValue ("show_tooltips"), stored ? 1.0f : 0.0f);
    }
}

//==============================================================================
TEST (PluginAudioProcessorAccess, ComputedQueriesFollowTheirParameters)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& parameters = processor.getParameterManager();
    const auto set = [&] (const char* id, int value)
    { parameters.setValue (id, Core::Parameters::AttachmentValue (value), false); };

    // The parameter is an index into a list of lengths, not a number of beats: index 0 is half a
    // beat, 4 is four beats and 9 is sixteen.
    for (const auto& [index, beats] : {std::pair {0, 0.5}, {4, 4.0}, {9, 16.0}})
    {
        set ("globalPlayback_chordDuration", index);
        EXPECT_EQ (processor.getChordPreviewDurationBeats(), beats) << index;
    }

    // Used in both directions. In the first table index is a position within the view and slot the
    // expected section; in the second, index is the section and slot the expected position. -1
    // means there is none.
    struct ViewCase
    {
        int mainTab, createMode, modulationMode, index, slot;
    };
    // Main tab 0 gives -1 even with modes that have a slot on tab 1. In create mode 1 the
    // modulation mode moves the start: mode 2 with index 0 gives 10, while mode 0 with index 2
    // gives 7 and so starts at 5. Create mode 4 starts at 31, so its index 6 is 37, the last of
    // the 38 sections.
    constexpr ViewCase slots[] = {
        {0, 1, 2, 0, -1}, {1, 1, 2, 0, 10}, {1, 2, 0, 0, -1}, {1, 1, 0, 2, 7},
        {1, 3, 4, 1, 27}, {1, 4, 0, 6, 37}, {1, 0, 0, 0, -1},
    };
    for (const auto& c : slots)
    {
        set ("main_tabs", c.mainTab);
        set ("create_mode", c.createMode);
        set ("create_mod_mode", c.modulationMode);
        EXPECT_EQ (processor.getCreateViewSlot (c.index), c.slot) << c.mainTab << c.createMode << c.modulationMode;
    }

    // The edges of a range are tried from both sides. Modulation mode 1 begins at section 8, so 9
    // is position 1, while 7 before it and 10 after it give -1. Section 37 is position 6 in create
    // mode 4, and 38 is past the end.
    constexpr ViewCase indexes[] = {
        {1, 1, 1, 9, 1}, {1, 1, 1, 10, -1}, {1, 1, 1, 7, -1}, {1, 4, 0, 37, 6}, {1, 4, 0, 38, -1}, {0, 4, 0, 37, -1},
    };
    for (const auto& c : indexes)
    {
        set ("main_tabs", c.mainTab);
        set ("create_mode", c.createMode);
        set ("create_mod_mode", c.modulationMode);
        EXPECT_EQ (processor.getCreateViewIndex (c.index), c.slot) << c.createMode << " zone " << c.index;
    }

    set ("main_tabs", 1);
    set ("create_mode", 0);
    EXPECT_TRUE (processor.isCreateTabFirstMode());

    // The answer goes by the exact identifier. The shared start of the name does not decide it, as
    // bind_zone and bind_octave differ, and neither an unknown name nor another case is accepted.
    EXPECT_FALSE (processor.isPreferenceParameter ("bind_zone"));
    EXPECT_TRUE (processor.isPreferenceParameter ("bind_octave"));
    EXPECT_TRUE (processor.isPreferenceParameter ("show_tooltips"));
    EXPECT_FALSE (processor.isPreferenceParameter ("no_such_parameter"));
    EXPECT_FALSE (processor.isPreferenceParameter ("Bind_Octave"));
}

TEST (PluginAudioProcessorAccess, TheMainMasterTrackIsStoredAsLiveInputZero)
{
    PluginAudioProcessor processor (Edition::midi());
    const auto masterUid = processor.getMainArrangement()->getMasterTrack()->getId();

    // Another id is kept as given, though no track is created for it here. The main master track's
    // own id reads back as 0, so code that compares the stored value with that id will not find a
    // match.
    processor.setMidiInputTrack (masterUid + 100);
    EXPECT_EQ (processor.getMidiInputTrack(), masterUid + 100);
    processor.setMidiInputTrack (masterUid);
    EXPECT_EQ (processor.getMidiInputTrack(), 0u);
}

//==============================================================================
// The audio edition passes its input through a refused block, as its bypass does; the MIDI
// edition is silent.
TEST (PluginAudioProcessorAudio, ARefusedBlockDropsMidiWithoutWaiting)
{
    for (const auto& edition : {Edition::audio(), Edition::midi()})
    {
        SCOPED_TRACE (edition.productName());
        PluginAudioProcessor processor (edition);
        processor.prepareToPlay (48000.0, 32);

        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        // Two flags order the threads: locked says that the other thread holds the state lock,
        // release lets it go. They are atomic because both threads touch them while running.
        std::atomic<bool> locked {false}, release {false};

        // Stands in for a restore in progress by holding the state lock for the whole of
        // processBlock. The lock is released only after that call returns, so a block that waited
        // for it would hang the test here.
        std::thread restore (
            [&]
            {
                const juce::ScopedLock lock (processor.getStateLock());
                locked = true;
                while (!release)
                    std::this_thread::yield();
            });
        while (!locked)
            std::this_thread::yield();

        // A new AudioBuffer has undefined contents, so it is zeroed before the left channel is set
        // to 1. The magnitude of that channel then reads 1 if the input went through and 0 if the
        // block was silenced.
        buffer.applyGain (0.0f);
        for (int i = 0; i < 32; ++i)
            buffer.setSample (0, i, 1.0f);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
        processor.processBlock (buffer, midi);

        // Released and joined before the checks: the thread refers to locals of this pass and to
        // the processor's lock, and destroying a std::thread that is still joinable would
        // terminate the program.
        release = true;
        restore.join();

        EXPECT_EQ (buffer.getMagnitude (0, 0, 32), edition.passesAudioThrough() ? 1.0f : 0.0f);
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (PluginAudioProcessorAudio, AllNotesOffReachesTheBlockOnEveryChannel)
{
    PluginAudioProcessor processor (Edition::midi());
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;

    // The keyboard state sees every event of the block's MIDI: a key held on each channel goes
    // off only when the block carries that channel's all-notes-off.
    auto& keyboard = processor.getKeyboardState();
    for (int channel = 1; channel <= 16; ++channel)
        keyboard.noteOn (channel, 40 + channel, 1.0f);

    // The control pass: without a request the block leaves the held keys alone, so their going off
    // in the second pass is due to the request.
    processor.processBlock (buffer, midi);
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_TRUE (keyboard.isNoteOn (channel, 40 + channel)) << "no request, channel " << channel;

    processor.requestAllNotesOff();
    // The first block may have left events in the buffer; the second starts empty, so the
    // note-offs have to come from the processor.
    midi.clear();
    processor.processBlock (buffer, midi);
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_FALSE (keyboard.isNoteOn (channel, 40 + channel)) << "channel " << channel;
}

TEST (PluginAudioProcessorAudio, ProcessingDoesNotAllocate)
{
    for (const auto edition : {Edition::midi(), Edition::audio()})
    {
        PluginAudioProcessor processor (edition);
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Reserves room up front. Otherwise adding the notes below could grow the buffer and count
        // as an allocation that processBlock did not make.
        midi.ensureSize (4096);
        processor.processBlock (buffer, midi); // first block runs every parameter's first callback

        // Recording and an all-notes-off request are switched on before counting starts, so that
        // the measured blocks take those paths too.
        processor.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (1), false);
        processor.requestAllNotesOff();

        // Constructed after all the set-up, so that it counts the loop alone.
        Testing::ScopedAllocationCounter allocations;
        // Each round adds a note-on and a note-off for a new key, 60 to 75. Clearing a MidiBuffer
        // keeps its storage, so refilling it stays within the room reserved above.
        for (int block = 0; block < 16; ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, 0.8f), 3);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block), 300);
            processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (allocations.getCount(), 0) << processor.getName();
    }
}

//==============================================================================
TEST (PluginAudioProcessorState, BlobStartsWithHeaderAndRestoresIntoAFreshInstance)
{
    PluginAudioProcessor first (Edition::midi());
    first.getParameterManager().setValue ("chord_set_semis", Core::Parameters::AttachmentValue (5), false);
    juce::MemoryBlock blob;
    first.getStateInformation (blob);

    // An assertion rather than an expectation, because the next line reads 16 bytes from the blob.
    ASSERT_GE (blob.getSize(), PluginAudioProcessor::stateHeaderSize);
    // The header is spelled out instead of taken from stateHeader, so that changing the constant
    // fails here. Data under another header is ignored, which would shut out sessions saved before
    // the change.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()), 16), "QREL30000001.001");

    PluginAudioProcessor second (Edition::midi());
    restore (second, blob);
    EXPECT_EQ (second.getParameterManager().getValue ("chord_set_semis"), 5.0f);
    // A restore leaves this mode at -1, while a processor that has restored nothing reports 0. The
    // next test uses that 0 to show that its data was not taken.
    EXPECT_EQ (second.getChordSetListViewMode(), -1);
    EXPECT_FALSE (second.getUndoManager().canUndo());

    // The same state again, the rows rebuilt from the selections holding the same chords in fresh clips.
    SavedState::expectSame (first, second);
}

TEST (PluginAudioProcessorState, IgnoresDataWithoutTheHeader)
{
    PluginAudioProcessor processor (Edition::midi());
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    // The inputs fail for different reasons: enough bytes but the wrong text, no data at all, and
    // fewer bytes than a header.
    const char junk[] = "not a state blob at all";
    processor.setStateInformation (junk, sizeof (junk));
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (junk, 3);
    // Exactly the header's length and wrong in its digits alone: both ones become twos, giving
    // QREL30000002.002. A comparison that stopped at the leading letters would let it through.
    auto wrongLast = juce::String (PluginAudioProcessor::stateHeader).replaceCharacter ('1', '2');
    processor.setStateInformation (wrongLast.toRawUTF8(), 16);
    deliverPostedCalls();

    // Comparing bytes relies on saving being repeatable: two saves with no change between them
    // must give identical blobs.
    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_EQ (processor.getChordSetListViewMode(), 0);
}

TEST (PluginAudioProcessorState, RestoredValuesAreBoundedBeforeTheCallbacksCastThem)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    // Numbers beyond the range land on its nearer end: 1e20 becomes 1 for rec_modes and -1e20
    // becomes -24 for chord_set_semis. NaN has no nearer end and must still give a usable value, 4
    // for time_sig_num. The value 3e9 is finite but does not fit a 32-bit int, so casting it
    // before bounding it would be undefined.
    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };

    // "rec_modes" is cast to an int in its callback and by the detection switches.
    const Case cases[] = {
        {"rec_modes", nan, 0.0f},
        {"rec_modes", 1.0e20, 1.0f},
        {"rec_modes", -std::numeric_limits<double>::infinity(), 0.0f},
        {"main_tabs", 3.0e9, 2.0f},
        {"chord_set_semis", -1.0e20, -24.0f},
        {"time_sig_num", nan, 4.0f},
    };

    for (const auto& c : cases)
    {
        // The stream prints any double; the framework's text of one casts it to int, undefined for NaN.
        SCOPED_TRACE (testing::Message() << c.id << " " << static_cast<double> (c.stored));

        PluginAudioProcessor processor (Edition::midi());
        // The player's first block gets the parameters' first callbacks out of the way, so what
        // runs after the restore comes from the restored values.
        HostPlayer host (processor);
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        // A ValueTree is a handle to shared data, so setting the property on the child found here
        // changes the parsed state itself. Everything else in the blob stays as it was saved.
        auto state = juce::ValueTree::readFromData (static_cast<const char*> (blob.getData())
                                                        + PluginAudioProcessor::stateHeaderSize,
                                                    blob.getSize() - PluginAudioProcessor::stateHeaderSize);
        state.getChildWithProperty ("param_name", c.id).setProperty ("param_val", c.stored, nullptr);
        juce::MemoryOutputStream changed;
        changed.write (PluginAudioProcessor::stateHeader, PluginAudioProcessor::stateHeaderSize);
        state.writeToStream (changed);

        restore (processor, changed.getMemoryBlock());
        // Parameter callbacks run within a block, so one more block is needed to take the restored
        // value through the code that casts it.
        juce::MidiBuffer none;
        host.block (none);

        EXPECT_FLOAT_EQ (processor.getParameterManager().getValue (c.id), c.expected);
        EXPECT_FALSE (processor.getMidiAnalyser().isRecording());
    }
}

TEST (PluginAudioProcessorState, AStateThatClaimsMoreThanItHoldsIsIgnored)
{
    PluginAudioProcessor processor (Edition::midi());
    // A value other than the default, so that a failed restore that reset the parameters would
    // also show in the comparison.
    processor.getParameterManager().setValue ("chord_set_semis", Core::Parameters::AttachmentValue (5), false);
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    // A binary property of 2 GB in a blob of a few bytes.
    juce::MemoryOutputStream blob;
    // Written by hand in the layout of a serialised tree: header, type, number of properties, then
    // one property. The blob stops where that property's data would begin, so its size has to be
    // checked against what is left before memory is set aside for it.
    blob.write (PluginAudioProcessor::stateHeader, PluginAudioProcessor::stateHeaderSize);
    blob.writeString ("quorel3_state");
    blob.writeCompressedInt (1);
    blob.writeString ("p");
    for (const int byte : {4, 0xff, 0xff, 0xff, 0x7f, 8})
        blob.writeByte (static_cast<char> (byte));

    restore (processor, blob.getMemoryBlock());

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (before, after);
}

TEST (PluginAudioProcessorState, AnUnreadableProjectAlertsAndKeepsTheCurrentOne)
{
    PluginAudioProcessor processor (Edition::midi());
    juce::StringArray alerts;
    // Collects the titles in place of the usual alert, so the test can count them. It refers to
    // the local list, so no alert may be raised once that list is gone.
    processor.showAlert = [&] (const juce::String& title, const juce::String&) { alerts.add (title); };
    // Kept as a bare address and compared later: the same address shows that the arrangement was
    // left alone, not rebuilt with equal contents.
    auto* mainBefore = processor.getMainArrangement();

    // The header, the root type and the Sequencer child are all well formed. The restore therefore
    // gets as far as reading the project text, and it is there that it fails.
    juce::ValueTree state ("quorel3_state");
    juce::ValueTree sequencer ("Sequencer");
    sequencer.setProperty ("Project", "%%% neither JSON nor Base64 %%%", nullptr);
    state.addChild (sequencer, -1, nullptr);
    juce::MemoryOutputStream blob;
    blob.write (PluginAudioProcessor::stateHeader, 16);
    state.writeToStream (blob);

    restore (processor, blob.getMemoryBlock());

    EXPECT_EQ (alerts, juce::StringArray ("Failed to load"));
    EXPECT_EQ (processor.getMainArrangement(), mainBefore);
    EXPECT_EQ (processor.getProject()->getArrangements().size(), allArrangements);
}

TEST (PluginAudioProcessorState, ACallPostedBeforeDestructionDoesNothingAfterIt)
{
    // A state whose project cannot be read: its restore, when it runs, raises an alert.
    juce::ValueTree state ("quorel3_state");
    juce::ValueTree sequencer ("Sequencer");
    sequencer.setProperty ("Project", "%%% neither JSON nor Base64 %%%", nullptr);
    state.addChild (sequencer, -1, nullptr);
    juce::MemoryOutputStream out;
    out.write (PluginAudioProcessor::stateHeader, 16);
    state.writeToStream (out);
    const auto blob = out.getMemoryBlock();

    // The pass with the processor alive is the control: it proves that this blob raises an alert
    // when the restore runs, so silence in the other pass means the posted call did nothing.
    for (const bool destroyFirst : {false, true})
    {
        SCOPED_TRACE (destroyFirst ? "destroyed before delivery" : "alive at delivery");
        // Declared before the processor, and so destroyed after it, because the alert callback
        // holds a reference to it.
        juce::StringArray alerts;
        auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        processor->showAlert = [&] (const juce::String& title, const juce::String&) { alerts.add (title); };

        // The product's own restores (a preset load) are posted; the host's run at once.
        processor->postStateRestore (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_TRUE (alerts.isEmpty()) << "the restore runs later, on the message thread";
        // Destroys the processor while the call is still queued. Delivery then finds nobody to
        // restore into and must not touch the freed object.
        if (destroyFirst)
            processor.reset();
        deliverPostedCalls();

        EXPECT_EQ (alerts, destroyFirst ? juce::StringArray() : juce::StringArray ("Failed to load"));
    }
}

//==============================================================================
TEST (PluginAudioProcessorDetection, RecordsPlayedChordsOnTheAnalyseTrackAndFindsTheKey)
{
    PluginAudioProcessor processor (Edition::midi());
    HostPlayer host (processor);
    processor.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);

    // The second and third chords are inversions: A, C, F and B, D, G. Their expected names are F
    // maj and G maj, so the name follows the root and not the lowest key.
    host.play ({60, 64, 67});
    host.play ({57, 60, 65});
    host.play ({59, 62, 67});
    host.play ({60, 64, 67});
    deliverPostedCalls();

    EXPECT_EQ (host.chordNamesOnAnalyseTrack(), (std::vector<std::string> {"C maj", "F maj", "G maj", "C maj"}));

    // The analysis is taken after the posted calls have been delivered. The first entry counts as
    // the detected key: the project and the Browse state must both carry its scale id.
    const auto results = processor.getLastAnalyseResults();
    ASSERT_NE (results, nullptr);
    ASSERT_FALSE (results->empty());
    EXPECT_TRUE (results->front().getScale()->getName().startsWith ("C Major"))
        << results->front().getScale()->getName();
    EXPECT_EQ (processor.getProject()->getScaleId(), results->front().getScale()->getScaleId());
    // The detected key reaches the project through the Browse state, which keeps the results.
    EXPECT_EQ (processor.getBrowse().getAnalyseResults(), results);
    EXPECT_EQ (processor.getBrowse().getSelectedScaleId(), results->front().getScale()->getScaleId());

    // Nothing is recorded once detection recording is off again.
    processor.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (0), true);
    host.play ({62, 65, 69});
    EXPECT_EQ (host.chordNamesOnAnalyseTrack().size(), 4u);
}

// The chord length chosen for previews is the length of detected chords too, and a change lays
// the detection track out anew.
TEST (PluginAudioProcessorDetection, DetectedChordsTakeTheChosenChordLength)
{
    PluginAudioProcessor processor (Edition::midi());
    HostPlayer host (processor);
    auto& parameters = processor.getParameterManager();
    const auto placed = [&processor] { return clipsOnAnalyseTrack (processor); };

    // Index 2 is two beats, 1920 in clip units. It is chosen before recording starts, so both
    // chords below are placed with it from the beginning.
    parameters.setValue ("globalPlayback_chordDuration", Core::Parameters::AttachmentValue (2), true);
    deliverPostedCalls();
    parameters.setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
    host.play ({60, 64, 67});
    host.play ({57, 60, 65});
    deliverPostedCalls();
    // The second clip begins where the first ends, though the chords were played some 27 ms apart:
    // clips are laid out by the chosen length, not by when the keys went down.
    EXPECT_EQ (placed(), (std::vector<std::pair<double, double>> {{0.0, 1920.0}, {1920.0, 1920.0}}));

    // Index 9 is 16 beats: the clips already there are re-timed back to back.
    parameters.setValue ("globalPlayback_chordDuration", Core::Parameters::AttachmentValue (9), true);
    deliverPostedCalls();
    EXPECT_EQ (placed(), (std::vector<std::pair<double, double>> {{0.0, 15360.0}, {15360.0, 15360.0}}));
    host.play ({59, 62, 67});
    deliverPostedCalls();
    // Two clips of 15360 come before it, so the third starts at 30720.
    EXPECT_EQ (placed().back(), (std::pair<double, double> {30720.0, 15360.0}));
}

// Chords heard in the audio input take the chosen chord length as played ones do.
TEST (PluginAudioProcessorDetection, ChordsDetectedFromAudioTakeTheChosenChordLength)
{
    PluginAudioProcessor processor (Edition::audio());
    HostPlayer host (processor);
    auto& parameters = processor.getParameterManager();
    juce::MidiBuffer none;
    // Chooses audio as the detection source. The block after it lets that change take effect
    // before recording is switched on, because a change of source during recording switches
    // recording off again.
    parameters.setValue ("rec_modes", Core::Parameters::AttachmentValue (1), true);
    parameters.setValue ("globalPlayback_chordDuration", Core::Parameters::AttachmentValue (2), true);
    host.block (none);
    parameters.setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
    host.block (none);
    deliverPostedCalls();
    ASSERT_TRUE (processor.getAudioAnalyser().isRecording());

    // C major then A minor, two seconds each, and a second of silence that ends the last one.
    auto samples = Core::Analysis::Testing::synthesise ({{0, {0, 4, 7}}, {9, {0, 3, 7}}}, 2.0, 48000.0);
    // Two chords of two seconds make 192000 samples; the extra second brings them to 240000. The
    // added samples are zero, as resize fills them.
    samples.resize (samples.size() + 48000);
    auto& analyser = processor.getAudioAnalyser();
    // Waits until the live engine has taken all queued samples, for at most 3000 rounds of 10 ms,
    // or 30 seconds. The timer is then called by hand, since HostPlayer ticks the MIDI analyser
    // alone. If the wait runs out the test carries on, and missing chords show in the comparison
    // at the end.
    const auto waitForAnalysis = [&analyser]
    {
        // Bounded: the analysis thread keeps pace with real time by far.
        for (int wait = 0; wait < 3000 && analyser.getLiveEngine().getNumPendingSamples() > 0; ++wait)
            juce::Thread::sleep (10);
        analyser.timerCallback();
    };

    juce::AudioBuffer<float> buffer (2, HostPlayer::blockSize);
    // Whole blocks are fed: 240000 samples give 937 of them, and the 128 left over are silence.
    // After each 64 blocks, or 16384 samples, the loop waits for the analysis, because it feeds
    // far faster than real time and would otherwise overrun the queue.
    for (size_t start = 0; start + HostPlayer::blockSize <= samples.size(); start += HostPlayer::blockSize)
    {
        // Both channels get the same signal, so mixing them to mono keeps its shape and level.
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, samples.data() + start, HostPlayer::blockSize);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // Well below the sample queue's capacity.
        if ((start / HostPlayer::blockSize) % 64 == 63)
            waitForAnalysis();
    }
    // 937 blocks are fourteen groups of 64 and 41 more; those last ones, with the silence that
    // ends the A minor chord, have not been waited for yet.
    waitForAnalysis();
    deliverPostedCalls();

    EXPECT_EQ (host.chordNamesOnAnalyseTrack(), (std::vector<std::string> {"C maj", "A min"}));
    EXPECT_EQ (clipsOnAnalyseTrack (processor),
               (std::vector<std::pair<double, double>> {{0.0, 1920.0}, {1920.0, 1920.0}}));
}

TEST (PluginAudioProcessorDetection, TheSwitchesReachTheAudioAnalyser)
{
    PluginAudioProcessor processor (Edition::audio());
    HostPlayer host (processor);
    auto& parameters = processor.getParameterManager();
    parameters.setValue ("rec_modes", Core::Parameters::AttachmentValue (1), true);
    juce::MidiBuffer none;
    host.block (none);
    parameters.setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
    host.block (none);
    deliverPostedCalls();

    // Only the analyser of the chosen source may record; if both did, a chord could be written to
    // the track twice.
    EXPECT_TRUE (processor.getAudioAnalyser().isRecording());
    EXPECT_FALSE (processor.getMidiAnalyser().isRecording());

    parameters.setValue ("detect_rec", Core::Parameters::AttachmentValue (0), true);
    host.block (none);
    deliverPostedCalls();
    EXPECT_FALSE (processor.getAudioAnalyser().isRecording());
}

TEST (PluginAudioProcessorDetection, ChangingTheDetectionSourceStopsRecording)
{
    PluginAudioProcessor processor (Edition::midi());
    HostPlayer host (processor);
    auto& parameters = processor.getParameterManager();
    parameters.setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
    juce::MidiBuffer none;
    host.block (none);
    ASSERT_TRUE (processor.getMidiAnalyser().isRecording());

    parameters.setValue ("rec_modes", Core::Parameters::AttachmentValue (1), true);
    // Callbacks run within blocks, and the one for the source switches another parameter off in
    // turn. The second block gives that follow-up change a chance to take effect.
    host.block (none);
    host.block (none);
    EXPECT_EQ (parameters.getValue ("detect_rec"), 0.0f);
    EXPECT_FALSE (processor.getMidiAnalyser().isRecording());
}

TEST (PluginAudioProcessorDetection, ARestoredRecordingOfTheSameSourceKeepsRecording)
{
    PluginAudioProcessor processor (Edition::midi());
    HostPlayer host (processor);
    juce::MemoryBlock blob;
    // Saved while nothing is being recorded, then edited to say that recording is on. The stored
    // source is therefore the one already in use.
    processor.getStateInformation (blob);

    auto tree = juce::ValueTree::readFromData (static_cast<const char*> (blob.getData()) + 16, blob.getSize() - 16);
    tree.getChildWithProperty ("param_name", "detect_rec").setProperty ("param_val", 1.0f, nullptr);
    juce::MemoryOutputStream recording;
    recording.write (PluginAudioProcessor::stateHeader, 16);
    tree.writeToStream (recording);

    // Restoring writes the source parameter again along with the rest. That must not count as a
    // change of source, which would switch recording off; two blocks run because that is how long
    // a real change is given in the test before this one.
    restore (processor, recording.getMemoryBlock());
    juce::MidiBuffer none;
    host.block (none);
    host.block (none);
    EXPECT_EQ (processor.getParameterManager().getValue ("detect_rec"), 1.0f);
    EXPECT_TRUE (processor.getMidiAnalyser().isRecording());
}

TEST (PluginAudioProcessorDetection, DetectedChordsAndKeyDetectionSurviveARestore)
{
    // Declared outside the inner scope, so that it is all that remains of the recorder once the
    // second processor is built.
    juce::MemoryBlock blob;
    {
        PluginAudioProcessor recorder (Edition::midi());
        HostPlayer host (recorder);
        recorder.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
        host.play ({57, 60, 64});
        host.play ({62, 65, 69});
        // Recording is switched off, and a block run, before saving. The restored processor then
        // starts idle and takes no chord until the test switches recording on.
        recorder.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (0), true);
        juce::MidiBuffer none;
        host.block (none);
        recorder.getStateInformation (blob);
    }

    // The state arrives before prepareToPlay, which the player's constructor calls afterwards. The
    // restored chords must survive that call and the first block.
    PluginAudioProcessor processor (Edition::midi());
    restore (processor, blob);
    HostPlayer host (processor);
    EXPECT_EQ (host.chordNamesOnAnalyseTrack(), (std::vector<std::string> {"A min", "D min"}));
    // The restored arrangements take the place of those made at construction; were they added to
    // them, the count would be higher.
    EXPECT_EQ (processor.getProject()->getArrangements().size(), allArrangements);
    EXPECT_EQ (processor.getAnalyseArrangement().lock()->getIdentifier(), "analyse");

    // The analysis binds to the restored arrangement: new chords land after the restored ones and
    // key detection follows them.
    processor.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
    host.play ({64, 68, 71});
    deliverPostedCalls();
    EXPECT_EQ (host.chordNamesOnAnalyseTrack(), (std::vector<std::string> {"A min", "D min", "E maj"}));
    ASSERT_NE (processor.getLastAnalyseResults(), nullptr);
    EXPECT_TRUE (processor.getArrangementAutoDetect()->isWatchingTrack());
    EXPECT_TRUE (processor.getAnalysisAutoDetect()->isWatchingTrack());
}

TEST (PluginAudioProcessorTest, TakesItsEditorFromTheFactoryItWasGiven)
{
    // Without a factory the processor reports no editor and returns null instead of falling back
    // to a generic one.
    PluginAudioProcessor withoutEditor (Edition::midi());
    EXPECT_FALSE (withoutEditor.hasEditor());
    EXPECT_EQ (withoutEditor.createEditor(), nullptr);

    // Records which processor the factory was called with, to show that it is handed the one asked
    // for the editor.
    PluginAudioProcessor* madeFor = nullptr;
    PluginAudioProcessor processor (Edition::midi(),
                                    [&madeFor] (PluginAudioProcessor& owner)
                                    {
                                        madeFor = &owner;
                                        return new juce::GenericAudioProcessorEditor (owner);
                                    });
    EXPECT_TRUE (processor.hasEditor());
    // The caller owns the editor. It is declared after the processor and so destroyed first, as an
    // editor must not outlive the processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (madeFor, &processor);
}

} // namespace
} // namespace Quorel::Plugin
