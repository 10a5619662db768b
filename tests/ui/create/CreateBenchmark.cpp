#include "processor/parameters/ProcessorParameters.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/core/NotesData.h"
#include "ui/create/CreateComponent.h"
#include "ui/create/circle/CircleFifthsComponent.h"
#include "ui/create/circle/CircleOfFifths.h"

#include <benchmark/benchmark.h>

namespace
{
namespace Ids = Quorel::Plugin::ParameterIds;
using Quorel::Core::Parameters::AttachmentValue;
using Quorel::UI::Components::CircleOfFifths;
using Quorel::UI::Layout::CircleFifthsComponent;
using Quorel::UI::Layout::CreateComponent;

void setParameter (Quorel::Plugin::PluginAudioProcessor& processor, const char* id, float value)
{
    processor.getParameterManager().setValue (id, AttachmentValue (value), false);
}

// One frame of the widget with a key selected: rings, spokes and the 25 buttons. Argument: the
// display scale (1, and 2 for a high-resolution screen as the stress size).
void BM_CircleOfFifths_paint (benchmark::State& state)
{
    Quorel::UI::Testing::PreviewProcessor host;
    auto& processor = *host.processor;
    CircleOfFifths circle (processor, false);
    circle.setBounds (0, 0, 306, 306);
    processor.getCreate().setSelectedCO5Scale (
        Quorel::Core::MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (9), true, false);
    circle.refresh();

    const auto scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, (int) (306 * scale), (int) (306 * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        circle.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (153, 153));
    }
}
BENCHMARK (BM_CircleOfFifths_paint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// From one section to the next on the page at the editor's width: the page update (section
// visibility, top offsets, layout, the clip choice of the circle section) and a painted frame.
// Argument 1 also rebuilds every pane first, as after a state restore: the stress size.
void BM_CreatePage_switchSection (benchmark::State& state)
{
    Quorel::UI::Testing::PreviewProcessor host;
    auto& processor = *host.processor;
    setParameter (processor, Ids::mainTabs, 1.0f);
    setParameter (processor, Ids::createMode, 0.0f);

    CreateComponent page (processor, &processor.getClipSelection());
    page.setBounds (0, 0, 1292, 540);
    page.buildPanes();

    // The circle section with its lanes filled: the suggestions of the selected chord and C major.
    auto& circle = dynamic_cast<CircleFifthsComponent&> (*page.getSection (0));
    circle.getCircle().onKeyClicked (Quorel::Core::MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (0), false,
                                     false);
    setParameter (processor, Ids::co5Sound, 0.0f);

    const bool rebuild = state.range (0) != 0;
    juce::Image image (juce::Image::ARGB, 1292, 540, true);
    int mode = 0;
    for (auto _ : state)
    {
        if (rebuild)
            page.buildPanes();
        mode = (mode + 1) % CreateComponent::numSections;
        setParameter (processor, Ids::createMode, (float) mode);
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 300));
    }
}
BENCHMARK (BM_CreatePage_switchSection)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
