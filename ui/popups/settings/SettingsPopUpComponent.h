#pragma once

#include "processor/parameters/ComboBoxAttachment.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"
#include "ui/widgets/HelpButton.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <map>
#include <memory>
#include <vector>

namespace Quorel::UI::Layout
{

/** The settings pop-up: a "Playback" tab with the playback and key-binding parameters whose
    defaults live in the shared preferences, and a "Preferences" tab with the tooltip switch and a
    button that makes the editor's size the default. Every control edits its parameter at once;
    "Save As Defaults" copies the values into the shared preferences. The tab shown follows the
    "selected_settings_tab" parameter. */
class SettingsPopUpComponent : public Components::PopUpComponent, private Core::Parameters::ParameterManager::Listener
{
public:
    /** One tab's page of rows: a control, a name label and a separator each. It is viewed by its
        own scrolling viewport. */
    class MenuComponent : public juce::Component
    {
    public:
        static constexpr int rowHeight = 44;
        static constexpr int controlWidth = 128, controlHeight = 24;

        MenuComponent();

        void addRow (std::unique_ptr<juce::Component> control, const juce::String& name);

        struct Row
        {
            std::unique_ptr<juce::Component> control;
            std::unique_ptr<juce::Label> label;
            std::unique_ptr<juce::Component> separator;
        };

        const std::vector<Row>& getRows() const noexcept { return rows; }
        Components::ViewportWithScrollbar& getViewport() noexcept { return viewport; }

        void resized() override;

    private:
        std::vector<Row> rows;
        Components::ViewportWithScrollbar viewport {true, false};
    };

    /** A 1-pixel line in black at 0.15. */
    class Separator : public juce::Component
    {
    public:
        Separator() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.15f)); }
    };

    static constexpr int columnWidth = 256;
    static constexpr int bottomStrip = 58;

    explicit SettingsPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~SettingsPopUpComponent() override;

    /** Writes every preference parameter and the editor size into the shared preferences. */
    void saveAsDefaults();

    /** Writes the editor's size properties into the shared preferences. */
    void saveEditorSize();

    Components::PopUpMenuComponent& getTabList() noexcept { return tabList; }
    MenuComponent& getPage (int index) noexcept { return *pages[(size_t) index]; }
    juce::Button& getDefaultsButton() noexcept { return defaultsButton; }
    juce::Component& getColumnSeparator() noexcept { return columnSeparator; }

    void resized() override;

private:
    /** Shows the page of "selected_settings_tab" when it names one. */
    void showSelectedPage();

    void fillPage (MenuComponent& page, const std::vector<Core::Parameters::ParamData>& records, bool playback);
    void parameterChanged (const juce::String& id, float value) override;

    const juce::StringArray tabNames {"Playback", "Preferences"};
    Components::PopUpMenuComponent tabList;
    std::vector<std::unique_ptr<MenuComponent>> pages;
    std::vector<std::unique_ptr<ComboBoxAttachment>> attachments;
    Separator columnSeparator;
    Components::HelpButton defaultsButton {"Save As Defaults"};
    std::map<juce::String, juce::String> tooltips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPopUpComponent)
};

} // namespace Quorel::UI::Layout
