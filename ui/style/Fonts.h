#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Quorel::UI::Style
{

/** Fonts on the embedded typefaces. Each typeface is made once from its bytes and shared by
    every later call; set the size with juce::Font::withPointHeight. Message thread. */
juce::Font getInterRegularTypeface();
juce::Font getInterMediumTypeface();
juce::Font getInterSemiBoldTypeface();
juce::Font getNotoMusicTypeface();

} // namespace Quorel::UI::Style
