#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace
{
// Hosts keep X errors non-fatal: a hosted plug-in's editor may ask about a window the server has
// just destroyed. Without an application object the framework leaves Xlib's default handler, which
// ends the process, so the tests install a quiet one as a host does.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

void installNonFatalXErrorHandler()
{
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<decltype (&XSetErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler (ignoreXError);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installNonFatalXErrorHandler();
    // Brings up the message manager so models that post to the message thread run headless.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
