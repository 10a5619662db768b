#pragma once

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/SoundManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngine.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <memory>
#include <vector>

namespace Quorel::Testing
{

/** The framework tells the standalone application by its application factory. */
using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

/** A standalone processor at 120 bpm in 4/4 (one quarter note is half a second), prepared at the
    host rate, whose main-arrangement tracks play chord clips through the built-in sampler. */
struct ExportFixture
{
    static constexpr int blockSize = 512;
    static constexpr double ticksPerBar = 3840.0;

    /** A plug-in rather than the standalone application when inHost is set, without a play head. */
    explicit ExportFixture (double hostRate = 44100.0, bool inHost = false)
    {
        if (inHost)
        {
            processor = std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
        }
        else
        {
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
        }
        processor->prepareToPlay (hostRate, blockSize);
        processor->getParameterManager().setValue ("bpm", Core::Parameters::AttachmentValue (120), false);
        renderHostBlocks (1);
    }

    /** Renders the bank the sampler plays into the Sounds folder, once per machine. */
    static bool ensureSounds() { return RenderedBank::installInto (DataFolders::getSoundsFolder()); }

    /** A track whose engine plays the rendered bank dry, with a short release. */
    std::shared_ptr<Core::Sequencer::Track> addSamplerTrack (float volumeDb = 0.0f)
    {
        auto* main = processor->getMainArrangement();
        auto track = main->getTrack (main->createTrack ({false, "Chords"}, quiet));
        auto* engine = processor->getPlaybackEngineManager()->getEngineForTrack (track->getUid());
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (RenderedBank::bankId));
        engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
        engine->getParameterAttachment ("inst_release_id")->setValueAsCompleteGesture (10.0f);
        engine->getParameterAttachment ("inst_vol_id")->setValueAsCompleteGesture (volumeDb);
        return track;
    }

    /** Waits for the sampler of every engine to hold its sounds. */
    bool waitForSounds()
    {
        const auto engines = processor->getPlaybackEngineManager();
        for (const auto& track : processor->getMainArrangement()->getTracks())
        {
            if (track->isMaster())
                continue;
            auto* engine = engines->getEngineForTrack (track->getUid());
            for (int wait = 0; wait < 2000 && engine->getSampler()->getNumSounds() == 0; ++wait)
                juce::Thread::sleep (10);
            if (engine->getSampler()->getNumSounds() == 0)
                return false;
        }
        return true;
    }

    /** A clip of held keys (chord notes by default) on the track. */
    unsigned int addChord (Core::Sequencer::Track& track, double start, double length, const std::vector<int>& keys,
                           double contentOffset = 0.0)
    {
        auto* main = processor->getMainArrangement();
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true}, quiet);
        for (const int key : keys)
            main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 110, contentOffset, length},
                                                                {.undoable = false, .newTransaction = false});
        track.attachClip (uid, {start, length, contentOffset}, quiet);
        return uid;
    }

    void renderHostBlocks (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }

    /** Starts an audio export and runs the message loop until its end steps have run. */
    bool exportAndWait (const Plugin::ExportSettings& settings, int timeoutMs = 60000)
    {
        progress.clear();
        result.reset();
        const bool started = processor->startExport (
            settings, [this] (float value) { progress.push_back (value); },
            [this] (Plugin::ExportThread::Result r) { result = r; });
        if (!started)
            return false;

        for (int waited = 0; !result.has_value() && waited < timeoutMs; waited += 5)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return result.has_value();
    }

    static constexpr auto quiet = Core::Sequencer::ActionContext::notifyOnly();

    std::unique_ptr<Plugin::PluginAudioProcessor> processor;
    std::vector<float> progress;
    std::optional<Plugin::ExportThread::Result> result;
};

/** The full path of a program on the PATH, or an empty string. */
inline juce::String findProgram (const juce::String& name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (const auto file = juce::File (folder).getChildFile (name); folder.isNotEmpty() && file.existsAsFile())
            return file.getFullPathName();
    return {};
}

/** Runs a program and returns its standard output; exit code in exitCode. */
inline juce::String runProgram (const juce::StringArray& command, int& exitCode)
{
    juce::ChildProcess child;
    exitCode = -1;
    if (!child.start (command, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (30000);
    exitCode = (int) child.getExitCode();
    return output;
}

} // namespace Quorel::Testing
