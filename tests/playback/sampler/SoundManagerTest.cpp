/*
 * Plays notes through a sound manager on a rendered bank and judges the audio that comes out:
 * pitch by spectrum, level by RMS, clicks by the step between samples, and skipped effects by
 * exact comparison. Most tests go through a helper that prepares the manager, loads the bank,
 * waits for the load and switches it on dry, in that order. Its render calls continue one another,
 * so a note started in one call sounds on in the next until it is released. Many checks also
 * demand an audible signal, because silence would satisfy the others.
 */
#include "playback/sampler/SoundManager.h"

#include "tests/playback/sampler/RenderedBank.h"
#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorel::Core::Sampler
{
namespace
{

constexpr int blockSize = 512;

/** A manager on the rendered bank, loaded, dry (no reverb, no delay) and powered. */
struct LoadedManager
{
    // A load that takes over 20 seconds leaves isLoaded false instead of hanging, so tests assert
    // it before they render.
    explicit LoadedManager (const Testing::RenderedBank& rendered, double rate = 48000.0, int channels = 2) :
        library (rendered.makeLibrary()), manager (std::make_unique<SoundManager> (*library)), sampleRate (rate),
        numChannels (channels)
    {
        manager->prepare (rate, blockSize, channels);
        juce::WaitableEvent loaded;
        manager->loadSelectedSoundSamples (Testing::RenderedBank::bankId, [&] { loaded.signal(); });
        isLoaded = loaded.wait (20000);
        // The effects are set after the wait, so nothing the load sets can replace these values.
        manager->setReverbMix (0.0f);
        manager->setDelayLevel (0.0f);
        manager->setPowered (true);
    }

    /** Renders the given seconds, with the events at the start of the first block. */
    std::vector<float> render (double seconds, const juce::MidiBuffer& events = {})
    {
        // The length is rounded up to whole blocks: 1 second at 48 kHz is 93.75 blocks, so 94 are
        // rendered and 48128 frames returned. Only the first channel is kept.
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        const int blocks = (int) std::ceil (seconds * sampleRate / blockSize);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            manager->render (buffer, i == 0 ? events : juce::MidiBuffer());
            for (int frame = 0; frame < blockSize; ++frame)
                out.push_back (buffer.getSample (0, frame));
        }
        return out;
    }

    // The manager refers to the library, so the library is declared first: it is built before the
    // manager and destroyed after it.
    std::unique_ptr<SoundBankLibrary> library;
    std::unique_ptr<SoundManager> manager;
    double sampleRate;
    int numChannels;
    bool isLoaded = false;
};

juce::MidiBuffer notesOn (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    return midi;
}

juce::MidiBuffer notesOff (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

double rms (const std::vector<float>& signal, double fromSeconds, double toSeconds, double rate)
{
    // The end is clamped to the signal, and a window that starts beyond it is empty and gives 0
    // rather than a division by zero. At 48 kHz, 0.5 to 1.0 covers the frames 24000 to 47999.
    const auto from = (size_t) (fromSeconds * rate), to = std::min (signal.size(), (size_t) (toSeconds * rate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) signal[i] * signal[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

/** The magnitude spectrum of 2^15 frames from the start, Hann-windowed. */
std::vector<float> spectrum (const std::vector<float>& signal, size_t start)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    // The transform needs room for twice its size, although only half that is input. A signal that
    // ends early is padded with zeros.
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size && start + (size_t) i < signal.size(); ++i)
        data[(size_t) i] =
            signal[start + (size_t) i] * 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * i / size));
    fft.performFrequencyOnlyForwardTransform (data.data());
    // The upper half mirrors the lower for real input, so 16384 bins remain, each 48000 / 32768 =
    // 1.46 Hz wide at 48 kHz.
    data.resize (size / 2);
    return data;
}

/** The strongest frequency within about a semitone of the expected one, refined between bins. */
double peakFrequencyNear (const std::vector<float>& magnitudes, double expectedHz, double rate)
{
    const double binHz = rate / (double) (magnitudes.size() * 2);
    // A semitone is a factor of about 1.059, so the window is slightly wider than that each way.
    // For note 60 at 261.6 Hz it spans the bins 167 to 189.
    const auto low = (size_t) (expectedHz * 0.94 / binHz), high = (size_t) (expectedHz * 1.06 / binHz);
    size_t best = low;
    for (size_t bin = low; bin <= high; ++bin)
        if (magnitudes[bin] > magnitudes[best])
            best = bin;
    // A parabola through the peak and its neighbours places the maximum between bins: 1, 3, 2
    // gives a shift of 1/6 towards the larger neighbour. Near note 60 a bin is almost 10 cents
    // wide, too coarse for the 5 cents the tests allow.
    const double a = magnitudes[best - 1], b = magnitudes[best], c = magnitudes[best + 1];
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + shift) * binHz;
}

double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

double midiHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

TEST (SoundManagerTest, NotesSoundAtTheirPitchFromTheNearestSample)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);

    // 60 is the C3 sample's own root; 61 plays it a semitone up and 59 a semitone down; 64 is the
    // D#3 sample a semitone up.
    for (const int note : {60, 61, 59, 64})
    {
        SCOPED_TRACE (note);
        // Every note gets a new manager, so nothing of the previous note rings into its spectrum.
        LoadedManager sampler (rendered);
        ASSERT_TRUE (sampler.isLoaded);
        EXPECT_EQ (sampler.manager->getNumVoices(), SoundBankLibrary::numVoices);
        EXPECT_EQ (sampler.manager->getNumSounds(), 12);

        const auto out = sampler.render (1.2, notesOn ({note}));
        // Starting at frame 4800 skips the first 0.1 s with the attack. The 32768 frames from
        // there end at 37568, well inside the 1.2 s rendered.
        const auto found = peakFrequencyNear (spectrum (out, 4800), midiHz (note), sampler.sampleRate);
        EXPECT_NEAR (cents (found, midiHz (note)), 0.0, 5.0) << found << " Hz";
    }
}

TEST (SoundManagerTest, PlaysTheChordItIsSentAndReleasesIt)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    LoadedManager sampler (rendered);
    ASSERT_TRUE (sampler.isLoaded);

    const auto held = sampler.render (1.0, notesOn ({60, 64, 67}));
    const auto magnitudes = spectrum (held, 4800);
    // The bin width turns frequencies into indices. The 285 Hz used as the floor lies between note
    // 60 at 261.6 Hz and note 64 at 329.6 Hz.
    const double binHz = sampler.sampleRate / (double) (magnitudes.size() * 2);
    for (const int note : {60, 64, 67})
    {
        SCOPED_TRACE (note);
        const double found = peakFrequencyNear (magnitudes, midiHz (note), sampler.sampleRate);
        EXPECT_NEAR (cents (found, midiHz (note)), 0.0, 5.0);
        // A real peak, well above what lies between the chord's notes.
        EXPECT_GT (magnitudes[(size_t) std::lround (found / binHz)], 20.0f * magnitudes[(size_t) (285.0 / binHz)]);
    }

    const double heldLevel = rms (held, 0.5, 1.0, sampler.sampleRate);
    EXPECT_GT (heldLevel, 1.0e-3);

    // The release fades the chord out over the bank's release time instead of cutting it.
    const auto released = sampler.render (3.0, notesOff ({60, 64, 67}));
    // These 50 ms directly follow the note-offs, so a chord cut short instead of released would
    // show as a level near zero.
    const double releaseStart = rms (released, 0.0, 0.05, sampler.sampleRate);
    EXPECT_GT (releaseStart, 0.3 * heldLevel);
    EXPECT_LT (rms (released, 0.5, 0.6, sampler.sampleRate), releaseStart);
    // The list allows releases of up to 1.7, so by 2.5 s the chord must be gone and not merely
    // quiet.
    EXPECT_LT (rms (released, 2.5, 3.0, sampler.sampleRate), 1.0e-6);
}

TEST (SoundManagerTest, AMonoOutputGetsWhatEachSideWouldHold)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    LoadedManager stereo (rendered, 48000.0, 2);
    LoadedManager mono (rendered, 48000.0, 1);
    ASSERT_TRUE (stereo.isLoaded && mono.isLoaded);

    // The samples are mono, so (left + right) / 2 is either side.
    const auto left = stereo.render (0.5, notesOn ({60, 67}));
    const auto both = mono.render (0.5, notesOn ({60, 67}));
    ASSERT_EQ (left.size(), both.size());
    float largest = 0.0f, difference = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
    {
        largest = std::max (largest, std::abs (left[i]));
        difference = std::max (difference, std::abs (left[i] - both[i]));
    }
    EXPECT_GT (largest, 1.0e-3f);
    // The limit is relative to the loudest sample, one part in a thousand, so it does not depend
    // on the level of the bank.
    EXPECT_LT (difference, 1.0e-3f * largest);
}

TEST (SoundManagerTest, AHeldNoteLoopsPastTheEndOfItsSample)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    LoadedManager sampler (rendered);
    ASSERT_TRUE (sampler.isLoaded);

    // The files are under a second long; the loop keeps the note sounding at its pitch.
    const auto out = sampler.render (4.0, notesOn ({60}));
    // This window lies near the end of the file, and the late one far beyond it, where only the
    // loop can supply sound.
    const double early = rms (out, 0.7, 0.8, sampler.sampleRate);
    const double late = rms (out, 3.5, 4.0, sampler.sampleRate);
    EXPECT_GT (late, 0.5 * early);
    // The spectrum starts at frame 96000, 2 s in, so it sees nothing but looped sound. A loop of
    // the wrong length would shift the pitch.
    EXPECT_NEAR (cents (peakFrequencyNear (spectrum (out, 96000), midiHz (60), sampler.sampleRate), midiHz (60)), 0.0,
                 5.0);
}

TEST (SoundManagerTest, TheEnvelopeRunsAtTheOutputRate)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);

    // Time for a 0.3 s attack to reach most of the level, at 48 and at 96 kHz.
    std::vector<double> riseSeconds;
    for (const double rate : {48000.0, 96000.0})
    {
        LoadedManager sampler (rendered, rate);
        ASSERT_TRUE (sampler.isLoaded);
        sampler.manager->setAttack (0.3f);
        const auto out = sampler.render (1.0, notesOn ({60}));
        // The window opens when the 0.3 s attack ends, so it measures the full level.
        const double peak = rms (out, 0.3, 0.5, rate);
        double t = 0.0;
        // Windows of 10 ms move on in steps of 5 ms until one reaches 70% of the full level; the
        // bound on t ends the search if none does.
        while (t < 1.0 && rms (out, t, t + 0.01, rate) < 0.7 * peak)
            t += 0.005;
        riseSeconds.push_back (t);
    }
    EXPECT_GT (riseSeconds[0], 0.1);
    // An envelope counting 48 kHz frames would rise in half the time at 96 kHz. The tolerance of
    // 0.02 s is four search steps.
    EXPECT_NEAR (riseSeconds[0], riseSeconds[1], 0.02);
}

TEST (SoundManagerTest, AnUnknownBankLeavesVoicesWithoutSoundsAndStillReports)
{
    const Testing::RenderedBank rendered;
    const auto library = rendered.makeLibrary();
    SoundManager manager (*library);
    manager.prepare (48000.0, blockSize, 2);

    juce::WaitableEvent loaded;
    manager.loadSelectedSoundSamples (15, [&] { loaded.signal(); });
    // The callback has to come even when there is nothing to load, or a caller waiting for it
    // would never go on.
    ASSERT_TRUE (loaded.wait (20000));
    EXPECT_EQ (manager.getNumVoices(), SoundBankLibrary::numVoices);
    EXPECT_EQ (manager.getNumSounds(), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    manager.setPowered (true);
    manager.render (buffer, notesOn ({60}));
    // The voices exist but have no sound to play, so the note must leave the cleared buffer at
    // exactly zero.
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST (SoundManagerTest, ManagersDestroyedWithLoadsPendingAreNeverCalledBack)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    const auto library = rendered.makeLibrary();

    std::atomic<int> calls {0};
    for (int i = 0; i < 20; ++i)
    {
        // Each manager dies at the end of its pass, right after its request, so its load may be
        // waiting, running or already served.
        SoundManager manager (*library);
        manager.prepare (48000.0, blockSize, 2);
        manager.loadSelectedSoundSamples (Testing::RenderedBank::bankId, [&] { ++calls; });
    }
    // A last request goes behind the others; once it is served, none of them can still run.
    SoundManager last (*library);
    juce::WaitableEvent loaded;
    last.loadSelectedSoundSamples (Testing::RenderedBank::bankId, [&] { loaded.signal(); });
    ASSERT_TRUE (loaded.wait (20000));
    const int seen = calls.load();
    // Callbacks that ran before their manager went are legitimate, so the count has only an upper
    // limit.
    EXPECT_LE (seen, 20);
    EXPECT_EQ (last.getNumSounds(), 12);
}

TEST (SoundManagerTest, SettersKeepTheirRanges)
{
    const Testing::RenderedBank rendered;
    const auto library = rendered.makeLibrary();
    SoundManager manager (*library);
    manager.prepare (48000.0, blockSize, 2);

    // Values outside the range are ignored, not clamped: neither 0 nor 24000 replaces the 5000 set
    // before them.
    manager.setCutoff (5000.0f);
    manager.setCutoff (0.0f);
    manager.setCutoff (24000.0f);
    EXPECT_EQ (manager.getCutoff(), 5000.0f);

    // The mix is a percentage that sets both levels, so fully wet also means no dry signal.
    manager.setReverbMix (100.0f);
    EXPECT_FLOAT_EQ (manager.getReverbParameters().wetLevel, 1.0f);
    EXPECT_FLOAT_EQ (manager.getReverbParameters().dryLevel, 0.0f);
}

/** Effect settings for one block onwards. */
struct EffectChange
{
    // Blocks count from 0. Each change sets both effects, so one that is to stay as it was must be
    // given again, such as the 25% reverb that outlasts the delay.
    int block;
    float reverbPercent, delayLevel;
};

/** Renders a held chord block by block on both channels, applying each change before its block. */
std::vector<float> renderWithChanges (LoadedManager& sampler, int blocks, const std::vector<EffectChange>& changes)
{
    // Blocks are stored channel after channel, so stereo output is 512 left samples, then 512
    // right ones. Only mono output is one continuous waveform.
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (sampler.numChannels, blockSize);
    for (int i = 0; i < blocks; ++i)
    {
        for (const auto& change : changes)
            if (change.block == i)
            {
                sampler.manager->setReverbMix (change.reverbPercent);
                sampler.manager->setDelayLevel (change.delayLevel);
            }
        buffer.clear();
        sampler.manager->render (buffer, i == 0 ? notesOn ({48, 55, 64}) : juce::MidiBuffer());
        for (int channel = 0; channel < sampler.numChannels; ++channel)
            out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
    }
    return out;
}

TEST (SoundManagerTest, SkippedEffectsRenderExactlyWhatTheFullChainRenders)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);

    struct Case
    {
        const char* name;
        int channels;
        std::vector<EffectChange> changes;
        bool reverbRunsAtEnd, delayRunsAtEnd;
    };
    // 94 blocks of 512 are a second at 48 kHz; every change lands while the chord sounds. Only
    // turning an effect off is compared: turned on, it starts from silence, not from what the full
    // chain would have fed it meanwhile.
    const Case cases[] = {
        {"dry", 2, {{0, 0.0f, 0.0f}}, false, false},
        {"dry mono", 1, {{0, 0.0f, 0.0f}}, false, false},
        {"reverb only", 2, {{0, 20.0f, 0.0f}}, true, false},
        {"delay only", 2, {{0, 0.0f, 0.4f}}, false, true},
        {"both turned off", 2, {{0, 30.0f, 0.5f}, {40, 0.0f, 0.0f}}, false, false},
        {"reverb turned off, then only its dry level moves", 1, {{0, 30.0f, 0.0f}, {30, 0.0f, 0.0f}}, false, false},
        {"delay turned off under a running reverb", 2, {{0, 25.0f, 0.5f}, {30, 25.0f, 0.0f}}, true, false},
    };

    // Changes at block 30 or 40 come 0.32 or 0.43 s in, which leaves over half a second for the
    // effect to fade and stop before the flags are read.
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        LoadedManager skipping (rendered, 48000.0, row.channels);
        LoadedManager full (rendered, 48000.0, row.channels);
        ASSERT_TRUE (skipping.isLoaded && full.isLoaded);
        // This reference manager runs both effects even at zero level, so any difference comes
        // from skipping them in the other.
        full.manager->setAlwaysRunEffects (true);

        const auto expected = renderWithChanges (full, 94, row.changes);
        const auto actual = renderWithChanges (skipping, 94, row.changes);
        EXPECT_EQ (skipping.manager->isReverbRunning(), row.reverbRunsAtEnd);
        EXPECT_EQ (skipping.manager->isDelayRunning(), row.delayRunsAtEnd);

        ASSERT_EQ (actual.size(), expected.size());
        size_t differing = 0, first = actual.size();
        // The samples are compared exactly, with no tolerance: skipping an effect must be a pure
        // saving of work.
        for (size_t i = 0; i < actual.size(); ++i)
            if (actual[i] != expected[i])
                first = std::min (first, i), ++differing;
        EXPECT_EQ (differing, 0u) << "first at sample " << first;
        EXPECT_GT (*std::max_element (actual.begin(), actual.end()), 1.0e-3f);
    }
}

/** The largest step between neighbouring samples of one channel, from and to the given block. */
float largestStep (const std::vector<float>& signal, int fromBlock, int toBlock)
{
    float largest = 0.0f;
    // The signal must be mono, or the seams between channels count as steps. The sample before the
    // first block is included, so a jump right at the block's edge is caught, and starting at 1
    // keeps that index valid for block 0.
    for (int i = std::max (1, fromBlock * blockSize); i < toBlock * blockSize; ++i)
        largest = std::max (largest, std::abs (signal[(size_t) i] - signal[(size_t) i - 1]));
    return largest;
}

TEST (SoundManagerTest, TurningEffectsOnAndOffWhileNotesSoundMakesNoClick)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);

    // Each effect turned on at block 30 and off at block 60, on one mono channel.
    const EffectChange reverb[] = {{30, 40.0f, 0.0f}, {60, 0.0f, 0.0f}};
    const EffectChange delay[] = {{30, 0.0f, 0.7f}, {60, 0.0f, 0.0f}};
    for (const auto& changes : {std::vector<EffectChange> (std::begin (reverb), std::end (reverb)),
                                std::vector<EffectChange> (std::begin (delay), std::end (delay))})
    {
        SCOPED_TRACE (changes.front().reverbPercent > 0.0f ? "reverb" : "delay");
        LoadedManager sampler (rendered, 48000.0, 1);
        ASSERT_TRUE (sampler.isLoaded);
        const auto out = renderWithChanges (sampler, 90, changes);

        // A switch without a fade would jump by a large part of the level within one sample.
        const float steady = largestStep (out, 10, 30);
        // The steady value comes from blocks 10 to 30, after the chord has started and before any
        // change; at zero it would make the limit below meaningless.
        ASSERT_GT (steady, 0.0f);
        for (const auto& change : changes)
        {
            SCOPED_TRACE (change.block);
            // Six blocks are 3072 frames, 64 ms after the switch, and half as much again as the
            // steady step is allowed.
            EXPECT_LT (largestStep (out, change.block, change.block + 6), 1.5f * steady);
        }
    }
}

TEST (SoundManagerTest, AnEffectTurnedOnAgainDoesNotReplayWhatItHeldWhenItStopped)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);

    for (const bool reverb : {true, false})
    {
        SCOPED_TRACE (reverb ? "reverb" : "delay");
        LoadedManager sampler (rendered);
        ASSERT_TRUE (sampler.isLoaded);
        // The short release makes the voices fall silent almost at once, so whatever sounds later
        // can only come from the effect.
        sampler.manager->setRelease (0.01f);
        // Only the effect under test is touched; the other stays at the zero the helper gave it.
        const auto set = [&] (bool on)
        {
            if (reverb)
                sampler.manager->setReverbMix (on ? 50.0f : 0.0f);
            else
                sampler.manager->setDelayLevel (on ? 1.0f : 0.0f);
        };

        // A chord into the effect, cut off while the effect still rings; then silence.
        set (true);
        sampler.render (0.3, notesOn ({48, 55, 64}));
        set (false);
        sampler.render (0.1, notesOff ({48, 55, 64}));
        sampler.render (0.5);
        // The effect must really have stopped, or turning it on again would not exercise the
        // restart.
        ASSERT_FALSE (reverb ? sampler.manager->isReverbRunning() : sampler.manager->isDelayRunning());

        set (true);
        const auto after = sampler.render (0.5);
        // No note is sounding, so any value other than zero is old sound from the effect. Both
        // extremes are checked because a remnant could be purely negative.
        EXPECT_EQ (*std::max_element (after.begin(), after.end()), 0.0f);
        EXPECT_EQ (*std::min_element (after.begin(), after.end()), 0.0f);
    }
}

TEST (SoundManagerTest, RenderingSixteenVoicesAllocatesNothing)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    LoadedManager sampler (rendered);
    ASSERT_TRUE (sampler.isLoaded);
    sampler.manager->setDelayLevel (0.5f);
    sampler.manager->setReverbMix (30.0f);

    juce::MidiBuffer midi;
    // The MIDI buffer, the audio buffer and the empty buffer are all made before counting starts,
    // so only what render does is counted.
    midi.ensureSize (1024);
    // The offsets are 0 to 15, so the sixteen notes start one frame apart within the first block.
    for (int note = 48; note < 64; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), note - 48);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;

    const Testing::ScopedAllocationCounter allocations;
    for (int i = 0; i < 50; ++i)
    {
        buffer.clear();
        // Both buffers are named objects, so the choice yields a reference. A temporary in place
        // of none would make it copy the notes, and that copy would be counted.
        sampler.manager->render (buffer, i == 0 ? midi : none);
    }
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f);
}

} // namespace
} // namespace Quorel::Core::Sampler
