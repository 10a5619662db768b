#pragma once

#include "tests/ui/browse/BrowseFixtures.h"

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

} // namespace Quorel::UI::Testing
