/*
 * Shows the arranger as five linked viewports: ruler, scene row, master lane, track headers and
 * track lanes. The lanes' viewport carries the visible scrollbars, and the callbacks set up in
 * linkViewportScrolling keep the others at its position. Zoom and horizontal scroll are also kept
 * in parameters; the flags zooming, storingParameter and applyingParameter stop a change from
 * echoing between view and parameter. Mouse events of the nested children arrive here through
 * listeners and become menus, scenes or lasso selections. A timer moves the playhead, and outlines
 * that cross several viewports are painted over the children.
 */
#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "ui/timeline/ClipLasso.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "ui/style/Artwork.h"
#include "ui/style/Cursors.h"
#include "ui/style/PopupMenus.h"
#include "ui/timeline/EdgeResizer.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/CustomScrollbar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorel::UI::Layout
{
namespace
{
const juce::Colour background (0xFF1F1F1F);
const juce::Colour sceneColour (0xFF5EADB2);
const juce::Colour dashColour (0xFF75C8CD);
const juce::Colour selectedOutline (0xFF396B6E);
// The row height is taken from the lanes themselves, because the list height in resized and the
// outlines in paintOverChildren are counted in rows.
constexpr int rowHeight = TrackContent::laneHeight;

// Compares with a tolerance that grows with the values: around 1000 it is about 0.00012, so scroll
// positions one pixel apart still count as different. The first test covers two values at or next
// to zero, where the relative tolerance vanishes.
bool approximatelyEqualParameter (float a, float b)
{
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// The search starts with the component itself and ends before stop, so stop is not returned. A
// null component gives null.
template <typename Type>
Type* findAncestor (juce::Component* component, const juce::Component* stop)
{
    for (auto* c = component; c != nullptr && c != stop; c = c->getParentComponent())
        if (auto* found = dynamic_cast<Type*> (c))
            return found;

    return nullptr;
}

// The page's artwork in the image cache, drawn once for every page built.
constexpr auto imageSet = Style::Artwork::ImageSet::arrangePage;

// The flag is part of the cache id, so the two colours are kept as separate images. The image is
// 148 high, twice the 74 that resized gives the background.
juce::Image makeHeaderBackground (bool ends)
{
    return Style::Artwork::cachedImage ({imageSet, 0, ends}, 2584, 148,
                                        [ends] (juce::Graphics& g)
                                        {
                                            g.setColour (juce::Colour (ends ? 0xFF2B2C30 : 0xFF28292D));
                                            g.fillRoundedRectangle (
                                                juce::Rectangle<float> (2584.0f, 148.0f).reduced (2.0f, 4.0f), 24.0f);
                                        });
}

// Both bars are 21 long and 3 thick and share the centre 13.5, 13.5 of the 27 pixel image.
juce::Image makePlusImage()
{
    return Style::Artwork::cachedImage ({imageSet, 1}, 27, 27,
                                        [] (juce::Graphics& g)
                                        {
                                            g.setColour (dashColour);
                                            g.fillRect (3, 12, 21, 3);
                                            g.fillRect (12, 3, 3, 21);
                                        });
}
} // namespace

ArrangerTrackViewComponent::ArrangerTrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                        TrackSelection* trackSelection, ClipSelection* clipSelection,
                                                        SceneSelection* sceneSelection) :
    ITimeline (processorToUse, 80, 1.0f, false),
    selectedTrack (trackSelection), selectedClips (clipSelection), selectedScenes (sceneSelection),
    ruler (this, processorToUse), timelineViewport (false, true, "Timeline Component Viewport", this),
    sceneHeaderList (processorToUse, this, sceneSelection), sceneHeaderViewport (false, true, {}, this),
    masterContentList (processorToUse, {}, this, trackSelection, clipSelection, &hoveredTrack),
    masterContentViewport (false, true, "Master Track Content Viewport", this),
    slaveHeaderList (processorToUse, {}, trackSelection, &hoveredTrack, clipSelection),
    slaveHeaderViewport (true, false, "Slave Track Header Viewport", this),
    slaveContentList (processorToUse, {}, this, trackSelection, clipSelection, &hoveredTrack),
    slaveContentViewport (true, true, "Slave Track Content Viewport", this), playhead (processorToUse),
    plusImage (makePlusImage())
{
    // The order matters: showArrangement creates masterHeader, which addViewports then attaches,
    // and the viewports need their contents before their scrolling is linked.
    showArrangement();
    addViewports();
    linkViewportScrolling();
    connectScrollbarZoom();
    connectPlayheadDrag();
    addSceneHeaders();
    styleDecorations();

    // The menu is shown by the active editor rather than by this view, so it is given this view's
    // look and feel explicitly.
    showMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done)
    {
        menu.setLookAndFeel (&getLookAndFeel());
        Style::showPopupMenuAsync (std::move (menu), processor.getActiveEditor(), Style::makePopupMenuOptions(),
                                   std::move (done));
    };

    startTimerHz (30);

    auto& parameters = processor.getParameterManager();
    parameters.addListener (Plugin::ParameterIds::arrangeMainZoom, this);
    parameters.addListener (Plugin::ParameterIds::arrangeMainScrollX, this);
    // Zoom is restored before scroll, because the content width depends on it and a viewport
    // limits its position to its content. The stored zoom is brought into the allowed range first.
    ITimeline::setZoom (
        juce::jlimit (minimumZoom, maximumZoom, parameters.getValue (Plugin::ParameterIds::arrangeMainZoom)));
    timelineChanged (false);
    slaveContentViewport.setViewPosition (
        std::max (0, juce::roundToInt (parameters.getValue (Plugin::ParameterIds::arrangeMainScrollX))), 0);
}

// Parameter listeners, timer and observers are detached first, so that no callback reaches a view
// that is half destroyed.
ArrangerTrackViewComponent::~ArrangerTrackViewComponent()
{
    auto& parameters = processor.getParameterManager();
    parameters.removeListener (Plugin::ParameterIds::arrangeMainZoom, this);
    parameters.removeListener (Plugin::ParameterIds::arrangeMainScrollX, this);
    stopTimer();
    lassoSelection.removeChangeListener (this);
    arrangementObserver.reset();
    clipSelectionObserver.reset();
    hoveredTrackObserver.reset();

    // The viewed contents are members of this view, so the viewports let go of them without
    // deleting them.
    for (auto* viewport :
         {&timelineViewport, &sceneHeaderViewport, &masterContentViewport, &slaveHeaderViewport, &slaveContentViewport})
    {
        viewport->removeMouseListener (this);
        viewport->setViewedComponent (nullptr, false);
    }

    if (masterHeader != nullptr)
        masterHeader->removeMouseListener (this);
}

//==============================================================================
void ArrangerTrackViewComponent::showArrangement()
{
    // Without a main arrangement, or without a master track in it, masterHeader stays null, and
    // its later uses test for that.
    auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;

    if (master != nullptr)
    {
        masterContentList.setTracks ({master});
        masterHeader = std::make_unique<TrackHeader> (processor, master, selectedTrack, &hoveredTrack, selectedClips);
    }

    if (main != nullptr)
    {
        const auto others = main->getNonMasterTracks();
        slaveHeaderList.setTracks (others);
        slaveContentList.setTracks (others);
    }

    // The observers are attached after the lists are filled, so no change is reported to a view
    // that is still being built.
    hoveredTrackObserver.emplace (this, &hoveredTrack);

    if (selectedClips != nullptr)
        clipSelectionObserver.emplace (this, selectedClips);

    if (main != nullptr)
        arrangementObserver.emplace (this, main);
}

void ArrangerTrackViewComponent::addViewports()
{
    const std::pair<TrackViewViewport*, juce::Component*> views[] = {{&timelineViewport, &ruler},
                                                                     {&sceneHeaderViewport, &sceneHeaderList},
                                                                     {&masterContentViewport, &masterContentList},
                                                                     {&slaveHeaderViewport, &slaveHeaderList},
                                                                     {&slaveContentViewport, &slaveContentList}};

    // The background is added before the viewports so that it lies behind them.
    addAndMakeVisible (headerBackground);

    for (const auto& [viewport, content] : views)
    {
        // The false keeps ownership here: the contents are members and must not be deleted by the
        // viewport.
        viewport->setViewedComponent (content, false);
        viewport->setShowScrollbarsOnHover (false);
        addAndMakeVisible (*viewport);
        // Listening with nested children lets the mouse methods below see presses on lanes,
        // headers and the ruler; originalComponent then tells where an event began.
        viewport->addMouseListener (this, true);
    }

    // Only the lanes' viewport shows scrollbars; the others follow it.
    for (auto* follower : {&timelineViewport, &sceneHeaderViewport, &masterContentViewport, &slaveHeaderViewport})
    {
        follower->getHorizontalBar().setVisible (false);
        follower->getVerticalBar().setVisible (false);
    }

    slaveContentViewport.setScrollbarsAutoHide (false);
    slaveContentViewport.setWideScrollbars (true);

    // The master header stands outside the viewports, so it needs a listener of its own.
    if (masterHeader != nullptr)
    {
        addAndMakeVisible (*masterHeader);
        masterHeader->addMouseListener (this, true);
    }
}

// Links the viewports so that they scroll as one. The ruler, the master lane and the headers pass
// their movement to the lanes' viewport, and that one passes it on to the rest. Setting a position
// that a viewport already has changes nothing, which ends the round.
void ArrangerTrackViewComponent::linkViewportScrolling()
{
    timelineViewport.setForwardWheelToOwner (true);
    sceneHeaderViewport.setForwardWheelToOwner (true);

    timelineViewport.onVisibleAreaChanged = [this] (int x, int)
    {
        slaveContentViewport.setViewPosition (x, slaveContentViewport.getViewPositionY());
        sceneHeaderViewport.setViewPosition (x, 0);
        // The playhead's place on screen depends on the scroll, so a position of -1 makes the next
        // timer tick place it again even when the transport stands still.
        playheadPosition = -1.0;
        storeScrollX (x);
    };
    masterContentViewport.onVisibleAreaChanged = [this] (int x, int)
    {
        slaveContentViewport.setViewPosition (x, slaveContentViewport.getViewPositionY());
        sceneHeaderViewport.setViewPosition (x, 0);
        storeScrollX (x);
    };
    // The headers pass on their vertical position alone and keep the lanes' horizontal one.
    slaveHeaderViewport.onVisibleAreaChanged = [this] (int, int y)
    { slaveContentViewport.setViewPosition (slaveContentViewport.getViewPositionX(), y); };
    slaveContentViewport.onVisibleAreaChanged = [this] (int x, int y)
    {
        timelineViewport.setViewPosition (x, 0);
        masterContentViewport.setViewPosition (x, 0);
        sceneHeaderViewport.setViewPosition (x, 0);
        slaveHeaderViewport.setViewPosition (0, y);
        storeScrollX (x);
    };
}

void ArrangerTrackViewComponent::connectScrollbarZoom()
{
    // Dragging one end of the horizontal scrollbar changes the zoom. The proportion is the share
    // of the content that should be visible: a viewport 800 wide at 0.25 asks for content 3200
    // wide.
    slaveContentViewport.onScrollbarHandleDrag = [this] (float proportion, bool isStartHandle, bool isHorizontal)
    {
        if (!isHorizontal)
            return;

        const auto total = getTotalTicks();
        // The smallest share is one step of the whole length, for instance 1/64 with 64 steps,
        // which also keeps the division below away from zero. With no length at all the share is
        // 1.
        const auto minimum = total > 0.0 ? (float) (getTicksPerStep() / total) : 1.0f;
        const auto p = proportion > 1.0f ? 1.0f : std::max (proportion, minimum);
        const auto area = slaveContentViewport.getViewArea();
        const auto listWidth = (double) std::max (1, slaveContentList.getWidth());
        const auto listHeight = (double) std::max (1, slaveContentList.getHeight());
        // The edges are kept as fractions of the old content, since the pixel positions lose their
        // meaning once the width changes.
        const auto left = area.getX() / listWidth, right = area.getRight() / listWidth, top = area.getY() / listHeight;

        // While this flag is set, the layout does not put the old scroll position back and
        // parameterChanged does not interfere.
        zooming = true;
        zoomToFit ((float) slaveContentViewport.getWidth() / p);
        timelineChanged (false);
        const auto newWidth = (double) slaveContentList.getWidth();
        // The edge opposite the dragged handle stays put. With a view 400 wide showing 300 to 700
        // of 1000 pixels and the content doubled, the start handle keeps the right edge at 1400
        // and so gives 1000; the end handle keeps the left edge and gives 600.
        const auto x = isStartHandle ? juce::roundToInt (newWidth * right - slaveContentViewport.getWidth())
                                     : juce::roundToInt (newWidth * left);
        slaveContentViewport.setViewPosition (x, juce::roundToInt (slaveContentList.getHeight() * top));
        zooming = false;
    };
    // The zoom parameter is written once, when the handle is released, and not for the steps of
    // the drag.
    slaveContentViewport.onScrollbarHandleDragEnd = [this]
    {
        zooming = true;
        storeZoom();
        zooming = false;
        storeScrollX (slaveContentViewport.getViewPositionX());
    };
    // A double click on the horizontal bar returns to a zoom of 1 and stores it. The vertical bar
    // changes no zoom, yet the lists are refreshed in both cases.
    slaveContentViewport.onScrollbarDoubleClick = [this] (bool vertical)
    {
        if (!vertical)
        {
            setZoom (1.0f);
            setParameter (Plugin::ParameterIds::arrangeMainZoom, 1.0f);
        }

        timelineChanged (false);
    };
}

void ArrangerTrackViewComponent::connectPlayheadDrag()
{
    // Undoes getScreenX: the viewport's left edge is taken off and the scroll added. With the
    // viewport at 200 and scrolled by 500, a drag to 300 means 600 in the content. The result is
    // limited to the content before it is snapped.
    playhead.onDrag = [this] (float x)
    {
        // Before the first layout there is no width to limit the position to.
        if (contentWidth <= 0)
            return;

        const auto c = juce::jlimit (0.0f, (float) contentWidth,
                                     x - (float) timelineViewport.getX() + (float) timelineViewport.getViewPositionX());
        processor.getTransport().setTransportPosition (xToSnappedTime (c, 960.0));
    };
}

void ArrangerTrackViewComponent::addSceneHeaders()
{
    if (auto* main = processor.getMainArrangement())
    {
        // Scenes that existed before this view did are not announced by onSceneAdded, so their
        // headers are made here.
        for (const auto& [uid, scene] : main->getScenes())
            sceneHeaderList.addOrUpdateSceneHeader (uid, main->getScenes(), false);

        sceneHeaderList.removeStaleHeaders (main->getScenes());
        sceneHeaderList.resized();
    }

    // The outline of a moving scene is painted by this view over the lanes, so the whole view is
    // repainted and not just the header.
    sceneHeaderList.onDragChanged = [this] { repaint(); };
}

void ArrangerTrackViewComponent::styleDecorations()
{
    ruler.setStyle (1);
    // The background takes clicks itself but passes none to its children.
    headerBackground.setInterceptsMouseClicks (true, false);
    headerBackground.setBackgroundImages (makeHeaderBackground (true), makeHeaderBackground (false), 853, 30);

    addAndMakeVisible (playhead);
    // Keeps the playhead above children that are added or raised later.
    playhead.setAlwaysOnTop (true);

    // A transparent fill leaves just the white outline of the lasso.
    lasso.setColour (juce::LassoComponent<Components::ClipComponent*>::lassoFillColourId,
                     juce::Colours::white.withAlpha (0.0f));
    lasso.setColour (juce::LassoComponent<Components::ClipComponent*>::lassoOutlineColourId, juce::Colours::white);
    // Added hidden, since the lasso component shows itself while it is being dragged.
    addChildComponent (lasso);
    // The lasso works on a selection of clip components; changeListenerCallback carries it over to
    // the selected clips.
    lassoSelection.addChangeListener (this);
}

//==============================================================================
void ArrangerTrackViewComponent::refreshTracks()
{
    if (auto* main = processor.getMainArrangement())
    {
        const auto master = main->getMasterTrack();
        // Without a master track the list is emptied, so no stale lane stays behind.
        masterContentList.setTracks (master != nullptr ? std::list<TrackPtr> {master} : std::list<TrackPtr> {});
        const auto others = main->getNonMasterTracks();
        slaveHeaderList.setTracks (others);
        slaveContentList.setTracks (others);
    }

    // Lanes made by setTracks have not been told the current tool, so it is handed out again
    // before the layout.
    setEditTool (editTool);
    resized();
}

// Tool 1 brings the cut cursor and 2 the mute cursor; other numbers bring the normal one. The
// number is kept so that refreshTracks can pass it to new lanes.
void ArrangerTrackViewComponent::setEditTool (int tool)
{
    editTool = tool;
    setMouseCursor (tool == 1   ? Style::getCutCursor()
                    : tool == 2 ? Style::getMuteCursor()
                                : juce::MouseCursor (juce::MouseCursor::NormalCursor));

    for (auto* list : {&masterContentList, &slaveContentList})
        for (const auto& [uid, lane] : list->getLanes())
            lane->setEditMode (tool);

    sceneHeaderList.setEditTool (tool);
}

// Turns ticks into this view's own x. A point at 600 in the content, scrolled by 500 in a viewport
// that starts at 200, is at 300. The result may lie outside the viewport, so callers test or clip
// it.
float ArrangerTrackViewComponent::getScreenX (double ticks) const
{
    return ticksToX (ticks) - (float) timelineViewport.getViewPositionX() + (float) timelineViewport.getX();
}

//==============================================================================
double ArrangerTrackViewComponent::getLengthInTicks()
{
    const auto loopEnd = (double) processor.getTransport().getLoopPointsInQuarterNotes().second * 960.0;
    // The timeline spans at least 64 steps, or up to the loop end if that is later, so an empty
    // arrangement still has room to work in. There are 960 ticks to a quarter note: a loop end at
    // 8 quarters is 7680 ticks.
    const auto minimum = std::max (64.0 * getTicksPerStep(), loopEnd);
    return std::max ({minimum, masterContentList.getLengthInTicks(), slaveContentList.getLengthInTicks()});
}

void ArrangerTrackViewComponent::timelineChanged (bool b)
{
    masterContentList.timelineChanged (b);
    slaveContentList.timelineChanged (b);
}

// The position is saved because resized sends the lanes back to the top. During a zoom the code
// that zooms sets the position itself, so it is not restored here.
void ArrangerTrackViewComponent::refreshLayout()
{
    const auto position = slaveContentViewport.getViewPosition();
    resized();
    sceneHeaderList.resized();

    if (!zooming)
        slaveContentViewport.setViewPosition (position);

    updateSceneCandidate();
    repaint();
}

//==============================================================================
void ArrangerTrackViewComponent::updateSceneCandidate()
{
    // Works out the span for which a scene is offered: from the first start to the last end of the
    // selected chord clips on the master track. The result is shown by paintOverChildren and used
    // by mouseDown. The old one is kept to see whether a repaint is needed.
    const auto before = sceneCandidate;
    sceneCandidate = {};
    auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;

    // A master track implies a main arrangement, so main needs no further test inside.
    if (selectedClips != nullptr && !selectedClips->getSelection().empty() && master != nullptr)
    {
        bool counted = false;
        double start = 0.0, end = 0.0;

        for (const auto& clip : selectedClips->getSelection())
        {
            // The selection may hold clips of another arrangement or clips already removed, so the
            // uid must lead back to this very clip, and on the master track.
            if (clip == nullptr || main->getClip (clip->getUid()) != clip
                || main->getTrackUidOfClip (clip->getUid()) != master->getUid())
                continue;

            const auto* sequence = clip->getNoteSequence();

            if (sequence == nullptr || !sequence->isChord())
                continue;

            const auto clipStart = master->getClipStart (clip->getUid());
            const auto clipEnd = clipStart + master->getClipLength (clip->getUid());
            // The first clip sets both ends; comparing it with the initial 0 would pull the start
            // to the beginning. Clips at 1920 to 3840 and 7680 to 9600 give 1920 to 9600, gap
            // included.
            start = counted ? std::min (start, clipStart) : clipStart;
            end = counted ? std::max (end, clipEnd) : clipEnd;
            counted = true;
        }

        // An existing scene in the span rules the offer out. The comparisons are strict, so a
        // scene ending exactly at the start, or starting exactly at the end, does not count as
        // overlap.
        const bool overlapped =
            std::any_of (main->getScenes().begin(), main->getScenes().end(),
                         [start, end] (const auto& entry)
                         {
                             const auto& scene = entry.second;
                             return scene != nullptr && end > scene->start && start < scene->getEnd();
                         });

        // With no matching clip the span stays 0 to 0 and is marked invalid.
        sceneCandidate = {start, end, counted && !overlapped};
    }

    if (before.start != sceneCandidate.start || before.end != sceneCandidate.end
        || before.valid != sceneCandidate.valid)
        repaint();
}

// The candidate is checked again after the header is added, because the new scene may cover the
// span that was on offer.
void ArrangerTrackViewComponent::onSceneAdded (Core::Sequencer::Arrangement& arrangement, unsigned int uid)
{
    sceneHeaderList.addOrUpdateSceneHeader (uid, arrangement.getScenes(), true);
    updateSceneCandidate();
    repaint();
}

// Removing a scene can free a span that it blocked, so the candidate is worked out again.
void ArrangerTrackViewComponent::onSceneRemoved (Core::Sequencer::Arrangement&, unsigned int uid)
{
    sceneHeaderList.removeSceneHeaders (uid);
    updateSceneCandidate();
    repaint();
}

void ArrangerTrackViewComponent::onSceneChanged (Core::Sequencer::Arrangement& arrangement, unsigned int uid)
{
    sceneHeaderList.updateSceneHeader (uid, arrangement.getScenes());
    updateSceneCandidate();
    repaint();
}

// The hover tint of the master row is painted by this view, so it has to repaint when the hovered
// track changes.
void ArrangerTrackViewComponent::onHoverItemChanged (const TrackPtr&) { repaint(); }

void ArrangerTrackViewComponent::onSelectionChanged (const ClipPtr&, bool) { updateSceneCandidate(); }

void ArrangerTrackViewComponent::onSelectionGestureFinished() { updateSceneCandidate(); }

//==============================================================================
void ArrangerTrackViewComponent::setParameter (const char* id, float value)
{
    auto& parameters = processor.getParameterManager();

    // An equal value is not written, so scroll callbacks that report the same position cause no
    // parameter traffic.
    if (approximatelyEqualParameter (parameters.getValue (id), value))
        return;

    // The parameter tells this view too; the value is already shown here.
    const auto wasStoring = std::exchange (storingParameter, true);
    parameters.setValue (id, Core::Parameters::AttachmentValue (value), true);
    // The previous value is put back instead of false, so a nested call does not end the guard of
    // the outer one.
    storingParameter = wasStoring;
}

void ArrangerTrackViewComponent::storeScrollX (int x)
{
    // When the parameter itself moves the view, the viewport callback ends up here; writing then
    // would send the value back to where it came from.
    if (!applyingParameter)
        setParameter (Plugin::ParameterIds::arrangeMainScrollX, (float) x);
}

void ArrangerTrackViewComponent::storeZoom() { setParameter (Plugin::ParameterIds::arrangeMainZoom, getZoom()); }

void ArrangerTrackViewComponent::parameterChanged (const juce::String& id, float value)
{
    if (id != Plugin::ParameterIds::arrangeMainZoom && id != Plugin::ParameterIds::arrangeMainScrollX)
        return;

    // A change is ignored during a zoom, while this view is writing the parameter, and while an
    // earlier change is still being applied.
    if (zooming || storingParameter || applyingParameter)
        return;

    applyParameter (id, value);
}

void ArrangerTrackViewComponent::applyParameter (const juce::String& id, float value)
{
    applyingParameter = true;

    if (id == Plugin::ParameterIds::arrangeMainZoom)
    {
        // A damaged state may hold any number; the view shows what it can.
        const auto z = std::isfinite (value) ? juce::jlimit (minimumZoom, maximumZoom, value) : 1.0f;

        // Setting the zoom it already has would lay everything out again for nothing.
        if (!approximatelyEqualParameter (getZoom(), z))
            setZoom (z);
    }
    else
    {
        // Infinite and undefined values scroll to 0, as do negative ones.
        const auto x = std::isfinite (value) ? std::max (0, juce::roundToInt (value)) : 0;

        if (x != slaveContentViewport.getViewPositionX())
            slaveContentViewport.setViewPosition (x, slaveContentViewport.getViewPositionY());
    }

    applyingParameter = false;
}

//==============================================================================
juce::Rectangle<int> ArrangerTrackViewComponent::getPlayheadBounds (double quarterNotes) const
{
    // The strip is 13 wide with the line in its middle pixel. A position of 100.5 gives a left
    // edge of 94 and a centre of 100.
    const auto left = juce::roundToInt (getScreenX (quarterNotes * 960.0) - 0.5f) - 6;
    return {left, 0, 13, getHeight()};
}

// Runs 30 times a second and moves the playhead. It leaves early when the transport position
// equals the one last drawn; scrolling by the ruler and resized set that to -1 to force a new
// placement.
void ArrangerTrackViewComponent::timerCallback()
{
    auto& transport = processor.getTransport();
    const auto p = transport.getCurrentPositionInQuarterNotes();
    const bool playing = transport.isPlaying();
    const auto loopEnd = (double) transport.getLoopPointsInQuarterNotes().second;

    // A loop end beyond the track lanes' content may need a wider timeline. Remembering the value
    // lays it out once per loop end, and waiting for the mouse buttons keeps the content from
    // shifting under a drag.
    if (loopEnd * 960.0 > slaveContentList.getLengthInTicks() && loopEnd != lastLoopEnd
        && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        lastLoopEnd = loopEnd;
        resized();
    }

    if (juce::approximatelyEqual (p, playheadPosition))
    {
        // The playing state is recorded even without movement, because the follow test below needs
        // the state from the tick before.
        wasPlaying = playing;
        return;
    }

    const auto timelineBounds = timelineViewport.getBounds();
    const auto oldBounds = getPlayheadBounds (playheadPosition);
    // False when the position was forgotten, so after a scroll by the user the playhead counts as
    // not having been in view.
    const bool wasVisible = playheadPosition >= 0.0 && timelineBounds.getX() <= oldBounds.getCentreX()
                            && oldBounds.getCentreX() < timelineBounds.getRight();
    playheadPosition = p;
    const auto newBounds = getPlayheadBounds (p);
    const auto inside = [&timelineBounds] (juce::Rectangle<int> bounds)
    { return timelineBounds.getX() <= bounds.getCentreX() && bounds.getCentreX() < timelineBounds.getRight(); };

    const bool onScrollbar =
        slaveContentViewport.isHorizontalScrollbarInUse() || slaveContentViewport.isScrollbarInteracting();
    // The view follows in two cases while playing: the playhead has just run out of sight and the
    // scrollbar is not in use, or playback has just started with the playhead out of sight.
    // Someone who scrolled away during playback is therefore left where they are.
    const bool follow =
        playing && ((!inside (newBounds) && wasVisible && !onScrollbar) || (!wasPlaying && !wasVisible));

    if (follow)
    {
        timelineChanged (true);
        playhead.setBounds (newBounds);
        // Scrolls so that the playhead stands at the left edge, as far as the content allows. The
        // linked viewports move along.
        timelineViewport.setViewPosition (juce::roundToInt (ticksToX (p * 960.0)), timelineViewport.getViewPositionY());
        // Scrolling forgot the drawn position: place the playhead again at once.
        playheadPosition = p;
        playhead.setBounds (getPlayheadBounds (p));
    }
    else
    {
        playhead.setBounds (newBounds);
    }

    // Hidden when its centre is outside the ruler, so it is not drawn across the header column.
    playhead.setVisible (inside (playhead.getBounds()));
    wasPlaying = playing;
    repaint();
}

//==============================================================================
bool ArrangerTrackViewComponent::isChildControlEvent (const juce::MouseEvent& event) const
{
    // Clips, edge resizers, close buttons, scrollbars and scene headers deal with the mouse
    // themselves. Their events reach this view too, through the nested listeners, and have to be
    // left out here.
    for (auto* c = event.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<Components::ClipComponent*> (c) != nullptr
            || dynamic_cast<Components::EdgeResizer*> (c) != nullptr
            || dynamic_cast<Components::CloseButton*> (c) != nullptr
            || dynamic_cast<Components::CustomScrollbar*> (c) != nullptr
            || dynamic_cast<Components::SceneHeaderComponent*> (c) != nullptr)
            return true;

    return false;
}

bool ArrangerTrackViewComponent::isLoopAreaPress (const juce::MouseEvent& event) const
{
    // The ruler's loop area has its own drag, so a press there must not start a lasso.
    if (findAncestor<Components::TrackViewTimeline> (event.originalComponent, this) == nullptr)
        return false;

    // getEventRelativeTo takes a pointer that is not const, hence the cast in this const method;
    // the ruler is not changed.
    return ruler.isInLoopArea (
        event.getEventRelativeTo (const_cast<Components::TrackViewTimeline*> (&ruler)).getPosition().getX());
}

ArrangerTrackViewComponent::TrackPtr ArrangerTrackViewComponent::findRowTrack (const juce::MouseEvent& event,
                                                                               bool& onHeader) const
{
    // Cleared first, so the caller gets a defined value for a lane or a miss as well. A press
    // outside headers and lanes gives no track.
    onHeader = false;

    if (auto* header = findAncestor<TrackHeader> (event.originalComponent, this))
    {
        onHeader = true;
        return header->getItem();
    }

    if (auto* lane = findAncestor<TrackContent> (event.originalComponent, this))
        return lane->getTrack();

    return nullptr;
}

bool ArrangerTrackViewComponent::isInSceneCandidate (juce::Point<int> position) const
{
    if (!sceneCandidate.valid)
        return false;

    // Tests in this view's coordinates and against the scene row's height, so the candidate
    // follows the scroll. A span scrolled partly out of sight still compares correctly.
    const auto row = sceneHeaderViewport.getBounds();
    const auto x = (float) position.x;
    return row.getY() <= position.y && position.y < row.getBottom() && getScreenX (sceneCandidate.start) <= x
           && x <= getScreenX (sceneCandidate.end);
}

// Sorts a press in a fixed order: child controls, the context menu of a row, headers, the loop
// area, the offered scene, and last the lasso. What an earlier step claims does not reach a later
// one.
void ArrangerTrackViewComponent::mouseDown (const juce::MouseEvent& event)
{
    if (isChildControlEvent (event))
        return;

    bool onHeader = false;
    const auto rowTrack = findRowTrack (event, onHeader);
    auto* lane = findAncestor<TrackContent> (event.originalComponent, this);

    if (rowTrack != nullptr)
    {
        if (event.mods.isRightButtonDown())
        {
            if (!onHeader && lane != nullptr)
            {
                // The press is measured within the lane, so the scroll is already included. The
                // snapped time is kept until the menu, which answers later, comes back in
                // handleMenu.
                const auto x = std::max (0.0f, event.getEventRelativeTo (lane).position.x);
                pastePosition = std::max (0.0, xToSnappedTicks (x));
                pastePositionValid = true;
            }
            else
            {
                // A header has no time position; a paste from there goes to the end of the track's
                // content.
                pastePositionValid = false;
            }

            openContextMenu (onHeader, rowTrack->isMaster());
            return;
        }

        // A plain press on a header leaves the lasso alone.
        if (onHeader)
            return;
    }

    if (isLoopAreaPress (event))
        return;

    const auto local = event.getEventRelativeTo (this);

    if (isInSceneCandidate (local.getPosition()))
    {
        // Creates the scene from the start and the length of the offered span, which then counts
        // as overlapped and is no longer offered.
        if (auto* main = processor.getMainArrangement())
            main->createSceneAt (sceneCandidate.start, sceneCandidate.end - sceneCandidate.start, {},
                                 Core::Sequencer::ActionContext {});
        return;
    }

    lasso.beginLasso (local, this);
    lassoActive = true;
    // The scroll at the start is kept so that findLassoItemsInArea can make up for scrolling
    // during the drag.
    lassoStartScrollX = (float) slaveContentViewport.getViewPositionX();
}

void ArrangerTrackViewComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (isChildControlEvent (event) || isLoopAreaPress (event) || !lassoActive
        || !event.mouseWasDraggedSinceMouseDown())
        return;

    lasso.dragLasso (event.getEventRelativeTo (this));
    // Repeats the drag every 33 milliseconds while the button is held, so that scrolling at the
    // edge goes on when the mouse stands still.
    beginDragAutoRepeat (33);
    const auto inTimeline = event.getEventRelativeTo (&timelineViewport).getPosition();
    // Scrolling starts within 20 pixels of the edge, by at most 10 pixels a step. It is applied to
    // the ruler's viewport and reaches the others through the links.
    timelineViewport.autoScroll (inTimeline.x, inTimeline.y, 20, 10);
}

void ArrangerTrackViewComponent::mouseUp (const juce::MouseEvent& event)
{
    if (isChildControlEvent (event))
        return;

    const bool fromHeader = findAncestor<TrackHeader> (event.originalComponent, this) != nullptr;
    const bool fromRuler = findAncestor<Components::TrackViewTimeline> (event.originalComponent, this) != nullptr;

    // A plain click outside headers and ruler clears the scene and clip selections. Shift and Ctrl
    // keep them, and so does a drag, because the lasso has just made a selection.
    if (!event.mouseWasDraggedSinceMouseDown() && !event.mods.isShiftDown() && !event.mods.isCtrlDown() && !fromHeader
        && !fromRuler)
    {
        if (selectedScenes != nullptr)
            selectedScenes->clearSelection (true);

        if (selectedClips != nullptr)
            selectedClips->clearSelection (true);
    }

    lasso.endLasso();
    lassoActive = false;

    // Reported after the lasso has ended, when the selection has its final content.
    if (selectedClips != nullptr)
        selectedClips->finishSelectionGesture();

    lassoStartScrollX = 0.0f;
}

void ArrangerTrackViewComponent::findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                                                       const juce::Rectangle<int>& area)
{
    auto shifted = area;
    // The lasso rectangle is fixed to the view while the lanes scroll under it, so it is widened
    // by the distance scrolled. From 100 to 160 the left edge moves 60 further left and still
    // reaches clips that have scrolled out; scrolling back by 40 moves the right edge 40 further
    // right.
    const auto shift = juce::roundToInt ((float) slaveContentViewport.getViewPositionX() - lassoStartScrollX);

    if (shift > 0)
        shifted = shifted.withLeft (shifted.getX() - shift);
    else if (shift < 0)
        shifted = shifted.withRight (shifted.getRight() - shift);

    for (auto* list : {&masterContentList, &slaveContentList})
        for (const auto& [uid, lane] : list->getLanes())
        {
            // Clip bounds are relative to their lane, so the rectangle is converted for the lane
            // before the comparison.
            const auto inLane = lane->getLocalArea (this, shifted);

            for (const auto& box : lane->getClipComponents())
            {
                const auto bounds = box->getBounds();

                if (bounds.getWidth() > 0 && bounds.getHeight() > 0 && inLane.getWidth() > 0 && inLane.getHeight() > 0
                    && bounds.intersects (inLane))
                    results.addIfNotAlreadyThere (box.get());
            }
        }
}

void ArrangerTrackViewComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (selectedClips == nullptr)
        return;

    // The lasso collects components while the page selects clips, so the result is carried over
    // before the scene candidate is worked out from it.
    Components::ClipLasso::makeSelectionMatch (*selectedClips, lassoSelection);
    updateSceneCandidate();
}

void ArrangerTrackViewComponent::mouseMove (const juce::MouseEvent& event)
{
    if (isInSceneCandidate (event.getEventRelativeTo (this).getPosition()))
    {
        // The candidate has no component of its own; it is painted over the scene row, so the
        // tooltip is lent to the header list underneath and taken back when the mouse leaves the
        // span.
        sceneHeaderList.setTooltip (createSceneTooltip);
        return;
    }

    sceneHeaderList.setTooltip ({});

    if (!isChildControlEvent (event))
        setTooltip ({});
}

void ArrangerTrackViewComponent::mouseEnter (const juce::MouseEvent& event)
{
    // Passes the event on in the lanes' coordinates, so that viewport also learns of the mouse
    // over the other parts of the view. Its own events are left out, since it has had them
    // already.
    if (event.eventComponent != &slaveContentViewport)
        slaveContentViewport.mouseEnter (event.getEventRelativeTo (&slaveContentViewport));
}

void ArrangerTrackViewComponent::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent != &slaveContentViewport)
        slaveContentViewport.mouseExit (event.getEventRelativeTo (&slaveContentViewport));
}

// Zooms around the mouse. The mouse's place is kept as a fraction of the content and as a distance
// m from the viewport's left edge. At 400 of 1000 pixels with m = 100, content grown to 1500 puts
// the point at 600, so the view moves to 500 and the point stays under the mouse.
void ArrangerTrackViewComponent::applyZoomDelta (float delta, const juce::MouseEvent& event)
{
    const auto listWidth = (float) std::max (1, slaveContentList.getWidth());
    const auto fraction = event.getEventRelativeTo (&slaveContentList).position.x / listWidth;
    const auto m = event.getEventRelativeTo (&slaveContentViewport).position.x;

    zooming = true;
    setZoom (juce::jlimit (minimumZoom, maximumZoom, getZoom() + delta));
    // Uses the width after the zoom, so it has to follow setZoom. The flag is still set, which
    // keeps the layout from restoring the old position.
    slaveContentViewport.setViewPosition (juce::roundToInt ((float) slaveContentList.getWidth() * fraction - m),
                                          slaveContentViewport.getViewPositionY());
    zooming = false;

    storeZoom();
    repaint();
}

void ArrangerTrackViewComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!event.mods.isCtrlDown() && !event.mods.isAltDown())
        return;

    // The accumulator is fed with Alt held too, although the zoom below needs Ctrl without Alt.
    const auto delta = wheelAccumulator.take (wheel.deltaY, 0.001f);

    if (event.mods.isAltDown())
        return;

    applyZoomDelta (delta, event);
}

void ArrangerTrackViewComponent::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (scaleFactor == 1.0f)
        return;

    // Pinch events are often tiny, so a quarter of their change is collected until it reaches
    // 0.02. A factor of 1.05 adds 0.0125: the first one waits, the second brings 0.025 and zooms.
    magnifyAccumulator += (scaleFactor - 1.0f) * 0.25f;

    if (std::abs (magnifyAccumulator) < 0.02f)
        return;

    // Taking the sum and emptying it in one step keeps it from being applied twice.
    const auto delta = std::exchange (magnifyAccumulator, 0.0f);
    applyZoomDelta (delta, event);
}

//==============================================================================
juce::PopupMenu ArrangerTrackViewComponent::buildPopUpMenu (bool, bool isMaster) const
{
    juce::PopupMenu menu;

    // A header and its lane offer the same menu, so the first argument is unused; what differs is
    // the master track, which can be cleared but not renamed or deleted.
    if (isMaster)
    {
        menu.addItem (clearTrackId, "Clear Track");
        const auto track = selectedTrack != nullptr ? selectedTrack->getSelectedItem() : nullptr;
        const auto* main = processor.getMainArrangement();

        // Paste is offered if a track is selected and the clipboard reports a mode other than 2
        // for it.
        if (track != nullptr && main != nullptr
            && main->getProject().getClipClipboard().getPasteMode (main->getUid(), track->getUid()) != 2)
            menu.addItem (pasteChordId, "Paste Chord");
    }
    else
    {
        menu.addItem (renameTrackId, "Rename Track");
        menu.addItem (deleteTrackId, "Delete Track");
    }

    return menu;
}

void ArrangerTrackViewComponent::openContextMenu (bool onHeader, bool isMaster)
{
    // The menu answers later, when this view may have been destroyed. The pointer is null then and
    // the answer is dropped.
    juce::Component::SafePointer<juce::Component> safe (this);
    showMenu (buildPopUpMenu (onHeader, isMaster),
              [safe] (int result)
              {
                  if (auto* view = dynamic_cast<ArrangerTrackViewComponent*> (safe.getComponent()))
                      view->handleMenu (result);
              });
}

// Carries out the chosen item on the track selected at this moment, not on one remembered from the
// press. A result that matches no item changes nothing but still clears the paste position.
void ArrangerTrackViewComponent::handleMenu (int result)
{
    const auto track = selectedTrack != nullptr ? selectedTrack->getSelectedItem() : nullptr;

    // The page decides about the deletion: load connects this callback to its deleteSelectedTrack.
    if (result == deleteTrackId)
    {
        if (onDeleteTrack)
            onDeleteTrack();
    }
    else if (result == clearTrackId)
    {
        TrackHeader::clearMainTrack (processor);
    }
    else if (result == renameTrackId && track != nullptr)
    {
        TrackHeader::renameTrack (processor, track);
    }
    else if (result == pasteChordId && track != nullptr)
    {
        // Uses the time that was clicked in the lane, or the end of the content when the menu came
        // from a header.
        const auto time = pastePositionValid ? pastePosition : track->getContentEnd();

        if (auto* main = processor.getMainArrangement())
            main->getProject().getClipClipboard().paste (*track, time, Core::Sequencer::ActionContext {});
    }

    // Cleared after any answer, so that a later paste does not land at an old position.
    pastePositionValid = false;
}

//==============================================================================
void ArrangerTrackViewComponent::paint (juce::Graphics& g) { g.fillAll (background); }

// Painted over the children because the outlines run across several viewports. Clip regions keep
// them within the rows they belong to.
void ArrangerTrackViewComponent::paintOverChildren (juce::Graphics& g)
{
    auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;

    if (master != nullptr && !masterArea.isEmpty())
    {
        const auto area = masterArea.toFloat();
        // One path rounds the upper corners by 12 and the other the lower corners by 2. Clipping
        // to both in turn leaves their common shape, with large corners above and small ones
        // below.
        juce::Path top, bottom;
        top.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 12.0f, 12.0f, true, true,
                                 false, false);
        bottom.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 2.0f, 2.0f, false,
                                    false, true, true);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (top);
        g.reduceClipRegion (bottom);

        if (hoveredTrack.getHoverItem() == master)
        {
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            g.fillRect (area.translated (0.0f, 1.0f));
        }

        if (selectedTrack != nullptr && selectedTrack->getSelectedItem() == master)
        {
            g.setColour (selectedOutline);
            g.strokePath (top, juce::PathStrokeType (1.0f));
            g.strokePath (bottom, juce::PathStrokeType (1.0f));
            g.setColour (sceneColour);
            g.fillRect (area.withWidth (6.0f));
        }
    }

    const auto n = (int) slaveContentList.getLanes().size();
    {
        juce::Graphics::ScopedSaveState state (g);
        // Keeps the scene outlines off the header column, the top 40 pixels and the bottom 7. An
        // outline starts at 35, so its upper edge is cut off and the sides seem to come out of the
        // scene row.
        g.reduceClipRegion (
            getLocalBounds().withTrimmedLeft (headerColumnWidth).withTrimmedTop (40).withTrimmedBottom (7));
        // Measured from 35, this ends at n * rowHeight + 111, as does the fill below, which starts
        // at 43 and is 68 taller than the rows.
        const auto outlineHeight = (float) (n * rowHeight + 76);
        const auto visible = [this] (float x1, float x2)
        { return x2 >= (float) headerColumnWidth && x1 <= (float) getWidth(); };

        if (selectedScenes != nullptr && main != nullptr)
            for (const auto& scene : selectedScenes->getSelection())
            {
                // A selected scene that this arrangement no longer holds under its uid is not
                // drawn.
                if (scene == nullptr || main->getScene (scene->uid) != scene)
                    continue;

                const auto x1 = getScreenX (scene->start), x2 = getScreenX (scene->getEnd());

                if (visible (x1, x2))
                {
                    g.setColour (sceneColour);
                    g.drawRect (juce::Rectangle<float> (x1, 35.0f, x2 - x1, outlineHeight), 1.0f);
                }
            }

        for (const auto& [uid, header] : sceneHeaderList.getHeaders())
        {
            // The preview appears once a drag has really changed the scene; a mere press on the
            // header shows nothing.
            if (!(header->isMoving() || header->isResizing())
                || (header->getStart() == header->getStartAtPress() && header->getEnd() == header->getEndAtPress()))
                continue;

            const auto x1 = getScreenX (header->getStart()), x2 = getScreenX (header->getEnd());
            g.setColour (juce::Colours::white.withAlpha (0.4f));
            g.fillRect (juce::Rectangle<float> (x1, 43.0f, x2 - x1, (float) (n * rowHeight + 68)));
            g.setColour (juce::Colours::white);
            g.drawRect (juce::Rectangle<float> (x1, 35.0f, x2 - x1, outlineHeight), 1.0f);
        }
    }

    // Draws the offered scene in the scene row as a dashed box with a plus sign. It is clipped to
    // that row, since the span may reach beyond the visible part.
    if (sceneCandidate.valid)
    {
        const auto row = sceneHeaderViewport.getBounds().toFloat();
        const auto x1 = getScreenX (sceneCandidate.start), x2 = getScreenX (sceneCandidate.end);

        if (x2 >= row.getX() && x1 <= row.getRight())
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (sceneHeaderViewport.getBounds());
            const juce::Rectangle<float> area (x1, row.getY(), x2 - x1, row.getHeight());
            g.setColour (sceneColour.withAlpha (0.15f));
            g.fillRoundedRectangle (area, 4.0f);

            juce::Path outline, dashed;
            outline.addRoundedRectangle (
                area.reduced (0.5f).withSizeKeepingCentre (area.getWidth() - 1.0f, area.getHeight() - 1.0f), 4.0f);
            // Dashes of 7 pixels with gaps of 4.
            const float dashes[] = {7.0f, 4.0f};
            juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
            g.setColour (dashColour);
            g.fillPath (dashed);

            if (area.getWidth() > 0.0f)
                g.drawImage (plusImage, area.withSizeKeepingCentre (14.0f, 14.0f),
                             juce::RectanglePlacement::fillDestination);
        }
    }
}

// Divides the view from top to bottom into ruler, scene row and master row and gives the rest to
// the tracks. The viewports get the visible size and their contents the full size, with one shared
// width so that equal scroll positions show equal times.
void ArrangerTrackViewComponent::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), w = bounds.getWidth(), h = bounds.getHeight();
    const int left = std::min (w, headerColumnWidth);
    const int n = (int) slaveContentList.getLanes().size();

    const auto previousWidth = contentWidth;
    contentWidth = (int) getTotalWidth ((float) (w - headerColumnWidth));

    // While a mouse button is down on a lane the content may grow but not shrink, so a clip being
    // dragged does not lose the ground under it.
    if (masterContentList.isMouseButtonDownOnALane() || slaveContentList.isMouseButtonDownOnALane())
        contentWidth = std::max (contentWidth, previousWidth);

    // Read before the sizes change, because resizing a viewport or its content can move its
    // position.
    const auto timelineX = timelineViewport.getViewPositionX();
    const auto slaveX = slaveContentViewport.getViewPositionX();

    int y = bounds.getY();
    // Hands out the next strip and moves y down. If less is left than asked for, it gives what
    // there is: with 10 pixels left, a request for 28 gets 10 and the next one 0.
    const auto take = [&y, h, &bounds] (int height)
    {
        const int taken = std::max (0, std::min (height, bounds.getBottom() - y));
        const int top = y;
        y += taken;
        juce::ignoreUnused (h);
        return std::make_pair (top, taken);
    };

    const auto [rulerY, rulerH] = take (rulerHeight);
    timelineViewport.setBounds (x + left, rulerY, w - left, rulerH);
    ruler.setSize (contentWidth, rulerHeight);
    take (rowGap);

    const auto [sceneY, sceneH] = take (sceneRowHeight);
    sceneHeaderViewport.setBounds (x + left, sceneY, w - left, sceneH);
    sceneHeaderList.setSize (contentWidth, sceneRowHeight);
    take (rowGap);

    const auto [masterY, masterH] = take (masterRowHeight);
    masterArea = {x, masterY, w, masterH};
    headerBackground.setBounds (0, masterY, w, 74);

    if (masterHeader != nullptr)
        masterHeader->setBounds (x, masterY, left, masterH);

    // The master lane sits 6 pixels below the top of its row and is at most 56 high; in a very low
    // view it shrinks to nothing instead of going negative.
    masterContentViewport.setBounds (x + left, masterY + 6, w - left, std::max (0, std::min (56, masterH - 6)));
    masterContentList.setSize (contentWidth, 55);

    const int rest = std::max (0, bounds.getBottom() - y);
    // Adds 50 pixels of free space below the last lane. Headers and lanes share this height, so
    // they can scroll to the same vertical position.
    const int listHeight = n * rowHeight + 50;
    slaveHeaderViewport.setBounds (x, y, left, rest);
    slaveHeaderList.setSize (headerColumnWidth, listHeight);
    slaveContentViewport.setBounds (x + left, y, w - left, rest);
    slaveContentList.setSize (contentWidth, listHeight);

    // The layout may have moved the content, so the next timer tick has to place the playhead
    // again.
    playheadPosition = -1.0;

    // Puts the horizontal positions back and goes to the top; refreshLayout restores the vertical
    // one afterwards. During a zoom the new position comes from the zooming code.
    if (!zooming)
    {
        timelineViewport.setViewPosition (timelineX, 0);
        slaveContentViewport.setViewPosition (slaveX, 0);
        sceneHeaderViewport.setViewPosition (slaveX, 0);
    }
}

} // namespace Quorel::UI::Layout
