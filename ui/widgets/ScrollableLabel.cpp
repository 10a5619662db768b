/*
 * Measures its text against the label's inner area and, when the text is wider, animates progress
 * from 0 to 1 to slide it left. Changes of text, drawing mode or size all pass through resized(),
 * which decides whether scrolling is needed. The timer only advances progress; getDrawingArea()
 * turns it into a position for paint().
 */
#include "ui/widgets/ScrollableLabel.h"

namespace Quorel::UI::Components
{

ScrollableLabel::ScrollableLabel (const juce::String& text) : juce::Label ({}, {})
{
    // Text given to the base constructor would skip textWasChanged() and stay unmeasured.
    setText (text, juce::dontSendNotification);
}

void ScrollableLabel::textWasChanged()
{
    // Every change of text, notified or not, is measured again.
    resized();
}

void ScrollableLabel::setAttributedText (const juce::AttributedString& text)
{
    attributedText = text;
    resized();
    repaint();
}

void ScrollableLabel::setDrawsAttributedString (bool shouldDraw)
{
    drawsAttributedString = shouldDraw;
    resized();
    repaint();
}

void ScrollableLabel::resized()
{
    textArea = getBorderSize().subtractedFrom (getLocalBounds());
    const auto& measured = drawsAttributedString ? attributedText.getText() : getText();
    textWidth = getFont().getStringWidth (measured);
    needsScroll = textArea.getWidth() < textWidth;
}

void ScrollableLabel::scrollLabelStart()
{
    if (!needsScroll)
        return;

    stopRequested = false;
    juce::Timer::callAfterDelay (startDelay,
                                 [safe = juce::Component::SafePointer<ScrollableLabel> (this)]
                                 {
                                     // The label may be deleted during the delay.
                                     if (safe != nullptr)
                                         safe->startTimerHz (stepsPerSecond);
                                 });
}

void ScrollableLabel::scrollLabelStop()
{
    if (!needsScroll)
        return;

    progress = 0.0f;
    // stopTimer() cannot cancel a delayed start still pending; the flag makes that timer's first
    // tick end it.
    stopRequested = true;
    stopTimer();
    repaint();
}

void ScrollableLabel::timerCallback()
{
    if (progress >= 1.0f || stopRequested)
    {
        stopTimer();
        stopRequested = false;
        return;
    }

    // Forty steps; the last one lands on 1 exactly.
    progress = juce::jmin (1.0f, progress + step);

    // Repeated float additions drift, so anything above 0.9875 snaps to 1.
    if (progress > 1.0f - step * 0.5f)
        progress = 1.0f;

    repaint();
}

juce::Rectangle<int> ScrollableLabel::getDrawingArea() const
{
    if (!needsScroll || progress <= 0.0f)
        return textArea;

    // With a 160-pixel text in a 100-pixel area, half progress moves it left by 30 and full
    // progress by 60, where its end meets the right edge.
    return {textArea.getX() - (int) ((float) (textWidth - textArea.getWidth()) * progress), textArea.getY(), textWidth,
            textArea.getHeight()};
}

void ScrollableLabel::paint (juce::Graphics& g)
{
    const auto area = getDrawingArea();
    const auto colour = findColour (textColourId);

    if (drawsAttributedString)
    {
        // Coloured on a copy, leaving the stored text unchanged.
        auto text = attributedText;
        text.setColour (colour);
        text.draw (g, area.toFloat());
        return;
    }

    g.setColour (colour);
    g.setFont (getFont());
    g.drawFittedText (getText(), area, getJustificationType(), 1, 1.0f);
}

} // namespace Quorel::UI::Components
