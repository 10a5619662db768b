/*
 * Works out where a chord set is to be saved, makes sure that folder exists, and hands the file
 * picked in the dialog to the caller's callback.
 */
#include "ui/popups/chordset/ChordSetFileChooser.h"

#include "theory/content/ChildFile.h"

namespace Quorel::UI::Utility::ChordSetFileChooser
{

std::optional<juce::File> startLocation (const juce::File& folder, const Plugin::PresetManager::Preset& preset)
{
    // An empty path would resolve a preset's name against the file-system root.
    if (folder == juce::File())
        return std::nullopt;

    // A preset without a file has no sub-folder of its own.
    if (preset.getFile() == juce::File())
        return folder;

    // The name is used as one folder name inside the folder; one that could lead elsewhere is refused.
    const auto child = Core::Data::ChildFile::of (folder, preset.getName());
    // An empty result means the name was refused, and the dialog then opens in the folder itself.
    return child == juce::File() ? folder : child;
}

void launchSaveDialog (juce::Component&, Plugin::PluginAudioProcessor& processor, FileDialog& dialog,
                       const std::function<void (const juce::File&)>& onChosen)
{
    auto* presets = processor.getPresetManager();
    const auto location =
        startLocation (processor.getUserChordSetFolder(),
                       presets != nullptr ? presets->getCurrentPreset() : Plugin::PresetManager::Preset());

    // The folder is created only when it is not there yet; if that fails, no dialog opens.
    if (!location || (!location->isDirectory() && !location->createDirectory()))
        return;

    dialog.open ({dialogTitle, *location, "*.xml",
                  juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting,
                  nullptr},
                 [onChosen] (const juce::URL& chosen)
                 {
                     // The lambda holds its own copy of onChosen, since it runs after this
                     // function has returned. An empty file ends the matter without a call.
                     if (const auto file = FileDialog::fileOf (chosen); file != juce::File() && onChosen)
                         onChosen (file);
                 });
}

void makeSavingChordSetFailedAlertWindow (Plugin::PluginAudioProcessor& processor)
{
    // Without an alert handler the failure passes silently.
    if (processor.showAlert)
        processor.showAlert (Plugin::PluginAudioProcessor::chordSetWriteFailedTitle, {});
}

} // namespace Quorel::UI::Utility::ChordSetFileChooser
