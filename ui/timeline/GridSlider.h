#pragma once

#include "processor/parameters/SliderAttachment.h"
#include "sequencer/properties/IAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::Core::Parameters
{
class ParameterManager;
}

namespace Quorel::UI::Components
{

/** Shows the snap grid ("grid_size") as text and chooses it from a menu of its values. */
class GridSlider : public juce::Slider
{
public:
    GridSlider (Plugin::PluginAudioProcessor& processor, Core::Parameters::ParameterManager& parameters,
                const juce::String& parameterId);
    ~GridSlider() override;

    /** One item per value from 0 down to the range start, id |v| + 1; empty without a parameter. */
    juce::PopupMenu createGridMenu() const;
    /** Sets the value of item id n (n >= 1) as one gesture; 0 (dismissed) changes nothing. */
    void handleMenuResult (int result);

    /** The parameter's text for the current value; the value as an integer without a parameter. */
    juce::String getValueText() const;

    /** The bound parameter; empty without a parameter id. */
    const std::shared_ptr<Core::Parameters::IAttachment>& getAttachment() const noexcept { return parameter; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    Plugin::PluginAudioProcessor& processor;
    std::shared_ptr<Core::Parameters::IAttachment> parameter;
    std::unique_ptr<SliderAttachment> attachment;
};

} // namespace Quorel::UI::Components
