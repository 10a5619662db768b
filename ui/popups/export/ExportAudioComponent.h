#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/popups/FileDialog.h"
#include "ui/popups/MessageDialog.h"
#include "ui/widgets/HelpButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The audio page of the export pop-up: bit depth, sample rate, anti-clip and range, and a button
    that asks for a WAV file and renders the main arrangement into it, showing the progress. */
class ExportAudioComponent : public juce::Component
{
public:
    /** The progress bar: a teal pill filled with black from the left, the percentage in white. */
    class ProgressLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                              const juce::String& textToShow) override;
    };

    static constexpr const char* failedTitle = "Export Audio";
    static constexpr const char* failedMessage = "The audio file could not be written.";
    static constexpr const char* sessionChangedMessage =
        "The session was replaced during the export, so no audio file was written.";
    static constexpr const char* notStartedMessage =
        "The export could not start: the tempo is not known until the host has played a block of audio.";

    explicit ExportAudioComponent (Plugin::PluginAudioProcessor& processor);
    ~ExportAudioComponent() override;

    /** The settings the four choices and a file give. */
    Plugin::ExportSettings makeSettings (const juce::File& file) const;

    /** Asks for the file, then starts the export. */
    void startExport();

    /** Takes a progress report of the running export. */
    void setProgress (double fraction);

    juce::ComboBox& getBitDepthCombo() noexcept { return bitDepthCombo; }
    juce::ComboBox& getSampleRateCombo() noexcept { return sampleRateCombo; }
    juce::ComboBox& getAntiClipCombo() noexcept { return antiClipCombo; }
    juce::ComboBox& getRangeCombo() noexcept { return rangeCombo; }
    juce::Button& getExportButton() noexcept { return exportButton; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    double getProgress() const noexcept { return progress; }
    UI::Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }
    UI::Utility::MessageDialog& getMessageDialog() noexcept { return messageDialog; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setupCombos();

    Plugin::PluginAudioProcessor& processor;
    ProgressLookAndFeel progressLookAndFeel;
    juce::Image backgroundImage;
    int bitDepthId = 2, sampleRateId = 1, antiClipId = 1, rangeId = 1;
    Components::HelpButton exportButton {"Export Audio"};
    juce::Label bitDepthLabel {"BitDepthLabel", "Bit Depth"};
    juce::ComboBox bitDepthCombo {"BitDepthCombo"};
    juce::Label sampleRateLabel {"SampleRateLabel", "Sample Rate"};
    juce::ComboBox sampleRateCombo {"SampleRateCombo"};
    juce::Label antiClipLabel {"AntiClipLabel", "Anti-Clip"};
    juce::ComboBox antiClipCombo {"AntiClipCombo"};
    juce::Label rangeLabel {"ExportRangeLabel", "Export Range"};
    juce::ComboBox rangeCombo {"ExportRangeCombo"};
    double progress = 0.0;
    juce::ProgressBar progressBar {progress};
    UI::Utility::FileDialog fileDialog;
    UI::Utility::MessageDialog messageDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportAudioComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportAudioComponent)
};

} // namespace Quorel::UI::Layout
