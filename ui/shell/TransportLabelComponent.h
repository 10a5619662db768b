#pragma once

#include "processor/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The playback position as bars and beats ("004.2"), the bar number padded to three digits with
    dimmed zeros. */
class TransportLabelComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit TransportLabelComponent (Plugin::PluginAudioProcessor& processor);

    /** Shows the position (in quarter notes) in the transport's metre; repaints only on a change. */
    void setPosition (float quarterNotes);

    /** The bar and beat text of a position, without the padding zeros; a metre whose numerator is
        not positive gives nothing. */
    static std::optional<std::pair<juce::String, juce::String>> barAndBeat (float quarterNotes, int numerator,
                                                                            int denominator);

    const juce::AttributedString& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    Plugin::PluginAudioProcessor& processor;
    juce::AttributedString text;
    float lastPosition = -1.0f;
    int lastNumerator = 0, lastDenominator = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportLabelComponent)
};

} // namespace Quorel::UI::Components
