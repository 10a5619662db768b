#pragma once

#include "theory/content/InstrumentTunings.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <map>
#include <vector>

namespace Quorel::UI::Layout
{

/** The guitar settings: the fretboard's tuning, picked by category, and its label mode, in three
    columns (setting, category, choice). A pick sets the fretboard model at once. */
class GuitarSettingsPopUpComponent : public Components::PopUpComponent
{
public:
    static constexpr int columnWidth = 256;

    explicit GuitarSettingsPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~GuitarSettingsPopUpComponent() override;

    /** The tunings of the embedded table by category, each in the table's order. */
    static std::map<juce::String, std::vector<Core::Data::TuningData>> readTunings();

    /** Column 0 settings, 1 categories, 2 choices. */
    Components::PopUpMenuComponent& getColumn (int column) noexcept { return *lists[(size_t) column]; }
    Components::ViewportWithScrollbar& getViewport (int column) noexcept { return *viewports[(size_t) column]; }
    const juce::String& getCurrentSetting() const noexcept { return currentSetting; }
    const juce::String& getCurrentCategory() const noexcept { return currentCategory; }

    void resized() override;
    void visibilityChanged() override;

private:
    void createMenu();
    void pickSetting (int index);
    void pickChoice (int index);
    juce::StringArray choiceNames() const;

    const juce::StringArray settingNames {"Tuning", "Fretboard View"};
    const juce::StringArray categoryNames {"Standard", "Custom", "Regular", "Bass", "Baritone", "Other"};
    std::map<juce::String, std::vector<Core::Data::TuningData>> tunings;
    juce::String currentSetting {"Tuning"};
    juce::String currentCategory {"Standard"};
    int pickedSettingIndex = -1;
    std::vector<std::unique_ptr<Components::ViewportWithScrollbar>> viewports;
    std::vector<std::unique_ptr<Components::PopUpMenuComponent>> lists;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarSettingsPopUpComponent)
};

} // namespace Quorel::UI::Layout
