#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/popups/FileDialog.h"
#include "ui/widgets/HelpButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The MIDI page of the export pop-up: range and track format, and a button that asks for a MIDI
    file and has the processor write the main arrangement into it. */
class ExportMidiComponent : public juce::Component
{
public:
    explicit ExportMidiComponent (Plugin::PluginAudioProcessor& processor);
    ~ExportMidiComponent() override;

    Plugin::MidiExportSettings makeSettings (const juce::File& file) const;

    /** Asks for the file, then writes it. */
    void startExport();

    juce::ComboBox& getRangeCombo() noexcept { return rangeCombo; }
    juce::ComboBox& getTrackFormatCombo() noexcept { return trackFormatCombo; }
    juce::Button& getExportButton() noexcept { return exportButton; }
    UI::Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setupCombos();

    Plugin::PluginAudioProcessor& processor;
    juce::Image backgroundImage;
    int rangeId = 1, trackFormatId = 1;
    Components::HelpButton exportButton {"Export MIDI"};
    juce::Label rangeLabel {"ExportRangeLabel", "Export Range"};
    juce::ComboBox rangeCombo {"ExportRangeCombo"};
    juce::Label trackFormatLabel {"TrackFormatLabel", "MIDI File Format"};
    juce::ComboBox trackFormatCombo {"TrackFormatCombo"};
    UI::Utility::FileDialog fileDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportMidiComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportMidiComponent)
};

} // namespace Quorel::UI::Layout
