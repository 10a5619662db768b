#pragma once

#include "processor/parameters/ButtonAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Components
{

/** A round on/off button bound to a parameter: a filled circle while on and enabled, an outline
    otherwise. Its clickable area can be larger than the drawn circle. */
class CircleToggle : public juce::ToggleButton
{
public:
    /** With an empty id the toggle is bound to nothing. */
    CircleToggle (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& parameterId);

    /** Bounds grown by the margin on every side; the circle keeps the given area. */
    void setBoundsWithPadding (juce::Rectangle<int> area, int margin);

    /** Where the circle is drawn. */
    juce::Rectangle<float> getCircleBounds() const;

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    const juce::String parameterId;
    std::unique_ptr<ButtonAttachment> attachment;
    int circleInset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleToggle)
};

} // namespace Quorel::UI::Components
