#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The artwork of the modulation section and its tools, drawn in code at twice its display size
    and kept in the framework's image cache. Message thread. */
class ModulationArtwork
{
public:
    ModulationArtwork() = delete;

    /** 2392 x 102 transparent tab bar: a dark rim and a light line along the bottom. */
    static juce::Image tabBar();
    /** 37 x 123 dashed downward connector between the main-track row and the pathway row. */
    static juce::Image connectorDown();
    /** 96 x 86 dashed elbow connector from the pathway row down to the destination row. */
    static juce::Image connectorElbow();
    /** 384 x 62 outlined dark pill behind the destination scale's name, with a down arrow. */
    static juce::Image destinationComboBackground();
    /** 88 x 88 round chord-step buttons, pointing left or right; pressed is brighter. */
    static juce::Image chordStep (bool pointsLeft, bool pressed);
    /** 64 x 64 loudspeaker of the chord-preview toggle, muted (off) or sounding (on). */
    static juce::Image chordPreview (bool on);
    /** 193 x 273 rounded panel behind the modal voicing list. */
    static juce::Image voicingListBackground();
};

} // namespace Quorel::UI::Components
