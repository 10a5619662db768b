/*
 * Switches the panel between two playing surfaces and turns clicks on the tools strip into pop-up
 * requests. A parameter change reaches parameterChanged, which ignores the passed value and has
 * applyKeyFretMode read it again, as the constructor does once for the first state. The children
 * are laid out whether shown or not, so a switch needs no new layout. Both surfaces are built on
 * the same keyboard state and clip selection.
 */
#include "ui/instrument/KeyboardComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "ui/instrument/InstrumentIcons.h"

namespace Quorel::UI::Components
{

KeyboardComponent::GuitarSettingsComponent::GuitarSettingsComponent (Plugin::PluginAudioProcessor& owner) :
    processor (owner), background (InstrumentIcons::stripBackground()),
    chordCharts ({14, 16, InstrumentIcons::chordChartIcon (true), InstrumentIcons::chordChartIcon (false)}),
    fretboardTools ({16, 16, InstrumentIcons::gearIcon (true), InstrumentIcons::gearIcon (false)})
{
    // Clicks beside the buttons fall through the strip, while the buttons still take theirs.
    setInterceptsMouseClicks (false, true);
    chordCharts.setTooltip ("Display guitar chord charts above each Main Track chord");
    fretboardTools.setTooltip ("Open Fretboard Tools for additional view options");
    chordCharts.onClick = [this] { chordChartsClicked(); };
    fretboardTools.onClick = [this] { fretboardToolsClicked(); };
    addAndMakeVisible (chordCharts);
    addAndMakeVisible (fretboardTools);
}

void KeyboardComponent::GuitarSettingsComponent::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat());
}

void KeyboardComponent::GuitarSettingsComponent::resized()
{
    // The strip's last 8 pixels lie under the fretboard, so a width of 58 leaves 50 for the
    // buttons. The lower one takes an odd pixel: a height of 101 splits into 50 and 51.
    const auto w = juce::jmax (getWidth() - 8, 0), h = getHeight(), half = h / 2;
    chordCharts.setBounds (0, 0, w, half);
    fretboardTools.setBounds (0, half, w, h - half);
}

void KeyboardComponent::GuitarSettingsComponent::chordChartsClicked()
{
    if (showPopUp)
    {
        auto* main = processor.getMainArrangement();
        PopUpComponent::Request request;
        request.leadingFlag = 1;
        request.trackUid = (int) main->getMasterTrack()->getUid();
        request.arrangementUid = (int) main->getUid();
        showPopUp (chordChartsPopUp, request);
    }
    // Runs even when no handler is set, so the button never stays on after a click.
    chordCharts.setToggleState (false, juce::dontSendNotification);
}

void KeyboardComponent::GuitarSettingsComponent::fretboardToolsClicked()
{
    if (showPopUp)
        showPopUp (fretboardToolsPopUp, std::nullopt);
    fretboardTools.setToggleState (false, juce::dontSendNotification);
}

KeyboardComponent::KeyboardComponent (Plugin::PluginAudioProcessor& owner, Keyboard::ClipSelection* selection) :
    processor (owner), keyboard (owner, owner.getKeyboardState(), selection),
    fretboard (owner, owner.getKeyboardState(), selection), guitarSettings (owner)
{
    addKeyListener (this);
    processor.getParameterManager().addListener (Plugin::ParameterIds::keyFretMode, this);
    // Added before the fretboard, which therefore covers the strip where the two overlap.
    addAndMakeVisible (guitarSettings);
    keyboard.setKeyPressBaseOctave (baseOctave);
    addAndMakeVisible (keyboard);
    addChildComponent (fretboard);
    applyKeyFretMode();
}

KeyboardComponent::~KeyboardComponent()
{
    processor.getParameterManager().removeListener (Plugin::ParameterIds::keyFretMode, this);
    removeKeyListener (this);
}

void KeyboardComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF1F1F1F)); }

void KeyboardComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    keyboard.setBounds (0, 0, w, h);
    guitarSettings.setBounds (0, 50, 58, juce::jmax (h - 50, 0));
    const auto left = juce::jmin (w, 50);
    fretboard.setBounds (left, 50, w - left, juce::jmax (h - 50, 0));
}

void KeyboardComponent::parameterChanged (const juce::String&, float) { applyKeyFretMode(); }

void KeyboardComponent::applyKeyFretMode()
{
    // 1 shows the keyboard, 2 the fretboard with its strip, and any other value hides all three.
    const auto mode = (int) processor.getParameterManager().getValue (Plugin::ParameterIds::keyFretMode);
    keyboard.setVisible (mode == 1);
    fretboard.setVisible (mode == 2);
    guitarSettings.setVisible (mode == 2);
}

bool KeyboardComponent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Reads which keys are held, not the key passed in, so Z wins when both are down. At either
    // limit the octave stays put but the key still counts as handled; without Z or X it is passed
    // on.
    if (isKeyDown ('Z'))
        baseOctave = juce::jmax (baseOctave - 1, 0);
    else if (isKeyDown ('X'))
        baseOctave = juce::jmin (baseOctave + 1, 10);
    else
        return false;

    keyboard.setKeyPressBaseOctave (baseOctave);
    return true;
}

} // namespace Quorel::UI::Components
