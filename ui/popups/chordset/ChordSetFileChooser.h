#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/presets/PresetManager.h"
#include "ui/popups/FileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The save dialog of chord-set files and the alert of a failed write, shared by every place
    that saves chord sets. */
namespace Quorel::UI::Utility::ChordSetFileChooser
{

inline constexpr const char* dialogTitle = "Please select the location to save the chord set";

/** Where the dialog opens: the user chord-set folder, or its sub-folder named after the current
    preset while one is loaded. None when the folder is unknown (an empty path) or the preset's name
    would lead out of the folder. */
std::optional<juce::File> startLocation (const juce::File& userChordSetFolder,
                                         const Plugin::PresetManager::Preset& currentPreset);

/** Asks where to save a chord set; onChosen later gets the file on the message thread. Opens
    nothing when there is no start location or it cannot be created. */
void launchSaveDialog (juce::Component& caller, Plugin::PluginAudioProcessor& processor, FileDialog& dialog,
                       const std::function<void (const juce::File&)>& onChosen);

/** Tells the user that a chord-set file could not be written. */
void makeSavingChordSetFailedAlertWindow (Plugin::PluginAudioProcessor& processor);

} // namespace Quorel::UI::Utility::ChordSetFileChooser
