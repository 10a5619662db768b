#include "ui/shell/PluginEditor.h"

#include "processor/PluginAudioProcessor.h"
#include "tests/support/BenchmarkSession.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using Quorel::Plugin::Edition;
using Quorel::Plugin::PluginAudioProcessor;
using Quorel::Plugin::PluginEditor;

/** A processor that opens the real editor, holding 16 tracks of 32 clips of eight notes. */
std::unique_ptr<PluginAudioProcessor> makeSession (int tracks = 16, int clips = 32)
{
    auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi(), [] (PluginAudioProcessor& owner)
                                                             { return new PluginEditor (owner); });
    processor->prepareToPlay (48000.0, 512);
    Quorel::Testing::fillBenchmarkSession (*processor, tracks, clips);
    return processor;
}

void paintOnce (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

// Opening the editor on a full session: every page built, laid out at the default size and painted once.
void BM_Editor_open (benchmark::State& state)
{
    const auto processor = makeSession();

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        editor->setSize (PluginEditor::defaultWidth, PluginEditor::defaultHeight);
        paintOnce (*editor);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_Editor_open)->Unit (benchmark::kMillisecond);

// One whole repaint of the open editor at its default size.
void BM_Editor_paint (benchmark::State& state)
{
    const auto processor = makeSession();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->setSize (PluginEditor::defaultWidth, PluginEditor::defaultHeight);
    paintOnce (*editor);

    for (auto _ : state)
        paintOnce (*editor);
}
BENCHMARK (BM_Editor_paint)->Unit (benchmark::kMillisecond);

// A host restoring the 16 x 32 session while the editor is open: the pages are dropped and built on the
// restored models. Compare with BM_PluginAudioProcessor_setState/16/32.
void BM_PluginAudioProcessor_setStateWithEditor (benchmark::State& state)
{
    juce::MemoryBlock blob;
    makeSession()->getStateInformation (blob);

    const auto processor = makeSession (0, 0);
    // The processor tells its active editor about the restore, as a host's open window.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

    for (auto _ : state)
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
}
BENCHMARK (BM_PluginAudioProcessor_setStateWithEditor)->Unit (benchmark::kMillisecond);

} // namespace
