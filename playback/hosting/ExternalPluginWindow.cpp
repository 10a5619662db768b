#include "playback/hosting/ExternalPluginWindow.h"

namespace pluginmanager
{

ExternalPluginWindow::ExternalPluginWindow (const juce::String& title, juce::AudioProcessorEditor* editor) :
    juce::DocumentWindow (title, juce::Colour (0xff403643), minimiseButton | closeButton, false)
{
    // Both settings recreate the window's peer once it is on the desktop, and some plug-in UIs do
    // not survive that, so they come first.
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setColour (juce::DocumentWindow::textColourId, juce::Colour (0xffffffff));
    setContentOwned (editor, true);
    addToDesktop();
}

ExternalPluginWindow::~ExternalPluginWindow() { clearContentComponent(); }

void ExternalPluginWindow::closeButtonPressed() { setVisible (false); }

bool ExternalPluginWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        closeButtonPressed();
    return false;
}

} // namespace pluginmanager
