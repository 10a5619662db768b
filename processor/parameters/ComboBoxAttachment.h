#pragma once

#include "processor/parameters/ParameterManagerAttachment.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Shows an attachment's choices in a combo box (item ids from 1) and keeps the selection and
    the value in step both ways. The combo box must outlive the adaptor. */
class ComboBoxAttachment : public juce::ComboBox::Listener, public Quorel::Core::Parameters::IAttachment::Observer
{
public:
    using IAttachment = Quorel::Core::Parameters::IAttachment;

    ComboBoxAttachment (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id,
                        juce::ComboBox& comboBox);
    ComboBoxAttachment (std::shared_ptr<IAttachment> attachment, juce::ComboBox& comboBox);
    ~ComboBoxAttachment() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void onAttachmentParameterChanged (IAttachment&, float value, bool isFinal) override;

    /** Selects the item after the identifier's position in the record's uuidChoices; an unknown
        identifier selects past the end, which leaves no item selected. */
    void onAttachmentParameterBigValueChanged (IAttachment&, const Quorel::Core::Parameters::BigValue& value) override;

private:
    juce::ComboBox& comboBox;
    std::shared_ptr<IAttachment> attachment;
    Quorel::Core::Sequencer::ScopedObserver<ComboBoxAttachment, IAttachment> registration;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ComboBoxAttachment)
};
