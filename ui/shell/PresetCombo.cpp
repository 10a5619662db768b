/*
 * Shows the current preset and turns clicks into commands to the preset manager. The button
 * callbacks send the commands, and the manager reports back through presetChanged, where the kept
 * copy, the label and the heart are updated together. The heart and the three buttons also pass
 * their mouse events to the combo, so hover and presses are followed across the children.
 */
#include "ui/shell/PresetCombo.h"

#include "ui/popups/presets/MainPresetsFinalEntry.h"
#include "ui/shell/ShellArtwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Components
{
namespace
{
// Calls the painter with true first, so the hovered picture takes the third place and the plain
// one the fourth.
IconImages iconImages (juce::Image (*image) (bool), int boxWidth)
{
    return {11, boxWidth, image (true), image (false)};
}
} // namespace

PresetCombo::PresetCombo (Plugin::PresetManager& manager, FavoritesManager& favouritesToUse) :
    presetManager (manager), favourites (favouritesToUse), heart (currentPreset.getName(), favourites),
    saveButton (iconImages (&Style::ShellArtwork::presetSave, 11)),
    previousButton (iconImages (&Style::ShellArtwork::presetPrevious, 7)),
    nextButton (iconImages (&Style::ShellArtwork::presetNext, 7))
{
    presetManager.addListener (this);
    setTooltip (Style::Tooltips::PresetCombo::browse);

    addAndMakeVisible (heart);
    heart.addMouseListener (this, false);
    heart.setTooltip (Style::Tooltips::PresetCombo::favourite);

    nameLabel.setText (currentPreset.getName(), juce::dontSendNotification);
    nameLabel.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    // Presses fall through the label to the combo, so one on the name counts as one on the field.
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (nameLabel);

    saveButton.onClick = [this] { presetManager.savePreset ({}); };
    previousButton.onClick = [this] { presetManager.loadAdjacentPreset (false); };
    nextButton.onClick = [this] { presetManager.loadAdjacentPreset (true); };
    saveButton.setTooltip (Style::Tooltips::PresetCombo::save);
    previousButton.setTooltip (Style::Tooltips::PresetCombo::previous);
    nextButton.setTooltip (Style::Tooltips::PresetCombo::next);

    for (auto* button : {&saveButton, &previousButton, &nextButton})
    {
        // Brings the button's enter, exit and press events to the combo too; without it, leaving
        // the field straight from a button would not hide the three again.
        button->addMouseListener (this, false);
        addChildComponent (*button);
    }
}

PresetCombo::~PresetCombo() { presetManager.removeListener (this); }

void PresetCombo::presetChanged (const Plugin::PresetManager::Preset& preset)
{
    currentPreset = preset;
    nameLabel.setText (preset.getName(), juce::dontSendNotification);
    heart.setName (Layout::MainPresetsFinalEntry::labelOf (preset));
    repaint();
}

void PresetCombo::resized()
{
    heart.setBounds (4, 10, 28, 28);
    // Kept as a member so that showButtons can swap label widths without a new layout. The narrow
    // label runs from 44 to 164, where the save button begins.
    labelBounds = {44, 10, juce::jmax (0, getWidth() - 44), juce::jmax (0, getHeight() - 20)};
    nameLabel.setBounds (saveButton.isVisible() ? labelBounds.withWidth (hoveredLabelWidth) : labelBounds);
    saveButton.setBounds (164, 12, 24, 24);
    previousButton.setBounds (194, 12, 24, 24);
    nextButton.setBounds (218, 12, 24, 24);
}

void PresetCombo::showButtons (bool show)
{
    for (auto* button : {&saveButton, &previousButton, &nextButton})
        button->setVisible (show);

    nameLabel.setBounds (show ? labelBounds.withWidth (hoveredLabelWidth) : labelBounds);
}

void PresetCombo::mouseEnter (const juce::MouseEvent&) { showButtons (true); }

void PresetCombo::mouseExit (const juce::MouseEvent& e)
{
    // Moving onto a child is no exit from the combo.
    if (!getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        showButtons (false);
}

void PresetCombo::mouseDown (const juce::MouseEvent& e)
{
    // Presses on these four arrive here through the listeners and already have their own effect,
    // so they must not run onClick as well.
    for (const juce::Component* child : {(juce::Component*) &heart, (juce::Component*) &saveButton,
                                         (juce::Component*) &previousButton, (juce::Component*) &nextButton})
        if (e.originalComponent == child)
            return;

    const auto position = e.getEventRelativeTo (this).getPosition();

    // At a width of 300, x from 0 to 255 runs onClick and 256 upwards does nothing.
    if (getLocalBounds().withTrimmedRight (inactiveRightEdge).contains (position) && onClick)
        onClick();
}

} // namespace Quorel::UI::Components
