#pragma once

#include "processor/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Testing
{

/** A synthetic left-button event on the component at a position in its coordinates. */
inline juce::MouseEvent mouse (juce::Component& component, juce::Point<float> position, juce::ModifierKeys extra = {},
                               juce::Point<float> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, downPosition, now, clicks, position != downPosition);
}

inline const juce::ModifierKeys shift {juce::ModifierKeys::shiftModifier};

/** Lets posted calls and timers run for a bounded time. */
inline void drainMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** What the host sees of one of the processor's host parameters. */
struct HostParameterView : juce::AudioProcessorParameter::Listener
{
    HostParameterView (Plugin::PluginAudioProcessor& processor, const juce::String& id) :
        parameter (processor.getParameterManager().getHostParameter (id))
    {
        parameter->addListener (this);
    }

    ~HostParameterView() override { parameter->removeListener (this); }

    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { gestures.add (starting ? "begin" : "end"); }

    juce::RangedAudioParameter* parameter;
    int values = 0;
    juce::StringArray gestures;
};

} // namespace Quorel::UI::Testing
