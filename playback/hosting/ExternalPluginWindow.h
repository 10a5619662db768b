#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace pluginmanager
{

/** The window that shows a hosted plug-in's editor; it owns the editor, so the editor goes with it.

    Closing it (button or Escape) only hides it, so showing the editor again reuses the window.
*/
class ExternalPluginWindow : public juce::DocumentWindow
{
public:
    ExternalPluginWindow (const juce::String& title, juce::AudioProcessorEditor* editor);
    ~ExternalPluginWindow() override;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    JUCE_DECLARE_NON_COPYABLE (ExternalPluginWindow)
};

} // namespace pluginmanager
