#pragma once

#include "playback/Transport.h"
#include "sequencer/observers/ScopedObserver.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Utility
{

/** value / multiple rounded to the nearest integer (halves away from zero), times multiple; the
    value itself when multiple is 0. */
double roundToMultiple (double value, double multiple);

/** The tick-to-pixel mapping, zoom and grid snapping of one horizontal timeline. A step is a bar of
    the transport's metre, or the chord-preview duration when stepFromDivision is set. The grid is
    read from "grid_size" at every call. Message thread. */
class ITimeline : public ::Quorel::Playback::Transport::Observer
{
public:
    ITimeline (Plugin::PluginAudioProcessor& processor, int stepWidth, float extraSteps, bool stepFromDivision);
    ~ITimeline() override;

    /** The length of the shown content in ticks. */
    virtual double getLengthInTicks() = 0;
    /** The mapping changed (zoom or metre): the view lays out its items again. */
    virtual void timelineChanged (bool) = 0;
    /** Called after timelineChanged when the metre changes. */
    virtual void refreshLayout() {}

    void onTimeSignatureChanged (int numerator, int denominator) override;

    double getTicksPerStep() const;
    /** The pixels of one step: always a whole number. */
    float getStepWidth() const;
    /** The ticks of one cell of the drawn grid. */
    double getGridTicks() const;
    double getGridCellTicks() const;

    float ticksToX (double ticks) const;
    int ticksToXRounded (double ticks) const;
    double xToTicks (float x) const;
    double xToTicks (int x) const { return xToTicks ((float) x); }

    /** x moved to the nearest grid line; a tie goes to the upper line. */
    float snapXToGrid (float x) const;
    double xToSnappedTicks (float x) const;
    double xToSnappedTime (float x, double unit) const { return xToSnappedTicks (x) / unit; }
    /** Ticks rounded to the cell of the drawn grid, so a snapped x and its ticks agree in every metre. */
    double roundTicksToGrid (double ticks) const;

    double getTotalTicks();
    float getTotalWidth (float minimumWidth);

    float getZoom() const noexcept { return zoom; }
    void setZoom (float newZoom);
    /** Zooms so that the whole content (at least 20 pixels of it) fills the width (at least 100). */
    void zoomToFit (float width);

    Plugin::PluginAudioProcessor& getProcessor() const noexcept { return processor; }
    int getNumerator() const noexcept { return numerator; }
    int getDenominator() const noexcept { return denominator; }

protected:
    Plugin::PluginAudioProcessor& processor;

private:
    float getGridPower() const;
    /** The grid cell in steps: 2^g whole notes, or one step (a bar) at g = 0. */
    float getGridFactor() const;
    bool isDegenerate() const noexcept;

    Core::Sequencer::ScopedObserver<ITimeline, ::Quorel::Playback::Transport> transportRegistration;
    float stepWidth;
    float zoom = 1.0f;
    float extraSteps;
    bool stepFromDivision;
    float ticksPerQuarter = 960.0f;
    int numerator = 4;
    int denominator = 4;
};

} // namespace Quorel::UI::Utility
