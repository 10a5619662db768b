/*
 * Keeps the ruler, keys and notes aligned while the user scrolls, zooms or plays. Wheel and scroll
 * bar zoom resize the content first and then set the notes view position, whose callback carries
 * it to the other two viewports. A timer polls the transport and moves the playhead; setting
 * lastPlayheadPosition to -1 makes the next tick place it again even when the transport stands
 * still. A change of clip selection zooms to the span of the shown clips.
 */
#include "ui/pianoroll/MIDIEditorComponent.h"

#include "playback/Transport.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Track.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Layout
{
MIDIEditorComponent::MIDIEditorComponent (Plugin::PluginAudioProcessor& owner, ClipSelection* clips,
                                          NoteSelection* notes) :
    Utility::ITimeline (owner, 250, 0.0f, false),
    processor (owner), ruler (owner, *this), playhead (owner), keys (owner), canvas (owner, clips, *this, notes, keys),
    clipSelection (clips)
{
    // After the canvas, so the grids are rebuilt before the editor zooms to them.
    if (clipSelection != nullptr)
        clipSelectionRegistration.emplace (this, clipSelection);

    // The ruler and the keys follow the notes viewport and show no scroll bars of their own.
    for (auto* follower : {&rulerViewport, &keysViewport})
    {
        follower->setShowScrollbarsOnHover (false);
        follower->getVerticalBar().setVisible (false);
        follower->getHorizontalBar().setVisible (false);
    }

    rulerViewport.setScrollBarsShown (false, false, false, true);
    keysViewport.setScrollBarsShown (false, false, true, false);
    notesViewport.setScrollbarsAutoHide (false);
    notesViewport.setWideScrollbars (true);

    // The false argument leaves ownership here: ruler, keys and canvas are members and must not be
    // deleted by their viewports.
    rulerViewport.setViewedComponent (&ruler, false);
    keysViewport.setViewedComponent (&keys, false);
    notesViewport.setViewedComponent (&canvas, false);
    addAndMakeVisible (rulerViewport);
    addAndMakeVisible (keysViewport);
    addAndMakeVisible (notesViewport);

    // The ruler passes on only its x and the keys only their y, so scrolling either one leaves the
    // other axis of the notes view alone.
    rulerViewport.onVisibleAreaChanged = [this] (int x, int)
    { notesViewport.setViewPosition (x, notesViewport.getViewPositionY()); };
    keysViewport.onVisibleAreaChanged = [this] (int, int y)
    { notesViewport.setViewPosition (notesViewport.getViewPositionX(), y); };
    notesViewport.onVisibleAreaChanged = [this] (int x, int y)
    {
        keysViewport.setViewPosition (0, y);
        rulerViewport.setViewPosition (x, 0);
        // The playhead's x depends on the scroll offset, so it has to be placed again after a
        // scroll even if the transport has not moved.
        lastPlayheadPosition = -1.0;
    };

    notesViewport.addMouseListener (this, true);
    notesViewport.onScrollbarHandleDrag = [this] (float proportion, bool isStartHandle, bool isHorizontal)
    { handleZoomRequest (proportion, isStartHandle, isHorizontal); };
    notesViewport.onScrollbarDoubleClick = [this] (bool isVertical) { handleZoomReset (isVertical); };

    setZoom (1.0f);
    addAndMakeVisible (playhead);
    // The interval is in milliseconds, so the transport is polled about 33 times a second.
    startTimer (30);
}

MIDIEditorComponent::~MIDIEditorComponent()
{
    stopTimer();
    notesViewport.removeMouseListener (this);
}

void MIDIEditorComponent::setEditTool (int tool) { canvas.setEditTool (tool); }

double MIDIEditorComponent::getLengthInTicks() { return canvas.getContentEnd(); }

void MIDIEditorComponent::timelineChanged (bool) { canvas.resized(); }

void MIDIEditorComponent::refreshLayout()
{
    // A nested call made during the layout below returns at once instead of recursing.
    if (refreshingLayout)
        return;

    const juce::ScopedValueSetter<bool> guard (refreshingLayout, true);
    // The distance a view can scroll, kept at 1 or more so that content smaller than the view does
    // not divide by zero. The scroll position is kept as a share of it: x 400 with content 1000
    // and view 200 is 0.5, and if the content grows to 1800 the new x is 800.
    const auto range = [] (int content, int view) { return std::max (1, content - view); };
    const float px =
        (float) notesViewport.getViewPositionX() / (float) range (canvas.getWidth(), notesViewport.getViewWidth());
    const float py =
        (float) notesViewport.getViewPositionY() / (float) range (canvas.getHeight(), notesViewport.getViewHeight());
    resized();
    notesViewport.setViewPosition (
        juce::roundToInt (px * (float) range (canvas.getWidth(), notesViewport.getViewWidth())),
        juce::roundToInt (py * (float) range (canvas.getHeight(), notesViewport.getViewHeight())));
    repaint();
}

void MIDIEditorComponent::visibilityChanged()
{
    if (!isVisible())
        return;

    canvas.refresh();
    canvas.resized();
}

void MIDIEditorComponent::onSelectionChanged (const std::shared_ptr<Core::Sequencer::Clip>&, bool)
{
    zoomToSelection();
}

void MIDIEditorComponent::zoomToSelection()
{
    // The note boxes are measured below, so the canvas is laid out first.
    canvas.resized();
    // The limits start reversed so that the first box replaces both. If the clips have no notes
    // they stay so, and the formula at the end centres the canvas: height 1124 and view 400 give
    // 1124 - (400 + 1124) / 2 = 362.
    int top = canvas.getHeight(), bottom = 0;
    double earliest = 0.0, latest = 0.0;
    bool anyClip = false;
    const auto& track = canvas.getTrack();

    for (auto* grid : canvas.getVisibleGrids())
    {
        for (const auto& box : grid->getVisibleNoteComponents())
        {
            top = std::min (top, box->getY());
            bottom = std::max (bottom, box->getBottom());
        }

        if (track == nullptr || grid->getClip() == nullptr)
            continue;

        const auto uid = grid->getClip()->getUid();
        const double start = track->getClipStart (uid);
        const double end = start + track->getClipLength (uid);
        // The first clip sets both ends; comparing it with the initial 0 would stretch the span
        // back to the start of the timeline.
        earliest = anyClip ? std::min (earliest, start) : start;
        latest = anyClip ? std::max (latest, end) : end;
        anyClip = true;
    }

    if (!anyClip)
        return;

    // With content 2000 wide, a span of 500 and a view of 600, the fit asks for 2000 / 500 * 600 =
    // 2400, at which the span is 600 wide.
    const int spanWidth = ticksToXRounded (latest) - ticksToXRounded (earliest);

    // The content's own width, not the canvas padded to the view, so the span really fills the view.
    if (spanWidth > 0)
        zoomToFit (ticksToX (getTotalTicks()) / (float) spanWidth * (float) notesViewport.getWidth());

    // The canvas must have its new size before the view moves, and the start of the span is
    // converted again because the zoom has changed.
    resized();
    notesViewport.setViewPosition (ticksToXRounded (earliest),
                                   top - ((notesViewport.getViewHeight() - (bottom - top)) / 2));
}

void MIDIEditorComponent::handleZoomRequest (float proportion, bool keepFarEdge, bool horizontal)
{
    // Size and view are read before the zoom, since the scale factors below compare the old canvas
    // with the new one.
    const auto oldSize = canvas.getLocalBounds();
    const auto oldView = notesViewport.getViewArea();

    if (horizontal)
    {
        // The share of the content that one step takes is the smallest share the view may show. A
        // step of 240 in 3840 ticks gives 0.0625. If the content is shorter than a step, r exceeds
        // 1, and the min and max below keep the clamp limits in order.
        const float r = (float) (getTicksPerStep() / std::max (1.0, getLengthInTicks()));
        const float p = std::clamp (proportion, std::min (r, 1.0f), std::max (r, 1.0f));
        zoomToFit ((float) notesViewport.getWidth() / p);
    }
    else
    {
        // The proportion is the share of the content to show: a height of 600 and 0.5 ask for
        // content 1200 high, a zoom of about 1.39.
        verticalZoom = (float) getHeight() / std::clamp (proportion, 0.15f, 1.0f) / unzoomedContentHeight;
        resized();
    }

    canvas.resized();
    const float sx = (float) canvas.getWidth() / (float) std::max (1, oldSize.getWidth());
    const float sy = (float) canvas.getHeight() / (float) std::max (1, oldSize.getHeight());

    // The chosen edge stays over the same content. At scale 2, an old view from 300 to 500 moves
    // to 800 when the far edge is kept, since 2 * 500 - 200 = 800, and to 600 otherwise.
    if (keepFarEdge)
        notesViewport.setViewPosition (juce::roundToInt (sx * (float) oldView.getRight()) - oldView.getWidth(),
                                       juce::roundToInt (sy * (float) oldView.getBottom()) - oldView.getHeight());
    else
        notesViewport.setViewPosition (juce::roundToInt (sx * (float) oldView.getX()),
                                       juce::roundToInt (sy * (float) oldView.getY()));
}

void MIDIEditorComponent::handleZoomReset (bool vertical)
{
    if (vertical)
    {
        verticalZoom = defaultVerticalZoom;
        resized();
    }
    else if (const double end = getLengthInTicks(); end > 0.0)
    {
        // Aims at four steps across the view but does not go below 1: a step of 960 gives zoom 2
        // for 1920 ticks, and 1 for 7680, where the quotient is only 0.5.
        const double zoomToShow = std::max (1.0, getTicksPerStep() * 4.0 / end);
        setZoom (std::isfinite (zoomToShow) ? (float) zoomToShow : 1.0f);
    }

    canvas.resized();
}

void MIDIEditorComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const bool ctrl = event.mods.isCtrlDown() || event.mods.isCommandDown();
    const bool alt = event.mods.isAltDown();

    // A wheel move without a modifier does not zoom. With both modifiers held, Alt wins and the
    // zoom is vertical.
    if (!ctrl && !alt)
        return;

    const auto step = wheelAccumulator.take (wheel.deltaY, 0.001f);

    // The pointer is taken as a share of the canvas before the zoom, so the content under it can
    // be put back there. At x 300 on a canvas of 1200 and 200 inside the view the share is 0.25;
    // when the canvas grows to 1600 the view moves to 400 - 200 = 200.
    const auto onCanvas = event.getEventRelativeTo (&canvas).position;
    const auto inView = event.getEventRelativeTo (&notesViewport).position;
    const float ax = onCanvas.x / (float) std::max (1, canvas.getWidth());
    const float ay = onCanvas.y / (float) std::max (1, canvas.getHeight());
    int viewX = notesViewport.getViewPositionX();
    int viewY = notesViewport.getViewPositionY();

    if (alt)
    {
        verticalZoom = std::clamp (verticalZoom + step, 0.8f, 4.5f);
        resized();
        canvas.resized();
        viewY = juce::roundToInt (ay * (float) canvas.getHeight() - inView.y);
    }
    else
    {
        setZoom (std::clamp (getZoom() + step, 0.8f, 4.5f));
        resized();
        viewX = juce::roundToInt (ax * (float) canvas.getWidth() - inView.x);
    }

    notesViewport.setViewPosition (viewX, viewY);
    repaint();
}

void MIDIEditorComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int rulerH = std::min (h, rulerHeight);
    const int keysW = std::min (w, keysWidth);
    // Keys and canvas get the same height so that their rows line up; at the default zoom it is
    // 1124.
    const int contentHeight = (int) (verticalZoom * unzoomedContentHeight);
    contentWidth = (int) getTotalWidth ((float) (w - keysW));

    ruler.setBounds (0, 0, contentWidth, rulerH);
    rulerViewport.setBounds (keysWidth, 0, w < keysWidth + 1 ? 0 : w - keysWidth, rulerH);
    keys.setBounds (0, 0, keysW, contentHeight);
    keysViewport.setBounds (0, rulerH, keysW, h - rulerH);
    canvas.setBounds (0, 0, contentWidth, contentHeight);
    notesViewport.setBounds (keysW, rulerH, w - keysW, h - rulerH);
    // New sizes move the playhead's x, so the next tick must not skip it as unchanged.
    lastPlayheadPosition = -1.0;
}

juce::Rectangle<int> MIDIEditorComponent::getPlayheadBounds (double positionInQuarters)
{
    // Empty bounds count as outside the notes view, which hides the playhead.
    if (contentWidth == 0 || getHeight() == 0 || getLengthInTicks() <= 0.0 || getNumerator() == 0)
        return {};

    // A quarter note is 960 ticks. The canvas x is moved into editor coordinates: 500.5 with a
    // scroll of 100 and the viewport at 36 gives 436, and the 9 pixel strip then runs from 432 to
    // 441 with 436 at its centre.
    const int x = juce::roundToInt (ticksToX (positionInQuarters * 960.0) - 0.5f
                                    - (float) notesViewport.getViewPositionX() + (float) notesViewport.getX());
    return {x - 4, 0, 9, getHeight()};
}

bool MIDIEditorComponent::isInsideNotesView (const juce::Rectangle<int>& bounds) const
{
    const int centre = bounds.getCentreX();
    return !bounds.isEmpty() && centre >= notesViewport.getX() && centre < notesViewport.getRight();
}

void MIDIEditorComponent::timerCallback()
{
    auto& transport = processor.getTransport();
    const double position = transport.getCurrentPositionInQuarterNotes();
    const bool playing = transport.isPlaying();
    const double loopEnd = transport.getLoopPointsInQuarterNotes().second;

    // A loop end beyond the content causes one new layout per changed value, held back while a
    // mouse button is down so that a drag is not disturbed. The layout resets
    // lastPlayheadPosition, so the playhead is placed in this same tick.
    if (loopEnd * 960.0 > canvas.getContentEnd() && !juce::approximatelyEqual (loopEnd, lastLoopEnd)
        && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        lastLoopEnd = loopEnd;
        resized();
    }

    // wasPlaying is updated on this early exit too, otherwise the next tick could mistake a
    // running transport for one that has just started.
    if (lastPlayheadPosition >= 0.0 && juce::approximatelyEqual (position, lastPlayheadPosition))
    {
        wasPlaying = playing;
        return;
    }

    const auto oldBounds = getPlayheadBounds (lastPlayheadPosition < 0.0 ? position : lastPlayheadPosition);
    const bool wasInside = isInsideNotesView (oldBounds);
    lastPlayheadPosition = position;
    auto newBounds = getPlayheadBounds (position);
    // The view follows only while playing with more than one clip selected.
    const bool follows = playing && clipSelection != nullptr && clipSelection->getSelection().size() > 1;

    // It scrolls in two cases: the playhead has just left the view and the horizontal scroll bar
    // is not in use, or playback has just started with the playhead out of view. A user who
    // scrolls away during playback is therefore not pulled back.
    if (follows && !isInsideNotesView (newBounds)
        && ((!notesViewport.isHorizontalScrollbarInUse() && wasInside) || (!wasPlaying && !wasInside)))
    {
        // Moving the ruler moves the notes view through its callback, so the bounds computed
        // before are out of date.
        rulerViewport.setViewPosition (juce::roundToInt (ticksToX (position * 960.0)), 0);
        newBounds = getPlayheadBounds (position);
    }

    playhead.setBounds (newBounds);
    playhead.setVisible (isInsideNotesView (newBounds));
    wasPlaying = playing;
    repaint();
}
} // namespace Quorel::UI::Layout
