#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "tests/support/ReferenceImage.h"

#include <cstdlib>

// Browse pictures are compared with the references kept beside their tests.
namespace Quorel::UI::Testing
{

// QUOREL_RENEW_REFERENCES=1 writes the picture instead; look at it before committing.
inline ::testing::AssertionResult matchesReference (juce::Component& component, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1c1c1c));
        component.paintEntireComponent (g, true);
    }
    const auto file = juce::File (QUOREL_SOURCE_DIR).getChildFile ("tests/ui/browse").getChildFile (name);
    return ::Quorel::Testing::matchesReferenceImage (image, file, "browse-" + name);
}

/** A left-button mouse event at a position in the component's coordinates; the gesture began on
    `origin` (the component itself by default). */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::Component* origin = nullptr, bool dragged = false,
                                      juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
            1.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            origin != nullptr ? origin : &component,
            now,
            dragged ? downPosition : position,
            now,
            1,
            dragged};
}

} // namespace Quorel::UI::Testing
