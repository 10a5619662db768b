/*
 * Links a juce::Button to one parameter through an attachment. A click goes out as a complete
 * gesture of 1 or 0, and a value coming in sets the toggle state, with a flag stopping the echo.
 */
#include "processor/parameters/ButtonAttachment.h"

ButtonAttachment::ButtonAttachment (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id,
                                    juce::Button& buttonToUse) :
    ButtonAttachment (std::make_shared<ParameterManagerAttachment> (manager, id), buttonToUse)
{
}

ButtonAttachment::ButtonAttachment (std::shared_ptr<IAttachment> attachmentToUse, juce::Button& buttonToUse) :
    button (buttonToUse), attachment (std::move (attachmentToUse)), registration (this, attachment.get())
{
    // The initial update comes before addListener, so the first state it sets cannot return
    // through buttonClicked as an edit.
    attachment->sendInitialUpdate();
    button.addListener (this);
}

ButtonAttachment::~ButtonAttachment() { button.removeListener (this); }

void ButtonAttachment::buttonClicked (juce::Button*)
{
    // True only while onAttachmentParameterChanged is setting the state.
    if (ignoreCallbacks)
        return;

    attachment->setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}

void ButtonAttachment::onAttachmentParameterChanged (IAttachment&, float value, bool)
{
    // Setting the state with notification runs buttonClicked, which must not send it back.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    button.setToggleState (value > 0.5f, juce::sendNotificationSync);
}
