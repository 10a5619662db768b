#include "processor/PluginAudioProcessor.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

// 120 bpm at 48 kHz: a beat is 24000 samples, and 48 blocks of 500 samples.
constexpr int blockSize = 500;
constexpr double rate = 48000.0;
constexpr long beat = 24000;

using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

/** A prepared standalone processor with its transport stopped, so previews follow the live
    engine's own clock, which counts the samples rendered since the processor was prepared. */
struct PreviewProcessor
{
    PreviewProcessor()
    {
        {
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        processor->prepareToPlay (rate, blockSize);
        set ("bpm", 120);
        midi.ensureSize (4096);
    }

    ~PreviewProcessor()
    {
        // The values are kept in the shared preferences; leave them as a fresh install has them.
        for (const auto& [id, value] : {std::pair {"midiInput_play_quantize", 0},
                                        {"midiInput_play_quantize_to", 0},
                                        {"midiInput_retrigger", 1},
                                        {"midiInput_latch", 0},
                                        {"midiInput_chordsOnly", 0},
                                        {"globalPlayback_chordDuration", 4}})
            set (id, value);
        render (1);
    }

    /** A clip of {key, start, length} notes in ticks on a new track of the main arrangement. */
    unsigned int addClip (const std::vector<std::tuple<int, double, double>>& notes)
    {
        auto* main = processor->getMainArrangement();
        const auto quiet = Core::Sequencer::ActionContext::notifyOnly();
        auto track = main->getTrack (main->createTrack ({false, "Preview"}, quiet));
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "clip"}, {false, false}, quiet);
        for (const auto& [key, start, length] : notes)
            main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, start, length},
                                                                {.undoable = false, .newTransaction = false});
        track->attachClip (uid, 0.0, 1920.0, quiet);
        return uid;
    }

    void set (const char* id, int value)
    {
        processor->getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** Renders the blocks; gives the note-ons the host receives as (sample, key). */
    std::vector<std::pair<long, int>> render (int blocks)
    {
        std::vector<std::pair<long, int>> noteOns;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                    noteOns.emplace_back (elapsed + metadata.samplePosition, metadata.getMessage().getNoteNumber());
            elapsed += blockSize;
        }
        return noteOns;
    }

    /** Renders until the clock stands at the given phase of a two-beat span. */
    void renderToPhase (long phase)
    {
        while (elapsed % (2 * beat) != phase)
            render (1);
    }

    void preview (unsigned int clipUid) { live().playClip (processor->getMainArrangement()->getUid(), clipUid, false); }

    void stopAll()
    {
        live().requestStop (true);
        render (4);
    }

    bool isPlaying (unsigned int clipUid)
    {
        live().publishNow();
        return live().getPlayingState().clipUid == clipUid;
    }

    ::Quorel::Playback::LivePlaybackEngine& live() { return processor->getLivePlaybackEngine(); }

    std::unique_ptr<PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
    long elapsed = 0;
};

// A preview asked for at beat 1.25 of a two-beat span starts at once, or on the next step of the
// grid that the quantise switches and the chord preview length choose.
TEST (ProcessorPlaybackSettingsTest, PlayQuantizeStartsPreviewsOnTheChosenGrid)
{
    struct Row
    {
        const char* name;
        int quantize, toChordDuration, chordDuration;
        long expectedStart;
    };

    constexpr long asked = beat + beat / 4;
    const Row rows[] = {
        {"off", 0, 0, 4, asked},
        {"next beat", 1, 0, 2, 2 * beat},
        {"chord duration of 1/2 beat", 1, 1, 0, asked + beat / 4},
        {"chord duration of 2 beats", 1, 1, 2, 2 * beat},
        {"off, to chord duration", 0, 1, 2, asked},
    };

    PreviewProcessor preview;
    const auto clip = preview.addClip ({{60, 0.0, 480.0}});

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        preview.set ("midiInput_play_quantize", row.quantize);
        preview.set ("midiInput_play_quantize_to", row.toChordDuration);
        preview.set ("globalPlayback_chordDuration", row.chordDuration);
        preview.renderToPhase (asked);

        const long span = 2 * beat * (preview.elapsed / (2 * beat));
        preview.preview (clip);
        const auto noteOns = preview.render (2 * (int) beat / blockSize);
        ASSERT_FALSE (noteOns.empty());
        EXPECT_EQ (noteOns.front(), std::pair (span + row.expectedStart, 60));
        preview.stopAll();
    }
}

// One preview replacing another half a beat in: retriggered, it starts from its beginning; in
// follow mode it takes over the position, so its first note is skipped and its second note sounds
// one beat after the first preview began.
TEST (ProcessorPlaybackSettingsTest, PerformModeRestartsOrFollowsAReplacedPreview)
{
    PreviewProcessor preview;
    const auto first = preview.addClip ({{60, 0.0, 1920.0}});
    const auto second = preview.addClip ({{64, 0.0, 120.0}, {67, 960.0, 480.0}});

    for (const auto& [retrigger, expected] :
         {std::pair {1, std::pair {beat / 2, 64}}, std::pair {0, std::pair {beat, 67}}})
    {
        SCOPED_TRACE (retrigger);
        preview.set ("midiInput_retrigger", retrigger);
        preview.renderToPhase (0);
        const long start = preview.elapsed;

        preview.preview (first);
        preview.render ((int) beat / 2 / blockSize);
        preview.preview (second);
        auto noteOns = preview.render (2 * (int) beat / blockSize);
        ASSERT_FALSE (noteOns.empty());
        EXPECT_EQ (noteOns.front(), std::pair (start + expected.first, expected.second));
        preview.stopAll();
    }
}

// Latched, a preview keeps playing when asked to stop; switching latch or the bound-chords-only
// switch ends whatever plays, latched or not.
TEST (ProcessorPlaybackSettingsTest, LatchHoldsAPreviewAndSettingChangesEndIt)
{
    PreviewProcessor preview;
    const auto clip = preview.addClip ({{60, 0.0, 1920.0}});
    const auto arrangement = preview.processor->getMainArrangement()->getUid();

    for (const int latch : {0, 1})
    {
        SCOPED_TRACE (latch);
        preview.set ("midiInput_latch", latch);
        preview.render (2);
        preview.preview (clip);
        preview.render (2);
        ASSERT_TRUE (preview.isPlaying (clip));

        preview.live().stopClip (arrangement, clip);
        preview.render (2);
        EXPECT_EQ (preview.isPlaying (clip), latch == 1);
        preview.stopAll();
    }

    for (const auto* id : {"midiInput_latch", "midiInput_chordsOnly"})
    {
        SCOPED_TRACE (id);
        preview.set ("midiInput_latch", 1);
        preview.render (2);
        preview.preview (clip);
        preview.render (2);
        ASSERT_TRUE (preview.isPlaying (clip));

        preview.set (id, preview.processor->getParameterManager().getValue (id) > 0.5f ? 0 : 1);
        preview.render (2);
        EXPECT_FALSE (preview.isPlaying (clip));
        preview.set ("midiInput_chordsOnly", 0);
        preview.stopAll();
    }
}

// The engines read "disable_external_midi_output" through the processor's engine host; the value
// ends at its default, as it is kept in the shared preferences.
TEST (ProcessorPlaybackSettingsTest, TheExternalMidiOutputSwitchReachesTheEngines)
{
    PluginAudioProcessor processor (Edition::midi());
    const EngineHost host (processor);

    for (const int value : {1, 0})
    {
        processor.getParameterManager().setValue ("disable_external_midi_output",
                                                  Core::Parameters::AttachmentValue (value), false);
        EXPECT_EQ (host.isExternalMidiOutputDisabled(), value == 1) << value;
    }
}

} // namespace
} // namespace Quorel::Plugin
