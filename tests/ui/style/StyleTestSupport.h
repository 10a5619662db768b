#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style::Testing
{

/** Paints the component into a transparent image at scale 1, headless. */
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** Paints with a drawing function into a transparent image. */
template <typename Draw>
juce::Image render (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

/** An editor-like owner whose first child is the main component. */
struct Owner : juce::Component
{
    Owner()
    {
        setSize (1292, 545);
        main.setBounds (getLocalBounds());
        addAndMakeVisible (main);
    }

    juce::Component main;
};

inline int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

/** Largest alpha inside the rectangle. */
inline int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = juce::jmax (result, alphaAt (image, x, y));

    return result;
}

} // namespace Quorel::UI::Style::Testing

namespace Quorel::UI::Style::Testing
{

/** A synthetic mouse event on the component, at a position in its coordinates, with the press
    that started it at another. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, 1, dragged);
}

} // namespace Quorel::UI::Style::Testing
