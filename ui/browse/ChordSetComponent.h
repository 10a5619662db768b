#pragma once

#include "processor/parameters/ButtonAttachment.h"
#include "processor/parameters/ParameterManager.h"
#include "ui/browse/RecModeCombo.h"
#include "ui/popups/FileDialog.h"
#include "ui/widgets/ComponentFader.h"
#include "ui/widgets/HeaderComponent.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::UI::Layout
{

/** The detection header of the Browse page: live detection's record toggle, the MIDI/audio mode,
    detection from a file, deleting every detected chord, a status line, and the header's play and
    bind toggles on the detected chords. In its chord-set mode ("section_A_track_type_chordset_or_analyse"
    at 0) a chord-set field takes the place of the detection controls. Message thread. */
class ChordSetComponent : public Components::HeaderComponent,
                          public Core::Parameters::ParameterManager::Listener,
                          public juce::AsyncUpdater,
                          public juce::Timer
{
public:
    static constexpr const char* idleText = "Press Record or drag and drop to detect audio or MIDI";
    static constexpr const char* detectingMidiText = "Detecting MIDI";
    static constexpr const char* detectingAudioText = "Detecting Audio";
    static constexpr const char* unreadableMidiText = "This file could not be read as MIDI: nothing was detected";
    static constexpr const char* unreadableAudioText = "This file could not be read as audio: nothing was detected";
    /** Followed by the file's name while its audio is analysed. */
    static constexpr const char* analysingFileText = "Detecting audio in ";
    static constexpr const char* audioPatterns = "*.wav;*.mp3;*.aiff;*.flac";
    static constexpr const char* midiPatterns = "*.mid;*.midi";
    static constexpr int refreshIntervalMs = 10;

    explicit ChordSetComponent (Plugin::PluginAudioProcessor& processor);
    ~ChordSetComponent() override;

    /** Called when a mode field's threshold button is clicked. */
    std::function<void()> onShowThreshold;

    /** f gets every later value of "chord_set_semis", as an int, on the message thread. */
    void setSemisChangedFunction (std::function<void (int)> f) { semisChanged = std::move (f); }

    /** The delete-all button and the separators show only in mode 1. */
    void setPanelMode (int mode);
    int getPanelMode() const noexcept { return panelMode; }

    /** Stops live detection and asks for a MIDI or audio file, by the mode at this moment; the
        chosen file goes to detectFromFile. */
    void openDetectFileChooser();

    /** Detects the chords of a MIDI or audio file, chosen or dropped: its chords replace the detected
        ones, and a file analysed before it stops. A file that cannot be read, or whose analysis
        fails, replaces nothing and says so in the status line. */
    void detectFromFile (const juce::File& file, bool audio);

    /** The status line's text for the current state. */
    juce::String getStatusText() const;

    Components::RecModeCombo& getChordSetModeSelector() noexcept { return chordSetModeSelector; }
    Components::RecModeCombo& getDetectModeSelector() noexcept { return detectModeSelector; }
    Components::IconToggle& getRecordToggle() noexcept { return recordToggle; }
    const Components::ComponentFader& getRecordFader() const noexcept { return recordFader; }
    Components::IconButton& getFileButton() noexcept { return fileButton; }
    Components::IconButton& getDeleteAllButton() noexcept { return deleteAllButton; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getTitleLabel() noexcept { return title; }
    juce::Component& getSeparators() noexcept { return separators; }
    Components::PlayToggle& getPlayToggle() noexcept { return playToggle; }
    Components::LinkToggle& getLinkToggle() noexcept { return linkToggle; }
    /** The file dialog; tests answer it instead of a user. */
    Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }

    void resized() override;
    void parameterChanged (const juce::String& id, float value) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

private:
    /** Covers the header's separator lines behind the delete-all button. */
    class SeparatorsOverlay : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff353535)); }
    };

    void refreshStatus();
    /** Lays the status line out on the empty strip, or over the detected chords. */
    void placeStatus();
    void deleteAll();
    int intValue (const char* id) const;

    Plugin::PluginAudioProcessor& processor;
    Components::RecModeCombo chordSetModeSelector;
    Components::RecModeCombo detectModeSelector;
    Components::IconToggle recordToggle;
    ButtonAttachment recordAttachment;
    Components::ComponentFader recordFader;
    Components::IconButton fileButton;
    Components::IconButton deleteAllButton;
    juce::Label statusLabel;
    std::function<void (int)> semisChanged;
    Utility::FileDialog fileDialog;
    int panelMode = 0;
    SeparatorsOverlay separators;
    /** The status of the last file that could not be read, until detection is asked for again. */
    juce::String fileProblem;
    /** An audio file was handed to the analyser and its end not seen yet. */
    bool awaitingAudioFile = false;
    /** The status line shows over detected chords, laid out for this text. */
    bool statusOverChords = false;
    juce::String placedStatusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordSetComponent)
};

} // namespace Quorel::UI::Layout
