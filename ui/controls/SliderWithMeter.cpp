/*
 * Implements a fader whose track is a two-channel level meter. A repeating timer polls the levels
 * and asks for a repaint when they move, and paint then reads them afresh, converts them to
 * decibels and fills the matching part of each bar. The bars and their gradient are computed in
 * resized, so painting depends on a layout having happened. A second, separate timer callback
 * serves the value label.
 */
#include "ui/controls/SliderWithMeter.h"

#include "ui/style/StyleConstants.h"

#include <cmath>

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

SliderWithMeter::SliderWithMeter (const juce::String& name, bool isVertical, float minDecibels, float maxDecibels) :
    LabelledSlider (name), vertical (isVertical), meterRange (minDecibels, maxDecibels, 0.01f, 1.0f)
{
    setName (name);
    setSliderStyle (vertical ? LinearVertical : LinearHorizontal);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setSliderSnapsToMousePosition (false);
    // An opaque component promises to cover its whole area, which paint keeps by filling the local
    // bounds first.
    setOpaque (true);
    setPaintingIsUnclipped (true);
    juce::MultiTimer::startTimer (meterTimerId, meterIntervalMs);
}

SliderWithMeter::~SliderWithMeter() { juce::MultiTimer::stopTimer (meterTimerId); }

float SliderWithMeter::getShownLevel (int channel) const
{
    if (!isEnabled())
        return 0.0f;

    if (levelSource)
        return levelSource (channel);

    return channel == 0 ? 0.5f : 0.4f;
}

float SliderWithMeter::levelProportion (float level) const
{
    // Silence has no logarithm, so zero and negative levels count as -100 dB. A level of 0.5 is
    // about -6 dB, which in a range of -60 to 0 dB fills 0.9 of the bar. Levels outside the range
    // are held at its ends.
    const float decibels = level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;
    return meterRange.convertTo0to1 (juce::jlimit (meterRange.start, meterRange.end, decibels));
}

juce::Rectangle<float> SliderWithMeter::getFilledBar (int channel, float level) const
{
    const auto bar = getMeterBar (channel);
    const float p = levelProportion (level);

    // A vertical bar grows from the bottom, so its top edge moves with the level: at p = 0.25 it
    // starts 65.25 pixels down and is 21.75 high. A horizontal one grows from the left.
    if (vertical)
        return {bar.getX(), bar.getY() + (1.0f - p) * meterLength, 2.0f,
                juce::jmax (0.0f, meterLength - (1.0f - p) * meterLength)};

    return {bar.getX(), bar.getY(), juce::jmax (0.0f, p * meterLength), 2.0f};
}

void SliderWithMeter::resized()
{
    // The base goes first, so that the slider's own layout is current before the track length is
    // taken.
    juce::Slider::resized();
    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds;
    const int length = vertical ? area.getHeight() : area.getWidth();
    setDragSensitivities (length, 3 * length);

    const auto bounds = getLocalBounds().toFloat();

    if (vertical)
    {
        // Two touching bars of 2 pixels make a strip 4 wide, centred in the fader: a width of 30
        // puts it at x = 13.
        const float mx = bounds.getX() + (bounds.getWidth() - 4.0f) / 2.0f;
        const float my = bounds.getY() + (bounds.getHeight() - meterLength) / 2.0f;
        meterBars[0] = {mx, my, 2.0f, meterLength};
        meterBars[1] = {mx + 2.0f, my, 2.0f, meterLength};
        // The gradient spans the full bar, not the filled part, so a given height keeps its colour
        // whatever the level. Here it runs downwards from red, and the lower half is plain green.
        meterGradient =
            juce::ColourGradient (Colours::meterRed, mx, my, Colours::meterGreen, mx, my + meterLength, false);
        meterGradient.addColour (0.25, Colours::meterYellow);
        meterGradient.addColour (0.5, Colours::meterGreen);
    }
    else
    {
        const float mx = bounds.getX() + (bounds.getWidth() - meterLength) / 2.0f;
        const float my = bounds.getY() + (bounds.getHeight() - 4.0f) / 2.0f;
        meterBars[0] = {mx, my, meterLength, 2.0f};
        meterBars[1] = {mx, my + 2.0f, meterLength, 2.0f};
        meterGradient =
            juce::ColourGradient (Colours::meterGreen, mx, my, Colours::meterRed, mx + meterLength, my, false);
        meterGradient.addColour (0.25, Colours::meterYellow);
        meterGradient.addColour (0.5, Colours::meterRed);
    }
}

void SliderWithMeter::paint (juce::Graphics& g)
{
    // Painting is not clipped to the fader: fill only its own bounds.
    g.setColour (vertical ? Colours::panelBackground : Colours::controlBackground);
    g.fillRect (getLocalBounds());

    const float shown[2] = {getShownLevel (0), getShownLevel (1)};
    const auto strip = meterBars[0].getUnion (meterBars[1]);

    {
        // The rounded clip shapes the ends of both the track and the square-cornered fills. It
        // must end with this block, or the slider drawn afterwards would be cut to the strip.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (strip, 2.0f);
        g.reduceClipRegion (rounded);
        g.setColour (Colours::whiteAt (0.2f));
        g.fillRect (strip);
        g.setGradientFill (meterGradient);

        for (int channel = 0; channel < 2; ++channel)
            g.fillRect (getFilledBar (channel, shown[channel]));
    }

    // Drawn last, so that the thumb lies over the meter.
    juce::Slider::paint (g);
}

void SliderWithMeter::valueChanged()
{
    if (auto* bound = getAttachment())
    {
        // An empty result leaves the text as it was.
        if (auto text = faderValueText (bound->getParamData(), getValue()))
            setValueText (*text);
    }
    else
    {
        setValueText (juce::String (getValue(), 1));
    }
}

void SliderWithMeter::timerCallback (int timerId)
{
    if (timerId != meterTimerId)
        return;

    // Starting from the stored levels means that without a source nothing changes and no repaint
    // is requested. Disabling a fader with a signal drops both levels to 0, which costs one
    // repaint.
    float next[2] = {levels[0], levels[1]};

    if (levelSource)
        for (int channel = 0; channel < 2; ++channel)
            next[channel] = levelSource (channel);

    if (!isEnabled())
        next[0] = next[1] = 0.0f;

    const bool changed =
        !juce::approximatelyEqual (next[0], levels[0]) || !juce::approximatelyEqual (next[1], levels[1]);
    levels[0] = next[0];
    levels[1] = next[1];

    if (changed)
        repaint();
}

void SliderWithMeter::timerCallback()
{
    // This override replaces the label emitter's callback, so it has to pass the tick on for the
    // emitter's timed work to go on.
    Utility::ControlAttachedLabelEmitter::timerCallback();
    repaint();
}

} // namespace Quorel::UI::Components
