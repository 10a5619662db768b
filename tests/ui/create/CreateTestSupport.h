#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "tests/support/ReferenceImage.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace Quorel::UI::Testing
{
namespace Ids = Plugin::ParameterIds;

/** A left-button mouse event delivered to target at a point of its own, first received by
    origin (target when null). */
inline juce::MouseEvent createMouseEvent (juce::Component& target, juce::Point<float> position,
                                          juce::Component* origin = nullptr, bool dragged = false,
                                          juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &target, origin != nullptr ? origin : &target, now,
                             dragged ? downPosition : position, now, 1, dragged);
}

inline void setParameter (Plugin::PluginAudioProcessor& processor, const char* id, float value)
{
    processor.getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
}

inline float parameter (Plugin::PluginAudioProcessor& processor, const char* id)
{
    return processor.getParameterManager().getValue (id);
}

/** Paints the component with its children into an image, as it appears on screen. */
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1),
                       true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1c1c1c));
    component.paintEntireComponent (g, true);
    return image;
}

// QUOREL_RENEW_REFERENCES=1 writes the picture instead; look at it before committing.
inline ::testing::AssertionResult matchesCreateReference (juce::Component& component, const juce::String& name)
{
    const auto file = juce::File (QUOREL_SOURCE_DIR).getChildFile ("tests/ui/create").getChildFile (name);
    return ::Quorel::Testing::matchesReferenceImage (render (component), file, "create-" + name);
}

} // namespace Quorel::UI::Testing
