#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The small marks of the instrument panel, drawn as vector shapes stretched into a box. */
class InstrumentIcons
{
public:
    InstrumentIcons() = delete;

    /** A closed padlock: a key remapped by keys lock. */
    static void drawPadlock (juce::Graphics&, juce::Rectangle<float> box, juce::Colour colour);
    /** A diagonal cross: a key blocked by keys lock. */
    static void drawCross (juce::Graphics&, juce::Rectangle<float> box, juce::Colour colour);
    /** Two interlocked links: a key bound to a chord. */
    static void drawChainLink (juce::Graphics&, juce::Rectangle<float> box, juce::Colour colour);

    /** The guitar tools strip's artwork, drawn at twice the box size. */
    static juce::Image chordChartIcon (bool on);
    static juce::Image gearIcon (bool on);
    static juce::Image stripBackground();

    /** The box of the given size centred in an area. */
    static juce::Rectangle<float> centredBox (juce::Rectangle<float> area, float width, float height);
};

} // namespace Quorel::UI::Components
