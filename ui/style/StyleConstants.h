#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>

/** Process-wide style constants shared by the editor's components: the colour palette, the style
    ids that select special looks of the look-and-feel, and the fixed names and tables the pages
    show. Built when the program loads and never changed. */
namespace Quorel::UI::Style
{

namespace Colours
{
inline juce::Colour argb (const char* text) { return juce::Colour::fromString (text); }
inline juce::Colour whiteAt (float alpha) { return argb ("#FFFFFFFF").withAlpha (alpha); }
inline juce::Colour blackAt (float alpha) { return argb ("#FF000000").withAlpha (alpha); }

inline const juce::Colour textPrimary = whiteAt (0.9f);
inline const juce::Colour textSecondary = whiteAt (0.45f);
inline const juce::Colour outline = whiteAt (0.2f);
inline const juce::Colour accent = argb ("#FF5EADB2");
inline const juce::Colour accentFaint = argb ("#FF5EADB2").withAlpha (0.15f);
inline const juce::Colour valueText = argb ("#FF75C8CD");
inline const juce::Colour valueTextDark = argb ("#FF396B6E");

inline const juce::Colour windowBackground = argb ("#FF1C1C1C");
inline const juce::Colour panelBackground = argb ("#FF1F1F1F");
inline const juce::Colour popUpBackground = argb ("#FF262626");
inline const juce::Colour panelRaised = argb ("#FF2A2A2A");
inline const juce::Colour controlBackground = argb ("#FF383838");

inline const juce::Colour scaleNoteBlue = argb ("#FF3F81DA");
inline const juce::Colour recordRed = argb ("#FFD42D09");
inline const juce::Colour selectionBlue = argb ("#FF377CD9");
inline const juce::Colour trackHighlight = argb ("#FFF4B45F");
inline const juce::Colour meterGreen = argb ("#FF5FB55F");
inline const juce::Colour meterYellow = argb ("#FFB9AA46");
inline const juce::Colour meterRed = argb ("#FFEF1F1F");
inline const juce::Colour scaleMarkerIn = argb ("#FF2569C3");
inline const juce::Colour scaleMarkerOneOut = argb ("#FF607694");
inline const juce::Colour scaleMarkerMoreOut = argb ("#FF605F5F");
inline const juce::Colour editorFrame = argb ("#FF8A8A8A");
inline const juce::Colour editorFrameDark = argb ("#FF1A1A1A");
} // namespace Colours

/** Component property keys (set to true) and component names that select special looks. */
namespace StyleIds
{
inline const juce::Identifier radioToggle {"radio-toggle"};
inline const juce::Identifier settingsComboBox {"settings-combo-box"};
inline const juce::String sidebarTextButton {"sidebar-text-button"};
inline const juce::String suggestPatternButton {"suggest-pattern-button"};
} // namespace StyleIds

namespace Names
{
inline const std::array<juce::String, 3> pages {"Browse", "Create", "Arrange"};
inline const std::array<juce::String, 5> createSections {"Circle of Fifths", "Modulation", "Explore", "Extended Chords",
                                                         "Sketch"};
inline const std::array<juce::String, 9> browseCategories {
    "Detect", "All Scales", "Common Progressions", "Uncommon Progressions", "Genres", "Artists",
    "Moods",  "User",       "Favourites"};
inline const std::array<juce::String, 6> instrumentCategories {"Piano",  "Synth",     "Guitar",
                                                               "Hybrid", "Orchestra", "Bass"};
inline const std::array<juce::String, 4> audioFileExtensions {".wav", ".mp3", ".aiff", ".flac"};

/** Joins texts in headers, the preset combo and motion favourites. */
inline const juce::String separator {juce::CharPointer_UTF8 (" \xc2\xb7 ")};
/** Shown by sidebar sliders and combos whose selection holds differing values. */
inline const juce::String mixedValuesPlaceholder {"*"};
inline const juce::String dragOutFileBaseName {"Quorel 3 Midi"};
inline const juce::String noPlugin {"None"};
inline const juce::String userFolder {"User"};

/** Mood and Roman-numeral progression of the preset progressions, in their listed order. */
inline const std::array<std::pair<juce::String, juce::String>, 16> progressionPresets {{
    {"Playful", "I-ii-iii-IV-V"},
    {"Longing", "I-iii7-vi-IV"},
    {"Resolving", "I-IV-I-V"},
    {"Happy", "I-IV-ii-V"},
    {"Blessed", "I-IV-V-I"},
    {"Journey", "I-IV-V-IV"},
    {"Joyful", "I-IV-vi-V"},
    {"Dramatic", "i-V-i-iv"},
    {"Pop", "I-V-vi-IV"},
    {"Ballad", "i-VI-III-VII"},
    {"Triumphant", "I-vi-IV-V"},
    {"Lifting", "I-VII-I"},
    {"Reflective", "ii-V-I-vi"},
    {"Jazz", "ii7-V7-I7"},
    {"Sentimental", "vi-IV-I-V"},
    {"Tender", "vi-V-IV-V"},
}};
} // namespace Names

} // namespace Quorel::UI::Style
