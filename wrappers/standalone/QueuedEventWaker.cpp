// The framework's X window system and its X library calls, for reading the event queue.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/standalone/QueuedEventWaker.h"

namespace Quorel::Standalone
{

QueuedEventWaker::QueuedEventWaker (juce::Component& windowToWake) : window (windowToWake)
{
#if JUCE_LINUX
    startTimer (50);
#endif
}

QueuedEventWaker::~QueuedEventWaker() { stopTimer(); }

void QueuedEventWaker::timerCallback()
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();
    if (system == nullptr || system->getDisplay() == nullptr || peer == nullptr)
        return;

    auto* display = system->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    // A client message of no type: the window ignores it, but its arrival makes the connection
    // readable, and the framework then takes every queued event.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = 0;
    event.xclient.format = 32;
    x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x.xFlush (display);
#endif
}

} // namespace Quorel::Standalone
