#pragma once

#include "ui/arrange/ArrangeComponent.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Testing
{

/** The whole Arrange page of a small session: three scenes, the master track with a chord a bar,
    two user tracks with clips, the first user track selected and, in editor mode, one of its clips
    selected. For looking at, for comparing renderings and for the benchmarks. */
class ArrangePageGallery
{
public:
    static constexpr int width = 1292;
    static constexpr int height = 700;

    /** mode: 0 the piano roll, 1 the mixer. */
    explicit ArrangePageGallery (int mode);
    ~ArrangePageGallery();

    Layout::ArrangeComponent& getPage() noexcept { return *page; }
    Plugin::PluginAudioProcessor& getProcessor() noexcept { return *preview.processor; }
    juce::Image renderImage();

private:
    unsigned int addClip (Core::Sequencer::Track& track, double start, std::initializer_list<int> keys, bool chord);

    PreviewProcessor preview;
    std::unique_ptr<Layout::ArrangeComponent> page;
};

} // namespace Quorel::UI::Testing
