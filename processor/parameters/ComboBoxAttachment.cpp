/*
 * Fills a combo box with a parameter's choices and links the selection to the value. A user's
 * selection is scaled into the parameter's range and sent as a complete gesture; incoming values
 * select an item without notification, so they do not come back as edits.
 */
#include "processor/parameters/ComboBoxAttachment.h"

ComboBoxAttachment::ComboBoxAttachment (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id,
                                        juce::ComboBox& comboBoxToUse) :
    ComboBoxAttachment (std::make_shared<ParameterManagerAttachment> (manager, id), comboBoxToUse)
{
}

ComboBoxAttachment::ComboBoxAttachment (std::shared_ptr<IAttachment> attachmentToUse, juce::ComboBox& comboBoxToUse) :
    comboBox (comboBoxToUse), attachment (std::move (attachmentToUse)), registration (this, attachment.get())
{
    // The items must exist before the initial update, which can only select one that is there. Ids
    // start at 1 because JUCE reserves 0 for no selection.
    comboBox.addItemList (attachment->getParamData().choices, 1);
    attachment->sendInitialUpdate();
    comboBox.addListener (this);
}

ComboBoxAttachment::~ComboBoxAttachment() { comboBox.removeListener (this); }

void ComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    // With no item selected there is no value to send; the index would fall below the range.
    const auto index = comboBox.getSelectedItemIndex();
    if (index < 0)
        return;

    const auto count = comboBox.getNumItems();
    // Item 2 of 5 gives 2 / 4 = 0.5, which a range of 0 to 4 turns back into 2. A lone item gives
    // 0 and avoids dividing by zero.
    const auto proportion = count < 2 ? 0.0f : static_cast<float> (index) / static_cast<float> (count - 1);
    attachment->setValueAsCompleteGesture (attachment->getParamData().range.convertFrom0to1 (proportion));
}

void ComboBoxAttachment::onAttachmentParameterChanged (IAttachment&, float value, bool)
{
    // A negative value leaves the selection as it was.
    if (value >= 0.0f)
        comboBox.setSelectedItemIndex (Quorel::Core::Parameters::ParameterManager::toInt (value),
                                       juce::dontSendNotification);
}

void ComboBoxAttachment::onAttachmentParameterBigValueChanged (IAttachment&,
                                                               const Quorel::Core::Parameters::BigValue& value)
{
    const auto& choices = attachment->getParamData().uuidChoices;
    const auto found = choices.find (value);
    const auto position = static_cast<int> (found != choices.end() ? std::distance (choices.begin(), found)
                                                                   : static_cast<std::ptrdiff_t> (choices.size()));
    comboBox.setSelectedItemIndex (position + 1, juce::dontSendNotification);
}
