#include "detection/midi/MidiAnalyser.h"
#include "detection/AutoDetectMode.h"
#include "sequencer/observers/ScopedObserver.h"
#include "tests/detection/BrowseStandIn.h"
#include "tests/detection/DetectionFixture.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"

#include <gmock/gmock.h>

#include <thread>

namespace Quorel::Testing
{
namespace
{
using Core::Analysis::MidiAnalyser;
using ::testing::ElementsAre;

/** One MIDI event of a block: sample position, key and velocity (0 releases). */
struct Ev
{
    int sample;
    int key;
    int velocity = 100;
};

struct ChordLog : public MidiAnalyser::Observer
{
    void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& chord) override
    {
        names.push_back (chord != nullptr ? chord->getName (nullptr, false).toStdString() : std::string ("-"));
    }

    std::vector<std::string> names;
};

class MidiAnalyserTest : public DetectionFixture
{
protected:
    MidiAnalyserTest() { analyser.setArrangement (analysis); }

    static juce::MidiBuffer makeBlock (std::initializer_list<Ev> events)
    {
        juce::MidiBuffer block;

        for (const auto& e : events)
            block.addEvent (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.key, (juce::uint8) e.velocity)
                                           : juce::MidiMessage::noteOff (1, e.key),
                            e.sample);

        return block;
    }

    /** The host's audio callback with these events; the timer does not run. */
    void block (std::initializer_list<Ev> events) { analyser.processBlock (makeBlock (events)); }

    /** The events in one block, then one timer tick. */
    void play (std::initializer_list<Ev> events)
    {
        block (events);
        analyser.timerCallback();
    }

    void press (std::initializer_list<int> keys)
    {
        for (auto key : keys)
            play ({{0, key}});
    }

    void release (std::initializer_list<int> keys)
    {
        for (auto key : keys)
            play ({{0, key, 0}});
    }

    void startRecording()
    {
        analyser.setRecording (true);
        analyser.timerCallback();
    }

    void stopRecording()
    {
        analyser.setRecording (false);
        analyser.timerCallback();
    }

    std::vector<std::string> chordNamesOnTrack() const
    {
        std::vector<std::string> names;

        for (const auto uid : analysisTrack()->getClipUids())
            names.push_back (analysis->getClip (uid)->getNoteSequence()->getChordName (false));

        return names;
    }

    MidiAnalyser analyser {&undoManager};
};

//==============================================================================
TEST_F (MidiAnalyserTest, HostPlayedProgressionBecomesChordClipsAndAKey)
{
    BrowseStandIn browse (undoManager);
    Suggest::AutoDetectMode keyDetection (analysis, &browse, &undoManager);
    keyDetection.setAttachOnly (true);
    keyDetection.setEnabled (true);
    runMessageLoop();

    startRecording();

    // C major, rolled over two blocks; the timer runs between blocks as it does in a host.
    block ({{100, 60}, {130, 64}});
    block ({{20, 67}});
    analyser.timerCallback();

    // Legato change to F major in one block: the releases come first on the same sample.
    block ({{0, 60, 0}, {0, 64, 0}, {0, 67, 0}, {0, 65}, {0, 69}, {0, 72}});
    block ({});
    analyser.timerCallback();

    // G major after a pause, C major again.
    block ({{200, 65, 0}, {210, 69, 0}, {220, 72, 0}});
    block ({{300, 67}, {300, 71}, {300, 74}});
    analyser.timerCallback();
    block ({{10, 67, 0}, {10, 71, 0}, {10, 74, 0}, {480, 60}, {490, 64}, {500, 67}});
    analyser.timerCallback();
    play ({{0, 60, 0}, {0, 64, 0}, {0, 67, 0}});

    stopRecording();
    keyDetection.handleUpdateNowIfNeeded();

    // A clip started by the chord's first note grows into the full chord and takes its name.
    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj", 0.0, 3840.0, {60, 64, 67}},
                                                   PlacedClip {"F maj", 3840.0, 3840.0, {65, 69, 72}},
                                                   PlacedClip {"G maj", 7680.0, 3840.0, {67, 71, 74}},
                                                   PlacedClip {"C maj", 11520.0, 3840.0, {60, 64, 67}}));
    EXPECT_THAT (chordNamesOnTrack(), ElementsAre ("C maj", "F maj", "G maj", "C maj"));

    EXPECT_EQ (browse.getSelectedScaleName(), "C Major scale");

    // The whole recording is one undo step.
    EXPECT_EQ (undoManager.getUndoDescription(), MidiAnalyser::recordingTransactionName);
    undoManager.undo();
    EXPECT_TRUE (analysisTrack()->getClipUids().empty());
    EXPECT_TRUE (analysis->getClips().empty());
}

TEST_F (MidiAnalyserTest, NewestChordCountsForKeyDetectionAsSoonAsItIsPlaced)
{
    BrowseStandIn browse (undoManager);
    Suggest::AutoDetectMode keyDetection (analysis, &browse, &undoManager);
    keyDetection.setAttachOnly (true);
    keyDetection.setEnabled (true);
    runMessageLoop();
    startRecording();

    // The first clip alone already gives results: its notes were set before it was placed.
    play ({{0, 57}, {0, 60}, {0, 64}});
    keyDetection.handleUpdateNowIfNeeded();
    ASSERT_NE (browse.analyseResults, nullptr);
    ASSERT_FALSE (browse.analyseResults->empty());
    EXPECT_EQ (browse.analyseResults->front().getRecordedData()->chords.size(), 1u);
    EXPECT_FALSE (browse.analyseResults->front().getRecordedData()->chords.front()->isRest());

    play ({{0, 57, 0}, {0, 60, 0}, {0, 64, 0}});
    play ({{0, 62}, {0, 65}, {0, 69}});
    keyDetection.handleUpdateNowIfNeeded();

    const auto& chords = browse.analyseResults->front().getRecordedData()->chords;
    ASSERT_EQ (chords.size(), 2u);
    EXPECT_EQ (chords.back()->getMidiNotes().front(), 62);
}

TEST_F (MidiAnalyserTest, AChordPlayedNoteByNoteIsRankedWithAllItsNotes)
{
    BrowseStandIn browse (undoManager);
    Suggest::AutoDetectMode keyDetection (analysis, &browse, &undoManager);
    keyDetection.setAttachOnly (true);
    keyDetection.setEnabled (true);
    runMessageLoop();
    startRecording();

    // C, Am, F, G, each pressed one key at a time as a hand or a file's events give them: the clip
    // starts on the first key and grows with the others.
    for (const auto& chord : std::vector<std::vector<int>> {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}})
    {
        for (const auto key : chord)
            play ({{0, key}});
        for (const auto key : chord)
            play ({{0, key, 0}});
    }
    keyDetection.handleUpdateNowIfNeeded();

    ASSERT_NE (browse.analyseResults, nullptr);
    ASSERT_FALSE (browse.analyseResults->empty());
    const auto& best = browse.analyseResults->front();
    std::vector<std::string> ranked;
    for (const auto& chord : best.getRecordedData()->chords)
        ranked.push_back (chord->getName (nullptr, false).toStdString());
    EXPECT_THAT (ranked, ElementsAre ("C maj", "A min", "F maj", "G maj"));
    EXPECT_EQ (best.getNumNotesInScale(), 7);
    EXPECT_EQ (best.getRecordedData()->notes.size(), 7u);
    EXPECT_EQ (best.getNumFittingChords(), 4);
    EXPECT_EQ (best.getMultiNoteChords(), 4);
    EXPECT_THAT (browse.getSelectedScaleName(), ::testing::AnyOf ("C Major scale", "A Minor scale"));
}

//==============================================================================
TEST_F (MidiAnalyserTest, NoteOnDecidesBetweenNewGrownAndUnchangedChord)
{
    struct Step
    {
        int key;
        bool pressed;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::vector<int>> expectedKeys;
        // Each clip is named after the chord it holds, whatever note started it.
        std::vector<std::string> expectedNames;
    };

    const std::vector<Case> cases {
        {"notes added one by one grow one clip", {{60, true}, {64, true}, {67, true}}, {{60, 64, 67}}, {"C maj"}},
        {"the same triad after a full release starts a second clip",
         {{60, true},
          {64, true},
          {67, true},
          {60, false},
          {64, false},
          {67, false},
          {60, true},
          {64, true},
          {67, true}},
         {{60, 64, 67}, {60, 64, 67}},
         {"C maj", "C maj"}},
        {"a note moved to another octave is a new chord",
         {{60, true}, {64, true}, {67, true}, {67, false}, {79, true}},
         {{60, 64, 67}, {60, 64, 79}},
         {"C maj", "C maj"}},
        {"a note replaced by a new pitch class is a new chord",
         {{60, true}, {64, true}, {67, true}, {67, false}, {69, true}},
         {{60, 64, 67}, {60, 64, 69}},
         {"C maj", "A min"}},
        {"a note replaced by a pitch class still held changes nothing",
         {{60, true}, {64, true}, {67, true}, {67, false}, {72, true}},
         {{60, 64, 67}},
         {"C maj"}},
        {"a note pressed again after a partial release changes nothing",
         {{60, true}, {64, true}, {67, true}, {64, false}, {64, true}},
         {{60, 64, 67}},
         {"C maj"}},
        {"a chord rolled from the top grows into its name",
         {{67, true}, {64, true}, {60, true}},
         {{60, 64, 67}},
         {"C maj"}},
        {"a seventh added to a held triad renames the clip",
         {{57, true}, {60, true}, {64, true}, {67, true}},
         {{57, 60, 64, 67}},
         {"A min7"}},
        {"a single held note keeps the unison name", {{62, true}}, {{62}}, {"D Unison"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh analysis track for each case.
        for (const auto uid : analysisTrack()->getClipUids())
            analysis->deleteClip (uid, quiet);

        startRecording();

        for (const auto& step : c.steps)
            play ({{0, step.key, step.pressed ? 100 : 0}});

        stopRecording();

        std::vector<std::vector<int>> keys;
        std::vector<std::string> names;
        std::vector<double> starts;

        for (const auto& clip : clipsOn (*analysis))
        {
            keys.push_back (clip.keys);
            names.push_back (clip.name);
            starts.push_back (clip.start);
        }

        EXPECT_EQ (keys, c.expectedKeys);
        EXPECT_EQ (names, c.expectedNames);

        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ (starts[i], (double) i * 3840.0);
    }
}

TEST_F (MidiAnalyserTest, ObserversHearEveryChordChangeAndTheSilence)
{
    ChordLog log;
    const Core::Sequencer::ScopedObserver<ChordLog, MidiAnalyser> registration (log, analyser);

    press ({60, 64, 67});
    release ({67});
    release ({60, 64});

    // A controller while nothing is held tells of silence again.
    juce::MidiBuffer controller;
    controller.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    analyser.processBlock (controller);
    analyser.timerCallback();

    // All notes off empties the held notes.
    press ({62, 65});
    juce::MidiBuffer allOff;
    allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    analyser.processBlock (allOff);
    analyser.timerCallback();

    EXPECT_THAT (log.names, ElementsAre ("C Unison", "C maj(no5)", "C maj", "C maj(no5)", "E Unison", "-", "-",
                                         "D Unison", "D min(no5)", "-"));

    // Without recording nothing was written.
    EXPECT_TRUE (analysis->getClips().empty());
}

//==============================================================================
TEST_F (MidiAnalyserTest, ChordsAfterAChordLengthChangeFollowTheTrackContent)
{
    startRecording();

    for (const auto root : {60, 65, 67})
    {
        play ({{0, root}, {0, root + 4}, {0, root + 7}});
        play ({{0, root, 0}, {0, root + 4, 0}, {0, root + 7, 0}});
    }

    analyser.setChordLength (2.0f);

    // Played one note at a time: the chord starts a clip and then grows it.
    press ({57, 60});
    press ({64});

    stopRecording();

    // Counting clips would place the new one at 3 x 1920 = 5760, inside the second clip, and growing
    // the last clip by start would then rewrite the third.
    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj", 0.0, 3840.0, {60, 64, 67}},
                                                   PlacedClip {"F maj", 3840.0, 3840.0, {65, 69, 72}},
                                                   PlacedClip {"G maj", 7680.0, 3840.0, {67, 71, 74}},
                                                   PlacedClip {"A min", 11520.0, 1920.0, {57, 60, 64}}));
}

TEST_F (MidiAnalyserTest, GrowingEditsOnlyTheClipTheChordStarted)
{
    startRecording();
    play ({{0, 60}});

    // The user moves another clip behind the one being recorded.
    const auto other = makeChordClip (*analysis, {50, 54});
    analysisTrack()->attachClip (other->getUid(), 20000.0, 960.0, quiet);

    play ({{0, 64}});
    stopRecording();

    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj(no5)", 0.0, 3840.0, {60, 64}},
                                                   PlacedClip {"clip", 20000.0, 960.0, {50, 54}}));
}

//==============================================================================
TEST_F (MidiAnalyserTest, EachRecordingIsOneUndoStepAndEndsItsScope)
{
    startRecording();
    play ({{0, 60}});
    play ({{0, 60, 0}});
    play ({{0, 62}});
    play ({{0, 62, 0}});

    // Switching on again starts a fresh step.
    startRecording();
    play ({{0, 64}});
    play ({{0, 64, 0}});
    stopRecording();

    EXPECT_EQ (analysisTrack()->getClipUids().size(), 3u);
    undoManager.undo();
    EXPECT_EQ (analysisTrack()->getClipUids().size(), 2u);
    undoManager.undo();
    EXPECT_TRUE (analysisTrack()->getClipUids().empty());
    undoManager.redo();
    undoManager.redo();

    // Switched on and off before the timer ran: no scope is left open to swallow later edits.
    analyser.setRecording (true);
    analyser.setRecording (false);
    analyser.timerCallback();
    analyser.timerCallback();
    EXPECT_FALSE (undoManager.getOpenTransaction().has_value());

    analysis->createTrack ({false, "later edit", {}, false}, {});
    EXPECT_NE (undoManager.getUndoDescription(), MidiAnalyser::recordingTransactionName);
    undoManager.undo();
    EXPECT_EQ (analysisTrack()->getClipUids().size(), 3u);
}

TEST_F (MidiAnalyserTest, FollowsTheDetectionSwitchesOfTheProcessor)
{
    struct Switches : public Core::Analysis::DetectionParameters
    {
        float getDetectRecValue() const override { return detectRec; }
        int getRecordingModeIndex() const override { return mode; }

        float detectRec = 0.0f;
        int mode = detectMidi;
    };

    struct Case
    {
        float detectRec;
        int mode;
        bool recording;
    };

    constexpr Case cases[] {{1.0f, Switches::detectMidi, true},
                            {1.0f, Switches::detectAudio, false},
                            {0.0f, Switches::detectMidi, false},
                            {0.5f, Switches::detectMidi, false}};

    Switches switches;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.detectRec << " / " << c.mode);
        switches.detectRec = c.detectRec;
        switches.mode = c.mode;
        analyser.updateRecording (switches);
        analyser.timerCallback();
        EXPECT_EQ (analyser.isRecording(), c.recording);
    }
}

TEST_F (MidiAnalyserTest, WritesNothingWithoutATarget)
{
    ChordLog log;
    const Core::Sequencer::ScopedObserver<ChordLog, MidiAnalyser> registration (log, analyser);
    startRecording();

    analyser.setArrangement ({});
    press ({60});
    release ({60});

    auto bare = project.createArrangement ({"", "bare", true, true}, quiet);
    analyser.setArrangement (bare);
    press ({62});

    EXPECT_TRUE (analysis->getClips().empty());
    EXPECT_TRUE (bare->getClips().empty());
    EXPECT_THAT (log.names, ElementsAre ("C Unison", "-", "D Unison"));
}

//==============================================================================
TEST_F (MidiAnalyserTest, AudioThreadFeedDoesNotAllocate)
{
    ChordLog log;
    const Core::Sequencer::ScopedObserver<ChordLog, MidiAnalyser> registration (log, analyser);

    juce::MidiBuffer midi;
    const juce::uint8 sysex[] {0x7e, 0x7f, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a};

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 30);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 40);

    long allocations = 0;

    std::thread audioThread (
        [&]
        {
            const ScopedAllocationCounter counter;

            for (auto i = 0; i < 100; ++i)
                analyser.processBlock (midi);

            allocations = counter.getCount();
        });
    audioThread.join();

    EXPECT_EQ (allocations, 0);

    analyser.timerCallback();
    ASSERT_EQ (log.names.size(), 300u);
    EXPECT_THAT (std::vector<std::string> (log.names.begin(), log.names.begin() + 6),
                 ElementsAre ("C Unison", "C maj(no5)", "E Unison", "C maj(no5)", "C maj(no5)", "E Unison"));

    // Copying a system-exclusive message would take heap memory, so the feed leaves it out: with
    // nothing held, any queued event would announce the silence again, as the controller does.
    play ({{0, 64, 0}});
    log.names.clear();

    juce::MidiBuffer sysexOnly, controllerOnly;
    sysexOnly.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 0);
    controllerOnly.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);

    analyser.processBlock (sysexOnly);
    analyser.timerCallback();
    EXPECT_TRUE (log.names.empty());

    analyser.processBlock (controllerOnly);
    analyser.timerCallback();
    EXPECT_THAT (log.names, ElementsAre ("-"));
}

TEST_F (MidiAnalyserTest, AFullQueueDropsAndCountsTheEventsItCannotTake)
{
    struct Tally : public MidiAnalyser::Observer
    {
        void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& chord) override
        {
            ++(chord != nullptr ? chords : silences);
        }

        int chords = 0, silences = 0;
    };

    Tally tally;
    const Core::Sequencer::ScopedObserver<Tally, MidiAnalyser> registration (tally, analyser);

    // Releases with nothing held each tell of silence, so the drain reports every event it saw.
    constexpr int eventsPerBlock = 4096;
    juce::MidiBuffer releases;

    for (auto i = 0; i < eventsPerBlock; ++i)
        releases.addEvent (juce::MidiMessage::noteOff (1, 60), i);

    // One slot stays free: the last release of the last block finds the queue full.
    for (auto queued = 0; queued < MidiAnalyser::queueCapacity; queued += eventsPerBlock)
        analyser.processBlock (releases);

    EXPECT_EQ (analyser.getNumDroppedEvents(), 1u);

    block ({{0, 60}});
    EXPECT_EQ (analyser.getNumDroppedEvents(), 2u);

    analyser.timerCallback();
    EXPECT_EQ (tally.silences, MidiAnalyser::queueCapacity - 1);
    EXPECT_EQ (tally.chords, 0);

    // Drained, the queue takes events again.
    play ({{0, 62}});
    EXPECT_EQ (tally.chords, 1);
    EXPECT_EQ (analyser.getNumDroppedEvents(), 2u);
}

TEST_F (MidiAnalyserTest, EventsWithDataBytesOutOfRangeOrMissingAreSkipped)
{
    // A note number of 128 or more once reached the 128-note set, which threw and ended the process.
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> bytes;
    };

    const std::vector<Case> cases {
        {"note-on of note 128", {0x90, 128, 100}},
        {"note-on of note 255", {0x91, 255, 100}},
        {"note-off of note 200", {0x80, 200, 0}},
        {"note-on of velocity 128", {0x90, 62, 128}},
        {"note-on cut short", {0x90, 64}},
        {"release by velocity 0 of note 160", {0x90, 160, 0}},
        {"all notes off on controller 251", {0xb0, 251, 0}},
    };

    ChordLog log;
    const Core::Sequencer::ScopedObserver<ChordLog, MidiAnalyser> registration (log, analyser);
    startRecording();
    press ({64});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.names.clear();

        juce::MidiBuffer midi;
        midi.addEvent (c.bytes.data(), (int) c.bytes.size(), 0);
        analyser.processBlock (midi);

        EXPECT_NO_THROW (analyser.timerCallback());
        EXPECT_TRUE (log.names.empty());
    }

    // E is still the only note held; the next note grows its clip.
    log.names.clear();
    press ({67});
    stopRecording();
    EXPECT_THAT (log.names, ElementsAre ("E min(no5)"));
    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"E min(no5)", 0.0, 3840.0, {64, 67}}));
}

TEST_F (MidiAnalyserTest, ChordsFoundOffTheMessageThreadArePostedAndDroppedOnceTheAnalyserIsGone)
{
    ChordLog log;
    auto transient = std::make_unique<MidiAnalyser> (&undoManager);
    const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 63, 67});

    {
        const Core::Sequencer::ScopedObserver<ChordLog, MidiAnalyser> registration (log, *transient);
        std::thread ([&] { transient->notifyChordDetected (chord); }).join();
        EXPECT_TRUE (log.names.empty());
        runMessageLoop();
        EXPECT_THAT (log.names, ElementsAre ("C min"));
    }

    std::thread ([&] { transient->notifyChordDetected (chord); }).join();
    transient.reset();
    runMessageLoop();
    EXPECT_EQ (log.names.size(), 1u);
}

//==============================================================================
class MidiFileAnalysisTest : public MidiAnalyserTest
{
protected:
    struct FileNote
    {
        int tick;
        int key;
        int length;
    };

    /** C, F and G major in turn, each starting on the tick the last one ends. */
    inline static const std::vector<FileNote> triadsOnTheBeat {{0, 60, 480},   {0, 64, 480},   {0, 67, 480},
                                                               {480, 65, 480}, {480, 69, 480}, {480, 72, 480},
                                                               {960, 67, 480}, {960, 71, 480}, {960, 74, 480}};

    /** Each note's note-on is written before the note-offs of its tick, the order a file may have. */
    static juce::MidiMessageSequence makeTrack (const std::vector<FileNote>& notes)
    {
        juce::MidiMessageSequence track;

        for (const auto& n : notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) 90), n.tick);
            track.addEvent (juce::MidiMessage::noteOff (1, n.key), n.tick + n.length);
        }

        track.sort();
        return track;
    }

    juce::File writeFile (const std::vector<juce::MidiMessageSequence>& tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);

        for (const auto& track : tracks)
            file.addTrack (track);

        const auto target = temporaryFolder.getChildFile ("file" + juce::String (fileCount++) + ".mid");
        juce::FileOutputStream out (target);
        file.writeTo (out);
        return target;
    }

    void TearDown() override { temporaryFolder.deleteRecursively(); }

    juce::File temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                     .getChildFile ("quorel-midi-" + juce::Uuid().toString());
    int fileCount = 0;
};

TEST_F (MidiFileAnalysisTest, BusiestTrackIsAnalysedWithReleasesBeforeOnsetsOfOneTick)
{
    temporaryFolder.createDirectory();

    // Two equally busy tracks: the first wins. Its chords change on the beat, on the same tick.
    const auto first = makeTrack (triadsOnTheBeat);
    const auto second = makeTrack ({{0, 50, 100},
                                    {0, 53, 100},
                                    {0, 57, 100},
                                    {200, 40, 10},
                                    {300, 41, 10},
                                    {400, 42, 10},
                                    {500, 43, 10},
                                    {600, 44, 10},
                                    {700, 45, 10}});
    const auto sparse = makeTrack ({{0, 30, 10}});

    // Clips already on the arrangement, on the track or not, are replaced.
    const auto old = makeChordClip (*analysis, {40, 44});
    analysisTrack()->attachClip (old->getUid(), 0.0, 3840.0, quiet);
    makeChordClip (*analysis, {41});

    startRecording();
    ASSERT_TRUE (analyser.analyseFile (writeFile ({sparse, first, second})));

    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj", 0.0, 3840.0, {60, 64, 67}},
                                                   PlacedClip {"F maj", 3840.0, 3840.0, {65, 69, 72}},
                                                   PlacedClip {"G maj", 7680.0, 3840.0, {67, 71, 74}}));
    EXPECT_EQ (analysis->getClips().size(), 3u);

    // The file's clips are one undo step, and the analysis left recording off.
    EXPECT_EQ (undoManager.getUndoDescription(), MidiAnalyser::fileTransactionName);
    EXPECT_FALSE (analyser.isRecording());
    EXPECT_FALSE (undoManager.getOpenTransaction().has_value());

    // Live notes afterwards are not recorded.
    press ({62});
    EXPECT_EQ (analysis->getClips().size(), 3u);
}

// A chord is written once, complete, not grown note by note: a clip placed with its first note only
// was laid out, and ranked, again for every note that followed. A file's clips all come in one batch, so
// the views and the note sequences go over them once, at its end.
TEST_F (MidiFileAnalysisTest, EachChordIsPlacedWithAllItsNotesAndAFileInOneBatch)
{
    temporaryFolder.createDirectory();

    struct Placements : Track::Observer
    {
        Placements (Arrangement& a, Core::Sequencer::UndoManager& u) : arrangement (a), undo (u) {}

        void onClipAttached (Track&, unsigned int uid) override
        {
            keys.push_back (keysOf (*arrangement.getClip (uid)->getNoteSequence()));
            batched.push_back (undo.isBatching());
        }

        Arrangement& arrangement;
        Core::Sequencer::UndoManager& undo;
        std::vector<std::vector<int>> keys;
        std::vector<bool> batched;
    };

    const std::vector<std::vector<int>> triads {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}};
    const auto file = writeFile ({makeTrack (triadsOnTheBeat)});

    struct Case
    {
        const char* name;
        bool fromFile;
    };

    for (const auto& c : {Case {"a file", true}, Case {"chords played live, each in one block", false}})
    {
        SCOPED_TRACE (c.name);
        for (const auto uid : analysisTrack()->getClipUids())
            analysis->deleteClip (uid, quiet);

        Placements placed (*analysis, undoManager);
        const Core::Sequencer::ScopedObserver<Placements, Track> registration (placed, *analysisTrack());

        if (c.fromFile)
            ASSERT_TRUE (analyser.analyseFile (file));
        else
        {
            startRecording();
            for (const auto& triad : triads)
            {
                play ({{0, triad[0]}, {0, triad[1]}, {0, triad[2]}});
                play ({{0, triad[0], 0}, {0, triad[1], 0}, {0, triad[2], 0}});
            }
            stopRecording();
        }

        EXPECT_EQ (placed.keys, triads);
        EXPECT_EQ (placed.batched, std::vector<bool> (3, c.fromFile));
        EXPECT_THAT (chordNamesOnTrack(), ElementsAre ("C maj", "F maj", "G maj"));
    }
}

TEST_F (MidiFileAnalysisTest, LiveEventsDuringAFileAnalysisAreDroppedAndCounted)
{
    temporaryFolder.createDirectory();

    // Plays a block the moment the file's first chord is announced, while the analysis holds the queue.
    struct LiveInput : public MidiAnalyser::Observer
    {
        LiveInput (MidiAnalyser& a, juce::MidiBuffer b) : analyser (a), block (std::move (b)) {}

        void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>&) override
        {
            if (!played)
                analyser.processBlock (block);

            played = true;
        }

        MidiAnalyser& analyser;
        juce::MidiBuffer block;
        bool played = false;
    };

    LiveInput live (analyser, makeBlock ({{0, 50}, {10, 53}}));
    const Core::Sequencer::ScopedObserver<LiveInput, MidiAnalyser> liveRegistration (live, analyser);

    ASSERT_TRUE (analyser.analyseFile (writeFile ({makeTrack ({{0, 60, 480}, {0, 64, 480}})})));
    ASSERT_TRUE (live.played);
    EXPECT_EQ (analyser.getNumDroppedEvents(), 2u);
    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj(no5)", 0.0, 3840.0, {60, 64}}));

    // Nothing of the live block waits in the queue either.
    ChordLog log;
    const Core::Sequencer::ScopedObserver<ChordLog, MidiAnalyser> registration (log, analyser);
    analyser.timerCallback();
    EXPECT_TRUE (log.names.empty());
}

TEST_F (MidiFileAnalysisTest, UnreadableFilesFailAndStopARunningRecording)
{
    temporaryFolder.createDirectory();

    const auto notMidi = temporaryFolder.getChildFile ("text.mid");
    notMidi.replaceWithText ("not a MIDI file");

    const auto cases = {temporaryFolder.getChildFile ("missing.mid"), notMidi, writeFile ({})};

    for (const auto& file : cases)
    {
        SCOPED_TRACE (file.getFileName());

        startRecording();
        play ({{0, 60}});
        const auto clipsBefore = analysis->getClips().size();

        EXPECT_FALSE (analyser.analyseFile (file));
        EXPECT_FALSE (analyser.isRecording());
        EXPECT_FALSE (undoManager.getOpenTransaction().has_value());
        EXPECT_EQ (analysis->getClips().size(), clipsBefore);

        // The held note was forgotten: pressing another one is a fresh chord, not recorded.
        analyser.timerCallback();
        play ({{0, 64}});
        EXPECT_EQ (analysis->getClips().size(), clipsBefore);
        play ({{0, 60, 0}, {0, 64, 0}});
    }
}

TEST_F (MidiFileAnalysisTest, EventsOfAFileWithDataBytesOutOfRangeAreSkipped)
{
    temporaryFolder.createDirectory();

    // Written byte by byte: the framework's writer and reader pass such bytes on as they are.
    const std::vector<std::uint8_t> events {
        0x00, 0x90, 0x3c, 0x5a, // C4
        0x00, 0x90, 0xc8, 0x5a, // a note number of 200
        0x00, 0x90, 0x40, 0x5a, // E4
        0x00, 0x90, 0x43, 0xff, // G4 with a velocity of 255
        0x00, 0xb0, 0xfb, 0x00, // a controller number of 251
        0x00, 0x90, 0x43, 0x5a, // G4
        0x83, 0x60, 0x80, 0x3c, 0x40, 0x00, 0x80, 0x40, 0x40, 0x00, 0x80, 0x43, 0x40, 0x00, 0x90, 0x41, 0x5a,
        0x00, 0x90, 0x45, 0x5a, 0x00, 0x90, 0x48, 0x5a, // F4 A4 C5
        0x00, 0x80, 0xb0, 0x40,                         // a note-off for note 176
        0x83, 0x60, 0x80, 0x41, 0x40, 0x00, 0x80, 0x45, 0x40, 0x00, 0x80, 0x48, 0x40, 0x00, 0xff, 0x2f, 0x00};

    juce::MemoryOutputStream bytes;
    bytes.write ("MThd", 4);
    bytes.writeIntBigEndian (6);
    bytes.writeShortBigEndian (0);
    bytes.writeShortBigEndian (1);
    bytes.writeShortBigEndian (480);
    bytes.write ("MTrk", 4);
    bytes.writeIntBigEndian ((int) events.size());
    bytes.write (events.data(), events.size());

    const auto file = temporaryFolder.getChildFile ("bad-bytes.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

    ASSERT_TRUE (analyser.analyseFile (file));
    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj", 0.0, 3840.0, {60, 64, 67}},
                                                   PlacedClip {"F maj", 3840.0, 3840.0, {65, 69, 72}}));
}

TEST_F (MidiFileAnalysisTest, FilesLargerThanTheLimitAreNotRead)
{
    temporaryFolder.createDirectory();

    // A well-formed file of one C4 struck again and again, just over the limit.
    const std::uint8_t strike[] {0x00, 0x90, 0x3c, 0x5a, 0x00, 0x80, 0x3c, 0x40};
    const auto strikes = (size_t) MidiAnalyser::maxFileSize / sizeof (strike);

    juce::MemoryOutputStream bytes;
    bytes.write ("MThd", 4);
    bytes.writeIntBigEndian (6);
    bytes.writeShortBigEndian (0);
    bytes.writeShortBigEndian (1);
    bytes.writeShortBigEndian (480);
    bytes.write ("MTrk", 4);
    bytes.writeIntBigEndian ((int) (strikes * sizeof (strike)));
    for (size_t i = 0; i < strikes; ++i)
        bytes.write (strike, sizeof (strike));

    const auto file = temporaryFolder.getChildFile ("huge.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
    ASSERT_GT (file.getSize(), MidiAnalyser::maxFileSize);

    EXPECT_FALSE (analyser.analyseFile (file));
    EXPECT_TRUE (analysis->getClips().empty());
}

} // namespace
} // namespace Quorel::Testing
