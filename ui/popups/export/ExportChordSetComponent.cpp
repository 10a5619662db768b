/*
 * Lets the user save the main arrangement's chords as an XML file with a single button. The click
 * opens a save dialog, and its completion passes the chosen file to the processor.
 */
#include "ui/popups/export/ExportChordSetComponent.h"

#include "ui/popups/chordset/ChordSetFileChooser.h"
#include "ui/popups/export/ExportPageLayout.h"

namespace Quorel::UI::Layout
{

ExportChordSetComponent::ExportChordSetComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse)
{
    addAndMakeVisible (exportButton);
    exportButton.onClick = [this] { startExport(); };
}

ExportChordSetComponent::~ExportChordSetComponent() = default;

void ExportChordSetComponent::startExport()
{
    // The completion may run after the page has gone, so it holds the page weakly and checks that
    // before touching the dialog or the processor.
    juce::WeakReference<ExportChordSetComponent> self (this);

    fileDialog.open ({UI::Utility::ChordSetFileChooser::dialogTitle,
                      {},
                      "*.xml",
                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting,
                      nullptr},
                     [self] (const juce::URL& chosen)
                     {
                         if (self == nullptr)
                             return;

                         self->fileDialog.release();

                         if (const auto file = UI::Utility::FileDialog::fileOf (chosen); file != juce::File())
                             self->processor.exportChordSet (file, source);
                     });
}

void ExportChordSetComponent::resized()
{
    // Asks for no rows and uses only the button: on a page of 600 x 460 it lands at x 172, y 384.
    exportButton.setBounds (ExportPageLayout::make (getLocalBounds(), 0, 0).button);
}

} // namespace Quorel::UI::Layout
