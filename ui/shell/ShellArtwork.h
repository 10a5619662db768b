#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The artwork of the header's controls, drawn in code at its design size and kept in the
    framework's image cache. */
class ShellArtwork
{
public:
    ShellArtwork() = delete;

    /** 120 x 88 look of a page-switch segment (0 Browse, 1 Create, 2 Arrange); the selected look
        puts a dark grey pill behind the glyph. */
    static juce::Image pageSwitchSegment (int segment, bool selected);

    /** 22 x 22 preset combo icons, dim and bright (hovered). */
    static juce::Image presetSave (bool hovered);
    static juce::Image presetPrevious (bool hovered);
    static juce::Image presetNext (bool hovered);

    /** 32 x 32 red dot of the capture toggle. */
    static juce::Image captureIcon();
    /** 56 x 56 icons of the capture panel, dim and bright (pressed). */
    static juce::Image captureDrag (bool on);
    static juce::Image captureSave (bool on);
    static juce::Image captureClose (bool on);

    /** The icons of the main header's buttons and toggles. */
    enum class HeaderIcon
    {
        rewind,
        midiConnector,
        loop,
        metronome,
        panic,
        exportFile,
        undo,
        redo,
        menuBars,
        unsolo
    };

    /** 64 x 64 white icon, dim or bright (on or pressed), drawn to be shown in a box of a quarter of
        the size or larger. */
    static juce::Image headerIcon (HeaderIcon icon, bool on);
};

} // namespace Quorel::UI::Style
