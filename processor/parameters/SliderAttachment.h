#pragma once

#include "processor/parameters/ParameterManagerAttachment.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Gives a slider an attachment's range, texts and default (double-click or Alt-click), and keeps
    the slider and the value in step both ways; drags become gestures, and a drag still running
    when the adaptor goes is ended. The slider must outlive the adaptor. */
class SliderAttachment : public juce::Slider::Listener, public Quorel::Core::Parameters::IAttachment::Observer
{
public:
    using IAttachment = Quorel::Core::Parameters::IAttachment;

    SliderAttachment (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id,
                      juce::Slider& slider);
    SliderAttachment (std::shared_ptr<IAttachment> attachment, juce::Slider& slider);
    ~SliderAttachment() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void onAttachmentParameterChanged (IAttachment&, float value, bool isFinal) override;

private:
    juce::Slider& slider;
    std::shared_ptr<IAttachment> attachment;
    Quorel::Core::Sequencer::ScopedObserver<SliderAttachment, IAttachment> registration;
    bool ignoreCallbacks = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (SliderAttachment)
};
