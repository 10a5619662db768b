#pragma once

#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/timeline/ChordComponent.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/GridSlider.h"
#include "ui/timeline/PlayheadComponent.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace Quorel::UI::Testing
{

/** A sheet of clip and chord blocks, one in each look (selected, hovered, muted, detached, empty,
    out of scale, playing, compact), on a fixed page for looking at and for comparing renderings. */
class BlockGallery : public juce::Component
{
public:
    BlockGallery();
    ~BlockGallery() override;

    static constexpr int width = 1180;
    static constexpr int height = 330;
    static constexpr int blockWidth = 120;
    static constexpr int blockHeight = 60;

    /** The playhead and the grid slider below the blocks. */
    void addTimelineControls();

    /** Paints the sheet into a new image at scale 1. */
    juce::Image renderImage();

    void paint (juce::Graphics&) override;

private:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    /** A clip of one bar; start -1 places it on the next free bar. */
    ClipPtr addClip (unsigned int trackUid, std::initializer_list<int> keys, bool chord, double start = -1.0);
    Components::ClipComponent& place (std::unique_ptr<Components::ClipComponent> block, int column, int row,
                                      const juce::String& caption);

    PreviewProcessor preview;
    Utility::MultiSelectedItem<ClipPtr> selection;
    /** A lane's hover subject: one for the clip row, one for the chord row. */
    Utility::HoveredItem<ClipPtr> hover, chordHover;
    std::vector<std::unique_ptr<Components::ClipComponent>> blocks;
    std::unique_ptr<Components::PlayheadComponent> playhead;
    std::unique_ptr<Components::GridSlider> gridSlider;
    struct Caption
    {
        juce::String text;
        juce::Point<int> at;
    };
    std::vector<Caption> captions;
    double nextStart = 3840.0 * 4;
};

} // namespace Quorel::UI::Testing
