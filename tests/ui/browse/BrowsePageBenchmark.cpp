#include "tests/ui/browse/BrowseFixtures.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "ui/browse/BrowseComponent.h"
#include "ui/shell/MainEditorComponent.h"
#include "ui/shell/PluginEditor.h"

#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Quorel::UI::Layout::BrowseComponent;
namespace Testing = Quorel::UI::Testing;

constexpr int pageWidth = 1290, pageHeight = 447;

/** A processor whose analysis track holds the chords detected from a MIDI file of the C, Am, F, G
    progression repeated to the given number of chords, with their scale ranking done. */
struct DetectedSession
{
    explicit DetectedSession (int chords)
    {
        std::vector<Quorel::Core::Analysis::Testing::SynthChord> sequence;
        for (int i = 0; i < chords; ++i)
            sequence.push_back (Testing::progression[(size_t) i % Testing::progression.size()]);
        const auto file = folder.folder.getChildFile ("session.mid");
        Testing::writeMidiProgression (file, sequence);
        host.processor->getMidiAnalyser().analyseFile (file);
        Testing::runUntil ([this, chords] { return Testing::detectedChordNames (*host.processor).size() == chords; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    Testing::PreviewProcessor host;
    Testing::ScopedTemporaryFolder folder;
};

void paintPage (BrowseComponent& page, juce::Image& image)
{
    juce::Graphics g (image);
    page.paintEntireComponent (g, true);
}

// Opening the page as the editor does: build, load, lay out at the design size and paint once.
// 16 detected chords is a song's worth; 64 is the stress size.
void BM_BrowsePage_open (benchmark::State& state)
{
    DetectedSession session ((int) state.range (0));
    auto& processor = *session.host.processor;
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);

    for (auto _ : state)
    {
        BrowseComponent page (processor, &processor.getClipSelection(), false);
        page.setBounds (0, 0, pageWidth, pageHeight);
        page.load();
        paintPage (page, image);
        benchmark::DoNotOptimize (image.getPixelData());
        state.PauseTiming();
        page.unload();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_BrowsePage_open)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond);

// Repainting the whole open page, as after a change of the selected scale.
void BM_BrowsePage_paint (benchmark::State& state)
{
    DetectedSession session ((int) state.range (0));
    auto& processor = *session.host.processor;
    BrowseComponent page (processor, &processor.getClipSelection(), false);
    page.setBounds (0, 0, pageWidth, pageHeight);
    page.load();
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);

    for (auto _ : state)
    {
        paintPage (page, image);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    page.unload();
}
BENCHMARK (BM_BrowsePage_paint)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
using Quorel::Plugin::PluginAudioProcessor;
using Quorel::Plugin::PluginEditor;

/** The real editor on a processor of its own, shown on the desktop at the Browse page, which lists
    every library scale; counts the rankings the Browse state announces. */
struct ShownEditor : Quorel::State::Browse::Listener
{
    ShownEditor()
    {
        processor->prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<PluginEditor*> (processor->createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        Testing::runUntil ([this] { return page() != nullptr && page()->getScalePanel() != nullptr; });
        // What the new processor and editor post to themselves runs before anything is timed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        processor->getBrowse().addListener (this);
    }

    ~ShownEditor() override
    {
        processor->getBrowse().removeListener (this);
        editor->removeFromDesktop();
        editor.reset();
    }

    void analyseResultsChanged (Quorel::State::Browse::AnalyseResultsPtr) override { ++rankings; }

    BrowseComponent* page() { return editor->getMainComponent().getBrowsePage(); }

    /** The page lists the ranking announced after the given count, of that many chords. */
    bool showsRankingAfter (int rankingsBefore, size_t chords)
    {
        const auto results = processor->getBrowse().getAnalyseResults();
        if (rankings == rankingsBefore || results == nullptr || results->empty()
            || results->front().getRecordedData()->chords.size() != chords)
            return false;
        const auto& rows = page()->getScalePanel()->getMatchList().getShownRows();
        return !rows.empty() && rows.front().scale == results->front().getScale();
    }

    /** Runs the message loop in short turns until the page shows the ranking. */
    void waitForRankingAfter (int rankingsBefore, size_t chords)
    {
        const auto end = juce::Time::getMillisecondCounter() + 600000u;
        while (!showsRankingAfter (rankingsBefore, chords) && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    std::unique_ptr<PluginAudioProcessor> processor = std::make_unique<PluginAudioProcessor> (
        Quorel::Plugin::Edition::midi(), [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    std::unique_ptr<PluginEditor> editor;
    int rankings = 0;
};

/** The C, Am, F, G progression to the given number of chords, transposed by the given semitones. */
std::vector<Quorel::Core::Analysis::Testing::SynthChord> progressionOf (int chords, int semitones)
{
    std::vector<Quorel::Core::Analysis::Testing::SynthChord> sequence;
    for (int i = 0; i < chords; ++i)
    {
        auto chord = Testing::progression[(size_t) i % Testing::progression.size()];
        chord.root = (chord.root + semitones) % 12;
        sequence.push_back (chord);
    }
    return sequence;
}

// A MIDI file of N chords chosen through the Detect panel's folder button, the editor shown: from the
// choice until the page lists the ranking of all N chords. Two files, a semitone apart, take turns, so
// each choice brings other chords and empties the lane of the N chords the other brought; the lane is
// filled before the first timed choice, so that every choice does the same work however few are timed.
// The counter is the time per chord.
void BM_BrowsePage_detectMidiFileInEditor (benchmark::State& state)
{
    const auto chords = (int) state.range (0);
    ShownEditor shown;
    Testing::ScopedTemporaryFolder folder;
    std::vector<juce::File> files;
    for (const int semitones : {0, 1})
    {
        files.push_back (folder.folder.getChildFile ("chords" + juce::String (semitones) + ".mid"));
        Testing::writeMidiProgression (files.back(), progressionOf (chords, semitones));
    }

    auto* panel = shown.page()->getDetectionPanel();
    size_t turn = 0;
    const auto chooseNext = [&]
    {
        const auto file = files[turn++ % files.size()];
        panel->getFileDialog().answer =
            [file] (const Quorel::UI::Utility::FileDialog::Options&, Quorel::UI::Utility::FileDialog::Done done)
        { done (juce::URL (file)); };
        const int before = shown.rankings;
        panel->openDetectFileChooser();
        shown.waitForRankingAfter (before, (size_t) chords);
    };

    chooseNext();
    for (auto _ : state)
        chooseNext();
    state.counters["per_chord"] =
        benchmark::Counter (chords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_BrowsePage_detectMidiFileInEditor)
    ->Arg (100)
    ->Arg (400)
    ->Arg (1600)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// Playing live with Record on and the editor shown, on a lane that holds N detected chords already:
// the message thread's work for one four-note chord played at once, from the timer tick that names it
// in the header until the page lists the new ranking. median_ms and worst_ms are over the chords.
void BM_BrowsePage_playChordInEditor (benchmark::State& state)
{
    const auto onLane = (int) state.range (0);
    ShownEditor shown;
    Testing::ScopedTemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("lane.mid");
    Testing::writeMidiProgression (file, progressionOf (onLane, 0));
    auto& analyser = shown.processor->getMidiAnalyser();
    const int filled = shown.rankings;
    analyser.analyseFile (file);
    shown.waitForRankingAfter (filled, (size_t) onLane);

    analyser.setRecording (true);
    analyser.timerCallback();

    constexpr int shapes[][4] {{0, 4, 7, 11}, {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 6, 10}};
    int played = 0;
    std::vector<double> times;
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::MidiBuffer on, off;
        const int root = 48 + (played * 7) % 12;
        for (const int interval : shapes[played % 4])
        {
            on.addEvent (juce::MidiMessage::noteOn (1, root + interval, (juce::uint8) 100), 0);
            off.addEvent (juce::MidiMessage::noteOff (1, root + interval), 0);
        }
        analyser.processBlock (on);
        const int before = shown.rankings;
        ++played;
        state.ResumeTiming();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        analyser.timerCallback();
        shown.waitForRankingAfter (before, (size_t) (onLane + played));
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);

        state.PauseTiming();
        analyser.processBlock (off);
        analyser.timerCallback();
        state.ResumeTiming();
    }
    analyser.setRecording (false);
    analyser.timerCallback();
    std::sort (times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
}
BENCHMARK (BM_BrowsePage_playChordInEditor)
    ->Arg (16)
    ->Arg (400)
    ->Iterations (40)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

/** A take played through the processor as a host plays it: a thread of its own runs 512-sample blocks
    at 48 kHz in real time, with one four-note chord struck a beat at 120 bpm and held for most of it.
    Each chord's root moves a fifth, so no two chords in a row share a name. */
class HostTake
{
public:
    static constexpr int blockSize = 512, blocksPerBeat = 47, blocksHeld = 40;

    HostTake (PluginAudioProcessor& processorToPlay, int chordsToPlay) :
        processor (processorToPlay), chords (chordsToPlay), struck ((size_t) chordsToPlay)
    {
        thread = std::thread ([this] { play(); });
    }

    ~HostTake() { thread.join(); }

    static std::vector<int> notesOf (int chord)
    {
        constexpr int shapes[][4] {{0, 4, 7, 11}, {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 6, 10}};
        std::vector<int> notes;
        for (const int interval : shapes[chord % 4])
            notes.push_back (48 + (chord * 7) % 12 + interval);
        return notes;
    }

    /** How many chords were struck so far; the time of each is known from then on. */
    int getNumStruck() const noexcept { return numStruck.load (std::memory_order_acquire); }
    double getStruckTime (int chord) const { return struck[(size_t) chord]; }
    bool isDone() const noexcept { return done.load(); }

private:
    void play()
    {
        juce::AudioBuffer<float> audio (std::max (2, processor.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        const auto blockMs = 1000.0 * blockSize / 48000.0;
        auto next = juce::Time::getMillisecondCounterHiRes();

        for (int chord = 0; chord < chords; ++chord)
        {
            for (int block = 0; block < blocksPerBeat; ++block)
            {
                while (juce::Time::getMillisecondCounterHiRes() < next)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                next += blockMs;

                audio.clear();
                midi.clear();
                for (const int key : notesOf (chord))
                {
                    if (block == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
                    else if (block == blocksHeld)
                        midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
                }

                if (block == 0)
                    struck[(size_t) chord] = juce::Time::getMillisecondCounterHiRes();
                processor.processBlock (audio, midi);
                if (block == 0)
                    numStruck.store (chord + 1, std::memory_order_release);
            }
        }
        done.store (true);
    }

    PluginAudioProcessor& processor;
    const int chords;
    std::vector<double> struck;
    std::atomic<int> numStruck {0};
    std::atomic<bool> done {false};
    std::thread thread;
};

/** When the header named each chord of a take (the label's text set), and when the message loop was
    free again after it, which is when the label can be painted. Without an editor, when the analyser
    announced the chord, which is what the header would show. */
struct NamingTimes : juce::Label::Listener, Quorel::Core::Analysis::MidiAnalyser::Observer
{
    NamingTimes (PluginAudioProcessor& p, const HostTake& t, int chords) :
        processor (p), take (t), named ((size_t) chords), free ((size_t) chords)
    {
    }

    void labelTextChanged (juce::Label* label) override
    {
        if (next >= take.getNumStruck())
            return;

        const auto chord =
            Quorel::Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (HostTake::notesOf (next));
        const auto scale = processor.getBrowse().getSelectedScale();
        const auto byScale = scale != nullptr && !scale->getScaleId().rootNoteUuid.isNull()
                             && !scale->getScaleId().scaleTypeUuid.isNull();
        if (label->getText() == (byScale ? chord->getName (scale, true) : chord->getName (true)))
            record();
    }

    void onChordDetected (const std::shared_ptr<Quorel::Core::MusicTheory::Chord>& chord) override
    {
        if (next < take.getNumStruck() && chord != nullptr && chord->getMidiNotes() == HostTake::notesOf (next))
            record();
    }

    void record()
    {
        const auto chord = (size_t) next++;
        named[chord] = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::callAsync ([this, chord] { free[chord] = juce::Time::getMillisecondCounterHiRes(); });
    }

    bool isComplete() const { return next == (int) free.size() && free.back() > 0.0; }

    PluginAudioProcessor& processor;
    const HostTake& take;
    int next = 0;
    std::vector<double> named, free;
};

void reportLatencies (benchmark::State& state, const HostTake& take, const NamingTimes& times)
{
    std::vector<double> shown, named;
    for (int chord = 0; chord < times.next; ++chord)
    {
        named.push_back (times.named[(size_t) chord] - take.getStruckTime (chord));
        shown.push_back (times.free[(size_t) chord] - take.getStruckTime (chord));
    }
    std::sort (shown.begin(), shown.end());
    std::sort (named.begin(), named.end());
    state.counters["chords_named"] = (double) times.next;
    state.counters["median_ms"] = shown.empty() ? 0.0 : shown[shown.size() / 2];
    state.counters["worst_ms"] = shown.empty() ? 0.0 : shown.back();
    state.counters["median_set_ms"] = named.empty() ? 0.0 : named[named.size() / 2];
}

// The header's naming latency while playing live with Record on: from the block that strikes a chord
// until the label names it and the message loop is free to paint it. The first argument 1 shows the
// real editor at the Browse page; 0 has no editor and times the analyser's notice instead. The second is
// the chords detected on the lane before. Each chord is written to the lane and ranked over the 924
// scales as it is played.
void BM_BrowsePage_nameChordInEditor (benchmark::State& state)
{
    constexpr int played = 24;
    const bool shownEditor = state.range (0) != 0;
    const auto onLane = (int) state.range (1);
    std::unique_ptr<ShownEditor> editor;
    std::unique_ptr<PluginAudioProcessor> bare;

    if (shownEditor)
        editor = std::make_unique<ShownEditor>();
    else
    {
        bare = std::make_unique<PluginAudioProcessor> (Quorel::Plugin::Edition::midi());
        bare->prepareToPlay (48000.0, HostTake::blockSize);
    }

    auto& processor = shownEditor ? *editor->processor : *bare;
    Testing::ScopedTemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("lane.mid");
    Testing::writeMidiProgression (file, progressionOf (onLane, 0));
    auto& analyser = processor.getMidiAnalyser();
    analyser.analyseFile (file);
    Testing::runUntil ([&] { return Testing::detectedChordNames (processor).size() == onLane; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    analyser.setRecording (true);

    for (auto _ : state)
    {
        HostTake take (processor, played);
        NamingTimes times (processor, take, played);
        auto* label = shownEditor ? &editor->editor->getMainComponent().getChordLabel() : nullptr;

        if (label != nullptr)
            label->addListener (&times);
        else
            analyser.addObserver (&times);

        const auto end = juce::Time::getMillisecondCounter() + 120000u;
        while (!(take.isDone() && (times.isComplete() || juce::Time::getMillisecondCounter() > end)))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        // The notice of the last chord, posted before it was recorded.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        if (label != nullptr)
            label->removeListener (&times);
        else
            analyser.removeObserver (&times);

        reportLatencies (state, take, times);
    }
    analyser.setRecording (false);
    analyser.timerCallback();
}
BENCHMARK (BM_BrowsePage_nameChordInEditor)
    ->Args ({0, 16})
    ->Args ({1, 16})
    ->Args ({1, 400})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
