#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <iostream>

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

/** A modal window (an alert, a dialog) that a test leaves open takes the input of the tests after it
    in the same process. Each test must close what it opens: one that does not is named, its windows
    are closed, and the run fails. */
class ModalWindowCheck : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd (const ::testing::TestInfo& test) override
    {
        if (juce::Component::getNumCurrentlyModalComponents() == 0)
            return;

        ++leaks;
        std::cerr << "error: " << test.test_suite_name() << "." << test.name() << " left "
                  << juce::Component::getNumCurrentlyModalComponents() << " modal window(s) open" << std::endl;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    int leaks = 0;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installNonFatalXErrorHandler();
    // Brings up the message manager so models that post to the message thread run headless.
    juce::ScopedJuceInitialiser_GUI juce;
    auto* modalCheck = new ModalWindowCheck();
    ::testing::UnitTest::GetInstance()->listeners().Append (modalCheck);
    const int result = RUN_ALL_TESTS();
    return result != 0 || modalCheck->leaks > 0 ? 1 : 0;
}
