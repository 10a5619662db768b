/*
 * Saves the current user preset to a place the user picks. It works on a temporary copy named
 * after the preset, which is offered to the save dialog and then copied to the chosen file. The
 * copy has one owner at a time, first the shared holder and then the running completion, and that
 * owner deletes it.
 */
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

// Makes a file name without the extension, since the caller adds that itself. If the extension
// were .abc, "Pad.ABC" would give "Pad". The name is made legal again after the cut, and an empty
// result falls back to a fixed name.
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
    // Without a preset manager an empty Preset goes through the same check below.
    const auto preset = presets != nullptr ? presets->getCurrentPreset() : Plugin::PresetManager::Preset();

    // Only a preset of the user category whose file is on disk goes further.
    if (!preset.getFile().existsAsFile() || preset.getCategory() != Plugin::PresetManager::userCategory)
    {
        messageDialog.warn (title, noUserPresetMessage, processor.getActiveEditor());
        return;
    }

    const auto copy = Core::Data::ChildFile::nonexistent (juce::File::getSpecialLocation (juce::File::tempDirectory),
                                                          exportName (preset.getName()), extension, true);

    if (!preset.getFile().copyFileTo (copy))
    {
        // Removes whatever a failed copy may have left behind.
        copy.deleteFile();
        messageDialog.warn (title, prepareFailedMessage, processor.getActiveEditor());
        return;
    }

    juce::WeakReference<ExportPresetComponent> self (this);
    // The copy is deleted by the completion, or, when the dialog is replaced or destroyed and drops
    // its completion without a call, by the completion's last holder. A completion that has run
    // hands the copy over, so a later copy of the same name is never touched.
    const std::shared_ptr<juce::File> held (new juce::File (copy),
                                            [] (juce::File* file)
                                            {
                                                if (*file != juce::File())
                                                    file->deleteFile();
                                                delete file;
                                            });

    fileDialog.open ({"Save User Preset", copy, "*" + extension, juce::FileBrowserComponent::saveMode, this},
                     [self, held] (const juce::URL& chosen)
                     {
                         // Leaves an empty File in the holder, so its deleter later frees only the
                         // File object and deletes nothing on disk.
                         const auto offered = std::exchange (*held, juce::File());

                         if (self == nullptr)
                         {
                             // With the page gone nothing can be saved or reported, but the copy
                             // must still go.
                             offered.deleteFile();
                             return;
                         }

                         self->fileDialog.release();
                         // An empty File or the offered copy itself is not copied. Any other
                         // target gets the preset extension, so "Pad.txt" is written as "Pad" with
                         // that extension.
                         const auto file = UI::Utility::FileDialog::fileOf (chosen);

                         // Written beside the target first: a failed copy leaves an existing file as it was.
                         if (file != juce::File() && file != offered
                             && !Plugin::ReplacingFileWriter::copy (offered, file.withFileExtension (extension)))
                             self->messageDialog.warn (title, copyFailedMessage, self->processor.getActiveEditor());

                         // Must follow the copying, which reads from this file; it runs whether or
                         // not that succeeded.
                         offered.deleteFile();
                     });
}

void ExportPresetComponent::resized()
{
    exportButton.setBounds (ExportPageLayout::make (getLocalBounds(), 0, 0).button);
}

// The colour has alpha 0, so whatever lies behind the page stays visible.
void ExportPresetComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0x00000000)); }

} // namespace Quorel::UI::Layout
