#pragma once

#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"
#include "ui/popups/about/AboutComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <memory>

namespace Quorel::UI::Layout
{

/** Who made the program, where to find help and the trademark notices, on three tabs. Hiding it
    keeps the tab; it opens on the one shown last. */
class AboutPopUpComponent : public Components::PopUpComponent
{
public:
    static constexpr int tabWidth = 256;

    explicit AboutPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~AboutPopUpComponent() override;

    /** Shows the tab as a click on it does. */
    void selectTab (int index);
    int getSelectedTab() const noexcept { return selectedTab; }

    /** "Quorel Dectector v" and the build's version text. */
    static juce::String versionLabelText();

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    Components::PopUpMenuComponent& getTabMenu() noexcept { return *tabMenu; }
    Components::ViewportWithScrollbar& getPageViewport() noexcept { return pageViewport; }
    AboutComponent& getContent() noexcept { return *content; }

    void resized() override;

private:
    void showTab (int index);

    Components::ViewportWithScrollbar tabViewport {true, false};
    Components::ViewportWithScrollbar pageViewport {true, false};
    std::unique_ptr<Components::PopUpMenuComponent> tabMenu;
    std::unique_ptr<AboutComponent> content;
    juce::Label versionLabel;
    int selectedTab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPopUpComponent)
};

} // namespace Quorel::UI::Layout
