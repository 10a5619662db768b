#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/properties/IAttachment.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** The attachment of one parameter of the parameter manager.

    Observers are told on the message thread, once per change the manager delivers: during setValue
    for a change made there, at the manager's next delivery for one made on another thread.
*/
class ParameterManagerAttachment : public Quorel::Core::Parameters::IAttachment,
                                   public Quorel::Core::Parameters::ParameterManager::Listener,
                                   public juce::AsyncUpdater
{
public:
    using ParameterManager = Quorel::Core::Parameters::ParameterManager;
    using ParamData = Quorel::Core::Parameters::ParamData;
    using AttachmentValue = Quorel::Core::Parameters::AttachmentValue;

    ParameterManagerAttachment (ParameterManager& manager, const juce::String& id);
    ~ParameterManagerAttachment() override;

    const juce::String& getParameterId() const noexcept { return id; }

    void setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost) override;
    const ParamData& getParamData() const override;
    void setValueAsCompleteGesture (float value) override;
    void sendInitialUpdate() override;
    void beginGesture() override;
    void endGesture() override;

    void parameterChanged (const juce::String& parameterId, float value) override;
    void handleAsyncUpdate() override;

private:
    ParameterManager& manager;
    const juce::String id;
    std::atomic<float> lastValue {0.0f};

    JUCE_DECLARE_NON_COPYABLE (ParameterManagerAttachment)
};
