/*
 * Measures two costs of the playback engines: rendering one audio block across many tracks, and
 * rebuilding the note sequence of a single track. Both fill a Session with chord clips first and
 * then construct a manager over its arrangement. The render benchmark also loads a sampled
 * instrument into each track's engine and steps the transport and manager block by block; the
 * rebuild needs no sounds.
 */
#include "playback/Transport.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/engine/PlaybackHost.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundManager.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "theory/patterns/ExpressionSets.h"

#include <benchmark/benchmark.h>

namespace Quorel::Playback
{
namespace
{

using Core::Sequencer::ActionContext;

constexpr int blockSize = 512;
constexpr double bar = 4 * 960.0;

// The library may stay null, as it does for the rebuild benchmark.
struct Host : PlaybackHost
{
    Core::Sampler::SoundBankLibrary* getSoundBankLibrary() override { return library; }
    Core::Sampler::SoundBankLibrary* library = nullptr;
};

/** A main arrangement whose tracks each hold one-bar chord clips, with a manager over it. */
struct Session
{
    Session (int tracks, int clipsPerTrack, Core::Sampler::SoundBankLibrary* library)
    {
        host.library = library;
        // Triads of C, F, G and A minor as MIDI keys.
        const int chords[4][3] = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}};

        for (int t = 0; t < tracks; ++t)
        {
            // The first track is the master track, so a session of one track holds nothing else.
            auto track = arrangement->getTrack (arrangement->createTrack ({t == 0, "Track", {}, false}, quiet));

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto uid = arrangement->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"},
                                                          {false, true}, quiet);
                // Adding the track number shifts the progression, so neighbouring tracks play
                // different chords in the same bar: clip 3 of track 1 takes chord 0.
                for (const int key : chords[(c + t) % 4])
                    arrangement->getClip (uid)->getNoteSequence()->createNote (
                        {(std::uint8_t) key, 100, 0, bar}, {.undoable = false, .newTransaction = false});
                // Clips follow each other without a gap; four of them end at tick 15360, which is
                // 16 quarter notes.
                track->attachClip (uid, c * bar, bar, quiet);
            }
        }
    }

    static constexpr ActionContext quiet = ActionContext::allClear();
    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Core::Sequencer::Project project {undoManager, expressionSets};
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement =
        project.createArrangement ({"", "arrange", true, true}, quiet);
    Host host;
};

// One 512-sample block at 48 kHz of 16 tracks playing chord clips through their own sampler (with
// its reverb), looping over four bars. The block lasts 10.7 ms; the goal is under 10 % of it.
void BM_PlaybackEngineManager_render (benchmark::State& state)
{
    // Declaration order sets the lifetimes here: the manager goes first, then the session, and the
    // library that the samplers use outlives both.
    const Quorel::Testing::RenderedBank rendered;
    const auto library = rendered.makeLibrary();
    Session session ((int) state.range (0), 4, library.get());
    PlaybackEngineManager manager (session.host, &session.undoManager, session.arrangement);
    manager.prepareToPlay (48000.0, blockSize, 2);

    for (const auto& track : session.arrangement->getTracks())
    {
        auto* engine = manager.getEngineForTrack (track->getUid());
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Quorel::Testing::RenderedBank::bankId));

        // The sounds may arrive after setInstrumentId has returned, so this polls for up to 2000
        // times 10 ms, about 20 seconds a track.
        for (int i = 0; i < 2000 && engine->getSampler()->getNumSounds() == 0; ++i)
            juce::Thread::sleep (10);

        // An engine without sounds would make the timing meaningless, so the run ends with an
        // error before the timed loop starts.
        if (engine->getSampler()->getNumSounds() == 0)
        {
            state.SkipWithError ("the bank did not render or load");
            return;
        }
    }

    Transport transport (true);
    transport.setSampleRate (48000.0);
    transport.setBpm (120.0f);
    // The 16 quarter notes match the four one-bar clips of each track. At 24000 samples a quarter
    // that is 384000 samples, so playback wraps every 750 blocks.
    transport.setLoopPointInQuarterNotes (0.0f, 16.0f);
    transport.setIsLooping (true);
    transport.start (0.0);
    juce::AudioBuffer<float> audio (2, blockSize);
    const juce::MidiBuffer none;

    for (auto _ : state)
    {
        // The order within a block matters: pending commands, then the transport, then the
        // position it returned, so that the engines render the stretch the transport has just
        // covered.
        transport.processPendingCommands();
        const auto position = transport.processBlock (std::nullopt, blockSize, false);
        audio.clear();
        manager.setPlaybackPosition (transport.getPositionInfo(), position);
        manager.processBlock (audio, none);
        // Keeps the compiler from treating the rendered audio as unused.
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    state.counters["tracks"] = (double) state.range (0);
}
// One iteration is one block, so the reported time compares directly with the goal of about 1067
// microseconds.
BENCHMARK (BM_PlaybackEngineManager_render)->Arg (16)->Arg (64)->Unit (benchmark::kMicrosecond);

// Rebuilding the notes of a track of 200 chord clips (and a stress size of 2000) for the render.
void BM_PlaybackEngine_rebuildSequence (benchmark::State& state)
{
    Session session (1, (int) state.range (0), nullptr);
    PlaybackEngineManager manager (session.host, &session.undoManager, session.arrangement);
    auto* engine = manager.getEngineForTrack (session.arrangement->getTracks().front()->getUid());

    // The clips do not change between iterations, so each pass rebuilds the same notes: three to a
    // clip, 600 for 200 clips and 6000 for 2000.
    for (auto _ : state)
        engine->updateSequence();
}
BENCHMARK (BM_PlaybackEngine_rebuildSequence)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Playback
