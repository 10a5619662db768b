/*
 * Switches listeners between a control's name and its value text. Beginning a display shows the
 * value and starts the timer; ending it only clears a flag, and the next tick brings the name
 * back.
 */
#include "ui/widgets/ControlAttachedLabelEmitter.h"

namespace Quorel::UI::Utility
{

ControlAttachedLabelEmitter::ControlAttachedLabelEmitter (const juce::String& name, float holdTimeMs) :
    holdTime (holdTimeMs), controlName (name), currentText (name)
{
}

ControlAttachedLabelEmitter::~ControlAttachedLabelEmitter() { stopTimer(); }

void ControlAttachedLabelEmitter::addListener (Listener* listener)
{
    if (listener == nullptr || listeners.contains (listener))
        return;

    listeners.add (listener);
    listener->controlLabelTextChanged (showingValue ? currentText : controlName);
}

void ControlAttachedLabelEmitter::removeListener (Listener* listener) { listeners.removeAllInstancesOf (listener); }

void ControlAttachedLabelEmitter::beginValueDisplay()
{
    showingValue = true;
    tell (currentText);
    startTimer ((int) holdTime);
}

void ControlAttachedLabelEmitter::setValueText (const juce::String& text)
{
    // Text set while idle is kept silently and appears at the next beginValueDisplay.
    currentText = text;

    if (showingValue)
        tell (currentText);
}

void ControlAttachedLabelEmitter::endValueDisplay()
{
    showingValue = false;

    // A timer still running from beginValueDisplay isn't restarted. With a 1000 ms hold, work from
    // 0 to 1300 ms brings the name back at 2000 ms.
    if (!isTimerRunning())
        startTimer ((int) holdTime);
}

void ControlAttachedLabelEmitter::timerCallback()
{
    // The timer keeps ticking while the value is shown, so a later end finds it running.
    if (showingValue)
        return;

    stopTimer();
    tell (controlName);
}

void ControlAttachedLabelEmitter::applyTypedValue (const juce::String&) {}

void ControlAttachedLabelEmitter::tell (const juce::String& text)
{
    // A copy, so that a listener may remove itself while being told.
    for (auto* listener : juce::Array<Listener*> (listeners))
        if (listeners.contains (listener))
            listener->controlLabelTextChanged (text);
}

} // namespace Quorel::UI::Utility
