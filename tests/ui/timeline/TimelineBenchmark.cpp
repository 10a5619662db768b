/*
 * Measures how long chord and clip blocks take to paint, first one chord block and then a full
 * lane of mixed blocks. Each benchmark builds its clips, components and target image before the
 * timed loop, so only painting is measured. The loop draws into the same image each time without
 * clearing it.
 */
#include "ui/timeline/ChordComponent.h"
#include "ui/timeline/ClipComponent.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::Core::Sequencer::ActionContext;
using Quorel::UI::Components::ChordComponent;
using Quorel::UI::Components::ClipComponent;
using ClipPtr = std::shared_ptr<Quorel::Core::Sequencer::Clip>;

/** A bar-long clip of four notes on a track of the preview processor, a chord or a melody. */
ClipPtr addClip (Quorel::UI::Testing::PreviewProcessor& preview, unsigned int trackUid, double start, bool chord)
{
    auto& main = *preview.processor->getMainArrangement();
    const auto uid = main.createClip ({Quorel::Core::Sequencer::Clip::noteSequenceContent, "clip"}, {false, chord},
                                      ActionContext::allClear());
    auto clip = main.getClip (uid);
    const int keys[] {60, 64, 67, 71};

    // A chord starts all four notes at 0 and holds them for 3840 ticks. A melody places them at 0,
    // 960, 1920 and 2880 for 960 ticks each, so both kinds fill the same bar.
    for (int i = 0; i < 4; ++i)
        clip->getNoteSequence()->createNote (
            {(std::uint8_t) keys[i], 100, chord ? 0.0 : 960.0 * i, chord ? 3840.0 : 960.0},
            {.undoable = false, .newTransaction = false});

    main.getTrack (trackUid)->attachClip (uid, start, 3840.0, ActionContext::notifyOnly());
    return clip;
}

// One chord block of four notes at 120 x 60, with its name and degree labels.
void BM_ChordComponent_paint (benchmark::State& state)
{
    Quorel::UI::Testing::PreviewProcessor preview;
    ClipComponent::ClipSelection selection;
    ClipComponent::ClipHover hover;
    // Starting at 3840 leaves the first bar of the master track free. The block is given pointers
    // to selection and hover, which are therefore declared before it.
    ChordComponent block (*preview.processor, addClip (preview, preview.masterUid, 3840.0, true), &selection, &hover,
                          false);
    block.setIsOnMainMasterTrack (true);
    block.setFloatBounds ({0.0f, 0.0f, 120.0f, 60.0f});
    juce::Image image (juce::Image::ARGB, block.getWidth(), block.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        block.paintEntireComponent (g, true);
        // Makes the pixels count as used, so the compiler cannot drop the painting as work without
        // effect.
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

BENCHMARK (BM_ChordComponent_paint)->Unit (benchmark::kMicrosecond);

// A lane 1,290 pixels wide filled with clip and chord blocks side by side, every block painted:
// 32 is a busy arrangement in view, 200 the stress size.
void BM_ClipLane_paint (benchmark::State& state)
{
    constexpr float laneWidth = 1290.0f;
    Quorel::UI::Testing::PreviewProcessor preview;
    ClipComponent::ClipSelection selection;
    ClipComponent::ClipHover hover;
    juce::Component lane;
    lane.setSize ((int) laneWidth, 60);
    std::vector<std::unique_ptr<ClipComponent>> blocks;
    const auto count = (int) state.range (0);
    // 32 blocks are about 40.3 px wide each and 200 blocks 6.45 px, so the fractional bounds are
    // needed to fill the lane without drift.
    const float blockWidth = laneWidth / (float) count;

    for (int i = 0; i < count; ++i)
    {
        const bool chord = i % 2 == 0;
        // Even blocks are chords on the master track and odd ones melodies on the keys track. Each
        // clip gets its own bar, from the second on, so clips added here never overlap.
        const auto clip = addClip (preview, chord ? preview.masterUid : preview.keysUid, 3840.0 * (i + 1), chord);

        if (chord)
            blocks.push_back (std::make_unique<ChordComponent> (*preview.processor, clip, &selection, &hover, false));
        else
            blocks.push_back (std::make_unique<ClipComponent> (*preview.processor, clip, &selection, &hover, true));

        lane.addAndMakeVisible (*blocks.back());
        blocks.back()->setFloatBounds ({blockWidth * (float) i, 0.0f, blockWidth, 60.0f});
    }

    juce::Image image (juce::Image::ARGB, lane.getWidth(), lane.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        // Painting the lane paints its visible children too, so one call covers all blocks.
        lane.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }

    state.counters["blocks"] = (double) count;
    // Removes the blocks while the lane, selection, hover state and processor they were built with
    // still exist.
    blocks.clear();
}

BENCHMARK (BM_ClipLane_paint)->Arg (32)->Arg (200)->Unit (benchmark::kMillisecond);

} // namespace
