// Google Test comes before the X headers, whose macros (None, Bool) its own names would meet.
#include <gtest/gtest.h>

// The framework's X window system, to send the window what a window manager sends it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/standalone/QueuedEventWaker.h"

namespace Quorel::Standalone
{
namespace
{

class ClosingWindow : public juce::DocumentWindow
{
public:
    ClosingWindow() : juce::DocumentWindow ("Queued events", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setSize (200, 100);
        setVisible (true);
    }

    void closeButtonPressed() override { closed = true; }

    bool closed = false;
};

/** Sends the window the close request a window manager sends, then makes a round trip to the
    server, which reads the request into the X library's queue, as a paint's wait for its
    completion does. */
void queueCloseRequest (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window.getPeer()->getNativeHandle();
    event.xclient.message_type = x.xInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x.xInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x.xSync (display, False);
}

bool closesWithin (const ClosingWindow& window, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!window.closed && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return window.closed;
}

TEST (QueuedEventWaker, ACloseRequestReadIntoTheQueueIsHandledWithoutAnotherEvent)
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    ClosingWindow window;
    QueuedEventWaker waker (window);
    // The window is mapped and drawn first, so that no event of its own comes after the request.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    ASSERT_FALSE (window.closed);

    queueCloseRequest (window);
    EXPECT_TRUE (closesWithin (window, 10000)) << "the close request stays in the queue";
}

} // namespace
} // namespace Quorel::Standalone
