#pragma once

#include "processor/preferences/FavoritesManager.h"
#include "processor/presets/PresetManager.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/LinkedFavouritesToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Components
{

/** The header's preset field: the current preset's name and favourite heart, and while the pointer
    is over it, buttons that save the preset and load the previous or the next one. A click on the
    field runs onClick. It paints nothing of its own. */
class PresetCombo : public juce::Component,
                    public juce::SettableTooltipClient,
                    private Plugin::PresetManager::PresetManagerListener
{
public:
    static constexpr int hoveredLabelWidth = 120;
    /** A press this close to the right edge opens nothing. */
    static constexpr int inactiveRightEdge = 44;

    PresetCombo (Plugin::PresetManager& presetManager, FavoritesManager& favourites);
    ~PresetCombo() override;

    /** Run on a click on the field. */
    std::function<void()> onClick;

    const Plugin::PresetManager::Preset& getCurrentPreset() const noexcept { return currentPreset; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    LinkedFavouritesToggle& getHeart() noexcept { return heart; }
    juce::Button& getSaveButton() noexcept { return saveButton; }
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void presetChanged (const Plugin::PresetManager::Preset& preset) override;
    void presetListChanged() override {}
    void showButtons (bool show);

    Plugin::PresetManager& presetManager;
    FavoritesManager& favourites;
    Plugin::PresetManager::Preset currentPreset;
    LinkedFavouritesToggle heart;
    juce::Label nameLabel;
    juce::Rectangle<int> labelBounds;
    IconButton saveButton, previousButton, nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCombo)
};

} // namespace Quorel::UI::Components
