#pragma once

#include "ui/timeline/ITimelineItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Layout
{
/** The bar ruler above the piano roll; a click moves the transport to the nearest grid line.
    Message thread. */
class MIDITimelineComponent : public juce::Component, public Utility::ITimelineItem
{
public:
    MIDITimelineComponent (Plugin::PluginAudioProcessor& processor, Utility::ITimeline& timeline);

    /** Every bar is labelled when a bar is wider than 50 pixels, else every n-th. */
    int getLabelStep() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    Plugin::PluginAudioProcessor& processor;
};
} // namespace Quorel::UI::Layout
