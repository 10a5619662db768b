#pragma once

namespace Quorel::PreferenceKeys
{

// Properties of the preferences tree.
inline constexpr const char* showTooltips = "show_tooltips";
inline constexpr const char* showBassInversion = "show_bass_inversion";
inline constexpr const char* defaultInstrumentNoSound = "default_instrument_no_sound";
inline constexpr const char* disableExternalMidiOutput = "disable_external_midi_output";
inline constexpr const char* guiScale = "local_gui_scale";
inline constexpr const char* guiLogicalWidth = "local_gui_logical_width";

// Children holding the favourites lists, one child per favourite, whose payload is "data".
inline constexpr const char* favoritesPresets = "FavoritesPresets";
inline constexpr const char* favoritesMotions = "FavoritesMotions";
inline constexpr const char* favoritesPlugins = "FavoritesPlugins";
inline constexpr const char* favoritesChordSets = "FavoritesChordSets";
inline constexpr const char* favoriteData = "data";

} // namespace Quorel::PreferenceKeys
