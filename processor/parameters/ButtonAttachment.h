/*
 * Declares a two-way link between a button's toggle state and a parameter value. It listens to the
 * button and observes the attachment, sharing one flag between both directions.
 */
#pragma once

#include "processor/parameters/ParameterManagerAttachment.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Keeps a button's toggle state (on above 0.5) and an attachment in step both ways. The button
    must outlive the adaptor. */
class ButtonAttachment : public juce::Button::Listener, public Quorel::Core::Parameters::IAttachment::Observer
{
public:
    using IAttachment = Quorel::Core::Parameters::IAttachment;

    ButtonAttachment (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id,
                      juce::Button& button);
    ButtonAttachment (std::shared_ptr<IAttachment> attachment, juce::Button& button);
    ~ButtonAttachment() override;

    void buttonClicked (juce::Button*) override;
    void onAttachmentParameterChanged (IAttachment&, float value, bool isFinal) override;

private:
    juce::Button& button;
    /* Declared before registration, which is built from this pointer and destroyed before it is
       released. */
    std::shared_ptr<IAttachment> attachment;
    Quorel::Core::Sequencer::ScopedObserver<ButtonAttachment, IAttachment> registration;
    /* Raised while a parameter value is being shown. */
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ButtonAttachment)
};
