/*
 * Turns a position in quarter notes into a bar and beat text with dimmed leading zeros.
 * setPosition compares the position and the transport's present metre with those last shown, has
 * barAndBeat work out the numbers, builds the styled text and then remembers what it was built
 * from. paint merely draws the stored text.
 */
#include "ui/shell/TransportLabelComponent.h"

#include "ui/style/Fonts.h"
#include "ui/style/TooltipTexts.h"

#include <cmath>
#include <limits>

namespace Quorel::UI::Components
{
namespace
{
// The tolerance grows with the values, as the steps between floats do: near 100 it is about
// 0.000012. The first test covers two values at or next to zero, where the relative tolerance
// shrinks to nothing.
bool nearlyEqual (float a, float b)
{
    const float difference = std::abs (a - b);
    return difference < std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}
} // namespace

TransportLabelComponent::TransportLabelComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse)
{
    text.setJustification (juce::Justification::centredLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    setTooltip (Style::Tooltips::Header::position);
}

std::optional<std::pair<juce::String, juce::String>>
TransportLabelComponent::barAndBeat (float quarterNotes, int numerator, int denominator)
{
    if (numerator <= 0)
        return std::nullopt;

    // Example in 6/8: 10 quarter notes are 8 * 10 / 4 = 20 eighths; 20 mod 6 + 1 gives beat 3, and
    // floor (20 / 6) + 1 gives bar 4.
    const float beats = std::floor ((float) denominator * quarterNotes * 0.25f);
    const float beat = std::fmod (beats, (float) numerator) + 1.0f;
    const float bar = std::floor (beats / (float) numerator) + 1.0f;
    return std::make_pair (juce::String ((juce::int64) bar), juce::String ((juce::int64) beat));
}

void TransportLabelComponent::setPosition (float quarterNotes)
{
    const auto metre = processor.getTransport().getTimeSignature();

    if (metre.numerator == lastNumerator && metre.denominator == lastDenominator
        && nearlyEqual (quarterNotes, lastPosition))
        return;

    const auto parts = barAndBeat (quarterNotes, metre.numerator, metre.denominator);

    // The old text and the remembered values both stay, so the next call tries again.
    if (!parts)
        return;

    const auto& [barText, beatText] = *parts;
    // Bar 4 gets two zeros and bar 120 none; a longer number is shown in full.
    const auto zeros = juce::String::repeatedString ("0", 3 - juce::jmin (barText.length(), 3));

    text.clear();
    if (zeros.isNotEmpty())
        text.append (zeros, Style::getInterSemiBoldTypeface().withPointHeight (15.0f).withExtraKerningFactor (0.1f),
                     juce::Colours::white.withAlpha (0.2f));
    text.append (barText + "." + beatText,
                 Style::getInterMediumTypeface().withPointHeight (15.0f).withExtraKerningFactor (0.1f),
                 juce::Colours::white.withAlpha (0.45f));

    lastPosition = quarterNotes;
    lastNumerator = metre.numerator;
    lastDenominator = metre.denominator;
    repaint();
}

void TransportLabelComponent::paint (juce::Graphics& g) { text.draw (g, getLocalBounds().toFloat()); }

} // namespace Quorel::UI::Components
