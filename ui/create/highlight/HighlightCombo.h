#pragma once

#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Components
{

/**
    A fixed field with a line of text and, optionally, two arrow buttons at its right end. It holds
    no list: a press on the field and the arrows only call the owner's callbacks, and the owner
    writes the new text. Message thread.
*/
class HighlightCombo : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** narrowBackground picks the 159-pixel field picture instead of the 182-pixel one. */
    HighlightCombo (bool narrowBackground, bool showsArrows);
    ~HighlightCombo() override;

    void setText (const juce::String& text);
    juce::String getText() const;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    juce::Label& getLabel() noexcept { return label; }
    IconButton& getPreviousButton() noexcept { return previousButton; }
    IconButton& getNextButton() noexcept { return nextButton; }
    bool showsArrows() const noexcept { return arrowsShown; }

    std::function<void()> onClick, onPrevious, onNext;

protected:
    IconButton previousButton, nextButton;
    juce::Label label;
    juce::ImageComponent background;

private:
    const bool narrow;
    const bool arrowsShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HighlightCombo)
};

} // namespace Quorel::UI::Components
