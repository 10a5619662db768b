#include "ui/popups/export/ExportPresetComponent.h"

#include "processor/presets/PresetManager.h"
#include "processor/presets/ReplacingFileWriter.h"
#include "theory/content/ChildFile.h"
#include "ui/popups/export/ExportPageLayout.h"

namespace Quorel::UI::Layout
{
namespace
{
const juce::String extension (Plugin::PluginAudioProcessor::presetExtension);
}

ExportPresetComponent::ExportPresetComponent (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    addAndMakeVisible (exportButton);
    exportButton.onClick = [this] { exportUserPreset(); };
}

ExportPresetComponent::~ExportPresetComponent() = default;

juce::String ExportPresetComponent::exportName (const juce::String& presetName)
{
    auto name = Core::Data::ChildFile::legalName (presetName);

    if (name.endsWithIgnoreCase (extension))
        name = Core::Data::ChildFile::legalName (name.dropLastCharacters (extension.length()));

    return name.isEmpty() ? juce::String ("UserPreset") : name;
}

void ExportPresetComponent::exportUserPreset()
{
    auto* presets = processor.getPresetManager();
    const auto preset = presets != nullptr ? presets->getCurrentPreset() : Plugin::PresetManager::Preset();

    if (!preset.getFile().existsAsFile() || preset.getCategory() != Plugin::PresetManager::userCategory)
    {
        messageDialog.warn (title, noUserPresetMessage, processor.getActiveEditor());
        return;
    }

    const auto copy = Core::Data::ChildFile::nonexistent (juce::File::getSpecialLocation (juce::File::tempDirectory),
                                                          exportName (preset.getName()), extension, true);

    if (!preset.getFile().copyFileTo (copy))
    {
        copy.deleteFile();
        messageDialog.warn (title, prepareFailedMessage, processor.getActiveEditor());
        return;
    }

    juce::WeakReference<ExportPresetComponent> self (this);

    fileDialog.open ({"Save User Preset", copy, "*" + extension, juce::FileBrowserComponent::saveMode, this},
                     [self, copy] (const juce::URL& chosen)
                     {
                         if (self == nullptr)
                         {
                             copy.deleteFile();
                             return;
                         }

                         self->fileDialog.release();
                         const auto file = UI::Utility::FileDialog::fileOf (chosen);

                         // Written beside the target first: a failed copy leaves an existing file as it was.
                         if (file != juce::File() && file != copy
                             && !Plugin::ReplacingFileWriter::copy (copy, file.withFileExtension (extension)))
                             self->messageDialog.warn (title, copyFailedMessage, self->processor.getActiveEditor());

                         copy.deleteFile();
                     });
}

void ExportPresetComponent::resized()
{
    exportButton.setBounds (ExportPageLayout::make (getLocalBounds(), 0, 0).button);
}

void ExportPresetComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0x00000000)); }

} // namespace Quorel::UI::Layout
