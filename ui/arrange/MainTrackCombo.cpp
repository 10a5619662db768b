/*
 * Shows the name of the instrument on the main arrangement's master track, with arrows that step
 * through the sound bank and a button that opens an editor. Each action looks the engine up again
 * through getEngine, so a missing arrangement, track or engine ends it early or leaves a default.
 * A step only hands the engine a new identifier; the label follows when the engine's observer
 * callback reaches showInstrument. That method also decides whether arrows may appear, and the
 * hover handlers obey its flag.
 */
#include "ui/arrange/MainTrackCombo.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/hosting/PluginManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "ui/style/Fonts.h"

#include <algorithm>

namespace Quorel::UI::Components
{

namespace
{
// The two directions mirror the x coordinates: forwards has its base at x = 3 and its tip at x =
// 8, backwards the reverse. The image is 11 wide and 7 high, and the result lists the height
// first.
IconImages makeArrow (bool forwards)
{
    juce::Image image (juce::Image::ARGB, 11, 7, true);
    juce::Graphics g (image);
    juce::Path arrow;
    arrow.addTriangle (forwards ? 3.0f : 8.0f, 0.0f, forwards ? 3.0f : 8.0f, 7.0f, forwards ? 8.0f : 3.0f, 3.5f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.fillPath (arrow);
    return {7, 11, image, image};
}

IconImages makeEditorIcon()
{
    juce::Image image (juce::Image::ARGB, 27, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawRoundedRectangle (5.0f, 5.0f, 17.0f, 14.0f, 2.0f, 1.5f);

    for (const float x : {9.0f, 13.0f, 17.0f})
        g.fillRect (x, 9.0f, 1.5f, 6.0f);

    return {24, 27, image, image};
}

juce::Image makeBackground()
{
    juce::Image image (juce::Image::ARGB, 180, 32, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xFF2A2B2F));
    // Insetting by half a pixel keeps the whole 1 pixel outline, which is centred on its path,
    // inside the image.
    g.fillRoundedRectangle (image.getBounds().toFloat().reduced (0.5f), 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (image.getBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
    return image;
}
} // namespace

MainTrackCombo::MainTrackCombo (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), previousButton (makeArrow (false)), nextButton (makeArrow (true)),
    editorButton (makeEditorIcon())
{
    background.setImage (makeBackground(), juce::RectanglePlacement::stretchToFit);
    // The background and the label let clicks through, so that mouseDown sees this component as
    // the event's target.
    background.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    nameLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (nameLabel);

    addChildComponent (previousButton);
    addChildComponent (nextButton);
    addAndMakeVisible (editorButton);
    editorButton.setTooltip ("Open instrument editor window");

    // Moving onto a child button counts as leaving this component. Listening to the buttons brings
    // a mouseEnter right after that mouseExit, so the arrows stay visible under the pointer.
    for (auto* button : {&previousButton, &nextButton, &editorButton})
        button->addMouseListener (this, false);

    previousButton.onClick = [this] { stepSound (false); };
    nextButton.onClick = [this] { stepSound (true); };
    editorButton.onClick = [this] { openEditor(); };

    if (auto* engine = getEngine())
    {
        engineObserver.emplace (this, engine);
        showInstrument (engine->getInstrumentId());
    }
    else
    {
        showInstrument ({});
    }
}

MainTrackCombo::~MainTrackCombo() = default;

::Quorel::Playback::PlaybackEngine* MainTrackCombo::getEngine() const
{
    const auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;
    const auto manager = processor.getPlaybackEngineManager();
    return master != nullptr && manager != nullptr ? manager->getEngineForTrack (master->getUid()) : nullptr;
}

void MainTrackCombo::onInstrumentChanged (::Quorel::Playback::PlaybackEngine&, const juce::String& identifier,
                                          const juce::String&)
{
    showInstrument (identifier);
}

// A hosted plug-in's description takes precedence over an internal sound, and an identifier
// matching neither shows "None". Only a hosted plug-in disables the arrows.
void MainTrackCombo::showInstrument (const juce::String& identifier)
{
    juce::String name ("None");
    arrowsEnabled = true;

    if (identifier.isNotEmpty())
    {
        const auto* plugins = processor.getPluginManager();
        const auto sound = Core::Sampler::getInternalSoundIndex (identifier.toStdString());

        if (const auto description = plugins != nullptr ? plugins->getDescriptionForIdentifier (identifier)
                                                        : std::optional<juce::PluginDescription>())
        {
            name = description->name;
            arrowsEnabled = false;
        }
        else if (sound != 0)
        {
            name = processor.getSoundBankLibrary().getSoundName (sound);
        }
    }

    nameLabel.setText (name, juce::dontSendNotification);

    // Otherwise the visibility is left alone, so arrows under the pointer do not vanish after a
    // step.
    if (!arrowsEnabled)
    {
        previousButton.setVisible (false);
        nextButton.setVisible (false);
        nameLabel.setBounds (labelBounds);
    }
}

// Moves to the neighbouring sound, crossing into the adjacent group at either end and wrapping
// around the groups. Does nothing unless an internal sound is loaded.
void MainTrackCombo::stepSound (bool forwards)
{
    auto* engine = getEngine();

    if (engine == nullptr)
        return;

    const auto current = Core::Sampler::getInternalSoundIndex (engine->getInstrumentId().toStdString());

    if (current == 0)
        return;

    auto& library = processor.getSoundBankLibrary();
    const auto numGroups = (int) library.getGroupNames().size();

    if (numGroups == 0)
        return;

    const auto group = library.getGroupForSound (current);
    const auto sounds = library.getSoundsInGroup (group);
    const auto found =
        std::find_if (sounds.begin(), sounds.end(), [current] (const auto& s) { return s.id == current; });
    const auto index = (int) std::distance (sounds.begin(), found);
    const bool known = found != sounds.end();
    int target = 0;

    if (forwards)
    {
        // A sound missing from its group counts as its first.
        const auto next = (known ? index : 0) + 1;

        if (next < (int) sounds.size())
            target = sounds[(size_t) next].id;
        else if (const auto following = library.getSoundsInGroup ((group + 1) % numGroups); !following.empty())
            target = following.front().id;
    }
    else if (known)
    {
        // Adding numGroups keeps the remainder from going negative: with 3 groups, going back from
        // group 0 gives (0 + 3 - 1) % 3 = 2, and its last sound is taken.
        if (index > 0)
            target = sounds[(size_t) index - 1].id;
        else if (const auto previous = library.getSoundsInGroup ((group + numGroups - 1) % numGroups);
                 !previous.empty())
            target = previous.back().id;
    }

    // Target stays 0 when the adjacent group is empty, or when stepping back from a sound its
    // group does not list; the instrument is then kept.
    if (target != 0)
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (target));
}

void MainTrackCombo::openEditor()
{
    const auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;
    auto* engine = getEngine();

    if (master == nullptr || engine == nullptr)
        return;

    // Internal sounds open through the showPopUp callback, if one is set; anything else, including
    // no instrument, goes to the engine's own editor.
    if (Core::Sampler::getInternalSoundIndex (engine->getInstrumentId().toStdString()) != 0)
    {
        if (showPopUp)
            showPopUp (5, master->getUid(), main->getUid());
    }
    else
    {
        engine->showInstrumentEditor();
    }
}

void MainTrackCombo::resized()
{
    const auto w = getWidth(), h = getHeight();
    background.setBounds (getLocalBounds());
    // Centres a 12 pixel line in the height less 2: a height of 32 gives y = (30 - 12) / 2 = 9.
    // The bounds are kept so that the full width can be restored after hovering.
    labelBounds = {12, (std::max (h - 2, 0) - 12) / 2, std::max (w - 12, 0), 12};
    nameLabel.setBounds (labelBounds);
    previousButton.setBounds (103, 4, 24, 24);
    nextButton.setBounds (127, 4, 24, 24);
    editorButton.setBounds (151, 2, 24, 27);
}

void MainTrackCombo::mouseEnter (const juce::MouseEvent&)
{
    if (!arrowsEnabled)
        return;

    previousButton.setVisible (true);
    nextButton.setVisible (true);
    // The shortened label ends at 12 + 84 = 96, clear of the first arrow at x = 103.
    nameLabel.setBounds (labelBounds.withWidth (84));
}

void MainTrackCombo::mouseExit (const juce::MouseEvent&)
{
    if (!arrowsEnabled)
        return;

    previousButton.setVisible (false);
    nextButton.setVisible (false);
    nameLabel.setBounds (labelBounds);
}

void MainTrackCombo::mouseDown (const juce::MouseEvent& event)
{
    // Presses on the buttons arrive here too, through the listener added in the constructor, and
    // must not open this pop-up.
    if (event.eventComponent != this)
        return;

    const auto* main = processor.getMainArrangement();
    const auto* engine = getEngine();

    if (showPopUp && main != nullptr)
        showPopUp (4, engine != nullptr ? engine->getUid() : 0u, main->getUid());
}

} // namespace Quorel::UI::Components
