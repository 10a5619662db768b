/*
 * Draws the left-hand header of a track and turns its clicks, drags and menu into changes of the
 * track, its playback engine, the recorder and live sync. Nearly all of it goes through
 * liveTrack(), which gives null for a deleted track, so handlers look the track up again instead
 * of trusting an earlier result. State reaches the header in three ways: observers for the name
 * and the transport, a timer for recording and live sync, and a slow repaint from the display's
 * refresh. The menu passes from buildPopUpMenu to handleMenu by item id, and questions go through
 * askToConfirm, which answers later.
 */
#include "ui/arrange/TrackHeader.h"

#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "ui/arrange/ShowAlertAsync.h"
#include "ui/style/AlertWindow.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/ClipDragging.h"

#include <algorithm>

namespace Quorel::UI::Layout
{
using Core::Sequencer::ActionContext;
using Core::Sequencer::ScopedTransaction;

namespace
{
const juce::Colour accent (0xFF5EADB2);

// The header's icons in the image cache: drawn once, shared by every track header.
constexpr auto imageSet = Style::Artwork::ImageSet::trackHeader;
// The value is part of the image cache key, so no two icons may share one.
enum HeaderIcon
{
    soloIcon,
    muteIcon,
    armIcon,
    recordIcon,
    menuIcon
};

/** A flat icon of the given size: an outlined off state and a filled on state, with a letter. */
Components::IconImages makeIcon (HeaderIcon icon, int width, int height, const juce::String& letter,
                                 juce::Colour onColour)
{
    Components::IconImages images;
    images.width = width;
    images.height = height;

    // The key holds the icon and its state, not the letter or the colour. An icon must therefore
    // be made with the same letter and colour wherever it is used.
    for (const bool on : {false, true})
        (on ? images.onImage : images.offImage) = Style::Artwork::cachedImage (
            {imageSet, icon, on}, width, height,
            [&letter, onColour, on, width, height] (juce::Graphics& g)
            {
                const juce::Rectangle<int> bounds (width, height);
                const auto area = bounds.toFloat().reduced (1.0f);
                g.setColour (on ? onColour : juce::Colours::white.withAlpha (0.35f));

                if (on)
                    g.fillRoundedRectangle (area, 3.0f);
                else
                    g.drawRoundedRectangle (area, 3.0f, 1.0f);

                // The filled on state needs dark text to stay readable, while the outlined off
                // state takes light text.
                g.setColour (on ? juce::Colours::black : juce::Colours::white.withAlpha (0.6f));
                g.setFont (Style::getInterMediumTypeface().withHeight ((float) height * 0.5f));
                g.drawText (letter, bounds, juce::Justification::centred, false);
            });

    return images;
}

Components::IconImages makeMenuIcon()
{
    Components::IconImages images;
    images.width = images.height = 30;
    // The menu button has no toggle look, so both states share one image.
    images.offImage = images.onImage =
        Style::Artwork::cachedImage ({imageSet, menuIcon}, 30, 30,
                                     [] (juce::Graphics& g)
                                     {
                                         g.setColour (juce::Colours::white.withAlpha (0.6f));

                                         for (const float x : {9.0f, 14.0f, 19.0f})
                                             g.fillEllipse (x, 14.0f, 2.5f, 2.5f);
                                     });
    return images;
}

// Picks what the link toggle binds to: the master track uses zone 4, another track of the main
// arrangement its own uid, and a track elsewhere, or none, zone 0.
std::unique_ptr<Components::LinkToggle> makeLinkToggle (Plugin::PluginAudioProcessor& processor,
                                                        const std::shared_ptr<Core::Sequencer::Track>& track)
{
    const auto* main = processor.getMainArrangement();

    // Arrangements are compared by uid. With no main arrangement the zone 0 case below applies.
    if (track != nullptr && main != nullptr && track->getArrangement().getUid() == main->getUid())
    {
        if (const auto master = main->getMasterTrack(); master != nullptr && master->getUid() == track->getUid())
            return std::make_unique<Components::LinkToggle> (processor, Bind::Zone (4));

        return std::make_unique<Components::LinkToggle> (processor, (std::uint32_t) track->getUid());
    }

    return std::make_unique<Components::LinkToggle> (processor, Bind::Zone (0));
}

// Finds the engine that plays the track. The result is null without a track, a manager or an
// engine, and callers must check it.
Quorel::Playback::PlaybackEngine* engineOf (Plugin::PluginAudioProcessor& processor,
                                            const std::shared_ptr<Core::Sequencer::Track>& track)
{
    if (track == nullptr)
        return nullptr;

    const auto manager = processor.getPlaybackEngineManager();
    return manager != nullptr ? manager->getEngineForTrack (track->getUid()) : nullptr;
}
} // namespace

TrackHeader::TrackHeader (Plugin::PluginAudioProcessor& processorToUse, const TrackPtr& trackToShow,
                          Utility::SelectedItem<TrackPtr>* selectedTrack, Utility::HoveredItem<TrackPtr>* hoveredTrack,
                          ClipSelection* clips) :
    SyncedSelectable (selectedTrack, trackToShow, false),
    SyncedHoverable (hoveredTrack, trackToShow), processor (processorToUse), track (trackToShow), selectedClips (clips),
    linkToggle (makeLinkToggle (processorToUse, trackToShow)), soloToggle (makeIcon (soloIcon, 30, 30, "S", accent)),
    muteToggle (makeIcon (muteIcon, 30, 30, "M", juce::Colour (0xFFF4B45F))),
    armToggle (makeIcon (armIcon, 16, 16, "", juce::Colour (0xFFD42D09))),
    recordButton (makeIcon (recordIcon, 20, 15, "", juce::Colour (0xFFD42D09))), menuButton (makeMenuIcon()),
    transportObserver (this, &processorToUse.getTransport()), vblank (this,
                                                                      [this]
                                                                      {
                                                                          // The counter passes 10 on the 11th refresh, so a 60
                                                                          // Hz display repaints the header between five and
                                                                          // six times a second.
                                                                          if (++frameCounter > 10)
                                                                          {
                                                                              repaint();
                                                                              frameCounter = 0;
                                                                          }
                                                                      })
{
    linkToggle->setTooltip ("Bind Incoming MIDI notes to the Main Track chords");
    soloToggle.setTooltip ("Solo track");
    muteToggle.setTooltip ("Mute track");
    armToggle.setTooltip ("Arm user track to capture incoming MIDI");
    recordButton.setTooltip ("Start playback to begin recording");
    // A click on the record button starts the transport and must not flip the button's own look.
    recordButton.setClickingTogglesState (false);
    menuButton.setTooltip ("Open the track menu for additional options");

    for (juce::Component* control : {(juce::Component*) linkToggle.get(), (juce::Component*) &soloToggle,
                                     (juce::Component*) &muteToggle, (juce::Component*) &menuButton})
    {
        addAndMakeVisible (control);
        // Mouse events on the controls reach the header too, which keeps hovering and selection
        // working over them. Handlers that mean the bare header compare eventComponent with this.
        control->addMouseListener (this, true);
    }

    if (trackToShow != nullptr)
    {
        if (auto* engine = engineOf (processor, trackToShow))
        {
            using Engine = Quorel::Playback::PlaybackEngine;

            // Solo and mute are tied to the engine's parameters. If there is no engine, or it
            // gives no attachment, the toggle stays unbound.
            if (auto solo = engine->getParameterAttachment (Engine::getParameterId (Engine::soloParameter)))
                soloAttachment = std::make_unique<ButtonAttachment> (solo, soloToggle);

            if (auto mute = engine->getParameterAttachment (Engine::getParameterId (Engine::muteParameter)))
                muteAttachment = std::make_unique<ButtonAttachment> (mute, muteToggle);
        }

        trackObserver.emplace (this, trackToShow.get());
    }

    if (isUserTrack())
    {
        for (juce::Component* control : {(juce::Component*) &armToggle, (juce::Component*) &recordButton})
        {
            // Both are added hidden. The arm toggle is shown just below, while the record button
            // waits for timerCallback to find a recording about to start.
            addChildComponent (control);
            control->addMouseListener (this, true);
        }

        armToggle.setVisible (true);
        armToggle.onClick = [this] { armClicked(); };
        recordButton.onClick = [this] { processor.startTransport(); };
        // The faders are made as a pair, so timerCallback can check armFader and then use
        // recordFader as well.
        armFader.emplace (armToggle, 0.3f);
        recordFader.emplace (recordButton, 0.3f);
        // Ten ticks a second follow the recorder's state, which timerCallback asks for each time.
        startTimerHz (10);
    }
    else if (isMasterTrack())
    {
        // A follower's connection ends, or the leader's track outgrows a frame, without telling the header.
        startTimerHz (2);
    }

    menuButton.onClick = [this]
    {
        // Whether the track is the master is asked at the click, and a deleted track opens no
        // menu.
        if (const auto shown = liveTrack())
            createPopUpMenu (shown->isMaster());
    };

    // Kept in a member so that the question can be asked another way. The callback gets 1 for "Ok"
    // and 0 for "Cancel", and it runs after this call has returned.
    askToConfirm = [this] (const juce::String& title, const juce::String& message, std::function<void (int)> done)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (title)
                                 .withMessage (message)
                                 .withButton ("Ok")
                                 .withButton ("Cancel");
        showAlertAsync (processor.getActiveEditor(), options, std::move (done));
    };

    // Also replaceable; mouseDrag hands it the track, a picture of the header and the press
    // position as the picture's offset.
    startDrag = [this] (const TrackPtr& dragged, const juce::Image& image, juce::Point<int> offset)
    { Utility::startDraggingTracks (dragged, {}, this, offset, juce::ScaledImage (image)); };
}

TrackHeader::~TrackHeader()
{
    // The timer stops first, because its callback pulses the faders. The faders then go before the
    // buttons they were built on.
    stopTimer();
    armFader.reset();
    recordFader.reset();
}

TrackHeader::TrackPtr TrackHeader::liveTrack() const
{
    // The selection mix-in keeps the track object alive; a deleted track is no longer in its
    // arrangement and counts as gone.
    auto shown = track.lock();

    // Looking the uid up and comparing the object catches a deleted track that something still
    // holds. Callers treat the null result as "no track" and do nothing.
    if (shown == nullptr || shown->getArrangement().getTrack (shown->getUid()) != shown)
        return {};

    return shown;
}

bool TrackHeader::isMasterTrack() const
{
    const auto shown = liveTrack();
    return shown != nullptr && shown->isMaster();
}

// A detached track is what the header treats as a user track, with arm and record controls. False
// for a deleted track.
bool TrackHeader::isUserTrack() const
{
    const auto shown = liveTrack();
    return shown != nullptr && shown->isDetached();
}

bool TrackHeader::hasEmptySpaces() const
{
    const auto shown = liveTrack();

    if (shown == nullptr)
        return false;

    const auto uids = shown->getClipUids();
    // Counts clip ends at which no clip starts. Clips at 0-4 and 4-8 leave one open end, the last,
    // so there is no gap; 0-4 and 6-8 leave two. Space before the first clip does not count, and
    // an empty track has no open ends.
    int openEnds = 0;

    for (const auto b : uids)
    {
        const auto end = shown->getClipStart (b) + shown->getClipLength (b);
        // The match is exact, so even the smallest distance between an end and the next start
        // counts as open.
        const bool followed = std::any_of (uids.begin(), uids.end(),
                                           [&] (unsigned int other) { return shown->getClipStart (other) == end; });

        if (!followed)
            ++openEnds;
    }

    return openEnds > 1;
}

//==============================================================================
void TrackHeader::resized()
{
    // The master header has its name 12 pixels lower than the others, so its buttons move down by
    // the same 12.
    const int y = isMasterTrack() ? 33 : 21;
    linkToggle->setBounds (14, y, 30, 30);

    // Other tracks leave the space from 44 to 104 empty, which keeps solo and mute in line across
    // all headers.
    if (isUserTrack())
    {
        recordButton.setBounds (44, y, 30, 30);
        armToggle.setBounds (74, y, 30, 30);
    }

    soloToggle.setBounds (104, y, 30, 30);
    muteToggle.setBounds (134, y, 30, 30);
    menuButton.setBounds (134, isMasterTrack() ? 1 : -3, 30, 30);
}

void TrackHeader::paint (juce::Graphics& g)
{
    const auto shown = liveTrack();

    if (shown == nullptr)
        return;

    g.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    const auto name = juce::String (shown->getName());

    if (shown->isMaster())
    {
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.drawText (name, juce::Rectangle<int> (20, 12, 150, 10), juce::Justification::bottomLeft, true);

        const auto* sync = processor.getSyncManager();
        // Remembers the text being drawn, so that timerCallback can tell when it has gone out of
        // date.
        shownLiveSync = describeLiveSync (sync);

        // The text is also empty when there is no sync manager, so sync can be used without a
        // check from here on.
        if (shownLiveSync.isEmpty())
            return;

        g.setColour (sync->isLeader() ? juce::Colour (0xFFF4B45F) : accent);
        const juce::Rectangle<int> roleArea (getX() + 90, 12, 150, 10);

        if (!sync->isTrackTooLarge())
        {
            g.drawText (shownLiveSync, roleArea, juce::Justification::bottomLeft, true);
            return;
        }

        // The name's row has room for the role only: the notice takes the row under the name, clear
        // of the menu button and the toggles.
        if (sync->isLeader())
            g.drawText ("Leader", roleArea, juce::Justification::bottomLeft, true);

        g.setFont (Style::getInterMediumTypeface().withHeight (10.0f));
        // The notice fills rows 22 to 33, exactly the space between the name and the buttons,
        // which start at 33.
        g.drawText (tooLargeToShareText, juce::Rectangle<int> (20, 22, getWidth() - 24, 11),
                    juce::Justification::bottomLeft, true);
        return;
    }

    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.drawText (name, juce::Rectangle<int> (20, 0, 150, 20), juce::Justification::bottomLeft, true);

    if (isSelected() || isHovered())
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        // The tint stops one pixel short of the bottom, which belongs to the separator line.
        g.fillRect (0, 0, getWidth(), std::max (0, getHeight() - 1));
    }

    if (isSelected())
    {
        // The coloured edge lines come before the accent bar, so the bar covers their left 6
        // pixels and runs the full height.
        g.setColour (juce::Colour (0xFF396B6E));
        g.fillRect (0, 0, getWidth(), 1);
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
        g.setColour (accent);
        g.fillRect (0, 0, 6, getHeight());
    }

    g.setColour (juce::Colours::black);
    // The minimum keeps the one-pixel line from starting outside a header of zero width.
    g.fillRect (getWidth() - std::min (getWidth(), 1), 0, std::min (getWidth(), 1), getHeight());

    // A selected header already has its coloured line along the bottom, which black would cover.
    if (!isSelected())
        g.fillRect (0, getHeight() - std::min (getHeight(), 1), getWidth(), std::min (getHeight(), 1));
}

//==============================================================================
void TrackHeader::mouseMove (const juce::MouseEvent& event)
{
    if (!isUserTrack())
    {
        // The tooltip is cleared explicitly, since the track may have had one before.
        setTooltip ({});
        return;
    }

    // The event may come from a control, so the position is converted to header coordinates before
    // it is compared with the children's bounds.
    const auto position = event.getEventRelativeTo (this).getPosition();
    bool overControl = false;

    // Hidden children are skipped; otherwise the hidden record button would suppress the tooltip
    // over its empty place.
    for (auto* child : getChildren())
        overControl = overControl || (child->isVisible() && child->getBounds().contains (position));

    setTooltip (overControl ? juce::String() : juce::String ("Click to enable user track MIDI input monitoring"));
}

void TrackHeader::mouseEnter (const juce::MouseEvent& event) { SyncedHoverable::mouseEnter (event); }

void TrackHeader::mouseExit (const juce::MouseEvent& event) { SyncedHoverable::mouseExit (event); }

void TrackHeader::mouseDown (const juce::MouseEvent& event)
{
    // Stored in header coordinates even when the press was on a control. mouseDrag uses it for the
    // distance test and as the image offset.
    mouseDownPosition = event.getEventRelativeTo (this).getPosition();
    isDragging = false;
}

void TrackHeader::mouseDrag (const juce::MouseEvent& event)
{
    const auto shown = liveTrack();

    // One press starts at most one drag, and the master track cannot be dragged.
    if (shown == nullptr || isDragging || shown->isMaster())
        return;

    // The drag starts once the mouse is more than 5 pixels away, so a slightly unsteady click
    // stays a click.
    if (event.getEventRelativeTo (this).getPosition().getDistanceFrom (mouseDownPosition) <= 5)
        return;

    isDragging = true;
    // The image is at least 1 x 1, because an empty header would give an invalid image. Calling
    // paint() directly puts in the name and background but not the child controls.
    juce::Image image (juce::Image::ARGB, std::max (1, getWidth()), std::max (1, getHeight()), true);
    {
        // The inner scope ends the drawing context before the image is handed to the drag.
        juce::Graphics g (image);
        paint (g);
    }

    if (startDrag)
        startDrag (shown, image, mouseDownPosition);
}

void TrackHeader::mouseUp (const juce::MouseEvent& event)
{
    // A release that began on a clip leaves the clip selection and the MIDI input track as they
    // are.
    if (dynamic_cast<Components::ClipComponent*> (event.originalComponent) != nullptr)
        return;

    const auto shown = liveTrack();
    const bool clicked = !event.mouseWasDraggedSinceMouseDown();

    // A plain click clears the clip selection, even on one of the controls. Shift and Ctrl keep
    // it, as they do when a selection is being extended.
    if (clicked && !event.mods.isShiftDown() && !event.mods.isCtrlDown() && selectedClips != nullptr)
        selectedClips->clearSelection (true);

    // Only a click on the bare header makes this track the MIDI input; clicks on controls carry
    // the control as eventComponent.
    if (clicked && shown != nullptr && event.eventComponent == this)
        processor.setMidiInputTrack (shown->getUid());

    isDragging = false;
}

void TrackHeader::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto shown = liveTrack();

    if (shown == nullptr || shown->isMaster() || event.eventComponent != this || event.mods.isRightButtonDown())
        return;

    // This must match the rectangle in which paint draws the name, or double clicks would miss the
    // visible text.
    if (juce::Rectangle<int> (20, 0, 150, 20).contains (event.getPosition()))
        renameTrack (processor, shown);
}

//==============================================================================
void TrackHeader::onHoverItemChanged (const TrackPtr& hoveredTrack)
{
    // The base class goes first, since paint asks isHovered() to decide on the tint.
    SyncedHoverable::onHoverItemChanged (hoveredTrack);
    repaint();
}

void TrackHeader::onTrackPropertyChanged (Core::Sequencer::Track&, const std::string& key, const std::any&,
                                          const std::optional<std::any>&)
{
    // The name is the one track property that paint reads directly for its text, so other keys
    // need no repaint.
    if (key == "name")
        repaint();
}

void TrackHeader::onRunningStateChanged (bool playing)
{
    // Stopping the transport disarms the toggle, and the synchronous notification lets its
    // listeners react before this call returns.
    if (!playing && isUserTrack())
        armToggle.setToggleState (false, juce::sendNotificationSync);
}

// Gives the text for the master's header: empty without a manager or a connection, else the role.
// The size notice is tested before the connection, so it shows even while disconnected, and a
// leader gets both, as "Leader - " followed by the notice.
juce::String TrackHeader::describeLiveSync (const Sync::SyncManager* sync)
{
    if (sync == nullptr)
        return {};

    if (sync->isTrackTooLarge())
        return sync->isLeader() ? "Leader - " + juce::String (tooLargeToShareText) : juce::String (tooLargeToShareText);

    if (sync->isDisconnected())
        return {};

    return sync->isLeader() ? "Leader" : "Follower";
}

void TrackHeader::timerCallback()
{
    const auto shown = liveTrack();

    if (shown != nullptr && shown->isMaster())
    {
        // Compares with the text last drawn, so an unchanged state costs no repaint.
        if (describeLiveSync (processor.getSyncManager()) != shownLiveSync)
            repaint();

        return;
    }

    // Without faders the constructor did not find a user track, and there is nothing to pulse.
    if (shown == nullptr || !armFader.has_value())
        return;

    auto& recorder = processor.getTrackRecorder();
    const auto state = recorder.getState();
    // One recorder serves all tracks, so its state matters here only while it names this track.
    const bool mine = recorder.getRecordingTrackUid() == shown->getUid();
    // The arm toggle pulses in states 2 and 3. In state 1 the record button is shown and pulses
    // instead, so the two never pulse together.
    armFader->pulse ((state == 2 || state == 3) && mine);

    const bool waiting = state == 1 && mine;
    recordButton.setVisible (waiting);
    recordFader->pulse (waiting);
}

void TrackHeader::armClicked()
{
    const auto shown = liveTrack();

    if (shown == nullptr)
        return;

    // Read after the click has flipped the toggle: on means arm this track, off means stop.
    if (armToggle.getToggleState())
        processor.armRecording (shown->getUid());
    else
        processor.stopRecording();
}

//==============================================================================
juce::PopupMenu TrackHeader::buildPopUpMenu (bool isMaster) const
{
    // Builds the menu without showing it. The ids must fit the ranges handleMenu tests: channels
    // run from their base to base + 16, and devices start at a higher base with no upper end.
    juce::PopupMenu menu;
    const auto shown = liveTrack();

    if (isMaster)
    {
        menu.addItem (clearTrackId, "Clear Track");
    }
    else
    {
        menu.addItem (renameTrackId, "Rename Track");
        menu.addItem (deleteTrackId, "Delete Track");
    }

    // Offered only when there is a gap to close; handleMenu repeats the test when the item is
    // picked.
    if (hasEmptySpaces())
        menu.addItem (removeEmptySpacesId, "Remove Empty Spaces");

    menu.addItem (selectAllId, "Select All");

    auto* engine = engineOf (processor, shown);
    const int channel = engine != nullptr ? engine->getOutputChannel() : 1;
    juce::PopupMenu channels;
    channels.addItem (outputChannelBaseId, "None", true, engine != nullptr && channel == 0);

    // The id is the base plus the channel number, so channel 10 is base + 10 and "None" is channel
    // 0.
    for (int ch = 1; ch <= 16; ++ch)
        channels.addItem (outputChannelBaseId + ch, "Midi Ch: " + juce::String (ch), true, channel == ch);

    menu.addSubMenu ("MIDI Output Channel", channels, true);

    juce::PopupMenu devices;
    const auto output = engine != nullptr ? engine->getMidiOutputName() : juce::String();
    devices.addItem (outputDeviceBaseId, "DAW", true, engine != nullptr && output == "DAW");

    if (const auto engines = processor.getPlaybackEngineManager())
    {
        const auto& outputs = engines->getAvailableMidiOutputs();

        // The base id itself is "DAW", so output i gets base + 1 + i and the first output is base
        // + 1. Names are shown, but the tick compares identifiers.
        for (int i = 0; i < outputs.size(); ++i)
            devices.addItem (outputDeviceBaseId + 1 + i, outputs[i].name, true,
                             engine != nullptr && output == outputs[i].identifier);
    }

    const auto external = processor.getParameterManager().getValue (Plugin::ParameterIds::disableExternalMidiOutput);
    // The devices stay listed, but the sub-menu is greyed out while external MIDI output is
    // disabled.
    menu.addSubMenu ("MIDI Output Device", devices, external <= 0.5f);

    if (isMaster)
    {
        const auto* sync = processor.getSyncManager();
        const bool leads = sync != nullptr && sync->isLeader();
        const bool hasLeader = sync != nullptr && sync->hasLeader();
        juce::PopupMenu live;
        live.addItem (leadId, "Lead", true, leads);
        // Can be chosen only when some other instance leads; the leader cannot follow itself.
        live.addItem (followId, hasLeader ? "Follow" : "Follow (No Leader Active)", hasLeader && !leads,
                      sync != nullptr && sync->isFollowing());
        live.addItem (autoSyncId, "Auto Sync", true,
                      processor.getParameterManager().getValue (Plugin::ParameterIds::autoSync) > 0.5f);
        menu.addSubMenu ("Live Sync", live, true);
    }

    return menu;
}

void TrackHeader::createPopUpMenu (bool isMaster)
{
    // The menu is answered later, when the header may be gone, so the result goes through a safe
    // pointer.
    juce::Component::SafePointer<TrackHeader> safe (this);
    Style::showPopupMenuAsync (buildPopUpMenu (isMaster), processor.getActiveEditor(), Style::makePopupMenuOptions(),
                               [safe] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->handleMenu (result);
                               });
}

// Carries out the picked item. The id ranges are tested from the highest base down, because a
// device id would also pass the channel test. A dismissed menu gives 0, and a track deleted while
// the menu was open is ignored.
void TrackHeader::handleMenu (int result)
{
    const auto shown = liveTrack();

    if (result <= 0 || shown == nullptr)
        return;

    auto* engine = engineOf (processor, shown);

    if (result >= outputDeviceBaseId)
    {
        // The outputs are fetched again and the index is checked, as a device may have vanished
        // while the menu was open. For example, base + 3 means index 2 and needs at least three
        // outputs.
        const auto engines = processor.getPlaybackEngineManager();

        if (engine != nullptr && result == outputDeviceBaseId)
            engine->setMidiOutputName ("DAW");
        else if (engine != nullptr && engines != nullptr
                 && result - outputDeviceBaseId - 1 < engines->getAvailableMidiOutputs().size())
            engine->setMidiOutputName (engines->getAvailableMidiOutputs()[result - outputDeviceBaseId - 1].identifier);
    }
    else if (result >= outputChannelBaseId)
    {
        if (engine != nullptr)
            engine->setOutputChannel (result - outputChannelBaseId);
    }
    else if (result == deleteTrackId)
    {
        shown->getArrangement().deleteTrack (shown->getUid(), ActionContext {});
    }
    else if (result == clearTrackId)
    {
        clearMainTrack (processor);
    }
    else if (result == removeEmptySpacesId)
    {
        // Groups the moves into one transaction, so they are undone together.
        const ScopedTransaction transaction (processor.getUndoManager(), "ArrangeHeader::handleMenu");

        // Tested again because the clips may have changed since the menu was built. It also
        // guarantees at least one clip, which uids.front() needs.
        if (hasEmptySpaces())
        {
            const auto uids = shown->getClipUids();
            auto t = shown->getClipStart (uids.front());

            // Lays the clips end to end in list order, starting where the first one stands. With
            // starts 2 and 8 and lengths of 4, the second clip moves from 8 to 6.
            for (const auto uid : uids)
            {
                const auto length = shown->getClipLength (uid);
                shown->setClipStart (uid, t, ActionContext {});
                t += length;
            }
        }
    }
    else if (result == selectAllId)
    {
        if (selectedClips != nullptr)
        {
            // Cleared first, so that the selection ends up holding this track's clips and no
            // others.
            selectedClips->clearSelection (true);

            for (const auto uid : shown->getClipUids())
                if (const auto clip = shown->getArrangement().getClip (uid))
                    selectedClips->addItem (clip, true);
        }
    }
    else if (result == renameTrackId)
    {
        renameTrack (processor, shown);
    }
    else if (result == leadId)
    {
        handleLead();
    }
    else if (result == followId)
    {
        handleFollow();
    }
    else if (result == autoSyncId)
    {
        auto& parameters = processor.getParameterManager();
        // Flips the setting with the same 0.5 threshold as the menu's tick: a value of 0.5 counts
        // as off and becomes 1.
        const auto value = parameters.getValue (Plugin::ParameterIds::autoSync) <= 0.5f ? 1 : 0;
        parameters.setValue (Plugin::ParameterIds::autoSync, Core::Parameters::AttachmentValue (value), false);
    }

    // Several items change what paint shows, such as the name or the live sync role. If the track
    // was deleted, paint draws nothing.
    repaint();
}

// Switches the leader role on or off. Taking it needs a confirmation, because other instances will
// follow; giving it up takes effect at once.
void TrackHeader::handleLead()
{
    auto* sync = processor.getSyncManager();

    if (sync == nullptr)
        return;

    juce::Component::SafePointer<TrackHeader> safe (this);
    // Shared by both questions. The role changes even if the header has gone in the meantime; only
    // the repaint depends on it.
    const auto lead = [safe, sync] (int answer)
    {
        if (answer == 1)
            sync->setLeader (true);

        if (safe != nullptr)
            safe->repaint();
    };

    // Another instance's lead is tested first, so the user is warned about replacing it. The last
    // case, with no leader at all, asks with a different text.
    if (sync->hasLeader() && !sync->isLeader())
        askToConfirm ("Existing Leader Detected",
                      "Setting this instance as the Leader will cause all other instances to follow.", lead);
    else if (sync->isLeader())
        sync->setLeader (false);
    else
        askToConfirm ("Activate Leader Mode",
                      "All other instances with Auto Sync enabled will follow this instance's main-track chords.",
                      lead);
}

void TrackHeader::handleFollow()
{
    auto* sync = processor.getSyncManager();

    if (sync == nullptr)
        return;

    // Picking the item while already following ends the connection, with no question since no
    // chords are replaced.
    if (sync->isFollowing())
    {
        sync->leaveLiveSync();
        return;
    }

    juce::Component::SafePointer<TrackHeader> safe (this);
    askToConfirm ("Replace Chords?", "Making this instance a follower will replace all chords on the main track.",
                  [safe, sync] (int answer)
                  {
                      // Anything but "Ok" leaves the chords on the main track untouched.
                      if (answer != 1)
                          return;

                      sync->followLeader();

                      if (safe != nullptr)
                          safe->repaint();
                  });
}

//==============================================================================
bool TrackHeader::applyRename (Plugin::PluginAudioProcessor& processor, const TrackPtr& track, const juce::String& text)
{
    // Text of nothing but spaces is refused. Trimming serves this test alone, and an accepted name
    // is stored as typed.
    if (track == nullptr || track->isMaster() || text.trim().isEmpty())
        return false;

    const ScopedTransaction transaction (processor.getUndoManager(), "Rename Track");
    // Setting the property inside the transaction makes the rename undoable. Headers that observe
    // the track then repaint through onTrackPropertyChanged.
    track->getProperties().set<std::string> ("name", text.toStdString(), ActionContext {});
    return true;
}

// Asks for the new name and returns at once; applyRename runs later from the window's callback.
// The master track keeps its name.
void TrackHeader::renameTrack (Plugin::PluginAudioProcessor& processor, const TrackPtr& track)
{
    if (track == nullptr || track->isMaster())
        return;

    auto window = std::make_shared<Components::AlertWindow> (
        processor.getActiveEditor(), "Rename Track",
        "Enter a new name for the track:", juce::MessageBoxIconType::QuestionIcon);
    window->addTextEditor ("trackName", juce::String (track->getName()), {});
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* shownWindow = window.get();
    auto* owner = &processor;
    // The callback's copy of the shared pointer keeps the window alive while it is open, and the
    // final false stops the framework from deleting it too. The callback also holds the track, so
    // it is still valid when the answer comes.
    shownWindow->enterModalState (true,
                                  juce::ModalCallbackFunction::create (
                                      [window, track, owner] (int result)
                                      {
                                          // Return and "OK" give 1, Escape and "Cancel" give 0, so
                                          // cancelling changes nothing.
                                          if (result == 1)
                                              applyRename (*owner, track, window->getTextEditorContents ("trackName"));
                                      }),
                                  false);
}

// Empties the master track of the main arrangement. It works from the processor alone, so it does
// not depend on a particular header.
void TrackHeader::clearMainTrack (Plugin::PluginAudioProcessor& processor)
{
    auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;

    if (master == nullptr)
        return;

    // Spans the clip deletions and the scene cleanup, so undo brings both back together.
    const ScopedTransaction transaction (processor.getUndoManager(), "Clear Track");

    for (const auto uid : master->getClipUids())
        main->deleteClip (uid, ActionContext {});

    // Runs after the loop, because scenes become empty only once their clips are deleted.
    main->cleanupEmptyScenes (ActionContext {});
}

} // namespace Quorel::UI::Layout
