#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Standalone
{

/** Keeps the window's input from waiting in the X library's queue.

    The framework reads X events only when the display's connection has data to read. A paint that
    looks for its completion reads whatever else the server sent, a click or a close request
    among it, into the library's queue; with nothing more to read, those events wait there until
    the next one arrives (on a loaded machine, a click seems lost until the pointer moves again).
    While events are queued, this sends the window an empty message of its own, which wakes the
    reading up so that it takes the queued events with it. */
class QueuedEventWaker : private juce::Timer
{
public:
    /** Looks after the given window's events from now on; it must outlive this. */
    explicit QueuedEventWaker (juce::Component& window);
    ~QueuedEventWaker() override;

private:
    void timerCallback() override;

    juce::Component& window;
};

} // namespace Quorel::Standalone
