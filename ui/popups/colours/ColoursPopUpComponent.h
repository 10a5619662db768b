#pragma once

#include "state/Browse.h"
#include "state/ColourSettings.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <memory>

namespace Quorel::UI::Layout
{

/** Picks the colour setting of one arrangement: the Browse page's scale chord set or one of the
    Create page's five colour rows, named by the request's arrangement uid. A category on the left,
    its entries on the right; choosing an entry applies it and hides the pop-up. */
class ColoursPopUpComponent : public Components::PopUpComponent, private State::Browse::Listener
{
public:
    static constexpr int columnWidth = 256;
    static constexpr int numColourRows = 5;

    explicit ColoursPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~ColoursPopUpComponent() override;

    /** The menus' category names in order, and the entry type each category's entries carry. */
    static const juce::StringArray& categoryNames();
    static int entryTypeOf (int category);

    void setCategory (int index);
    int getCategory() const noexcept { return category; }
    int getEntryIndex() const noexcept { return entryIndex; }
    bool isEditingBrowseScale() const noexcept { return editingBrowseScale; }

    Components::PopUpMenuComponent& getCategoryMenu() noexcept { return *categoryMenu; }
    Components::PopUpMenuComponent& getEntryMenu() noexcept { return *entryMenu; }

    void resized() override;
    void visibilityChanged() override;

private:
    juce::StringArray entryLabels() const;
    void chooseEntry (int position);
    void loadTargetSetting();
    void selectedScaleChanged (State::Browse::ScalePtr) override;

    std::unique_ptr<Components::PopUpMenuComponent> categoryMenu;
    std::unique_ptr<Components::PopUpMenuComponent> entryMenu;
    Components::ViewportWithScrollbar categoryViewport {true, false};
    Components::ViewportWithScrollbar entryViewport {true, false};
    juce::String chosenCategoryName;
    int category = 0;
    int entryIndex = -1;
    bool editingBrowseScale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColoursPopUpComponent)
};

} // namespace Quorel::UI::Layout
