#pragma once

#include "playback/Transport.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/timeline/ITimelineItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <utility>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The bar ruler above a timeline: bar numbers, beat ticks that follow the zoom, and the
    transport's loop area with a handle at each end. Dragging a handle moves that loop point,
    dragging inside the loop moves the loop, and a click sets the play position. Style 1 (the
    arranger) fills its background; style 0 (the main-track panel) draws a slimmer band in lighter
    bar lines. Message thread. */
class TrackViewTimeline : public juce::Component,
                          public Utility::ITimelineItem,
                          public ::Quorel::Playback::Transport::Observer,
                          public juce::SettableTooltipClient
{
public:
    TrackViewTimeline (Utility::ITimeline* timeline, Plugin::PluginAudioProcessor& processor);

    void setStyle (int newStyle);
    int getStyle() const noexcept { return style; }
    bool isInLoopArea (int x) const;
    /** The start handle and the end handle. */
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> getLoopHandles() const;
    int getDragMode() const noexcept { return dragMode; }

    /** Bars between two numbered bars: whole bars are skipped at small zooms. */
    int getLabelEvery() const;
    /** Ticks drawn per beat: 4, 2, 1 or 0 (none) from the zoom. */
    int getSubdivisions() const;

    void onLoopPointsChanged (::Quorel::Playback::Transport::LoopRange loop) override;
    void onLoopingChanged (bool shouldLoop) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;

    static constexpr const char* startHandleTooltip = "Adjust the loop start point";
    static constexpr const char* endHandleTooltip = "Adjust the loop end point";

private:
    juce::Rectangle<float> getBand() const;
    void setLoop (double startTicks, double endTicks);

    Core::Sequencer::ScopedObserver<::Quorel::Playback::Transport::Observer, ::Quorel::Playback::Transport>
        transportObserver;
    float loopStart = 0.0f, loopEnd = 0.0f;
    Plugin::PluginAudioProcessor* processor;
    int dragMode = 3;
    float dragStartX = 0.0f, dragEndX = 0.0f;
    bool looping = false;
    int style = 1;
    juce::Image handleImage;
};

} // namespace Quorel::UI::Components
