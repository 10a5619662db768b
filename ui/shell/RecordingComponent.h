#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ButtonAttachment.h"
#include "ui/popups/FileDialog.h"
#include "ui/popups/MessageDialog.h"
#include "ui/widgets/ComponentFader.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace Quorel::UI::Components
{

/** The MIDI capture panel: while open ("rec_mode_component" on) it records the MIDI the engines
    send out ("capture_midi"), shows whether it is capturing, and hands the last capture over as a
    MIDI file, dragged out of the editor or saved through a dialog. The capture itself stays with the
    processor; the panel only looks at it through weak references. */
class RecordingComponent : public juce::Component,
                           private Core::Parameters::ParameterManager::Listener,
                           private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 100;
    static constexpr const char* capturingText = "Capturing MIDI...";
    static constexpr const char* capturedText = "MIDI captured";
    static constexpr const char* dragFileName = "DetectedFromQuorel3";
    static constexpr const char* saveFailedTitle = "Save MIDI File";
    static constexpr const char* saveFailedMessage = "The MIDI file could not be written.";

    explicit RecordingComponent (Plugin::PluginAudioProcessor& processor);
    ~RecordingComponent() override;

    /** The last capture as a one-track MIDI file at 960 ticks per quarter note; none when the
        reference is empty or the capture is gone. */
    static std::optional<juce::MidiFile>
    createMidiFileFromRecording (const std::weak_ptr<juce::MidiMessageSequence>& recording);

    /** Opens the save dialog; the capture of this moment is written when it closes. */
    void saveMidiFile();

    /** Writes the last capture to a new temporary file and returns it; none when there is no
        capture or the file could not be written. */
    std::optional<juce::File> writeDragFile() const;

    /** Starts the framework's drag of files out of the application; tests replace it. */
    std::function<void (const juce::StringArray& files)> startFileDrag;

    Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }
    Utility::MessageDialog& getMessageDialog() noexcept { return messageDialog; }
    juce::Button& getCaptureToggle() noexcept { return captureToggle; }
    juce::Button& getDragButton() noexcept { return dragButton; }
    juce::Button& getSaveButton() noexcept { return saveButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    juce::String getStatusText() const;
    bool isDragStarted() const noexcept { return dragStarted; }
    bool isExternalDragStarted() const noexcept { return externalDragStarted; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    /** Polls the capture: enables and pulses the icons. */
    void timerCallback() override;

private:
    void showForRecordingMode();
    void parameterChanged (const juce::String& id, float value) override;
    void startInternalMidiDragging();
    void startExternalMidiDragging();

    Plugin::PluginAudioProcessor& processor;
    Utility::FileDialog fileDialog;
    Utility::MessageDialog messageDialog;
    IconToggle captureToggle;
    IconButton dragButton, saveButton, closeButton;
    std::unique_ptr<ButtonAttachment> captureAttachment;
    ComponentFader dragFader {dragButton, 0.0f};
    ComponentFader captureFader {captureToggle, 0.0f};
    bool dragStarted = false, externalDragStarted = false;
    bool shownCapturing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingComponent)
};

} // namespace Quorel::UI::Components
