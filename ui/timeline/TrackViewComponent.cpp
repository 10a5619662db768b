/*
 * Keeps a track's lane, its scrolling viewport and the tick-to-pixel mapping in step.
 * getLengthInTicks says how long the timeline is, and resized takes the total width from the
 * timeline base and applies it to the lane. A thumb-handle zoom changes the scale and then runs
 * timelineChanged, which updates the lane before laying out. Layouts save and restore the scroll
 * position, because resizing the lane can move it.
 */
#include "ui/timeline/TrackViewComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"

#include <cmath>

namespace Quorel::UI::Base
{

namespace
{
constexpr float chordSetMaximumWidth = 5120.0f;
}

TrackViewComponent::TrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                        const std::shared_ptr<Core::Sequencer::Track>& trackToShow,
                                        ClipSelection* selectedClips, float extra, bool byDivision) :
    ITimeline (processorToUse, 80, extra, byDivision),
    track (trackToShow), lane (processorToUse, trackToShow, *this, selectedClips, &hoveredClip)
{
    isLaneMouseButtonDown = [this] { return lane.isMouseButtonDown (true); };
    viewport.setViewedComponent (&lane, false);
    addAndMakeVisible (viewport);
    // Listening to nested children as well lets mouseDrag see drags that begin on a resizable edge
    // inside the lane.
    lane.addMouseListener (this, true);

    if (trackToShow == nullptr)
        return;

    trackObserver.emplace (this, trackToShow.get());
    viewport.setScrollbarsAutoHide (false);
    viewport.setThumbHandlesEnabled (isMainArrangementMaster());
    viewport.onScrollbarHandleDrag = [this] (float proportion, bool isStartHandle, bool isHorizontal)
    {
        if (isHorizontal)
            zoomFromThumbHandle (proportion, isStartHandle);
    };
    viewport.onScrollbarDoubleClick = [this] (bool) { resetZoom(); };
    viewport.setShowScrollbarsOnHover (false);
}

TrackViewComponent::~TrackViewComponent()
{
    lane.removeMouseListener (this);
    trackObserver.reset();
}

bool TrackViewComponent::isMasterOf (const Core::Sequencer::Arrangement* arrangement) const
{
    const auto shown = track.lock();

    if (shown == nullptr || arrangement == nullptr)
        return false;

    const auto master = arrangement->getMasterTrack();
    return master != nullptr && master.get() == shown.get();
}

bool TrackViewComponent::isMainArrangementMaster() const { return isMasterOf (processor.getMainArrangement()); }

double TrackViewComponent::getLengthInTicks()
{
    const auto length = lane.getLengthInTicks();
    const auto step = getTicksPerStep();

    if (step <= 0.0)
        return length;

    if (isMainArrangementMaster())
    {
        // Whole blocks: at 960 ticks per step a block is 61440, so a length of 70000 gives 122880.
        // A play position of 130000 lies 7120 past that and adds one more block, giving 184320.
        const auto block = 64.0 * step;
        const auto end = std::ceil (length / block) * block;
        const auto position = 960.0 * processor.getTransport().getCurrentPositionInQuarterNotes();

        if (position > end - 960.0)
            return end + std::ceil ((position - end) / block) * block;

        return end;
    }

    return std::max (length, xToTicks (viewport.getWidth()));
}

void TrackViewComponent::resized()
{
    const auto bounds = getLocalBounds();
    auto width = (int) getTotalWidth ((float) bounds.getWidth());

    // The lane never shrinks under a clip that is being dragged.
    if (isLaneMouseButtonDown())
        width = std::max (width, laneWidth);

    laneWidth = width;
    const auto position = viewport.getViewPosition();
    viewport.setBounds (bounds);
    lane.setBounds (0, 0, width, bounds.getHeight());
    viewport.setViewPosition (position);
}

void TrackViewComponent::timelineChanged (bool notify)
{
    lane.timelineChanged (notify);
    refreshLayout();
}

void TrackViewComponent::refreshLayout()
{
    const auto position = viewport.getViewPosition();
    resized();
    viewport.setViewPosition (position);
    viewport.resized();
}

void TrackViewComponent::zoomFromThumbHandle (float proportion, bool isStartHandle)
{
    const auto total = getTotalTicks();
    const auto length = getLengthInTicks();

    if (total <= 0.0 || length <= 0.0)
        return;

    // One step is the closest view: with 64 steps the smallest proportion is 1/64. The width
    // follows from the share shown, so an 800 pixel view at 0.25 needs a 3200 pixel lane.
    const auto minimum = (float) (getTicksPerStep() / length);
    proportion = juce::jlimit (minimum, 1.0f, proportion);
    auto width = (float) viewport.getWidth() / proportion;

    if (isMasterOf (processor.getChordSetArrangement()))
        width = std::min (width, chordSetMaximumWidth);

    // These edges must be read before zoomToFit, as fractions of the old lane, since the new
    // layout changes its width.
    const auto visible = viewport.getViewArea();
    const auto oldLaneWidth = (float) std::max (1, lane.getWidth());
    const auto oldLaneHeight = (float) std::max (1, lane.getHeight());
    const auto left = (float) visible.getX() / oldLaneWidth;
    const auto right = (float) visible.getRight() / oldLaneWidth;
    const auto top = (float) visible.getY() / oldLaneHeight;

    zoomToFit (width);
    timelineChanged (false);

    const auto newWidth = (float) lane.getWidth();
    const auto y = juce::roundToInt (top * (float) lane.getHeight());
    // The edge opposite the dragged handle stays put. With a 400 pixel view at 800 in a lane
    // growing from 1600 to 3200, the start handle keeps the right edge (0.75) and scrolls to 2000;
    // the end handle keeps the left (0.5) and scrolls to 1600.
    const auto x = isStartHandle ? juce::roundToInt (newWidth * right - (float) visible.getWidth())
                                 : juce::roundToInt (left * newWidth);
    viewport.setViewPosition (x, y);
}

void TrackViewComponent::resetZoom()
{
    setZoom (1.0f);
    resized();
    viewport.resized();
    repaint();
}

void TrackViewComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (event.mods.isAnyMouseButtonDown() && dynamic_cast<juce::ResizableEdgeComponent*> (event.originalComponent))
    {
        // autoScroll expects viewport coordinates, and the viewport fills this component. It
        // scrolls when the pointer is within 20 pixels of an edge, by at most 10 pixels a call.
        const auto position = event.getEventRelativeTo (this).getPosition();
        viewport.autoScroll (position.x, position.y, 20, 10);
    }
}

void TrackViewComponent::onClipAttached (Core::Sequencer::Track&, unsigned int)
{
    if (!isMasterOf (processor.getChordSetArrangement()) && !isMasterOf (processor.getScaleChordSetArrangement()))
        return;

    bool overflows = false;

    // Box edges are in lane coordinates, so the test asks whether the clips fit an unscrolled
    // view, wherever it is scrolled now.
    for (const auto& box : lane.getClipComponents())
        overflows = overflows || box->getRight() > viewport.getWidth();

    setShowScrollbarsOnHover (overflows);
}

} // namespace Quorel::UI::Base
