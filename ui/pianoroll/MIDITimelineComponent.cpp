/*
 * Draws bar, beat and sixteenth marks along a timeline and turns clicks into transport positions.
 * Both directions go through the shared timeline: paint converts ticks to pixels, mouseUp converts
 * pixels to ticks. Both return early while there is no timeline.
 */
#include "ui/pianoroll/MIDITimelineComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/style/Fonts.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Layout
{
namespace
{
constexpr juce::uint32 barLineColour = 0xFF595959;
constexpr juce::uint32 sixteenthColour = 0xFF404040;
} // namespace

MIDITimelineComponent::MIDITimelineComponent (Plugin::PluginAudioProcessor& owner, Utility::ITimeline& editorTimeline) :
    Utility::ITimelineItem (editorTimeline), processor (owner)
{
}

// Needs a timeline, which paint checks first. A step of 120 pixels gives 0 + 1 = 1, one of 20
// gives 2 + 1 = 3; the floor of 1 pixel avoids a division by zero and caps the result at 51.
int MIDITimelineComponent::getLabelStep() const
{
    return (int) std::floor (50.0f / std::max (1.0f, timeline->getStepWidth())) + 1;
}

void MIDITimelineComponent::mouseUp (const juce::MouseEvent& event)
{
    if (event.mouseWasDraggedSinceMouseDown() || timeline == nullptr)
        return;

    // Rounding comes before the int cast, so 1919.9999 becomes 1920 and not 1919. The cast binds
    // to ticks alone, so the division keeps its fraction: 2400 / 960.0 = 2.5.
    const auto ticks = std::round (timeline->xToTicks (timeline->snapXToGrid (event.position.x)));
    processor.getTransport().setTransportPosition ((int) ticks / 960.0);
}

void MIDITimelineComponent::paint (juce::Graphics& g)
{
    if (timeline == nullptr)
        return;

    g.fillAll (juce::Colour (0xFF1F1F1F));

    const double barTicks = timeline->getTicksPerStep();

    // The bar count below divides by this value.
    if (barTicks <= 0.0)
        return;

    const float height = (float) getHeight();
    // Rounded up so that a bar cut off at the right edge is still drawn: 3.2 bars give 4.
    const int bars = (int) std::lround (std::ceil (timeline->xToTicks ((float) getWidth()) / barTicks));
    const int numerator = std::max (1, timeline->getNumerator());
    const double beatTicks = barTicks / numerator;
    const double sixteenthTicks = beatTicks * 0.25;
    const int labelStep = getLabelStep();
    const auto font = Style::getInterMediumTypeface().withPointHeight (10.0f).withExtraKerningFactor (0.03f);
    g.setFont (font);

    for (int bar = 0; bar < bars; bar += labelStep)
    {
        const double barStart = bar * barTicks;
        // Whole pixels keep the one-pixel line sharp instead of spreading it over two columns.
        const float x = (float) juce::roundToInt (timeline->ticksToX (barStart));
        g.setColour (juce::Colour (barLineColour));
        g.fillRect (x, 0.0f, 1.0f, height);
        g.drawText (juce::String (bar + 1), juce::Rectangle<float> (x + 7.0f, 0.0f, 20.0f, height),
                    juce::Justification::centredLeft, false);

        // Once bar labels are skipped, the beat and sixteenth marks are left out too.
        if (labelStep != 1)
            continue;

        for (int beat = 0; beat < numerator; ++beat)
        {
            const float beatX = (float) juce::roundToInt (timeline->ticksToX (barStart + beat * beatTicks));

            if (beat > 0)
            {
                g.setColour (juce::Colour (barLineColour));
                g.fillRect (beatX, height * 0.5f, 1.0f, height * 0.5f);
            }

            // Labels every second beat after the first: with four beats only index 2 qualifies,
            // shown as 1.3 in the first bar. It uses the colour set just above.
            if (beat > 0 && beat % 2 == 0)
                g.drawText (juce::String (bar + 1) + "." + juce::String (beat + 1),
                            juce::Rectangle<float> (beatX + 7.0f, 0.0f, timeline->ticksToX (beatTicks) - 7.0f, height),
                            juce::Justification::centredLeft, false);

            g.setColour (juce::Colour (sixteenthColour));

            for (int sixteenth = 1; sixteenth <= 3; ++sixteenth)
                g.fillRect ((float) juce::roundToInt (
                                timeline->ticksToX (barStart + beat * beatTicks + sixteenth * sixteenthTicks)),
                            height * 0.75f, 1.0f, height * 0.25f);
        }
    }
}
} // namespace Quorel::UI::Layout
