/*
 * Shows what one slot of a playback engine holds and lets the user switch it on or off, open its
 * editor or ask for another choice. The constructor finds the engine by uid, starts observing it,
 * binds the power toggle and reads the slot's present content; later changes arrive through the
 * observer callbacks, which keep those meant for this slot and pass them to showInstrument or
 * showInsert. Both set the label and pluginMissing together, and paintOverChildren reads that
 * flag. Clicks go the other way: they become pop-up requests through showPopUp, or calls on a
 * freshly looked-up engine.
 */
#include "ui/arrange/PluginCombo.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/hosting/PluginManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ButtonAttachment.h"
#include "sequencer/model/Arrangement.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{
using ::Quorel::Playback::PlaybackEngine;

namespace
{
// The slot icons in the image cache: drawn once, shared by every strip.
constexpr auto imageSet = Style::Artwork::ImageSet::pluginSlot;

/** The slot's power switch: a ring, filled while on. Drawn at twice the 12 x 12 box. */
IconImages makeEnableIcon()
{
    IconImages images;
    images.width = 12;
    images.height = 12;

    // The state is part of the cache key, so the on and off drawings are kept as two images.
    // Without it both states would share one picture.
    for (const bool on : {false, true})
        (on ? images.onImage : images.offImage) = Style::Artwork::cachedImage (
            {imageSet, 0, on}, 24, 25,
            [on] (juce::Graphics& g)
            {
                // The ring is centred in the 24 x 25 image: 3 + 18 + 3 = 24 across and 3.5 + 18 +
                // 3.5 = 25 down.
                const auto ring = juce::Rectangle<float> (3.0f, 3.5f, 18.0f, 18.0f);
                g.setColour (on ? juce::Colour (0xFF5EADB2) : juce::Colours::white.withAlpha (0.35f));

                if (on)
                    g.fillEllipse (ring);
                else
                    g.drawEllipse (ring, 2.0f);
            });

    return images;
}

/** A small window with a title bar: opens the slot's editor. Drawn at about twice 27 x 24. */
IconImages makeEditorIcon()
{
    IconImages images;
    images.width = 27;
    images.height = 24;

    for (const bool down : {false, true})
        (down ? images.onImage : images.offImage) =
            Style::Artwork::cachedImage ({imageSet, 1, down}, 48, 55,
                                         [down] (juce::Graphics& g)
                                         {
                                             g.setColour (juce::Colours::white.withAlpha (down ? 0.9f : 0.55f));
                                             g.drawRoundedRectangle (10.0f, 15.0f, 28.0f, 24.0f, 3.0f, 2.5f);
                                             g.fillRect (10.0f, 15.0f, 28.0f, 6.0f);
                                         });

    return images;
}

/** The warning icon at its stored size; drawn scaled into 16 x 16. */
juce::Image warningImage()
{
    return Style::Artwork::cachedImage (
        {imageSet, 2}, 32, 32,
        [] (juce::Graphics& g)
        { g.drawImageWithin (Style::Artwork::warningIcon(), 0, 0, 32, 32, juce::RectanglePlacement::centred); });
}
} // namespace

PluginCombo::PluginCombo (Plugin::PluginAudioProcessor& processorToUse, unsigned int engineUidToUse, bool isInstrument,
                          int slot, bool shouldDrawBorder) :
    processor (&processorToUse),
    enableToggle (makeEnableIcon()), editorButton (makeEditorIcon()), engineUid (engineUidToUse),
    instrumentSlot (isInstrument), slotIndex (slot), drawsBorder (shouldDrawBorder)
{
    auto* engine = findEngine();

    // The observer exists only when an engine was found, so a combo without one gets no change
    // callbacks and keeps showing "None".
    if (engine != nullptr)
        engineObserver.emplace (this, engine);

    nameLabel.setText ("None", juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    // The label lets clicks fall through to the combo, because mouseUp ignores events whose
    // component is not the combo itself.
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (nameLabel);

    setTooltip (instrumentSlot ? "Select an internal sound or instrument plugin for track"
                               : "Select and insert effect plugin");

    // Without an engine the toggle and the editor button are never added, so just the label and
    // the slot's own click remain.
    if (engine == nullptr)
        return;

    addAndMakeVisible (enableToggle);
    enableToggle.setTooltip (instrumentSlot ? "Enable/disable track's internal sound or instrument plugin"
                                            : "Enable/disable track's insert FX slot plugin");
    // The instrument slot has a single power parameter, while an insert's id is built from its
    // slot index.
    const auto powerId = instrumentSlot ? PlaybackEngine::getParameterId (PlaybackEngine::poweredParameter)
                                        : PlaybackEngine::makeInsertParameterId (0, slotIndex);

    if (auto attachment = engine->getParameterAttachment (powerId))
        enableAttachment = std::make_unique<ButtonAttachment> (std::move (attachment), enableToggle);

    // The label is greyed along with the toggle. The handler is run once by hand so that the label
    // starts in the toggle's present state, even if nothing changes it afterwards.
    enableToggle.onStateChange = [this] { nameLabel.setEnabled (enableToggle.getToggleState()); };
    enableToggle.onStateChange();

    addAndMakeVisible (editorButton);
    editorButton.setTooltip (instrumentSlot ? "Open instrument editor window" : "Open effect plugin window");
    editorButton.onClick = [this] { openEditor(); };

    // The observer reports changes, so the content the slot already has must be fetched here.
    if (instrumentSlot)
        showInstrument (engine->getInstrumentId(), engine->getInstrumentName());
    else
        showInsert (engine->getInsertId (slotIndex), engine->getInsertName (slotIndex));
}

// The handler is cleared before the members are destroyed, so a state change during teardown
// cannot reach the label.
PluginCombo::~PluginCombo() { enableToggle.onStateChange = nullptr; }

// Looks the engine up at each call instead of keeping a pointer, so callers must handle null when
// the manager or the engine is gone.
PlaybackEngine* PluginCombo::findEngine() const
{
    const auto manager = processor->getPlaybackEngineManager();
    return manager != nullptr ? manager->getEngine (engineUid) : nullptr;
}

// Resolves the name in a fixed order: empty identifier, known plug-in, built-in sound, then the
// name passed in. That last case sets the missing flag, so the user still sees what the slot
// refers to. A sound index of 0 means the identifier is not a built-in sound.
void PluginCombo::showInstrument (const juce::String& identifier, const juce::String& name)
{
    auto* plugins = processor->getPluginManager();

    if (identifier.isEmpty())
    {
        nameLabel.setText ("None", juce::dontSendNotification);
        pluginMissing = false;
    }
    else if (auto description = plugins != nullptr ? plugins->getDescriptionForIdentifier (identifier) : std::nullopt)
    {
        nameLabel.setText (description->name, juce::dontSendNotification);
        pluginMissing = false;
    }
    else if (const auto sound = Core::Sampler::getInternalSoundIndex (identifier.toStdString()); sound != 0)
    {
        nameLabel.setText (processor->getSoundBankLibrary().getSoundName (sound), juce::dontSendNotification);
        pluginMissing = false;
    }
    else
    {
        nameLabel.setText (name, juce::dontSendNotification);
        pluginMissing = true;
    }

    repaint();
}

// Follows the same order as showInstrument but has no built-in sound step. With no plug-in
// manager, a non-empty identifier ends up as missing.
void PluginCombo::showInsert (const juce::String& identifier, const juce::String& name)
{
    auto* plugins = processor->getPluginManager();

    if (identifier.isEmpty())
    {
        nameLabel.setText ("None", juce::dontSendNotification);
        pluginMissing = false;
    }
    else if (auto description = plugins != nullptr ? plugins->getDescriptionForIdentifier (identifier) : std::nullopt)
    {
        nameLabel.setText (description->name, juce::sendNotification);
        pluginMissing = false;
    }
    else
    {
        nameLabel.setText (name, juce::sendNotification);
        pluginMissing = true;
    }

    repaint();
}

void PluginCombo::onInstrumentChanged (PlaybackEngine&, const juce::String& identifier, const juce::String& name)
{
    if (instrumentSlot)
        showInstrument (identifier, name);
}

void PluginCombo::onInsertsChanged (PlaybackEngine&, const juce::String& identifier, int slot, const juce::String& name)
{
    // The engine reports changes of its other inserts here too, so the slot number decides whether
    // this combo is concerned.
    if (!instrumentSlot && slot == slotIndex)
        showInsert (identifier, name);
}

void PluginCombo::openEditor()
{
    auto* engine = findEngine();

    if (engine == nullptr)
        return;

    if (!instrumentSlot)
    {
        engine->showInsertEditor (slotIndex);
        return;
    }

    // A built-in sound has its settings in a pop-up of this interface, addressed by track and
    // arrangement uid, whereas a hosted instrument's editor is opened by the engine.
    if (Core::Sampler::getInternalSoundIndex (engine->getInstrumentId().toStdString()) != 0)
    {
        if (!showPopUp)
            return;

        PopUpComponent::Request request;
        request.leadingFlag = 0;
        request.trackUid = (int) engine->getAttachedTrackUid();
        request.arrangementUid = (int) processor->getMainArrangement()->getUid();
        showPopUp (soundSettingsKind, request);
        return;
    }

    engine->showInstrumentEditor();
}

void PluginCombo::mouseUp (const juce::MouseEvent& event)
{
    // Only a left or middle click that did not turn into a drag counts, and it must land on the
    // combo itself, not on one of its buttons.
    if (event.eventComponent != this || event.mouseWasDraggedSinceMouseDown() || event.mods.isRightButtonDown()
        || !showPopUp)
        return;

    PopUpComponent::Request request;
    // The request identifies the slot by engine uid and slot index; the flag tells an instrument
    // slot (1) from an insert (0).
    request.leadingFlag = instrumentSlot ? 1 : 0;
    request.firstExtra = (int) engineUid;
    request.secondExtra = slotIndex;
    showPopUp (noPopUpKind, request);
}

juce::Rectangle<int> PluginCombo::getWarningBounds() const
{
    // Integer division rounds down: in a 150 x 27 combo the icon sits at x = 67, y = 5.
    return {(getWidth() - 16) / 2, (getHeight() - 16) / 2, 16, 16};
}

void PluginCombo::paint (juce::Graphics& g)
{
    if (!drawsBorder)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    // A corner radius of half the height gives fully round ends, and the clamps keep the size from
    // going negative in a tiny component.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), h * 0.5f, 1.0f);
}

// Drawn after the children, since the icon would otherwise lie under the name label.
void PluginCombo::paintOverChildren (juce::Graphics& g)
{
    if (pluginMissing)
        g.drawImage (warningImage(), getWarningBounds().toFloat());
}

void PluginCombo::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The label keeps 30 pixels free on both sides for the buttons: at width 150 it spans 30 to
    // 120, and below 60 its width is 0.
    labelArea = {30, (h - 12) / 2, juce::jmax (0, w - 60), 12};
    nameLabel.setBounds (labelArea);
    enableToggle.setBounds (5, 0, 24, 27);
    // From width 60 upwards this equals w - 30, so 120 at width 150. Narrower combos hold the
    // button at x = 30.
    editorButton.setBounds (30 + juce::jmax (0, (w - 30) - 30), 0, 24, 27);
}

} // namespace Quorel::UI::Components
