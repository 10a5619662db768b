#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A label that, on request, slides a text too long for it to the left until its end shows, and
    back to the start when asked to stop. Owners call scrollLabelStart from mouseEnter and
    scrollLabelStop from mouseExit. */
class ScrollableLabel : public juce::Label, private juce::Timer
{
public:
    explicit ScrollableLabel (const juce::String& text = {});

    /** After startDelay ms, scrolls at 30 steps a second; nothing when the text fits. */
    void scrollLabelStart();
    /** Back to the start at once; nothing when the text fits. */
    void scrollLabelStop();

    void setAttributedText (const juce::AttributedString& text);
    void setDrawsAttributedString (bool shouldDraw);

    bool needsScrolling() const noexcept { return needsScroll; }
    float getProgress() const noexcept { return progress; }
    int getTextWidth() const noexcept { return textWidth; }
    bool isScrolling() const { return isTimerRunning(); }
    /** Where the text is drawn: the text area, or wider and moved left while scrolling. */
    juce::Rectangle<int> getDrawingArea() const;

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int startDelay = 500;
    static constexpr int stepsPerSecond = 30;
    static constexpr float step = 0.025f;

protected:
    void textWasChanged() override;

private:
    void timerCallback() override;

    bool stopRequested = false;
    juce::Rectangle<int> textArea;
    int textWidth = 0;
    bool needsScroll = false;
    float progress = 0.0f;
    bool drawsAttributedString = false;
    juce::AttributedString attributedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableLabel)
};

} // namespace Quorel::UI::Components
