#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/popups/FileDialog.h"
#include "ui/widgets/HelpButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The chord-set page of the export pop-up: one button that asks for an XML file and has the
    processor write the main arrangement's chords into it. */
class ExportChordSetComponent : public juce::Component
{
public:
    /** The main arrangement. */
    static constexpr int source = 2;

    explicit ExportChordSetComponent (Plugin::PluginAudioProcessor& processor);
    ~ExportChordSetComponent() override;

    /** Asks for the file, then writes it. */
    void startExport();

    juce::Button& getExportButton() noexcept { return exportButton; }
    UI::Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }

    void resized() override;

private:
    Plugin::PluginAudioProcessor& processor;
    Components::HelpButton exportButton {"Export Main Track Chord Set"};
    UI::Utility::FileDialog fileDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportChordSetComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportChordSetComponent)
};

} // namespace Quorel::UI::Layout
