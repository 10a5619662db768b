#pragma once

#include "detection/midi/MidiAnalyser.h"
#include "playback/Transport.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ButtonAttachment.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/arrange/ArrangeComponent.h"
#include "ui/arrange/MainTrackComponent.h"
#include "ui/browse/BrowseComponent.h"
#include "ui/controls/OutputMeterComponent.h"
#include "ui/create/CreateComponent.h"
#include "ui/instrument/KeyboardComponent.h"
#include "ui/popups/MessageDialog.h"
#include "ui/popups/PopUpManager.h"
#include "ui/shell/BpmLabelSlider.h"
#include "ui/shell/PresetCombo.h"
#include "ui/shell/RecordingComponent.h"
#include "ui/shell/ThreeWayToggle.h"
#include "ui/shell/TimeSigDoubleSlider.h"
#include "ui/shell/TransportLabelComponent.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/TooltipWindowComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** The root of the user interface, laid out at 1292 x 545 and scaled by the editor window: the
    header, the pages and the keyboard panel, with the pop-ups over them. Of the header only the
    logo, the detected chord's name, the menu toggle and the output meter are shown; the other
    header controls, the Create and Arrange pages and the main-track panel are built, bound and
    laid out but not added. It also takes dropped MIDI and audio files for detection and offers
    dragged clips to other programs as a MIDI file. Message thread. */
class MainEditorComponent : public juce::Component,
                            public Core::Parameters::ParameterManager::Listener,
                            public ::Quorel::Playback::Transport::Observer,
                            private juce::Timer,
                            public juce::DragAndDropContainer,
                            public Core::Analysis::MidiAnalyser::Observer,
                            public juce::FileDragAndDropTarget
{
public:
    static constexpr int width = 1292;
    static constexpr int height = 545;
    static constexpr int headerHeight = 48;
    static constexpr int timerIntervalMs = 33;
    static constexpr const char* componentId = "EditorComponent";
    static constexpr const char* dropText = "Drop audio or MIDI file here";
    /** Posted to the standalone application's window to open its audio and MIDI settings. */
    static constexpr int audioSettingsCommand = 0x51415344;

    MainEditorComponent (Plugin::PluginAudioProcessor& processor, PopUpManager& popUpManager);
    ~MainEditorComponent() override;

    /** Builds the pages anew, on the processor's current models. */
    void rebuildPages();
    /** Removes and deletes the pages, before a restore replaces the models they show. */
    void unloadPages();
    /** Discards what the MIDI capture holds. */
    void clearMidiCapture();

    /** The menu behind the settings-menu toggle, with each item's action. */
    juce::PopupMenu createMainMenu();
    /** Resets to a new session, asking first when there is history to lose. */
    void newSession();

    void parameterChanged (const juce::String& id, float value) override;

    void onRunningStateChanged (bool playing) override;
    void onTimeSignatureChanged (int numerator, int denominator) override;
    void onBpmChanged (double bpm) override;
    void onLoopingChanged (bool looping) override;
    void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& chord) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray& files,
                                               bool& canMoveFiles) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The parts, for the editor window and for tests.
    juce::DrawableButton& getLogo() noexcept { return logo; }
    juce::Label& getChordLabel() noexcept { return chordLabel; }
    Components::IconToggle& getSettingsMenuToggle() noexcept { return settingsMenuToggle; }
    Components::IconToggle& getPlayToggle() noexcept { return playToggle; }
    Components::IconToggle& getUnsoloToggle() noexcept { return unsoloToggle; }
    Components::IconToggle& getMetronomeToggle() noexcept { return metronomeToggle; }
    Components::IconToggle& getLoopToggle() noexcept { return loopToggle; }
    Components::ThreeWayToggle& getPageSwitch() noexcept { return pageSwitch; }
    Components::OutputMeterComponent& getOutputMeter() noexcept { return outputMeter; }
    Components::TransportLabelComponent& getTransportLabel() noexcept { return transportLabel; }
    Components::BpmLabelSlider& getTempoSlider() noexcept { return tempoSlider; }
    Components::TimeSigDoubleSlider& getTimeSignatureSlider() noexcept { return timeSignatureSlider; }
    Components::RecordingComponent& getMidiCapture() noexcept { return midiCapture; }
    BrowseComponent* getBrowsePage() const noexcept { return browsePage.get(); }
    CreateComponent* getCreatePage() const noexcept { return createPage.get(); }
    ArrangeComponent* getArrangePage() const noexcept { return arrangePage.get(); }
    MainTrackComponent* getMainTrackPanel() const noexcept { return mainTrackPanel.get(); }
    Components::KeyboardComponent* getKeyboardPanel() const noexcept { return keyboardPanel.get(); }
    bool isFileDragHovering() const noexcept { return fileDragHover; }
    const std::optional<juce::String>& getDragExportFile() const noexcept { return dragExportFile; }

    /** The New Session and Load Preset questions. */
    Utility::MessageDialog& getMessageDialog() noexcept { return messageDialog; }

    /** Runs the timer's work once. */
    void pollPlayback() { timerCallback(); }

private:
    void applyPageParameters();
    void timerCallback() override;
    void setUpControls();
    void copyTransportToParameters();
    void installPresetLoadConfirmation();
    void showChordName (const std::shared_ptr<Core::MusicTheory::Chord>& chord);
    void showMainMenuLater();
    void showPlayMenu();
    void askBeforeLosingHistory (const juce::String& title, std::function<void()> proceed);
    void unsoloAll();
    juce::AudioProcessorEditor* getEditor() const;
    static bool isAcceptedFile (const juce::StringArray& files);

    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<::Quorel::Playback::Transport::Observer, ::Quorel::Playback::Transport>
        transportObserver;
    PopUpManager& popUpManager;

    juce::DrawableButton logo {"logo", juce::DrawableButton::ImageFitted};
    Components::ThreeWayToggle pageSwitch;
    Components::PresetCombo presetCombo;
    Components::IconButton rewindButton;
    Components::IconToggle playToggle;
    Components::IconToggle detectWindowToggle;
    Components::IconToggle loopToggle;
    Components::IconToggle metronomeToggle;
    Components::IconButton panicButton;
    Components::IconButton exportButton;
    Components::IconButton undoButton;
    Components::IconButton redoButton;
    Components::IconToggle settingsMenuToggle;
    Components::IconToggle unsoloToggle;
    ::ButtonAttachment detectWindowAttachment;
    ::ButtonAttachment metronomeAttachment;

    Core::Sequencer::ScopedObserver<Core::Analysis::MidiAnalyser::Observer, Core::Analysis::MidiAnalyser>
        midiAnalyserObserver;

    juce::Label chordLabel;
    Components::TransportLabelComponent transportLabel;
    Components::TimeSigDoubleSlider timeSignatureSlider;
    Components::BpmLabelSlider tempoSlider;
    Components::OutputMeterComponent outputMeter;

    Components::Keyboard::ClipSelection* clipSelection;
    std::unique_ptr<BrowseComponent> browsePage;
    std::unique_ptr<CreateComponent> createPage;
    std::unique_ptr<ArrangeComponent> arrangePage;
    std::unique_ptr<MainTrackComponent> mainTrackPanel;
    std::unique_ptr<Components::KeyboardComponent> keyboardPanel;
    int keyboardHeight = 0;

    Components::RecordingComponent midiCapture;
    Components::TooltipWindowComponent tooltipWindow;
    Utility::MessageDialog messageDialog;

    bool browseStartFlag = false;
    bool fileDragHover = false;
    std::optional<juce::String> dragExportFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainEditorComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainEditorComponent)
};

} // namespace Quorel::UI::Layout
