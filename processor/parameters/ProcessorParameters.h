#pragma once

#include "processor/parameters/ParamSet.h"
#include "sequencer/properties/ParamData.h"

namespace Quorel
{
class Preferences;
}

namespace Quorel::Plugin
{

/** Ids of the parameters the processor defines itself. */
namespace ParameterIds
{
inline constexpr const char* power = "power";
inline constexpr const char* hostBypass = "host_bypass";
inline constexpr const char* autoSync = "auto_sync";
inline constexpr const char* bpm = "bpm";
inline constexpr const char* timeSigNum = "time_sig_num";
inline constexpr const char* timeSigDen = "time_sig_den";
inline constexpr const char* gridSize = "grid_size";
inline constexpr const char* metronomeEnabled = "metronome_enabled";
inline constexpr const char* mainTabs = "main_tabs";
inline constexpr const char* keyFretMode = "key_fret_mode";
inline constexpr const char* createMode = "create_mode";
inline constexpr const char* createModMode = "create_mod_mode";
inline constexpr const char* arrangeEditMode = "arrange_edit_mode";
inline constexpr const char* recModeComponent = "rec_mode_component";
inline constexpr const char* suggestOpen = "suggestOpen";
inline constexpr const char* recModes = "rec_modes";
inline constexpr const char* detectRec = "detect_rec";
inline constexpr const char* captureMidi = "capture_midi";
inline constexpr const char* sectionATrackType = "section_A_track_type_chordset_or_analyse";
inline constexpr const char* detectSensitivity = "detect_sensitivity";
inline constexpr const char* secScaleVoicing = "sec_scale_voicing";
inline constexpr const char* modIntVoicing = "mod_int_voicing";
inline constexpr const char* co5Sound = "co5_sound";
inline constexpr const char* exploreScaleLock = "explore_scale_lock";
inline constexpr const char* exploreDynamicScaleLock = "explore_dynamic_scale_lock";
inline constexpr const char* chordSetSemis = "chord_set_semis";
inline constexpr const char* neoRiemannianSelectOnClick = "neo_riemannian_select_on_click";
inline constexpr const char* neoRiemannianMinimizeMovement = "neo_riemannian_minimize_movement";
inline constexpr const char* chordSetLock = "chord_set_lock";
inline constexpr const char* foldKeys = "fold_keys";
inline constexpr const char* midiNotePreview = "midi_note_preview";
inline constexpr const char* noteEditMode = "note_edit_mode";
inline constexpr const char* selectedSettingsTab = "selected_settings_tab";
inline constexpr const char* showTooltips = "show_tooltips";
inline constexpr const char* showBassInversion = "show_bass_inversion";
inline constexpr const char* defaultInstrumentNoSound = "default_instrument_no_sound";
inline constexpr const char* disableExternalMidiOutput = "disable_external_midi_output";
inline constexpr const char* displayChordNotes = "display_chord_notes";
inline constexpr const char* arrangeMainZoom = "arrange_main_zoom";
inline constexpr const char* arrangeMainScrollX = "arrange_main_scroll_x";
inline constexpr const char* arrangeEditorMixerY = "arrange_editor_mixer_y";
inline constexpr const char* arrangeSelectedTrack = "arrange_selected_track";
inline constexpr const char* browseScaleComponentY = "browse_scale_component_y";
} // namespace ParameterIds

/** The records of the parameters the processor defines itself: working state of the pages kept
    as hidden parameters so that it is saved with the plug-in, and a few switches of the audio
    side. Change callbacks are left empty; the processor installs them before it builds the list.
*/
struct ProcessorParameters
{
    using ParamData = Core::Parameters::ParamData;

    /** The thresholds of audio detection, in dB, one per sensitivity index. */
    static constexpr float detectionThresholds[] = {-72.0f, -60.0f, -48.0f, -36.0f, -24.0f, -12.0f, 0.0f, 12.0f};

    /** Builds every record; the preference-backed defaults are read from (and, when missing,
        stored in) the preferences. */
    explicit ProcessorParameters (Preferences& preferences);

    /** "power", "host_bypass", "auto_sync". */
    juce::Array<ParamData> getLeadingRecords() const;

    /** The own records from "bpm" to "display_chord_notes". */
    juce::Array<ParamData> getPageRecords() const;

    /** The five layout records from "arrange_main_zoom" to "browse_scale_component_y". */
    juce::Array<ParamData> getLayoutRecords() const;

    /** Copies of the records whose stored preferences are applied again after a state reset. */
    juce::Array<ParamData> getPreferenceBackedRecords() const;

    /** The list handed to the parameter manager, in the order in which host parameters are
        published: the leading records, the global, playback and suggest tables, the page
        records, the all-scales filter records, then the layout records. */
    juce::Array<ParamData> makeParameterList (const Core::Parameters::ParamSet& globalSet,
                                              const Core::Parameters::ParamSet& playbackSet,
                                              const Core::Parameters::ParamSet& suggestSet,
                                              const juce::Array<ParamData>& allScalesFilterRecords) const;

    ParamData power, hostBypass, autoSync;

    ParamData bpm, timeSigNum, timeSigDen, gridSize, metronomeEnabled, mainTabs, keyFretMode, createMode, createModMode,
        arrangeEditMode, recModeComponent, suggestOpen, recModes, detectRec, captureMidi, sectionATrackType,
        detectSensitivity, secScaleVoicing, modIntVoicing, co5Sound, exploreScaleLock, exploreDynamicScaleLock,
        chordSetSemis, neoRiemannianSelectOnClick, neoRiemannianMinimizeMovement, chordSetLock, foldKeys,
        midiNotePreview, noteEditMode, selectedSettingsTab, showTooltips, showBassInversion, defaultInstrumentNoSound,
        disableExternalMidiOutput, displayChordNotes;

    ParamData arrangeMainZoom, arrangeMainScrollX, arrangeEditorMixerY, arrangeSelectedTrack, browseScaleComponentY;
};

} // namespace Quorel::Plugin
