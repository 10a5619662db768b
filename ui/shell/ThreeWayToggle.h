#pragma once

#include "processor/parameters/ParameterManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Quorel::UI::Components
{

/** The three-segment page switch bound to a choice parameter: a click sets the parameter, and the
    selection follows the parameter when it reports back. The drawn segments overlap by 14 pixels;
    their hit areas leave out 7 pixels at each side, so they follow each other without a gap. */
class ThreeWayToggle : public juce::Component,
                       public juce::SettableTooltipClient,
                       private Core::Parameters::ParameterManager::Listener
{
public:
    static constexpr int overlap = 14;

    ThreeWayToggle (Core::Parameters::ParameterManager& manager, const juce::String& paramId);
    ~ThreeWayToggle() override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    juce::Rectangle<float> getSegmentBounds (int segment) const { return segmentBounds[(size_t) segment]; }
    juce::Rectangle<float> getHitBounds (int segment) const;
    /** The segment whose hit area holds the point, or -1. */
    int segmentAt (juce::Point<float> position) const;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    void parameterChanged (const juce::String& id, float value) override;
    void readParameter();

    Core::Parameters::ParameterManager& parameterManager;
    const juce::String paramId;
    int selectedIndex = 0;
    int segmentStep = 0;
    std::array<juce::Rectangle<float>, 3> segmentBounds;
    std::array<juce::Image, 3> selectedImages, normalImages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreeWayToggle)
};

} // namespace Quorel::UI::Components
