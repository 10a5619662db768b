/*
 * Keeps the main track's lane, its ruler and its playhead on the same stretch of time, and ties
 * the lane's zoom and horizontal scroll to two shared parameters. A change made in the lane goes
 * through visibleAreaChanged() or layoutChanged() to setParameter(); a change made elsewhere comes
 * in through parameterChanged() to applyParameter(). The flags updatingView, applyingParameter and
 * storingParameter stop one direction from setting off the other. Mouse events of nested children
 * arrive here too, and open the menu or drive the clip lasso. Menu choices end in handleMenu(),
 * which carries out some itself and passes the others to a TrackHeader.
 */
#include "ui/arrange/MainTrackComponent.h"

#include "ui/timeline/ClipLasso.h"

#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "ui/style/PopupMenus.h"
#include "ui/timeline/TrackComponent.h"
#include "ui/widgets/ExtensibleHeader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorel::UI::Layout
{
namespace
{
bool approximatelyEqualParameter (float a, float b)
{
    // The tolerance grows with the values: near 1000 it is about 0.00012, near 1 about 0.00000012.
    // The fixed minimum covers values at or next to zero, and NaN equals nothing.
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** The zoom this panel shows for a value of the shared zoom parameter. */
float shownZoomOf (float value)
{
    // Infinity and NaN become 1, so a bad stored value cannot reach the view's zoom.
    return std::isfinite (value) ? juce::jlimit (Components::MainTrackViewComponent::minimumZoom,
                                                 Components::MainTrackViewComponent::maximumZoom, value)
                                 : 1.0f;
}

Components::IconImages makeMenuIcon()
{
    Components::IconImages images;
    images.width = images.height = 30;
    juce::Image image (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.6f));

    // Three dots of 2.5 pixels, 5 pixels apart, centred in the 30 pixel square.
    for (const float x : {9.0f, 14.0f, 19.0f})
        g.fillEllipse (x, 14.0f, 2.5f, 2.5f);

    images.offImage = images.onImage = image;
    return images;
}

juce::Image makeTrackIcon()
{
    juce::Image image (juce::Image::ARGB, 28, 28, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xFF5EADB2));

    // Bars start at x 4, 11 and 18 and are 5 wide, which leaves gaps of 2 pixels.
    for (int i = 0; i < 3; ++i)
        g.fillRoundedRectangle (4.0f + 7.0f * (float) i, 8.0f, 5.0f, 12.0f, 1.5f);

    return image;
}

// The grid value is a power of two of a bar: 0 gives "1 Bar", 1 gives "2 Bar", -2 gives "1/4".
juce::String gridText (int v) { return v >= 0 ? juce::String (1 << v) + " Bar" : "1/" + juce::String (1 << -v); }

/** Copies a sub-menu, renumbering its items through map; ids map leaves at 0 are left out. */
juce::PopupMenu copyMenu (const juce::PopupMenu& source, const std::function<int (int)>& map)
{
    juce::PopupMenu copy;

    for (juce::PopupMenu::MenuItemIterator it (source); it.next();)
    {
        // A copy of the item, so that the new id does not change the source menu.
        auto item = it.getItem();

        // Separators have id 0 by default, so they are dropped even when map returns ids
        // unchanged.
        if (const auto id = map (item.itemID); id != 0)
        {
            item.itemID = id;
            copy.addItem (item);
        }
    }

    return copy;
}

template <typename Type>
bool hasAncestor (juce::Component* component, const juce::Component* stop)
{
    // The walk starts at the component itself and ends before stop, so stop's own type does not
    // count.
    for (auto* c = component; c != nullptr && c != stop; c = c->getParentComponent())
        if (dynamic_cast<Type*> (c) != nullptr)
            return true;

    return false;
}
} // namespace

// Wires the children together in two stages. The lane, ruler, playhead and menu button are always
// set up; the drag button, lasso, parameter listeners and track menu need a master track in the
// main arrangement. The ruler is built on the scene container's view, so sceneContainer has to
// stay declared before it.
MainTrackComponent::MainTrackComponent (Plugin::PluginAudioProcessor& processorToUse, const TrackPtr& masterTrack,
                                        ClipSelection* clips) :
    HeaderComponent (processorToUse, 4),
    processor (processorToUse), transportObserver (this, &processorToUse.getTransport()),
    sceneContainer (processorToUse, masterTrack, clips), ruler (&sceneContainer.getMainTrackView(), processorToUse),
    playhead (processorToUse), mainTrackCombo (processorToUse), menuButton (makeMenuIcon()), selectedClips (clips),
    vblank (this,
            [this]
            {
                // Repaints on each 11th vertical blank, about 5 times a second on a 60 Hz display.
                if (++frameCounter > 10)
                {
                    repaint();
                    frameCounter = 0;
                }
            })
{
    setStyle (2);
    setIcon (makeTrackIcon());
    setTitle ("Main Track");

    ruler.setStyle (0);
    // The false leaves ownership with this class: the ruler is a member and the viewport must not
    // delete it.
    rulerViewport.setViewedComponent (&ruler, false);
    rulerViewport.setShowScrollbarsOnHover (false);
    // The ruler has no scrolling of its own to offer; its position is copied from the lane's
    // viewport.
    rulerViewport.getHorizontalBar().setVisible (false);
    rulerViewport.getVerticalBar().setVisible (false);
    addAndMakeVisible (rulerViewport);
    addAndMakeVisible (playhead);
    playhead.setAlwaysOnTop (true);

    mainTrackCombo.setTooltip ("Select an internal sound or instrument plugin for the Main Track");
    menuButton.setTooltip ("Open the track menu for additional options");
    addAndMakeVisible (mainTrackCombo);
    addAndMakeVisible (menuButton);
    addAndMakeVisible (sceneContainer);
    sceneContainer.setScrollbarsInset (false);
    sceneContainer.setTooltip ("Click to move or resize scene. Right click for more options.");

    auto& view = sceneContainer.getMainTrackView();
    auto& viewport = *view.getViewport();
    // These callbacks are how scrolls and zooms made inside the lane reach the ruler, the playhead
    // and the parameters.
    viewport.onVisibleAreaChanged = [this] (int x, int) { visibleAreaChanged (x); };
    view.onLayoutChanged = [this] { layoutChanged(); };
    viewport.onScrollbarHandleDragEnd = [this] { scrollbarReleased(); };
    playhead.onDrag = [this] (float x)
    {
        const auto w = ruler.getWidth();

        if (w <= 0)
            return;

        // Turns the panel's x into the ruler's: with the ruler's viewport at 445 and scrolled by
        // 100, a drag to 545 gives 200. The limits keep a drag past either end on the ruler.
        const auto c =
            juce::jlimit (0.0f, (float) w, x - (float) rulerViewport.getX() + (float) rulerViewport.getViewPositionX());
        // A quarter note has 960 ticks, so a snapped 3840 ticks sets position 4. placePlayhead()
        // does the reverse.
        processor.getTransport().setTransportPosition (
            std::round (sceneContainer.getMainTrackView().xToSnappedTicks (c)) / 960.0);
    };
    menuButton.onClick = [this]
    {
        // The button names no place in the lane, so a paste chosen from this menu goes after the
        // last clip instead of to an earlier right click.
        pastePositionValid = false;

        if (sceneContainer.getTrackComponent()->getTrack() != nullptr)
            createPopUpMenu();
    };

    showMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done)
    {
        // The menu is not a child of this panel, so it has to be given the panel's look.
        menu.setLookAndFeel (&getLookAndFeel());
        Style::showPopupMenuAsync (std::move (menu), processor.getActiveEditor(), Style::makePopupMenuOptions(),
                                   std::move (done));
    };

    // Drives timerCallback(), which moves the playhead during playback.
    startTimerHz (30);

    if (selectedClips != nullptr)
        selectionObserver.emplace (this, selectedClips);

    const auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;

    // Without a master track followsParameters stays false, trackMenu stays null and hasLasso()
    // answers false; the other methods test these before using what is set up here.
    if (master != nullptr)
    {
        dragTrackButton = std::make_unique<Components::DragTrackButton> (sceneContainer.getTrackComponent());
        dragTrackButton->setTooltip ("Drag to copy Main Track chords as a MIDI file");
        addAndMakeVisible (*dragTrackButton);

        playToggle.setTooltip ("Play/preview Main Track chords");
        // A click must not flip the button by itself: its state mirrors the transport, and
        // mouseUp() reads it to choose between start and stop.
        playToggle.setClickingTogglesState (false);
        playToggle.setToggleState (processor.getTransport().isPlaying(), juce::dontSendNotification);
        linkToggle.setTooltip ("Bind chords from Main Track to MIDI trigger notes, highlighted in yellow on keyboard");

        // Added hidden; dragging shows it. Being a child of this panel is also what hasLasso()
        // tests.
        addChildComponent (lasso);
        // With true, events of all nested children come to the mouse methods below as well, which
        // is why they look at originalComponent first.
        addMouseListener (this, true);
        lassoSelection.addChangeListener (this);

        auto& parameters = processor.getParameterManager();
        parameters.addListener (Plugin::ParameterIds::arrangeMainZoom, this);
        parameters.addListener (Plugin::ParameterIds::arrangeMainScrollX, this);
        // Set once the listeners are in place; the destructor removes them only if this is true.
        followsParameters = true;

        trackMenu = std::make_unique<TrackHeader> (processor, master, nullptr, nullptr, selectedClips);
    }
}

MainTrackComponent::~MainTrackComponent()
{
    // Undoes just what the constructor's master track branch registered.
    if (followsParameters)
    {
        auto& parameters = processor.getParameterManager();
        parameters.removeListener (Plugin::ParameterIds::arrangeMainZoom, this);
        parameters.removeListener (Plugin::ParameterIds::arrangeMainScrollX, this);
        lassoSelection.removeChangeListener (this);
        removeMouseListener (this);
    }

    // No tick may arrive while the members it reads are being destroyed.
    stopTimer();
    selectionObserver.reset();
    // Detaches the ruler while both it and its viewport still exist.
    rulerViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void MainTrackComponent::resized()
{
    HeaderComponent::resized();
    const int width = getWidth();
    mainTrackCombo.setBounds (184, 22, 180, 34);
    // Leaves 442 pixels on the left and 150 on the right: a panel 1200 wide gives the lane 608
    // pixels, from 442 to 1050, and the drag button starts at 1073.
    sceneContainer.setBounds (442, 17, width - 592, 60);
    // Inset by 3 pixels on each side of the scene container; the 6 taken from the width here is
    // taken again for the ruler's total width below.
    rulerViewport.setBounds (sceneContainer.getX() + 3, 0, sceneContainer.getWidth() - 6, 17);
    auto& view = sceneContainer.getMainTrackView();
    ruler.setBounds (0, 0, (int) view.getTotalWidth ((float) (sceneContainer.getWidth() - 6)), 17);
    // Set after the ruler has its new width, since a viewport limits its position to the size of
    // its content.
    rulerViewport.setViewPosition (view.getViewport()->getViewPositionX(), 0);
    placePlayhead();

    if (dragTrackButton != nullptr)
        dragTrackButton->setBounds (width - 127, 16, 44, 44);

    semiLabel.setVisible (false);
    menuButton.setBounds (146, 23, 30, 30);
}

// Converts the transport's quarter notes to ticks, then to the lane's x, and finally to the
// panel's x by adding the ruler viewport's left edge and subtracting its scroll. Has to run again
// after each scroll, zoom or resize.
void MainTrackComponent::placePlayhead()
{
    auto& view = sceneContainer.getMainTrackView();
    const auto p =
        juce::roundToInt (view.ticksToX (960.0 * processor.getTransport().getCurrentPositionInQuarterNotes()))
        + rulerViewport.getX() - rulerViewport.getViewPositionX();
    // The playhead is 9 pixels wide, so starting 4 to the left puts its middle pixel on p.
    playhead.setBounds (p - 4, rulerViewport.getY(), 9, rulerViewport.getHeight());
    // Hidden when the position is scrolled out of the ruler, where it would otherwise cover the
    // controls beside the lane.
    playhead.setVisible (rulerViewport.getBounds().contains (p, rulerViewport.getY()));
}

void MainTrackComponent::timerCallback()
{
    placePlayhead();

    // A follower's connection ends, or the leader's track outgrows a frame, without telling the view.
    if (TrackHeader::describeLiveSync (processor.getSyncManager()) != shownLiveSync)
        repaint();
}

void MainTrackComponent::onRunningStateChanged (bool running)
{
    // Set without a notification, so that a change of the transport is not taken for a press of
    // the button.
    playToggle.setToggleState (running, juce::dontSendNotification);
}

void MainTrackComponent::paintOverChildren (juce::Graphics& g)
{
    const auto* sync = processor.getSyncManager();
    // Remembered before the early return, so that an empty state counts as painted too; otherwise
    // the timer would ask for a repaint on each tick.
    shownLiveSync = TrackHeader::describeLiveSync (sync);

    if (shownLiveSync.isEmpty())
        return;

    // The leader's text is amber, a follower's is teal.
    g.setColour (juce::Colour (sync->isLeader() ? 0xFFF4B45F : 0xFF5EADB2));
    g.drawText (shownLiveSync, juce::Rectangle<int> (getLocalBounds().getX() + 59, 38, 250, 22),
                juce::Justification::bottomLeft, true);
}

//==============================================================================
void MainTrackComponent::setParameter (const char* id, float value)
{
    auto& parameters = processor.getParameterManager();

    // Writing an equal value would only send all listeners round again, and rounding differences
    // would keep such a loop going.
    if (approximatelyEqualParameter (parameters.getValue (id), value))
        return;

    // The parameter tells this panel too; the value is already shown here.
    const auto wasStoring = std::exchange (storingParameter, true);
    parameters.setValue (id, Core::Parameters::AttachmentValue (value), true);
    // Puts back the earlier value instead of false, so that a nested call does not end the outer
    // one's protection.
    storingParameter = wasStoring;
}

void MainTrackComponent::parameterChanged (const juce::String& id, float value)
{
    if (id != Plugin::ParameterIds::arrangeMainZoom && id != Plugin::ParameterIds::arrangeMainScrollX)
        return;

    // Ignores echoes of this panel's own changes. While a scrollbar is being dragged, outside
    // values are dropped as well; scrollbarReleased() then writes the panel's own zoom and scroll.
    if (updatingView || storingParameter || applyingParameter || sceneContainer.getViewport()->isScrollbarInteracting())
        return;

    applyParameter (id, value);
}

void MainTrackComponent::applyParameter (const juce::String& id, float value)
{
    // While this is set, visibleAreaChanged() and layoutChanged() still may run but do not write
    // the value back.
    applyingParameter = true;
    auto& view = sceneContainer.getMainTrackView();

    if (id == Plugin::ParameterIds::arrangeMainZoom)
    {
        const auto z = shownZoomOf (value);

        // Compared after limiting, so a parameter that moves beyond the panel's range causes no
        // relayout once the panel is at its limit.
        if (!approximatelyEqualParameter (z, view.getZoom()))
        {
            view.setZoom (z);
            // Called directly, because layoutChanged() skips its relayout while a parameter is
            // being applied.
            resized();
        }
    }
    else
    {
        // Scroll is in whole pixels and not below 0: 12.6 becomes 13, while -5 and NaN become 0.
        const auto x = std::isfinite (value) ? std::max (0, juce::roundToInt (value)) : 0;
        auto& viewport = *view.getViewport();

        if (x != viewport.getViewPositionX())
            viewport.setViewPosition (x, 0);

        // Done even if the lane is already at x, since its viewport then reports no change and the
        // ruler may still be elsewhere.
        rulerViewport.setViewPosition (x, 0);
        placePlayhead();
    }

    applyingParameter = false;
}

void MainTrackComponent::visibleAreaChanged (int x)
{
    // The ruler and playhead follow each scroll, whatever its cause; only the storing below
    // depends on who caused it.
    rulerViewport.setViewPosition (x, 0);
    placePlayhead();

    // Stores only scrolls that come from the lane itself, not those from a parameter, a relayout
    // or a scrollbar still held.
    if (followsParameters && !updatingView && !applyingParameter
        && !sceneContainer.getViewport()->isScrollbarInteracting())
        setParameter (Plugin::ParameterIds::arrangeMainScrollX, (float) x);
}

void MainTrackComponent::layoutChanged()
{
    const bool dragging = sceneContainer.getViewport()->isScrollbarInteracting();

    if (!applyingParameter)
    {
        // During a scrollbar drag the relayout can scroll the view; the flag marks that as the
        // panel's own doing, so nothing is stored for it.
        const auto wasUpdating = std::exchange (updatingView, dragging);
        resized();
        updatingView = wasUpdating;
    }

    // A zoom made with the scrollbar handle is stored once, by scrollbarReleased(), and not at
    // each step.
    if (followsParameters && !dragging && !applyingParameter)
        storeZoom();
}

void MainTrackComponent::storeZoom()
{
    // Written only when this panel's zoom is no longer the parameter's value as far as the panel can
    // show it: a relayout or a scroll of a panel clamped below the arranger's zoom keeps that zoom.
    const auto zoom = sceneContainer.getMainTrackView().getZoom();
    const auto stored = processor.getParameterManager().getValue (Plugin::ParameterIds::arrangeMainZoom);

    // If the stored zoom is twice maximumZoom, the panel shows maximumZoom and shownZoomOf() gives
    // the same, so the larger value stays stored.
    if (!approximatelyEqualParameter (zoom, shownZoomOf (stored)))
        setParameter (Plugin::ParameterIds::arrangeMainZoom, zoom);
}

void MainTrackComponent::scrollbarReleased()
{
    if (!followsParameters)
        return;

    // The flag makes parameterChanged() ignore the two writes below. setParameter() does not test
    // it, so the writes themselves go through.
    const auto wasUpdating = std::exchange (updatingView, true);
    auto& view = sceneContainer.getMainTrackView();
    storeZoom();
    setParameter (Plugin::ParameterIds::arrangeMainScrollX, (float) view.getViewport()->getViewPositionX());
    updatingView = wasUpdating;
}

//==============================================================================
bool MainTrackComponent::isPanelEvent (const juce::MouseEvent& event) const
{
    // Answers whether the event began on the lane, the ruler or the background. An event on the
    // panel itself gives false, as hasAncestor() stops before it.
    auto* c = event.originalComponent;

    if (c == &background)
        return true;

    return hasAncestor<Base::TrackComponent> (c, this) || hasAncestor<Base::TrackViewComponent> (c, this)
           || hasAncestor<Components::ExtensibleHeader> (c, this)
           || hasAncestor<Components::TrackViewTimeline> (c, this);
}

void MainTrackComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!isPanelEvent (event))
        return;

    const bool onRuler = hasAncestor<Components::TrackViewTimeline> (event.originalComponent, this);

    // Presses in the ruler's loop area are left to the ruler and start no lasso.
    if (onRuler && ruler.isInLoopArea (event.getEventRelativeTo (&ruler).getPosition().x))
        return;

    // A right click on the ruler opens no menu and goes on to the lasso code.
    if (event.mods.isRightButtonDown() && !onRuler)
    {
        auto* lane = sceneContainer.getTrackComponent();
        // Taken relative to the lane, which moves inside its viewport, so the scroll is already
        // part of x.
        const auto x = std::max (0.0f, event.getEventRelativeTo (lane).position.x);
        // Kept for handleMenu(), which runs later, when the mouse has moved on to the menu.
        pastePosition = std::max (0.0, sceneContainer.getMainTrackView().xToSnappedTicks (x));
        pastePositionValid = true;
        createPopUpMenu();
        return;
    }

    if (!hasLasso())
        return;

    // findLassoItemsInArea() needs this to tell how far the lane has scrolled since the press.
    lassoStartScrollX = sceneContainer.getViewport()->getViewPositionX();
    lasso.beginLasso (event.getEventRelativeTo (this), this);
    lassoActive = true;
}

void MainTrackComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (!isPanelEvent (event) || !lassoActive || !event.mouseWasDraggedSinceMouseDown())
        return;

    lasso.dragLasso (event.getEventRelativeTo (this));
    // Repeats the drag event every 33 ms while the button is held, so scrolling goes on with the
    // mouse resting at an edge.
    beginDragAutoRepeat (33);
    auto* viewport = sceneContainer.getViewport();
    const auto inViewport = event.getEventRelativeTo (viewport).getPosition();
    // Scrolls when the mouse is within 20 pixels of an edge, by at most 10 pixels a call.
    viewport->autoScroll (inViewport.x, inViewport.y, 20, 10);
}

void MainTrackComponent::mouseUp (const juce::MouseEvent& event)
{
    // Comes before any return, so that the lasso ends wherever the button is released.
    if (lassoActive)
    {
        lasso.endLasso();
        lassoActive = false;
    }

    const bool clicked = !event.mouseWasDraggedSinceMouseDown();

    if (event.originalComponent == &playToggle)
    {
        if (clicked)
        {
            // The state is still the transport's, as clicking does not toggle it: on means
            // running, so the click stops.
            if (playToggle.getToggleState())
                processor.getTransport().stop (::Quorel::Playback::Transport::StopSource::User);
            else
                processor.startTransport();
        }

        return;
    }

    // What is left is a plain click on an empty part of the panel. Clips are excluded, and Shift
    // and Ctrl keep the selection.
    if (!isPanelEvent (event) || hasAncestor<Components::ClipComponent> (event.originalComponent, this) || !clicked
        || event.mods.isShiftDown() || event.mods.isCtrlDown())
        return;

    if (selectedClips != nullptr)
        selectedClips->clearSelection (true);
}

void MainTrackComponent::findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                                               const juce::Rectangle<int>& area)
{
    auto shifted = area;
    // The lasso's area is in panel coordinates and does not move with the lane. If the scroll went
    // from 100 to 160, the left edge moves 60 to the left, to the content where the drag began;
    // from 100 back to 60, the right edge moves 40 to the right.
    const auto shift = sceneContainer.getViewport()->getViewPositionX() - lassoStartScrollX;

    if (shift > 0)
        shifted = shifted.withLeft (shifted.getX() - shift);
    else if (shift < 0)
        shifted = shifted.withRight (shifted.getRight() - shift);

    auto* lane = sceneContainer.getTrackComponent();
    const auto inLane = lane->getLocalArea (this, shifted);

    for (const auto& box : lane->getClipComponents())
    {
        const auto bounds = box->getBounds();

        // An area without width or height picks nothing, so a drag along a perfectly straight line
        // selects no clip.
        if (box->isVisible() && bounds.getWidth() > 0 && bounds.getHeight() > 0 && inLane.getWidth() > 0
            && inLane.getHeight() > 0 && bounds.intersects (inLane))
            results.addIfNotAlreadyThere (box.get());
    }
}

void MainTrackComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The lasso works without a shared selection, but then its picks go nowhere.
    if (selectedClips == nullptr)
        return;

    Components::ClipLasso::makeSelectionMatch (*selectedClips, lassoSelection);
}

//==============================================================================
bool MainTrackComponent::hasEmptySpaces() const { return trackMenu != nullptr && trackMenu->hasEmptySpaces(); }

juce::PopupMenu MainTrackComponent::buildPopUpMenu() const
{
    juce::PopupMenu menu;
    // The accessor is not const; the lane is only read here.
    auto* lane = const_cast<MainTrackComponent*> (this)->sceneContainer.getTrackComponent();
    const auto track = lane->getTrack();

    // The empty menu tells a caller that there is no track to act on.
    if (track == nullptr)
        return menu;

    menu.addItem (clearTrackId, "Clear Track");

    const auto& arrangement = track->getArrangement();

    if (arrangement.getProject().getClipClipboard().getPasteMode (arrangement.getUid(), track->getUid()) != 2)
        menu.addItem (pasteChordId, "Paste Chord");

    if (hasEmptySpaces())
        menu.addItem (removeEmptySpacesId, "Remove Empty Spaces");

    menu.addItem (selectAllId, "Select All");

    juce::PopupMenu liveSync;

    if (trackMenu != nullptr)
    {
        // The output and live-sync items are taken from the header's own menu, so their ticks and
        // enabled states come from one place.
        const auto headerMenu = trackMenu->buildPopUpMenu (true);
        // Output ids stay as they are, because handleMenu() passes them to the header unchanged.
        const auto same = [] (int id) { return id; };
        // Live-sync ids become this panel's 5 to 7, which handleMenu() turns back into the
        // header's; other items get 0 and drop out.
        const auto liveIds = [] (int id)
        {
            return id == TrackHeader::leadId       ? (int) leadId
                   : id == TrackHeader::followId   ? (int) followId
                   : id == TrackHeader::autoSyncId ? (int) autoSyncId
                                                   : 0;
        };

        for (juce::PopupMenu::MenuItemIterator it (headerMenu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu == nullptr)
                continue;

            // Sub-menus are found by their visible text, so a change of these titles in
            // TrackHeader has to be made here too.
            if (item.text == "MIDI Output Channel" || item.text == "MIDI Output Device")
                menu.addSubMenu (item.text, copyMenu (*item.subMenu, same), item.isEnabled);
            else if (item.text == "Live Sync")
                liveSync = copyMenu (*item.subMenu, liveIds);
        }
    }

    juce::PopupMenu snap;
    const auto grid = juce::roundToInt (processor.getParameterManager().getValue (Plugin::ParameterIds::gridSize));

    // Runs from "1 Bar" with id 304 down to "1/16" with id 300. A grid value outside 0 to -4 ticks
    // none of them.
    for (int v = 0; v >= -4; --v)
        snap.addItem (snapDivisionBaseId + v + 4, gridText (v), true, grid == v);

    menu.addSubMenu ("Snap Division", snap, true);
    // Added even when empty, in which case the menu shows it disabled.
    menu.addSubMenu ("Live Sync", liveSync, true);
    return menu;
}

void MainTrackComponent::createPopUpMenu()
{
    if (sceneContainer.getTrackComponent()->getTrack() == nullptr)
        return;

    // The answer comes after this method has returned, and the panel may have been deleted by
    // then; the pointer is null in that case.
    juce::Component::SafePointer<juce::Component> safe (this);
    showMenu (buildPopUpMenu(),
              [safe] (int result)
              {
                  if (auto* panel = dynamic_cast<MainTrackComponent*> (safe.getComponent()))
                      panel->handleMenu (result);
              });
}

void MainTrackComponent::handleMenu (int result)
{
    // Looked up again, since the track can have changed while the menu was open.
    const auto track = sceneContainer.getTrackComponent()->getTrack();

    // Result 0 means that the menu was closed without a choice.
    if (result <= 0 || track == nullptr)
        return;

    // Tested before the next branch, which takes all ids from outputChannelBaseId up. Id 302 gives
    // grid value -2, a quarter of a bar.
    if (result >= snapDivisionBaseId && result <= snapDivisionBaseId + 4)
    {
        processor.getParameterManager().setValue (
            Plugin::ParameterIds::gridSize,
            Core::Parameters::AttachmentValue ((float) (result - snapDivisionBaseId - 4)), true);
    }
    else if (result >= TrackHeader::outputChannelBaseId)
    {
        if (trackMenu != nullptr)
            trackMenu->handleMenu (result);
    }
    else if (result == clearTrackId)
    {
        TrackHeader::clearMainTrack (processor);
    }
    else if (result == pasteChordId)
    {
        // A right click pastes at its snapped position. Otherwise the paste goes to the latest
        // clip end: clips ending at 3840 and 7680 give 7680, and an empty track gives 0.
        double time = 0.0;

        if (pastePositionValid)
            time = pastePosition;
        else
            for (const auto uid : track->getClipUids())
                time = std::max (time, track->getClipStart (uid) + track->getClipLength (uid));

        track->getArrangement().getProject().getClipClipboard().paste (*track, time, Core::Sequencer::ActionContext {});
        // The position serves one paste; a later one without a new right click goes to the end of
        // the track.
        pastePositionValid = false;
    }
    else if (trackMenu != nullptr)
    {
        // Indexed by this panel's MenuItem, so the order has to match that enum: 5 gives
        // TrackHeader::leadId. Clear and paste are 0 here because the branches above handle them.
        const int headerIds[] = {0,
                                 0,
                                 0,
                                 TrackHeader::removeEmptySpacesId,
                                 TrackHeader::selectAllId,
                                 TrackHeader::leadId,
                                 TrackHeader::followId,
                                 TrackHeader::autoSyncId};

        // The bounds test drops ids between the last entry and the output ids; result is above 0
        // by the first check.
        if (result < (int) std::size (headerIds) && headerIds[result] != 0)
            trackMenu->handleMenu (headerIds[result]);
    }

    repaint();
}

} // namespace Quorel::UI::Layout
