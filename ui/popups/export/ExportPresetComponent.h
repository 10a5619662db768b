#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/popups/FileDialog.h"
#include "ui/popups/MessageDialog.h"
#include "ui/widgets/HelpButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The preset page of the export pop-up: copies the current user preset to a file the user
    chooses. The dialog offers a temporary copy named after the preset, which is deleted when the
    dialog ends. */
class ExportPresetComponent : public juce::Component
{
public:
    static constexpr const char* title = "Export User Preset";
    static constexpr const char* noUserPresetMessage = "Load or save a User preset first, then try exporting again.";
    static constexpr const char* prepareFailedMessage = "Could not prepare preset export. Please try again.";
    static constexpr const char* copyFailedMessage = "The preset could not be written to the chosen file.";

    explicit ExportPresetComponent (Plugin::PluginAudioProcessor& processor);
    ~ExportPresetComponent() override;

    /** The name the offered file gets: the preset's name made legal, without the preset extension;
        "UserPreset" when nothing is left. */
    static juce::String exportName (const juce::String& presetName);

    /** Checks the current preset, makes the temporary copy and opens the dialog. */
    void exportUserPreset();

    juce::Button& getExportButton() noexcept { return exportButton; }
    UI::Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }
    UI::Utility::MessageDialog& getMessageDialog() noexcept { return messageDialog; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Plugin::PluginAudioProcessor& processor;
    Components::HelpButton exportButton {"Export Current User Preset"};
    UI::Utility::FileDialog fileDialog;
    UI::Utility::MessageDialog messageDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportPresetComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPresetComponent)
};

} // namespace Quorel::UI::Layout
