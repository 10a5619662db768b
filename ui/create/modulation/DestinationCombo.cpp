/*
 * Draws a combo whose text follows the Create state's destination scale and whose click opens a
 * menu of scales to replace it. Building the menu also fills a list of scale ids, and the number
 * of the picked item leads back to its entry there. The pick is written to the Create state and
 * does not touch the label; the state's notification does that, so changes made elsewhere show up
 * the same way.
 */
#include "ui/create/modulation/DestinationCombo.h"

#include "processor/PluginAudioProcessor.h"
#include "theory/scales/ScalesData.h"
#include "ui/create/modulation/ModulationArtwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"
#include "ui/style/StyleConstants.h"

#include <map>

namespace Quorel::UI::Components
{
namespace
{
juce::String scaleName (const State::Create::ScalePtr& scale) { return scale != nullptr ? scale->getName() : "None"; }

/** Every letter that starts a word upper-cased. */
juce::String titleCase (const juce::String& text)
{
    // A word starts at the beginning and after whitespace, so "harmonic minor" becomes "Harmonic
    // Minor" while a letter after a hyphen stays as it is.
    auto result = text;
    bool startOfWord = true;

    for (int i = 0; i < result.length(); ++i)
    {
        const auto c = result[i];
        if (startOfWord && juce::CharacterFunctions::isLetter (c))
            result =
                result.replaceSection (i, 1, juce::String::charToString (juce::CharacterFunctions::toUpperCase (c)));
        startOfWord = juce::CharacterFunctions::isWhitespace (c);
    }
    return result;
}
} // namespace

DestinationCombo::DestinationCombo (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), createObserver (this, &processorToUse.getCreate())
{
    // Neither child takes clicks, so a press on the artwork or the text reaches the combo's own
    // mouseDown.
    background.setInterceptsMouseClicks (false, false);
    background.setImage (ModulationArtwork::destinationComboBackground(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (background);

    label.setText (scaleName (processor.getCreate().getSelectedDestinationScale()), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    label.setColour (juce::Label::textColourId, Style::Colours::accent);
    label.setInterceptsMouseClicks (false, false);
    label.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (label);
}

DestinationCombo::~DestinationCombo() = default;

void DestinationCombo::resized()
{
    const auto bounds = getLocalBounds();
    background.setBounds (bounds);
    label.setBounds (bounds.getX() + 12, bounds.getY(), std::max (0, bounds.getWidth() - 24),
                     std::max (0, bounds.getHeight() - 3));
}

void DestinationCombo::selectedDestinationScaleChanged (State::Create::ScalePtr destination, State::Create::ScalePtr)
{
    label.setText (scaleName (destination), juce::dontSendNotification);
}

juce::PopupMenu DestinationCombo::buildMenu()
{
    // Emptied before the early return, so without a destination no ids of an earlier menu remain
    // and mouseDown opens nothing.
    menuScales.clear();
    juce::PopupMenu menu;
    const auto destination = processor.getCreate().getSelectedDestinationScale();

    if (destination == nullptr)
        return menu;

    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto families = scales.getParentScaleNames();
    std::map<juce::String, juce::PopupMenu> submenus;

    // Ids start at 1 because JUCE reports a dismissed menu as 0.
    int id = 1;
    for (const auto& scale : scales.findScales (destination->getRootNote()->name, {}, {}))
    {
        if (!scale->hasSevenNotes())
            continue;

        const auto family = scale->getScaleType()->getParentScaleName();
        // Case is ignored in the match, and the submenu is keyed by the library's spelling, which
        // the loop at the end looks up again.
        for (const auto& name : families)
            if (name.equalsIgnoreCase (family))
            {
                submenus[name].addItem (id, scale->getName(), true, scale->getName() == destination->getName());
                break;
            }

        // Both advance even when no family matched, which keeps item id r at index r - 1: item 3
        // is read from menuScales[2].
        menuScales.push_back (scale->getScaleId());
        ++id;
    }

    // Walking the families, not the map, keeps the library's order in place of an alphabetical one
    // and leaves out families that got no scale.
    for (const auto& name : families)
        if (const auto found = submenus.find (name); found != submenus.end())
            menu.addSubMenu (titleCase (name), found->second);

    return menu;
}

void DestinationCombo::handleMenuResult (int result)
{
    if (result >= 1 && result <= (int) menuScales.size())
        processor.getCreate().setSelectedDestinationScale (menuScales[(size_t) result - 1]);
}

void DestinationCombo::mouseDown (const juce::MouseEvent&)
{
    auto menu = buildMenu();

    // This test needs buildMenu to have run first, since that call refills the list.
    if (menuScales.empty())
        return;

    menu.setLookAndFeel (&getLookAndFeel());
    // The result arrives after mouseDown has returned, when the combo may already be deleted; the
    // SafePointer is null by then and the result is dropped.
    Style::showPopupMenuAsync (std::move (menu), processor.getActiveEditor(),
                               Style::makePopupMenuOptions().withTargetComponent (this),
                               [safeThis = juce::Component::SafePointer<DestinationCombo> (this)] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->handleMenuResult (result);
                               });
}

} // namespace Quorel::UI::Components
