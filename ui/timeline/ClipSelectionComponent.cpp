/*
 * Builds a component showing one block per clip of a selection, and can render it to an image. The
 * constructor does the whole layout: it creates the blocks, gathers each clip's start, length and
 * row, sorts by start, then places the blocks and sizes itself to fit. The positions stored on the
 * way answer getClipPosition, and createSnapshot paints at the size set there.
 */
#include "ui/timeline/ClipSelectionComponent.h"

#include "sequencer/model/Arrangement.h"
#include "ui/timeline/ChordComponent.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <climits>

namespace Quorel::UI::Utility
{
namespace
{
// Layout data of one clip. The raw block pointer stays valid while the blocks vector grows,
// because only the owning unique_ptrs move.
struct Placed
{
    Components::ClipComponent* block;
    ClipSelectionComponent::ClipPtr clip;
    double start, length;
    int row;
};

std::shared_ptr<Core::Sequencer::Track> trackOf (const Core::Sequencer::Clip& clip)
{
    auto& arrangement = clip.getArrangement();
    return arrangement.getTrack (arrangement.getTrackUidOfClip (clip.getUid()));
}

// True only for a clip on the master track whose note sequence is marked as a chord; a clip
// without track or sequence is not one.
bool isChordClip (const Core::Sequencer::Clip& clip)
{
    const auto track = trackOf (clip);
    const auto* sequence = clip.getNoteSequence();
    return track != nullptr && track->isMaster() && sequence != nullptr && sequence->isChord();
}

// The row is the index of the clip's track in the arrangement, or 0 when no track has it.
int rowOf (const Core::Sequencer::Clip& clip)
{
    int row = 0;

    for (const auto& track : clip.getArrangement().getTracks())
    {
        if (track->hasClip (clip.getUid()))
            return row;

        ++row;
    }

    return 0;
}
} // namespace

ClipSelectionComponent::ClipSelectionComponent (Plugin::PluginAudioProcessor& processorToUse, ITimeline& timelineToUse,
                                                std::shared_ptr<Core::Sequencer::Track> trackToShow,
                                                const std::set<ClipPtr>& selectionToShow, int rowHeight,
                                                bool keepTimePositions) :
    processor (processorToUse),
    timeline (timelineToUse), track (std::move (trackToShow)), selection (selectionToShow)
{
    std::vector<Placed> placed;

    for (const auto& clip : selection)
    {
        if (clip == nullptr)
            continue;

        if (isChordClip (*clip))
            blocks.push_back (std::make_unique<Components::ChordComponent> (processor, clip, nullptr, nullptr, true));
        else
            blocks.push_back (std::make_unique<Components::ClipComponent> (processor, clip, nullptr, nullptr, true));

        addAndMakeVisible (*blocks.back());
        const auto clipTrack = trackOf (*clip);
        const double start = clipTrack != nullptr ? clipTrack->getClipStart (clip->getUid()) : 0.0;
        const double length = clipTrack != nullptr ? clipTrack->getClipLength (clip->getUid()) : 0.0;
        placed.push_back ({blocks.back().get(), clip, start, length, rowOf (*clip)});
    }

    // Sorting makes the front element the earliest clip, which firstStart relies on, and sets the
    // order for packing. Clips with equal starts keep the order of the set.
    std::stable_sort (placed.begin(), placed.end(),
                      [] (const Placed& a, const Placed& b) { return a.start < b.start; });

    int minRow = INT_MAX, maxRow = 0;

    for (const auto& p : placed)
    {
        minRow = std::min (minRow, p.row);
        maxRow = std::max (maxRow, p.row);
    }

    const double firstStart = placed.empty() ? 0.0 : placed.front().start;
    double running = 0.0, extent = 0.0;

    for (const auto& p : placed)
    {
        float x = 0.0f;

        // Clips at tick 960 (length 480) and 1920 (length 240) start at ticks 0 and 960 with an
        // extent of 1200 when time positions are kept. Otherwise they are packed end to end, even
        // across rows: 0 and 480, extent 720.
        if (keepTimePositions)
        {
            x = timeline.ticksToX (p.start - firstStart);
            extent = std::max (extent, p.start + p.length - firstStart);
        }
        else
        {
            x = timeline.ticksToX (running);
            running += p.length;
            extent = running;
        }

        // Rows count from the topmost one used, and unused rows in between stay as gaps: rows 2
        // and 4 land at 0 and 2 * rowHeight, three rows in all.
        const auto y = (float) (rowHeight * (p.row - minRow));
        const float width = timeline.ticksToX (p.length);
        // Leaves a one-pixel margin on each side; the clamp keeps a clip under two pixels wide
        // from getting a negative width.
        p.block->setFloatBounds (
            {x + 1.0f, y + 1.0f, std::max (width - 2.0f, 0.0f), std::max ((float) rowHeight - 2.0f, 0.0f)});
        // Stores the cell's corner without the margin, cut to whole pixels.
        positions[p.clip] = {(int) x, (int) y};
    }

    // With nothing placed, minRow is still INT_MAX, so the row count is set to 1 directly.
    const int rows = placed.empty() ? 1 : maxRow - minRow + 1;
    setSize (timeline.ticksToXRounded (extent), rows * rowHeight);
}

ClipSelectionComponent::~ClipSelectionComponent() = default;

// An unknown clip gives (0, 0), which is also a valid position, so the result can't serve as a
// membership test.
juce::Point<int> ClipSelectionComponent::getClipPosition (const ClipPtr& clip) const
{
    const auto found = positions.find (clip);
    return found != positions.end() ? found->second : juce::Point<int>();
}

juce::Image ClipSelectionComponent::createSnapshot()
{
    // The image starts out transparent, so gaps between blocks stay see-through, and it is at
    // least 1 x 1 even when the extent is 0.
    juce::Image image (juce::Image::ARGB, std::max (getWidth(), 1), std::max (getHeight(), 1), true);
    juce::Graphics g (image);
    paintEntireComponent (g, true);
    return image;
}

} // namespace Quorel::UI::Utility
