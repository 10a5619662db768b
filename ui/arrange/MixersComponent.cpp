/*
 * Builds a strip for each track and bus, binds its controls to a playback engine and turns drags
 * between plug-in slots into calls on the engine manager. refreshChannels discards the strips and
 * makes them anew; addChannel wires each one, and build creates the controls its kind and engine
 * allow. From then on observers keep the name and the visible slots current, while the meter asks
 * levelOf for its levels. A drag starts in the source strip's mouseDrag; the target strip's
 * itemDragMove records the place in dropIndex and dropReplaces, paintOverChildren marks it and
 * itemDropped acts on it. Strips hold tracks weakly and engines without owning them, so later uses
 * first check that these still exist.
 */
#include "ui/arrange/MixersComponent.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ButtonAttachment.h"
#include "sequencer/model/Arrangement.h"
#include "ui/arrange/TrackHeader.h"
#include "ui/controls/RotarySlider.h"
#include "ui/controls/SliderAttachedLabel.h"
#include "ui/controls/VerticalSliderWithMeter.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"

#include <cstdlib>

namespace Quorel::UI::Layout
{
using Components::PluginCombo;

namespace
{
const juce::Colour selectedBand (0xFF5EADB2);
const juce::Colour plainBand (0xFF232323);
const juce::Colour selectedEdge (0xFF396B6E);

// The strips' icons in the image cache: drawn once, shared by every strip.
constexpr auto imageSet = Style::Artwork::ImageSet::mixerStrip;
// These values are part of the image cache key, so they must stay distinct within the image set.
enum LetterIcon
{
    soloIcon,
    muteIcon
};

/** A 30 x 30 toggle with a letter: outlined while off, filled while on. Drawn at twice the size. */
Components::IconImages makeLetterIcon (LetterIcon icon, const juce::String& letter, juce::Colour onColour)
{
    Components::IconImages images;
    images.width = images.height = 30;

    // The key holds the icon and the on state, but neither letter nor colour: an icon must be
    // requested with the same letter and colour everywhere, or a strip gets whichever image was
    // cached first. The lambda holds the letter by reference, so it is valid only during this
    // call.
    for (const bool on : {false, true})
        (on ? images.onImage : images.offImage) = Style::Artwork::cachedImage (
            {imageSet, icon, on}, 60, 60,
            [&letter, onColour, on] (juce::Graphics& g)
            {
                // In the 60 x 60 image this leaves a margin of 10, so at the shown size of 30 the
                // box is 20 x 20 with 5 around it.
                const auto area = juce::Rectangle<float> (10.0f, 10.0f, 40.0f, 40.0f);
                g.setColour (on ? onColour : juce::Colours::white.withAlpha (0.3f));

                if (on)
                    g.fillRoundedRectangle (area, 6.0f);
                else
                    g.drawRoundedRectangle (area, 6.0f, 2.0f);

                g.setColour (on ? juce::Colours::black.withAlpha (0.85f) : juce::Colours::white.withAlpha (0.6f));
                g.setFont (Style::getInterMediumTypeface().withHeight (22.0f));
                g.drawText (letter, area, juce::Justification::centred, false);
            });

    return images;
}

// Gives null for a null pointer or any other kind of component, which the drag code uses as its
// test for a slot.
PluginCombo* asPluginCombo (juce::Component* component) { return dynamic_cast<PluginCombo*> (component); }
} // namespace

//==============================================================================
MixersComponent::Channel::Channel (Plugin::PluginAudioProcessor& processorToUse, Engine& busEngine) :
    processor (processorToUse), soloToggle (makeLetterIcon (soloIcon, "S", selectedBand)),
    muteToggle (makeLetterIcon (muteIcon, "M", juce::Colour (0xFFF4B45F)))
{
    // Must be set before build, which reads it to leave out the instrument combo; levelOf reads it
    // too.
    isBus = true;
    build (&busEngine);
}

MixersComponent::Channel::Channel (Plugin::PluginAudioProcessor& processorToUse, const TrackPtr& trackToShow) :
    processor (processorToUse), track (trackToShow), soloToggle (makeLetterIcon (soloIcon, "S", selectedBand)),
    muteToggle (makeLetterIcon (muteIcon, "M", juce::Colour (0xFFF4B45F)))
{
    // A missing manager, track or engine passes null on, and build then makes a strip with just a
    // name.
    const auto manager = processor.getPlaybackEngineManager();
    build (manager != nullptr && trackToShow != nullptr ? manager->getEngineForTrack (trackToShow->getUid()) : nullptr);
}

// Defined here because the header only forward-declares the slider, label and attachment classes,
// and their unique_ptr members need the complete types to delete them.
MixersComponent::Channel::~Channel() = default;

void MixersComponent::Channel::build (Engine* engineToUse)
{
    // This raw pointer is not owned and may dangle once the engine is deleted. After building,
    // read it through getEngine, which asks the observer whether the engine is still alive.
    engine = engineToUse;
    nameLabel.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.6f));
    // Lets clicks on the name fall through to the strip, so a press there counts as one on the
    // strip itself and mouseDoubleClick can start a rename.
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    if (engine != nullptr)
        engineObserver.emplace (this, engine);

    if (const auto shown = track.lock())
    {
        trackObserver.emplace (this, shown.get());
        nameLabel.setText (shown->getName(), juce::dontSendNotification);
    }
    else if (engine != nullptr)
    {
        nameLabel.setText (engine->getName(), juce::dontSendNotification);
    }

    // A track without an engine shows only its name: there is nothing to control.
    if (engine == nullptr)
        return;

    volumeSlider = std::make_unique<Components::VerticalSliderWithMeter> (
        engine->getParameterAttachment (Engine::getParameterId (Engine::volumeParameter)), "Volume");
    // Capturing this is sound because the strip owns the slider and so outlives it.
    volumeSlider->levelSource = [this] (int channel) { return levelOf (channel); };
    volumeSlider->setTooltip ("Adjust track volume");
    addAndMakeVisible (*volumeSlider);
    volumeLabel = std::make_unique<Components::SliderAttachedLabel> (*volumeSlider);
    addAndMakeVisible (*volumeLabel);

    panSlider = std::make_unique<Components::RotarySlider> (
        engine->getParameterAttachment (Engine::getParameterId (Engine::panParameter)), "Pan",
        Components::RotarySlider::arcFromTop);
    panSlider->setTooltip ("Adjust track's stereo positioning");
    addAndMakeVisible (*panSlider);
    panLabel = std::make_unique<Components::SliderAttachedLabel> (*panSlider);
    addAndMakeVisible (*panLabel);

    soloToggle.setTooltip ("Solo track");
    muteToggle.setTooltip ("Mute track");
    addAndMakeVisible (soloToggle);
    addAndMakeVisible (muteToggle);

    // If the engine gives no attachment, the toggle is still shown but is bound to no parameter.
    // The same goes for mute below.
    if (auto solo = engine->getParameterAttachment (Engine::getParameterId (Engine::soloParameter)))
        soloAttachment = std::make_unique<ButtonAttachment> (std::move (solo), soloToggle);

    if (auto mute = engine->getParameterAttachment (Engine::getParameterId (Engine::muteParameter)))
        muteAttachment = std::make_unique<ButtonAttachment> (std::move (mute), muteToggle);

    if (!isBus)
    {
        instrumentCombo = std::make_unique<PluginCombo> (processor, engine->getUid(), true, 0, true);
        addAndMakeVisible (*instrumentCombo);
        // Sends the combo's mouse events, and those of its children, to this strip as well.
        // mouseDrag depends on this to start a drag from a slot, and the other handlers compare
        // eventComponent to tell such events from the strip's own.
        instrumentCombo->addMouseListener (this, true);
    }

    for (int slot = 0; slot < Engine::numInserts; ++slot)
    {
        auto& combo = insertCombos[(size_t) slot];
        combo = std::make_unique<PluginCombo> (processor, engine->getUid(), false, slot, false);
        addChildComponent (*combo);
        // Slots 0 to 2 are always on show; the later ones start hidden and are opened by
        // onInsertsChanged.
        combo->setVisible (slot <= 2);
        combo->addMouseListener (this, true);
    }

    // Replays the engine's present inserts through the observer callback, so hidden slots that are
    // in use open at once. This needs its own loop after the one above, because the callback may
    // show the combo of the following slot, which must exist by then.
    for (int slot = 0; slot < Engine::numInserts; ++slot)
        onInsertsChanged (*engine, engine->getInsertId (slot), slot, engine->getInsertName (slot));

    volumeSlider->valueChanged();
    panSlider->valueChanged();
}

PluginCombo* MixersComponent::Channel::getInsertCombo (int slot) const
{
    // Out-of-range slots give null, so paintOverChildren can pass dropIndex even when it holds a
    // negative marker.
    return slot >= 0 && slot < Engine::numInserts ? insertCombos[(size_t) slot].get() : nullptr;
}

void MixersComponent::Channel::setPopUpHandler (const PluginCombo::PopUpHandler& handler)
{
    if (instrumentCombo != nullptr)
        instrumentCombo->showPopUp = handler;

    // On a strip without an engine these entries are all null, and the call does nothing.
    for (auto& combo : insertCombos)
        if (combo != nullptr)
            combo->showPopUp = handler;
}

float MixersComponent::Channel::levelOf (int channel) const
{
    if (isBus)
    {
        // A bus has no track to look its engine up by, so its level comes through getEngine, with
        // silence once the engine is gone.
        auto* bus = getEngine();
        return bus != nullptr ? bus->getOutputLevel (channel) : 0.0f;
    }

    // The track's engine is looked up each time: the strip may outlive it until the next refresh.
    const auto shown = track.lock();
    const auto manager = processor.getPlaybackEngineManager();

    if (shown == nullptr || manager == nullptr)
        return 0.0f;

    auto* current = manager->getEngineForTrack (shown->getUid());
    return current != nullptr ? current->getOutputLevel (channel) : 0.0f;
}

//==============================================================================
void MixersComponent::Channel::onInsertsChanged (Engine&, const juce::String& identifier, int slot, const juce::String&)
{
    // The null test also covers a notification that arrives before build has made the combos,
    // since the engine is observed from early in build.
    if (slot < 0 || slot >= Engine::numInserts || insertCombos[(size_t) slot] == nullptr)
        return;

    auto& combo = *insertCombos[(size_t) slot];

    // Slots are only ever opened here: emptying one leaves it visible until the strips are
    // rebuilt.
    if (!combo.isVisible() && (identifier.isNotEmpty() || slot <= 2))
        combo.setVisible (true);

    // Keeps a free slot on show behind the last used one. Filling slot 2 reveals slot 3, and
    // filling slot 3 reveals slot 4, the last.
    if ((slot == 2 || slot == 3) && identifier.isNotEmpty())
        insertCombos[(size_t) slot + 1]->setVisible (true);

    // paint draws a line under each visible combo, so a slot that has just opened needs the strip
    // redrawn.
    repaint();
}

void MixersComponent::Channel::onTrackPropertyChanged (Core::Sequencer::Track&, const std::string& key, const std::any&,
                                                       const std::optional<std::any>&)
{
    if (key != "name")
        return;

    if (const auto shown = track.lock())
    {
        // The name is read back from the track, so the std::any payload need not be unpacked.
        nameLabel.setText (shown->getName(), juce::dontSendNotification);
        repaint();
    }
}

//==============================================================================
juce::PopupMenu MixersComponent::Channel::buildPopUpMenu (bool isMaster) const
{
    juce::PopupMenu menu;
    // The item stays in the menu but is greyed out for the master track and for buses.
    menu.addItem (deleteTrackItem, "Delete Track", !isMaster && !isBus);
    return menu;
}

void MixersComponent::Channel::createPopUpMenu (bool isMaster)
{
    // The menu answers later, and the strips may have been rebuilt by then. The safe pointer is
    // therefore tested before the raw this is used.
    Style::showPopupMenuAsync (buildPopUpMenu (isMaster), processor.getActiveEditor(),
                               Style::makePopupMenuOptions().withTargetComponent (this),
                               [safe = juce::Component::SafePointer<juce::Component> (this), this] (int result)
                               {
                                   if (safe != nullptr)
                                       handleMenu (result);
                               });
}

void MixersComponent::Channel::handleMenu (int result)
{
    // A dismissed menu reports 0, which differs from deleteTrackItem (1) and so ends here.
    if (result != deleteTrackItem || !onDeleteTrack)
        return;

    // Deleting the track rebuilds the strips, this one included: the call runs on a copy.
    const auto deleteTrack = onDeleteTrack;
    // Must stay the last statement, as the strip may no longer exist when the call returns.
    deleteTrack();
}

void MixersComponent::Channel::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        return;

    const auto shown = track.lock();

    // A track strip whose track is gone opens no menu, while a bus strip, which never has a track,
    // still does.
    if (shown != nullptr || isBus)
        createPopUpMenu (shown != nullptr && shown->isMaster());
}

void MixersComponent::Channel::mouseDrag (const juce::MouseEvent& event)
{
    auto* combo = asPluginCombo (event.eventComponent);

    // Only a drag that starts on one of this strip's own combos counts; dragging the strip's
    // background does nothing.
    if (combo == nullptr || combo->getParentComponent() != this)
        return;

    const auto pointer = event.getEventRelativeTo (this).getPosition();
    const auto bounds = combo->getBounds();
    // The pointer's distance from the combo's centre. For the first insert slot, 132 x 28 at (8,
    // 192), a pointer at (80, 210) gives (80 - 66 - 8, 210 - 14 - 192) = (6, 4).
    const juce::Point<int> offset (pointer.x - bounds.getWidth() / 2 - bounds.getX(),
                                   pointer.y - bounds.getHeight() / 2 - bounds.getY());
    // itemDropped does not read this value; it takes the engine and slot from the source combo
    // itself.
    const juce::var description ((int) combo->getEngineUid());

    if (startDrag)
    {
        startDrag (description, *combo, offset);
        return;
    }

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        // mouseDrag arrives again and again during one gesture, so a drag already under way must
        // not be started twice.
        if (container->isDragAndDropActive())
            return;

        container->startDragging (description, combo, juce::ScaledImage(), false, &offset, &event.source);
        // Repeats the drag event every 33 ms while the button is held, even if the pointer rests.
        juce::Desktop::getInstance().beginDragAutoRepeat (33);
    }
}

void MixersComponent::Channel::mouseUp (const juce::MouseEvent&)
{
    // Combos forward their mouse-ups here too, so ending a gesture clears any mark on the strip
    // where it began.
    dropIndex = -1;
    repaint();
}

void MixersComponent::Channel::mouseEnter (const juce::MouseEvent& event)
{
    // Events forwarded from the combos are ignored, as their positions are relative to the combo
    // and not to the strip.
    if (isBus || event.eventComponent != this)
        return;

    hovered = true;
    repaint();
}

void MixersComponent::Channel::mouseExit (const juce::MouseEvent& event)
{
    if (isBus || event.eventComponent != this)
        return;

    // Moving onto one of the strip's own controls keeps it hovered.
    if (getLocalBounds().contains (event.getPosition()))
        return;

    hovered = false;
    repaint();
}

void MixersComponent::Channel::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The event may come from a combo, so its position is first converted to the strip's
    // coordinates.
    if (event.mods.isPopupMenu() || !nameLabel.getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        return;

    if (const auto shown = track.lock(); shown != nullptr && !shown->isMaster())
        TrackHeader::renameTrack (processor, shown);
}

//==============================================================================
bool MixersComponent::Channel::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepts slots from any strip; whether the place under the pointer suits the dragged kind is
    // settled in itemDragMove.
    return asPluginCombo (details.sourceComponent.get()) != nullptr;
}

void MixersComponent::Channel::itemDragMove (const SourceDetails& details)
{
    repaint();
    auto* source = asPluginCombo (details.sourceComponent.get());

    if (source == nullptr)
        return;

    const auto pointer = details.localPosition;

    if (source->isInstrumentSlot())
    {
        // An instrument can land only on the instrument combo of a track strip. Buses have none,
        // so no mark appears there.
        dropIndex = !isBus && instrumentCombo != nullptr && instrumentCombo->getBounds().contains (pointer)
                        ? instrumentDrop
                        : -1;
        return;
    }

    // Cleared before the search, so a pointer outside the slots leaves no target behind.
    dropIndex = -1;

    for (int slot = 0; slot < Engine::numInserts; ++slot)
    {
        auto* combo = insertCombos[(size_t) slot].get();

        if (combo == nullptr || !combo->getBounds().contains (pointer))
            continue;

        const auto top = combo->getY(), height = combo->getHeight(), y = pointer.y;
        // Compares the distances to the slot's middle, bottom and top. In slot 0 (top 192, height
        // 28) the middle is 206: y = 200 gives c = 6, a = 8, b = 20, so the drop replaces the
        // slot. At y = 197, c = 9 exceeds a = 5, so the drop goes in at slot 0. A tie counts as an
        // edge.
        const auto c = std::abs (top + height / 2 - y);
        const auto b = std::abs (y - (top + height));
        const auto a = std::abs (y - top);

        if (c < b && c < a)
        {
            dropReplaces = true;
            dropIndex = slot;
        }
        else
        {
            dropReplaces = false;
            // Near the bottom edge the place is the following slot: y = 215 in slot 0 gives b = 5,
            // a = 23 and so slot 1. The last slot has no successor, so the index stays on it.
            dropIndex = b >= a ? slot : juce::jmin (slot + 1, Engine::numInserts - 1);
        }

        return;
    }
}

void MixersComponent::Channel::itemDropped (const SourceDetails& details)
{
    // The target is saved and the mark cleared before any of the early returns, so the mark
    // disappears even when the drop is refused.
    const auto target = dropIndex;
    dropIndex = -1;
    repaint();

    const auto manager = processor.getPlaybackEngineManager();
    auto* source = asPluginCombo (details.sourceComponent.get());

    // The engine may be gone already (its track was deleted) while the strip waits for a refresh.
    auto* shown = getEngine();

    if ((!isBus && track.expired()) || manager == nullptr || source == nullptr || shown == nullptr)
        return;

    if (source->isInstrumentSlot())
    {
        if (!isBus && target == instrumentDrop)
            manager->copyInstrument (source->getEngineUid(), shown->getUid());

        return;
    }

    // Reached only with an insert as source, for which itemDragMove records either a slot index or
    // -1.
    if (target == -1)
        return;

    // dropReplaces keeps its value between drags and means something only together with a slot
    // index, since itemDragMove sets the two at once.
    manager->moveInsert (source->getSlotIndex(), source->getEngineUid(), target, shown->getUid(), dropReplaces);
}

//==============================================================================
void MixersComponent::Channel::resized()
{
    const auto w = getWidth();
    nameLabel.setBounds (0, 0, w, 24);

    // build creates the two sliders and their labels together, so this one test covers all four.
    if (volumeSlider != nullptr)
    {
        volumeSlider->setBounds (81, 26, 28, 112);
        volumeLabel->setBounds (64, 130, 63, 29);
        panSlider->setBounds (31, 101, 30, 30);
        panLabel->setBounds (20, 130, 52, 29);
    }

    // Harmless on a strip without an engine, where the toggles were never added as children.
    soloToggle.setBounds (31, 29, 30, 30);
    muteToggle.setBounds (31, 59, 30, 30);

    if (instrumentCombo != nullptr)
        instrumentCombo->setBounds (8, 156, 132, 28);

    // Slots are stacked 28 apart: slot 0 starts at y = 192 and slot 4 at 304. Hidden combos get
    // their bounds as well, so onInsertsChanged can show one without a new layout.
    for (int slot = 0; slot < Engine::numInserts; ++slot)
        if (auto* combo = insertCombos[(size_t) slot].get())
            combo->setBounds (8, 192 + 28 * slot, 132, 28);
}

void MixersComponent::Channel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto selected = showsSelected();
    g.setColour (selected ? selectedBand : plainBand);
    // Stops one pixel short of the right edge, where the divider between strips is drawn below.
    g.fillRect (0, 0, juce::jmax (w - 1, 0), 24);
    nameLabel.setColour (juce::Label::textColourId,
                         selected ? juce::Colours::black.withAlpha (0.9f) : juce::Colours::white.withAlpha (0.6f));

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (0, 24, w, 1);
    g.fillRect (w - 1, 0, 1, h);

    g.setColour (juce::Colours::white.withAlpha (0.12f));

    for (const auto& combo : insertCombos)
    {
        if (combo == nullptr || !combo->isVisible())
            continue;

        const auto sy = combo->getY(), sh = combo->getHeight();
        // With a height of 28, floor (27.5) is 27, so the line fills just the combo's bottom row:
        // y = 219 for slot 0.
        const auto lineY = sy + (int) std::floor ((float) sh - 0.5f);
        g.fillRect (8, lineY, 132, juce::jmax (0, sy + sh - lineY));
    }
}

void MixersComponent::Channel::paintOverChildren (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    // Drawn over the children, since the combos would otherwise cover the mark. Bus strips accept
    // inserts too, so this comes before the bus return below.
    if (dropIndex != -1)
    {
        g.setColour (juce::Colours::white.withAlpha (0.7f));

        if (dropIndex == instrumentDrop && instrumentCombo != nullptr)
        {
            const auto bounds = instrumentCombo->getBounds().toFloat();
            // A radius of half the height gives the outline fully rounded ends.
            g.drawRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                    juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                    juce::jmax (0.0f, bounds.getHeight() - 2.0f), bounds.getHeight() * 0.5f, 1.0f);
        }
        else if (auto* combo = getInsertCombo (dropIndex))
        {
            const auto bounds = combo->getBounds();

            // A one-pixel line on the slot's top edge stands for inserting there, an outline
            // around the slot for replacing it.
            if (!dropReplaces)
                g.fillRect (bounds.getX(), bounds.getY(), bounds.getWidth(), 1);
            else
                g.drawRoundedRectangle (bounds.toFloat(), 4.0f, 1.0f);
        }
    }

    if (isBus)
        return;

    const auto selected = showsSelected();

    if (hovered || selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (0, 0, juce::jmax (w - 1, 0), h);
    }

    if (selected)
    {
        g.setColour (selectedEdge);
        g.fillRect (0, 24, 1, juce::jmax (h - 24, 0));
        // The right edge line sits at w - 2 because w - 1 holds the divider drawn by paint.
        g.fillRect (w - 2, 24, 1, juce::jmax (h - 24, 0));
    }
}

//==============================================================================
MixersComponent::TrackChannel::TrackChannel (Plugin::PluginAudioProcessor& processorToUse, const TrackPtr& trackToShow,
                                             Utility::SelectedItem<TrackPtr>* selectedTrack) :
    Channel (processorToUse, trackToShow),
    Utility::SyncedSelectable<TrackPtr> (selectedTrack, trackToShow, false)
{
}

void MixersComponent::TrackChannel::mouseDown (const juce::MouseEvent& event)
{
    Channel::mouseDown (event);

    // Presses forwarded from a combo have that combo as eventComponent, so working in a slot
    // leaves the MIDI input track as it is.
    if (event.eventComponent == this)
        if (const auto shown = getTrack())
            getProcessor().setMidiInputTrack (shown->getUid());
}

MixersComponent::BusChannel::BusChannel (Plugin::PluginAudioProcessor& processorToUse, Engine& busEngine) :
    Channel (processorToUse, busEngine)
{
}

//==============================================================================
MixersComponent::MixersComponent (Plugin::PluginAudioProcessor& processorToUse,
                                  Utility::SelectedItem<TrackPtr>* selectedTrackToUse) :
    processor (processorToUse),
    selectedTrack (selectedTrackToUse)
{
}

MixersComponent::~MixersComponent() = default;

MixersComponent::Channel* MixersComponent::getChannel (int index) const
{
    return index >= 0 && index < getNumChannels() ? channels[(size_t) index].get() : nullptr;
}

void MixersComponent::addChannel (std::unique_ptr<Channel> channel)
{
    // The handler looks up showPopUp at the time of the call, so the mixer's owner may set it
    // before or after the strips are built.
    channel->setPopUpHandler (
        [this] (int kind, std::optional<Components::PopUpComponent::Request> request)
        {
            if (showPopUp)
                showPopUp (kind, std::move (request));
        });
    addAndMakeVisible (*channel);
    channels.push_back (std::move (channel));
    // Lays out all strips again, so it has to follow the push_back that puts the new one in the
    // list.
    resized();
    repaint();
}

void MixersComponent::createChannel (const TrackPtr& track)
{
    auto channel = std::make_unique<TrackChannel> (processor, track, selectedTrack);
    // The callback carries no track, so whoever handles it must know by other means which one to
    // delete. It too is looked up only when called.
    channel->onDeleteTrack = [this]
    {
        if (onDeleteTrack)
            onDeleteTrack();
    };
    addChannel (std::move (channel));
}

void MixersComponent::refreshChannels()
{
    // Destroys every strip, so pointers obtained from getChannel are invalid from here on.
    channels.clear();

    // Without a main arrangement there are no track strips, and without a manager no bus strips;
    // neither case stops the other.
    if (auto* main = processor.getMainArrangement())
        for (const auto& track : main->getTracks())
            createChannel (track);

    if (const auto manager = processor.getPlaybackEngineManager())
        for (auto* bus : manager->getBusEngines())
            addChannel (std::make_unique<BusChannel> (processor, *bus));
}

void MixersComponent::resized()
{
    auto x = 0;

    for (auto& channel : channels)
    {
        // Strips that do not fit are cut off, then get zero width. At a total width of 400 they
        // measure 149, 149, 102 and then 0, so the parent should allow getContentWidth to show
        // them all.
        const auto width = juce::jmin (channelWidth, juce::jmax (0, getWidth() - x));
        channel->setBounds (x, 0, width, getHeight());
        x += width;
    }
}

} // namespace Quorel::UI::Layout
