/*
 * Polls the processor's output levels on a timer and paints them as two horizontal bars.
 * timerCallback stores a changed pair and asks for a repaint, resized places the bars, and paint
 * turns each level into a filled width through levelFraction. A disabled meter goes on polling but
 * paints both levels as 0.
 */
#include "ui/controls/OutputMeterComponent.h"

#include "ui/style/StyleConstants.h"

#include <cmath>

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

OutputMeterComponent::OutputMeterComponent (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    // Unclipped painting obliges paint to stay inside the component's bounds.
    setPaintingIsUnclipped (true);
    startTimerHz (refreshRateHz);
}

OutputMeterComponent::~OutputMeterComponent() { stopTimer(); }

float OutputMeterComponent::levelFraction (float level) const
{
    // Zero is kept away from log10, which would give minus infinity. A level of 1 is 0 dB and
    // fills 60 / 66, about 0.91 of the bar.
    const float decibels = level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    return decibelRange.convertTo0to1 (juce::jlimit (-60.0f, 6.0f, decibels));
}

void OutputMeterComponent::timerCallback()
{
    float left = 0.0f, right = 0.0f;
    processor.getOutputLevels (left, right);

    if (!juce::approximatelyEqual (left, leftLevel) || !juce::approximatelyEqual (right, rightLevel))
    {
        leftLevel = left;
        rightLevel = right;
        repaint();
    }
}

void OutputMeterComponent::resized()
{
    auto area = getLocalBounds().toFloat();
    area = area.withTrimmedTop (3.0f).withTrimmedBottom (3.0f);
    const float h = (float) getHeight();
    // At a height of 15 the bars cover 3 to 6 and 9 to 12; at 10 the left bar keeps 3 pixels and
    // the right one gets the 1 that remains.
    leftBar = area.removeFromTop (juce::jmax (0.0f, juce::jmin (3.0f, h - 6.0f)));
    rightBar = area.removeFromBottom (juce::jmin (3.0f, area.getHeight()));
}

void OutputMeterComponent::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const float levels[2] = {enabled ? leftLevel : 0.0f, enabled ? rightLevel : 0.0f};
    const juce::Rectangle<float> bars[2] = {leftBar, rightBar};

    g.setColour (Colours::whiteAt (0.25f));
    for (const auto& bar : bars)
        g.fillRoundedRectangle (bar, 1.0f);

    g.setColour (Colours::whiteAt (0.8f));
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& bar = bars[channel];
        const juce::Graphics::ScopedSaveState saved (g);
        // The full bar is drawn through a narrower clip, so its left corners stay round and the
        // level ends in a straight edge. The saved state restores the clip for the next channel.
        g.reduceClipRegion (juce::roundToInt (bar.getX()), juce::roundToInt (bar.getY()),
                            juce::roundToInt (juce::jmax (bar.getWidth() * levelFraction (levels[channel]), 0.0f)),
                            juce::roundToInt (bar.getHeight()));
        g.fillRoundedRectangle (bar, 1.0f);
    }
}

} // namespace Quorel::UI::Components
