#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The single-line text field of the dialogs: a pill frame and a placeholder that shows while the
    field is empty and unfocused. */
class TextEditor : public juce::TextEditor
{
public:
    TextEditor (const juce::String& name, const juce::String& placeholder);

    void paintOverChildren (juce::Graphics&) override;

private:
    const juce::String placeholder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditor)
};

} // namespace Quorel::UI::Components
