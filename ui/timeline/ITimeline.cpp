/*
 * Converts between ticks and pixels and snaps positions to the grid. The conversions rest on the
 * ticks of a step and its zoomed width; the grid size is read at each call as an exponent of 2.
 * The metre is copied from the transport and updated by onTimeSignatureChanged. Zoom and metre
 * changes end in timelineChanged, where the derived view lays out again.
 */
#include "ui/timeline/ITimeline.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"

#include <cmath>

namespace Quorel::UI::Utility
{

double roundToMultiple (double value, double multiple)
{
    if (multiple == 0.0)
        return value;

    return std::round (value / multiple) * multiple;
}

ITimeline::ITimeline (Plugin::PluginAudioProcessor& processorToUse, int stepWidthInPixels, float extra,
                      bool fromDivision) :
    processor (processorToUse),
    transportRegistration (this, &processorToUse.getTransport()), stepWidth ((float) stepWidthInPixels),
    extraSteps (extra), stepFromDivision (fromDivision)
{
    const auto signature = processor.getTransport().getTimeSignature();
    numerator = signature.numerator;
    denominator = signature.denominator;
}

ITimeline::~ITimeline() = default;

void ITimeline::onTimeSignatureChanged (int newNumerator, int newDenominator)
{
    numerator = newNumerator;
    denominator = newDenominator;
    // The new metre must be stored first, since a layout made in these calls converts with it.
    timelineChanged (true);
    refreshLayout();
}

// A zero in one of these would make the conversions divide by zero or lose their meaning, so they
// return 0 instead.
bool ITimeline::isDegenerate() const noexcept
{
    return ticksPerQuarter == 0.0f || stepWidth == 0.0f || numerator == 0 || denominator == 0;
}

float ITimeline::getGridPower() const
{
    return std::pow (2.0f, processor.getParameterManager().getValue (Plugin::ParameterIds::gridSize));
}

float ITimeline::getGridFactor() const
{
    const float g = processor.getParameterManager().getValue (Plugin::ParameterIds::gridSize);

    if (g == 0.0f || numerator == 0)
        return 1.0f;

    // In 3/4 with g = -2 this is 1/4 * 4/3 * 1 = 1/3, a quarter note as a share of the bar.
    return std::pow (2.0f, g) * (4.0f / (float) numerator) * ((float) denominator * 0.25f);
}

double ITimeline::getTicksPerStep() const
{
    if (stepFromDivision)
        return (double) ticksPerQuarter * processor.getChordPreviewDurationBeats();

    if (denominator == 0)
        return 0.0;

    // A 6/8 bar gives 4/8 * 960 * 6 = 2880 ticks.
    return (double) ((4.0f / (float) denominator) * ticksPerQuarter * (float) numerator);
}

float ITimeline::getStepWidth() const { return std::round (zoom * stepWidth); }

double ITimeline::getGridTicks() const
{
    const double g = processor.getParameterManager().getValue (Plugin::ParameterIds::gridSize);

    if (g == 0.0 || numerator == 0)
        return getTicksPerStep();

    // In double, so that a third of a bar is exact and halves round away from zero.
    return getTicksPerStep() * std::pow (2.0, g) * (double) denominator / (double) numerator;
}

double ITimeline::getGridCellTicks() const { return xToTicks (getStepWidth() * getGridPower()); }

float ITimeline::ticksToX (double ticks) const
{
    if (isDegenerate())
        return 0.0f;

    // The step is rounded to whole pixels before scaling: a width of 33 at zoom 1.5 is 49.5, so 50
    // pixels.
    return std::round (stepWidth * zoom) / (float) getTicksPerStep() * (float) ticks;
}

int ITimeline::ticksToXRounded (double ticks) const { return (int) std::lround (ticksToX (ticks)); }

double ITimeline::xToTicks (float x) const
{
    if (isDegenerate())
        return 0.0;

    return getTicksPerStep() / ((double) zoom * (double) stepWidth) * (double) std::max (x, 0.0f);
}

float ITimeline::snapXToGrid (float x) const
{
    const float cell = std::round (zoom * stepWidth) * getGridFactor();

    if (cell == 0.0f)
        return x;

    // With a cell of 50, x = 74 goes to 50 and x = 75 to 100.
    const float q = x / cell;
    const float lower = std::floor (q) * cell;
    const float upper = std::ceil (q) * cell;
    return std::abs (x - lower) < std::abs (upper - x) ? lower : upper;
}

// The conversion back from pixels can miss the grid tick, so the result is rounded again to a
// multiple of getGridTicks.
double ITimeline::xToSnappedTicks (float x) const { return roundTicksToGrid (xToTicks (snapXToGrid (x))); }

double ITimeline::roundTicksToGrid (double ticks) const { return roundToMultiple (ticks, getGridTicks()); }

double ITimeline::getTotalTicks() { return getLengthInTicks() + getTicksPerStep() * (double) extraSteps; }

float ITimeline::getTotalWidth (float minimumWidth) { return std::max (ticksToX (getTotalTicks()), minimumWidth); }

void ITimeline::setZoom (float newZoom)
{
    zoom = newZoom;
    timelineChanged (true);
}

void ITimeline::zoomToFit (float width)
{
    const float w = std::max (width, 100.0f);
    // The content must be measured at zoom 1 for the ratio to be the zoom itself: 800 pixels over
    // a content of 400 gives 2.
    zoom = 1.0f;
    const float content = std::max (ticksToX (getTotalTicks()), 20.0f);

    if (content > 0.0f)
        zoom = w / content;

    timelineChanged (true);
}

} // namespace Quorel::UI::Utility
