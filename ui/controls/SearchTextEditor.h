#pragma once

#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The one-line search field: a magnifier at the left, a clear button at the right and a
    placeholder while it is empty and unfocused. Owners use the text editor's own callbacks. */
class SearchTextEditor : public juce::TextEditor
{
public:
    explicit SearchTextEditor (const juce::String& placeholder);
    ~SearchTextEditor() override;

    juce::Button& getClearButton() noexcept { return clearButton; }

    /** Whether the placeholder is drawn now. */
    bool isShowingPlaceholder() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    const juce::String placeholder;
    juce::Image searchIcon;
    IconButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchTextEditor)
};

} // namespace Quorel::UI::Components
