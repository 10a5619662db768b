#include "tests/ui/browse/BrowseFixtures.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "ui/browse/BrowseComponent.h"

#include <benchmark/benchmark.h>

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
