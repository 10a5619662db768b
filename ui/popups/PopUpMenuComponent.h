#pragma once

#include "processor/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Quorel::UI::Components
{

/** The list of section names on the left of a pop-up: one 44-pixel item per section, the chosen one
    in teal with a chevron. While locked, clicks choose nothing and only the chosen item is drawn
    in full. */
class PopUpMenuComponent : public juce::Component
{
public:
    static constexpr float itemHeight = 44.0f;
    /** The room kept free for the chevron at the right of each item. */
    static constexpr float chevronSpace = 38.0f;

    explicit PopUpMenuComponent (Plugin::PluginAudioProcessor& processor);
    ~PopUpMenuComponent() override;

    /** Clears the hover and the selection and takes the items from itemsProvider. */
    void refreshItems();
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    int getNumItems() const { return items.size(); }
    void setShowChevron (bool shouldShow) { showChevron = shouldShow; }
    void setLocked (bool locked) { isLocked = locked; }
    const std::vector<juce::Rectangle<float>>& getItemBounds() const noexcept { return itemBounds; }

    /** The text area of an item. */
    static juce::Rectangle<float> textArea (juce::Rectangle<float> item);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;

    std::function<void (int)> onItemSelected;
    std::function<juce::StringArray()> itemsProvider;

private:
    void layOutItems();
    int itemAt (juce::Point<float> position) const;

    Plugin::PluginAudioProcessor& processor;
    std::vector<juce::Rectangle<float>> itemBounds;
    int hoveredIndex = -1;
    int selectedIndex = -1;
    bool isLocked = false;
    juce::StringArray items;
    bool showChevron = true;
    std::unique_ptr<juce::Drawable> chevron;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopUpMenuComponent)
};

} // namespace Quorel::UI::Components
