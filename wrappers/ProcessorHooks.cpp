/*
 * Installs the callbacks through which a processor opens windows, so that the processor itself
 * needs no user interface code. Results come back later through the done functions.
 */
#include "wrappers/ProcessorHooks.h"

#include "processor/presets/PresetManager.h"
#include "ui/arrange/ShowAlertAsync.h"
#include "ui/popups/FileDialog.h"

#include <memory>

namespace Quorel::Plugin
{

void connectProcessorHooks (PluginAudioProcessor& processor)
{
    // The editor is looked up at each alert, not when the hook is installed, because it can open
    // and close in between.
    processor.openAlert = [&processor] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    { UI::Layout::showAlertAsync (processor.getActiveEditor(), options, std::move (done)); };

    // The dialog goes with the preset manager that holds this hook.
    using UI::Utility::FileDialog;
    processor.getPresetManager()->openSaveDialog =
        [dialog = std::make_shared<FileDialog>()] (const PresetManager::SaveDialogRequest& request,
                                                   std::function<void (const juce::File&)> done)
    {
        // The dialog's URL is turned into a file before done receives it.
        dialog->open ({request.title, request.startFile, request.patterns,
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, nullptr},
                      [done = std::move (done)] (const juce::URL& chosen) { done (FileDialog::fileOf (chosen)); });
    };
}

} // namespace Quorel::Plugin
