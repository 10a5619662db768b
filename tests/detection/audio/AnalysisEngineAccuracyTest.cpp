#include "detection/audio/AnalysisEngine.h"
#include "tests/detection/audio/EngineTestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <ostream>

// Accuracy on rendered instruments: chord progressions are written as MIDI files, rendered with fluidsynth
// and the General MIDI sound font into a temporary folder, and analysed through the file path and through
// the live path. A segment counts as found when the aligned detected chord has its root and quality.
namespace Quorel::Core::Analysis
{
namespace
{
constexpr const char* soundFontPath = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct TruthChord
{
    int root;
    const char* quality; // "maj", "min", "7", "maj7" or "min7"
};

const std::vector<TruthChord> triads {
    {0, "maj"}, {9, "min"}, {5, "maj"}, {2, "min"},  {10, "maj"}, {7, "min"},  {3, "maj"},  {0, "min"},
    {8, "maj"}, {5, "min"}, {1, "maj"}, {10, "min"}, {6, "maj"},  {3, "min"},  {11, "maj"}, {8, "min"},
    {4, "maj"}, {1, "min"}, {9, "maj"}, {6, "min"},  {2, "maj"},  {11, "min"}, {7, "maj"},  {4, "min"},
};

const std::vector<TruthChord> sevenths {
    {0, "maj7"}, {9, "min7"}, {2, "7"},    {7, "maj7"}, {4, "min7"}, {9, "7"},    {2, "maj7"},  {11, "min7"},
    {4, "7"},    {9, "maj7"}, {6, "min7"}, {11, "7"},   {4, "maj7"}, {1, "min7"}, {6, "7"},     {11, "maj7"},
    {8, "min7"}, {1, "7"},    {6, "maj7"}, {3, "min7"}, {8, "7"},    {1, "maj7"}, {10, "min7"}, {3, "7"},
};

std::vector<int> intervalsOf (const juce::String& quality)
{
    static const std::map<juce::String, std::vector<int>> table {
        {"maj", {0, 4, 7}}, {"min", {0, 3, 7}}, {"7", {0, 4, 7, 10}}, {"maj7", {0, 4, 7, 11}}, {"min7", {0, 3, 7, 10}},
    };
    return table.at (quality);
}

/** The root in the bass (C2 to B2) and the chord tones in close position between G3 and F#4. */
std::vector<int> voicing (const TruthChord& chord)
{
    std::vector<int> notes {36 + chord.root};
    std::vector<int> upper;

    for (const auto interval : intervalsOf (chord.quality))
        upper.push_back (55 + (chord.root + interval + 5) % 12);

    std::sort (upper.begin(), upper.end());
    notes.insert (notes.end(), upper.begin(), upper.end());
    return notes;
}

/** The third, fifth and seventh a chord type's formula holds: "maj7" gives { "3", "5", "7" }. */
struct Quality
{
    juce::String third, fifth, seventh;
    bool operator== (const Quality&) const = default;
};

Quality qualityOfFormula (const juce::StringArray& formula)
{
    const auto any = [&formula] (std::initializer_list<const char*> steps)
    { return std::any_of (steps.begin(), steps.end(), [&formula] (auto step) { return formula.contains (step); }); };

    Quality quality;
    quality.third = any ({"3"}) ? "3" : any ({"b3"}) ? "b3" : any ({"2", "4"}) ? "sus" : "";
    quality.fifth = any ({"b5"}) ? "b5" : any ({"#5"}) ? "#5" : "5";
    quality.seventh = any ({"7"}) ? "7" : any ({"b7"}) ? "b7" : any ({"bb7", "6"}) ? "6" : "";
    return quality;
}

Quality qualityOfTruth (const TruthChord& chord)
{
    const juce::String name (chord.quality);
    return {name.startsWith ("min") ? "b3" : "3", "5", name == "maj7" ? "7" : name.endsWith ("7") ? "b7" : ""};
}

/** Found segments: the largest number of truth chords that an order-keeping alignment pairs with a
    detected chord matching it. */
int alignedMatches (const std::vector<TruthChord>& truth, const std::vector<AnalysisEngine::ChordPtr>& detected,
                    bool withSeventh)
{
    const auto matches = [withSeventh] (const TruthChord& t, const AnalysisEngine::ChordPtr& d)
    {
        if (d == nullptr || d->getRoot() == nullptr || d->getRoot()->pitchClass != t.root)
            return false;

        auto a = qualityOfTruth (t), b = qualityOfFormula (d->getType()->formula);
        if (!withSeventh)
            a.seventh = b.seventh = {};
        return a == b;
    };

    std::vector<std::vector<int>> best (truth.size() + 1, std::vector<int> (detected.size() + 1, 0));

    for (size_t i = 1; i <= truth.size(); ++i)
        for (size_t j = 1; j <= detected.size(); ++j)
            best[i][j] = std::max ({best[i - 1][j], best[i][j - 1],
                                    best[i - 1][j - 1] + (matches (truth[i - 1], detected[j - 1]) ? 1 : 0)});

    return best[truth.size()][detected.size()];
}

/** Lowest shares of found segments (root and triad quality; root and full quality with the seventh) that a
    set may give, on either path, over both rates. Measured: piano 95.8 / 93.8 % on triads and 85.4 / 52.1 %
    on sevenths, guitar 97.9 / 93.8 and 87.5 / 58.3, strings 100 / 95.8 and 95.8 / 68.8. Sevenths are often
    heard as their triad: the seventh is seldom the chord's strongest tone, and the note picking asks more
    of a fourth tone than of the first three. */
struct Floors
{
    double triadsByTriad, triadsByQuality, seventhsByTriad, seventhsByQuality;
};

struct Instrument
{
    const char* name;
    int program;
    Floors floors;
};

const Instrument instruments[] {{"piano", 0, {0.90, 0.88, 0.80, 0.45}},
                                {"guitar", 25, {0.92, 0.88, 0.82, 0.50}},
                                {"strings", 48, {0.95, 0.90, 0.90, 0.60}}};
constexpr double rates[] {44100.0, 48000.0};

// The live engine runs at the threshold of the plug-in's default sensitivity (-36 dB).
constexpr int liveThresholdIndex = 3;

juce::File findFluidSynth()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        if (juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile ("fluidsynth").existsAsFile())
            return juce::File (folder).getChildFile ("fluidsynth");

    return {};
}

void writeMidiFile (const juce::File& file, const std::vector<TruthChord>& chords, int program)
{
    constexpr int ticksPerQuarter = 960, ticksPerChord = 4 * ticksPerQuarter; // one bar at 120 BPM: 2 s

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::programChange (1, program), 0);

    for (size_t c = 0; c < chords.size(); ++c)
    {
        const auto start = (double) c * ticksPerChord;

        for (const auto note : voicing (chords[c]))
        {
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), start);
            track.addEvent (juce::MidiMessage::noteOff (1, note), start + ticksPerChord - 10);
        }
    }

    // Two quiet seconds at the end, so that the last chord's release is rendered and followed by silence.
    track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), (double) (chords.size() + 1) * ticksPerChord);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midi.writeTo (stream));
}

std::vector<float> readMono (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            mono[(size_t) n] += buffer.getSample (channel, n) / (float) buffer.getNumChannels();

    return mono;
}

struct Score
{
    int segments = 0, detected = 0, repeats = 0, rootAndTriad = 0, rootAndQuality = 0;

    double triadShare() const { return segments > 0 ? (double) rootAndTriad / segments : 0.0; }
    double qualityShare() const { return segments > 0 ? (double) rootAndQuality / segments : 0.0; }
};

Score score (const std::vector<TruthChord>& truth, const std::vector<AnalysisEngine::ChordPtr>& detected)
{
    // Neighbouring chords of the progressions always differ, so a chord emitted twice in a row is a
    // chord cut in two.
    int repeats = 0;
    for (size_t i = 1; i < detected.size(); ++i)
        repeats += ChordDecider::isSameChord (*detected[i - 1], *detected[i]) ? 1 : 0;

    return {(int) truth.size(), (int) detected.size(), repeats, alignedMatches (truth, detected, false),
            alignedMatches (truth, detected, true)};
}

void PrintTo (const Instrument& instrument, std::ostream* stream) { *stream << instrument.name; }

class AnalysisEngineAccuracyTest : public ::testing::TestWithParam<Instrument>
{
protected:
    struct Rendering
    {
        juce::File file;
        const std::vector<TruthChord>* truth;
        const char* set;
        double rate;
    };

    void SetUp() override
    {
        fluidSynth = findFluidSynth();
        if (fluidSynth == juce::File() || !juce::File (soundFontPath).existsAsFile())
            return;

        // A name of its own: the instruments run in parallel processes.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("engine-accuracy-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());

        const auto runtime = folder.getChildFile ("runtime");
        ASSERT_TRUE (runtime.createDirectory());

        // Both sets at both rates, rendered in parallel.
        std::vector<std::unique_ptr<juce::ChildProcess>> processes;
        const auto& instrument = GetParam();

        for (const auto& [set, truth] : {std::pair {"triads", &triads}, std::pair {"sevenths", &sevenths}})
            for (const auto rate : rates)
            {
                const auto base = juce::String (set) + "-" + juce::String ((int) rate);
                const auto midi = folder.getChildFile (base + ".mid");
                const auto wav = folder.getChildFile (base + ".wav");
                writeMidiFile (midi, *truth, instrument.program);

                // Gain 1.5 puts the peaks near -6 dBFS. A runtime folder inside the test's own
                // keeps fluidsynth's sound-server client from leaving one in the temporary folder.
                const juce::StringArray command {"env",
                                                 "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                                 fluidSynth.getFullPathName(),
                                                 "-ni",
                                                 "-q",
                                                 "-g",
                                                 "1.5",
                                                 "-r",
                                                 juce::String ((int) rate),
                                                 "-T",
                                                 "wav",
                                                 "-F",
                                                 wav.getFullPathName(),
                                                 soundFontPath,
                                                 midi.getFullPathName()};

                auto process = std::make_unique<juce::ChildProcess>();
                if (process->start (command, 0))
                    processes.push_back (std::move (process));

                renderings.push_back ({wav, truth, set, rate});
            }

        for (auto& process : processes)
            process->waitForProcessToFinish (120000);
    }

    void TearDown() override
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    juce::File fluidSynth, folder;
    std::vector<Rendering> renderings;
};

TEST_P (AnalysisEngineAccuracyTest, FindsTheRootAndQualityOfMostChordSegments)
{
    if (fluidSynth == juce::File())
        GTEST_SKIP() << "fluidsynth is not installed; install it to measure accuracy on rendered instruments";
    if (!juce::File (soundFontPath).existsAsFile())
        GTEST_SKIP() << "the General MIDI sound font " << soundFontPath << " is missing (package fluid-soundfont-gm)";

    const auto& instrument = GetParam();
    std::map<juce::String, Score> totals; // by set

    std::printf ("\n%-8s %-8s %6s %-5s %8s %8s %7s %12s %12s\n", "sound", "set", "rate", "path", "segments", "detected",
                 "repeats", "root+triad", "root+quality");

    for (const auto& rendering : renderings)
    {
        ASSERT_TRUE (rendering.file.existsAsFile()) << rendering.file.getFullPathName();

        AnalysisEngine fileEngine (false);
        ASSERT_EQ (fileEngine.analyseFile (rendering.file), AnalysisEngine::FileResult::finished);
        const auto fromFile = score (*rendering.truth, fileEngine.takeResults());

        double rate = 0.0;
        const auto samples = readMono (rendering.file, rate);
        ASSERT_EQ (rate, rendering.rate);

        AnalysisEngine liveEngine (true);
        liveEngine.prepare (rate, 512);
        liveEngine.setThresholdIndex (liveThresholdIndex);
        Testing::feedLive (liveEngine, samples, 512);
        Testing::feedLive (liveEngine, std::vector<float> ((size_t) rate, 0.0f), 512);
        const auto fromLive = score (*rendering.truth, liveEngine.takeResults());

        for (const auto& [path, result] : {std::pair {"file", fromFile}, std::pair {"live", fromLive}})
        {
            std::printf ("%-8s %-8s %6d %-5s %8d %8d %7d %11.1f%% %11.1f%%\n", instrument.name, rendering.set,
                         (int) rate, path, result.segments, result.detected, result.repeats,
                         100.0 * result.triadShare(), 100.0 * result.qualityShare());

            auto& total = totals[juce::String (rendering.set) + " " + path];
            total.segments += result.segments;
            total.detected += result.detected;
            total.repeats += result.repeats;
            total.rootAndTriad += result.rootAndTriad;
            total.rootAndQuality += result.rootAndQuality;
        }
    }

    for (const auto& [set, total] : totals)
        std::printf ("%-8s %-14s total %8d %8d %7d %11.1f%% %11.1f%%\n", instrument.name, set.toRawUTF8(),
                     total.segments, total.detected, total.repeats, 100.0 * total.triadShare(),
                     100.0 * total.qualityShare());
    std::fflush (stdout);

    const auto& floors = instrument.floors;

    for (const auto* path : {"file", "live"})
    {
        SCOPED_TRACE (path);
        const auto& triadTotal = totals[juce::String ("triads ") + path];
        const auto& seventhTotal = totals[juce::String ("sevenths ") + path];

        EXPECT_GE (triadTotal.triadShare(), floors.triadsByTriad);
        EXPECT_GE (triadTotal.qualityShare(), floors.triadsByQuality);
        EXPECT_GE (seventhTotal.triadShare(), floors.seventhsByTriad);
        EXPECT_GE (seventhTotal.qualityShare(), floors.seventhsByQuality);
    }

    // A held chord is written once by the file engine, however long its sound lasts.
    EXPECT_LE (totals["triads file"].repeats + totals["sevenths file"].repeats, 1);
}

INSTANTIATE_TEST_SUITE_P (Instruments, AnalysisEngineAccuracyTest, ::testing::ValuesIn (instruments),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
} // namespace Quorel::Core::Analysis
