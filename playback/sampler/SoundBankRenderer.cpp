/*
 * Renders the sample files of a bank from a sound font with an external command-line synthesiser.
 * renderBank makes a scratch folder beside the bank's own, renderInto fills it, and the finished
 * folder is then moved into place. Inside, one MIDI file plays each sample of the library's layout
 * in a time slot of its own, the synthesiser turns it into a single WAV, and that is mixed to mono
 * and cut into one FLAC file per note. Writing and cutting must therefore agree on layout, slot
 * length and sample rate.
 */
#include "playback/sampler/SoundBankRenderer.h"

#include <cmath>
#include <map>
#include <optional>

namespace Quorel::Core::Sampler
{

namespace
{
// Each note gets a slot of this many seconds in the one rendering of a bank.
constexpr double slotSeconds = 3.0;
// Frames kept past the loop end, besides the four the reader pads.
constexpr int tailFrames = 480;
constexpr int matchWindow = 256;

double fundamentalOf (int midiNote) noexcept { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

/** How many frames of silence before the note put the loop on its best phase: the loop is whole
    periods long, so one period of candidates holds the best match of its two ends. */
int bestOnsetDelay (const float* note, int available, int loopStart, int loopLength, int period)
{
    int best = 0;
    double bestCost = std::numeric_limits<double>::max();
    for (int delay = 0; delay < period && delay <= loopStart; ++delay)
    {
        // Delaying the note moves the loop back within it: with loopStart 1000, loopLength 5000
        // and a delay of 40, the frames from 960 are compared with those from 5960.
        const int a = loopStart - delay;
        const int b = a + loopLength;
        if (b + matchWindow > available)
            break;
        // The tiny start value keeps the division below defined when the window is silent.
        double difference = 0.0, energy = 1.0e-12;
        for (int i = 0; i < matchWindow; ++i)
        {
            const double d = note[a + i] - note[b + i];
            difference += d * d;
            energy += (double) note[a + i] * note[a + i];
        }
        // Divided by the energy, so that a quieter stretch does not win merely by being quiet.
        // Equal costs keep the shorter delay.
        if (difference / energy < bestCost)
        {
            bestCost = difference / energy;
            best = delay;
        }
    }
    return best;
}
} // namespace

// The library cannot be copied, so it is held by reference and must outlive the renderer.
SoundBankRenderer::SoundBankRenderer (const SoundBankLibrary& libraryToUse, juce::File soundFontFile,
                                      juce::String fluidsynthProgram) :
    library (libraryToUse),
    soundFont (std::move (soundFontFile)), program (std::move (fluidsynthProgram))
{
}

int SoundBankRenderer::getGeneralMidiProgram (int bankId) noexcept
{
    // Keyed by bank id. The programs count from 0, as the MIDI message does, and a bank not listed
    // gets 0, so a new bank needs an entry here unless program 0 suits it.
    static const std::map<int, int> programs {// Bass
                                              {63, 38},
                                              {49, 33},
                                              {55, 39},
                                              {50, 39},
                                              {56, 32},
                                              {64, 43},
                                              {54, 38},
                                              {52, 38},
                                              {66, 36},
                                              {53, 34},
                                              // Guitar
                                              {44, 24},
                                              {30, 27},
                                              {59, 26},
                                              {62, 27},
                                              {29, 25},
                                              {60, 25},
                                              // Hybrid
                                              {46, 88},
                                              {37, 48},
                                              {43, 45},
                                              // Orchestra
                                              {34, 61},
                                              {48, 52},
                                              {42, 45},
                                              {36, 48},
                                              {31, 71},
                                              // Piano
                                              {25, 1},
                                              {35, 4},
                                              {41, 0},
                                              {33, 0},
                                              {32, 0},
                                              {61, 5},
                                              // Synth
                                              {28, 91},
                                              {45, 81},
                                              {26, 94},
                                              {14, 89},
                                              {11, 90},
                                              {24, 91},
                                              {12, 87},
                                              {23, 81},
                                              {65, 4},
                                              {27, 12},
                                              {21, 95},
                                              {58, 84},
                                              {39, 98},
                                              {40, 80},
                                              {47, 79},
                                              {13, 80},
                                              {20, 89},
                                              {38, 81},
                                              {16, 89},
                                              {57, 46}};
    const auto found = programs.find (bankId);
    return found != programs.end() ? found->second : 0;
}

// An existing folder counts as present whatever it holds, so a bank with single files missing is
// not rendered again. A bank that fails is not counted, and the next one is tried.
int SoundBankRenderer::renderMissingBanks() const
{
    int rendered = 0;
    for (const auto& entry : library.getAllSounds())
        if (!library.getBankFolder (entry.id).exists() && renderBank (entry.id))
            ++rendered;
    return rendered;
}

// Calling this for an installed bank replaces its folder. An unknown bank or an empty layout is
// refused before anything is written.
bool SoundBankRenderer::renderBank (int id) const
{
    const auto folder = library.getBankFolder (id);
    if (folder == juce::File() || library.getSampleLayout (id).empty())
        return false;

    // Each renderer works in a folder of its own, so that renders of one bank by several processes
    // never write into each other's files; the finished folder is moved into place in one step.
    // The shared system Random is not thread-safe: renders started together could draw the same name.
    const auto unique = juce::Uuid().toString();
    const auto scratch = folder.getSiblingFile (folder.getFileName() + ".rendering-" + unique);
    if (!scratch.createDirectory())
        return false;

    bool installed = false;
    // The two working files must be gone before the move, or they would end up in the bank's
    // folder; failing to delete one stops the installation.
    if (renderInto (id, scratch) && scratch.getChildFile ("render.mid").deleteFile()
        && scratch.getChildFile ("render.wav").deleteFile())
    {
        // The old folder is set aside rather than deleted, so that it can be put back when the new
        // one cannot be moved in.
        const auto previous = folder.getSiblingFile (folder.getFileName() + ".previous-" + unique);
        const bool replacing = folder.exists() && folder.moveFileTo (previous);
        if (scratch.moveFileTo (folder))
            installed = true;
        else if (folder.isDirectory())
            installed = true; // another render of this bank moved its finished folder in first
        else if (replacing)
            previous.moveFileTo (folder);
        previous.deleteRecursively();
    }
    // Clears up after a failure; after a successful move nothing is left under this name.
    scratch.deleteRecursively();
    return installed;
}

// Each step needs the result of the one before, and the first failure ends the render. One layout
// serves both the MIDI file and the cutting, so slot i is the same sample in both.
bool SoundBankRenderer::renderInto (int id, const juce::File& scratch) const
{
    const auto layout = library.getSampleLayout (id);
    const auto midiFile = scratch.getChildFile ("render.mid");
    const auto wavFile = scratch.getChildFile ("render.wav");

    if (!writeSlotsMidi (id, layout, midiFile) || !runSynthesiser (midiFile, wavFile))
        return false;

    const auto mono = readBalancedMono (wavFile);
    if (!mono.has_value())
        return false;

    return writeNoteFiles (id, layout, *mono, scratch);
}

bool SoundBankRenderer::writeSlotsMidi (int id, const std::vector<SampleLayout>& layout, const juce::File& midiFile)
{
    // One MIDI file plays every sampled note in its own slot.
    constexpr int ticksPerSecond = 1920; // 960 per quarter note at 120 bpm
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::programChange (1, getGeneralMidiProgram (id)), 0.0);
    for (size_t i = 0; i < layout.size(); ++i)
    {
        // Sample 2 starts at 6.0 s, which is tick 11520.
        const double on = (double) i * slotSeconds;
        // Without a loop, sampleRate frames, that is one second, stand in for its end;
        // writeNoteFiles makes the same choice.
        const int loopEnd = layout[i].loopEnd > 0 ? layout[i].loopEnd : (int) sampleRate;
        // Held 0.2 s past the last frame that will be cut out, so that the release is not part of
        // the sample.
        const double off = on + (loopEnd + tailFrames) / sampleRate + 0.2;
        const int note = juce::jlimit (0, 127, layout[i].rootKey);
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), on * ticksPerSecond);
        track.addEvent (juce::MidiMessage::noteOff (1, note), off * ticksPerSecond);
    }
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    juce::FileOutputStream out (midiFile);
    return out.openedOk() && midi.writeTo (out);
}

bool SoundBankRenderer::runSynthesiser (const juce::File& midiFile, const juce::File& wavFile) const
{
    // The synthesiser's sound-server client makes a runtime folder even when it only writes a file:
    // without a runtime folder of its own it leaves one in the temporary folder and a link in the
    // home folder. Given this one, it leaves nothing outside the scratch folder.
    const auto runtime = midiFile.getSiblingFile ("runtime");
    if (!runtime.createDirectory())
        return false;
    const juce::ScopeGuard removeRuntime {[&runtime] { runtime.deleteRecursively(); }};

    juce::ChildProcess synth;
    // Passed as a list, so paths with spaces stay whole. Reverb and chorus are off, and -r sets
    // the rate by which the note lengths and slot offsets are counted in frames.
    const juce::StringArray arguments {"env",
                                       "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                       program,
                                       "-ni",
                                       "-q",
                                       "-R",
                                       "0",
                                       "-C",
                                       "0",
                                       "-g",
                                       "0.6",
                                       "-r",
                                       juce::String ((int) sampleRate),
                                       "-F",
                                       wavFile.getFullPathName(),
                                       soundFont.getFullPathName(),
                                       midiFile.getFullPathName()};
    if (!soundFont.existsAsFile() || !synth.start (arguments, juce::ChildProcess::wantStdErr))
        return false;
    // Read before waiting: with nobody emptying the pipe, a talkative child could block on it and
    // never exit.
    synth.readAllProcessOutput();
    if (!synth.waitForProcessToFinish (120000))
    {
        // Stopped and waited for, so no zombie is left behind.
        synth.kill();
        synth.waitForProcessToFinish (5000);
        return false;
    }
    return synth.getExitCode() == 0;
}

std::optional<juce::AudioBuffer<float>> SoundBankRenderer::readBalancedMono (const juce::File& wavFile)
{
    auto wavStream = wavFile.createInputStream();
    if (wavStream == nullptr)
        return std::nullopt;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wavStream.release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0)
        return std::nullopt;

    const int frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> rendered ((int) reader->numChannels, frames);
    reader->read (&rendered, 0, frames, 0, true, true);
    juce::AudioBuffer<float> mono (1, frames);
    mono.copyFrom (0, 0, rendered, 0, 0, frames);
    for (int channel = 1; channel < rendered.getNumChannels(); ++channel)
        mono.addFrom (0, 0, rendered, channel, 0, frames);
    mono.applyGain (1.0f / (float) rendered.getNumChannels());

    // One level for the whole bank keeps its notes balanced as the sound font made them.
    const float peak = mono.getMagnitude (0, 0, frames);
    // A silent rendering counts as a failure, which also keeps the division below from zero.
    if (peak <= 0.0f)
        return std::nullopt;
    // The loudest point of the bank lands at 0.5: with a peak of 0.2 the gain is 2.5, and a note
    // peaking at 0.1 goes to 0.25.
    mono.applyGain (0.5f / peak);
    return mono;
}

// Gives up at the first note that is too short or cannot be written; the files made so far go when
// renderBank deletes the scratch folder.
bool SoundBankRenderer::writeNoteFiles (int id, const std::vector<SampleLayout>& layout,
                                        const juce::AudioBuffer<float>& mono, const juce::File& scratch) const
{
    const int frames = mono.getNumSamples();
    const auto* samples = mono.getReadPointer (0);
    juce::FlacAudioFormat flac;
    for (size_t i = 0; i < layout.size(); ++i)
    {
        const auto& sample = layout[i];
        const int slotStart = (int) (i * slotSeconds * sampleRate);
        // Smaller than a slot, or even negative, when the rendering ends early. A negative count
        // makes bestOnsetDelay return 0, and the length check below then refuses the note.
        const int available = std::min (frames - slotStart, (int) (slotSeconds * sampleRate));
        const int loopEnd = sample.loopEnd > 0 ? sample.loopEnd : (int) sampleRate;
        const int length = loopEnd + tailFrames;

        int delay = 0;
        if (sample.loopStart >= 0 && sample.loopEnd > sample.loopStart)
        {
            // Note 57 is 220 Hz, so at 44100 Hz its period is 200.45, rounded to 200, and delays
            // from 0 to 199 are candidates. The minimum of 1 keeps at least the delay of 0.
            const int period = std::max (1, (int) std::lround (sampleRate / fundamentalOf (sample.rootKey)));
            delay = bestOnsetDelay (samples + slotStart, available, sample.loopStart, sample.loopEnd - sample.loopStart,
                                    period);
        }
        if (available < length - delay)
            return false;

        // The note starts after `delay` frames of silence.
        juce::AudioBuffer<float> note (1, length);
        note.clear();
        note.copyFrom (0, delay, samples + slotStart, length - delay);

        // Takes the name from the library, so that readSoundBank finds the file once the folder is
        // in place.
        const auto file = scratch.getChildFile (library.getSampleFile (id, sample.key).getFileName());
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer owns the stream once it exists. Releasing it before the check would leak it
        // on failure, and keeping it would delete it twice.
        stream.release();
        const float* channel = note.getReadPointer (0);
        // The writer is destroyed at the end of each pass, which completes the file before
        // renderBank moves the folder.
        if (!writer->writeFromFloatArrays (&channel, 1, length))
            return false;
    }
    return true;
}

} // namespace Quorel::Core::Sampler
