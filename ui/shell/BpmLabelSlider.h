#pragma once

#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/SliderAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Components
{

/** The tempo as text, dragged up and down: the whole beats from the left half, tenths from the right
    half at a quarter of the speed; Ctrl makes any drag three times finer. In a plug-in the host's
    tempo rules and the control only displays. */
class BpmLabelSlider : public juce::Slider
{
public:
    static constexpr int normalSensitivity = 3000;
    static constexpr int ctrlSensitivity = 9000;
    static constexpr int fineFactor = 4;

    BpmLabelSlider (Core::Parameters::ParameterManager& manager, const juce::String& paramId);
    ~BpmLabelSlider() override;

    bool isFineMode() const noexcept { return fineMode; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void applySensitivity (bool ctrlDown);

    Core::Parameters::ParameterManager& parameterManager;
    const juce::String paramId;
    std::shared_ptr<SliderAttachment> attachment;
    bool ctrlWasDown = false;
    bool fineMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BpmLabelSlider)
};

} // namespace Quorel::UI::Components
