#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/SliderAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::UI::Components
{

/** A compact number field, changed by dragging up and down or, in menu mode, through a menu of
    the parameter's choices. */
class SmallTextSlider : public juce::Slider
{
public:
    using IAttachment = Core::Parameters::IAttachment;
    using ParamData = Core::Parameters::ParamData;

    /** An empty id makes an unbound field. */
    SmallTextSlider (Plugin::PluginAudioProcessor& processor, Core::Parameters::ParameterManager& manager,
                     const juce::String& parameterId);
    SmallTextSlider (Plugin::PluginAudioProcessor& processor, std::shared_ptr<IAttachment> attachment);
    ~SmallTextSlider() override;

    void setShowsPopupMenu (bool shows) { showsPopupMenu = shows; }

    /** The text painted for the current value. */
    juce::String getDisplayText() const;

    /** The menu of a choice parameter, one item per choice with ids from 1; empty for other kinds. */
    juce::PopupMenu createChoiceMenu() const;

    /** Writes the choice of a menu result (ids from 1, 0 for none) as one gesture; the record is the
        one taken when the menu opened. */
    void applyMenuResult (int result, const ParamData& recordAtOpening);

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    std::function<void()> onDoubleClick;

private:
    void bind (std::shared_ptr<IAttachment> attachmentToUse);

    Plugin::PluginAudioProcessor& processor;
    std::shared_ptr<IAttachment> attachment;
    std::shared_ptr<SliderAttachment> sliderAttachment;
    bool showsPopupMenu = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallTextSlider)
};

} // namespace Quorel::UI::Components
