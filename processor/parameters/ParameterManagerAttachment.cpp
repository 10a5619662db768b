/*
 * Connects the observers of one parameter to the manager, which is addressed by the parameter's
 * id. Writes go to the manager and come back through parameterChanged, which stores the value and
 * passes it to handleAsyncUpdate, so observers learn of a change by one path whoever made it. The
 * manager is held by reference and must outlive the attachment.
 */
#include "processor/parameters/ParameterManagerAttachment.h"

ParameterManagerAttachment::ParameterManagerAttachment (ParameterManager& managerToUse,
                                                        const juce::String& parameterId) :
    manager (managerToUse),
    id (parameterId)
{
    // Registered before the value is read, so a change between the two steps is not lost.
    manager.addListener (id, this);
    lastValue = manager.getValue (id);
}

ParameterManagerAttachment::~ParameterManagerAttachment()
{
    // Once this returns no call from another thread is under way (the manager holds the id's
    // lock while it calls listeners).
    manager.removeListener (id, this);
    cancelPendingUpdate();
}

void ParameterManagerAttachment::setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost)
{
    // The flag covers only the begin and end calls; the value itself still reaches observers
    // through parameterChanged.
    if (notifyObservers)
        notify ([this] (Observer* o) { o->onAttachmentValueChangeBegin (*this); });

    manager.setValue (id, value, notifyHost);

    if (notifyObservers)
        notify ([this] (Observer* o) { o->onAttachmentValueChangeEnd (*this); });
}

const ParameterManagerAttachment::ParamData& ParameterManagerAttachment::getParamData() const
{
    return manager.getParamData (id);
}

void ParameterManagerAttachment::setValueAsCompleteGesture (float value)
{
    // Goes to the manager directly, so observers get no gesture calls here.
    manager.beginGesture (id);
    manager.setValue (id, value, true);
    manager.endGesture (id);
}

void ParameterManagerAttachment::sendInitialUpdate() { parameterChanged (id, lastValue); }

void ParameterManagerAttachment::beginGesture()
{
    manager.beginGesture (id);
    notify ([this] (Observer* o) { o->onAttachmentGestureBegin (*this); });
}

void ParameterManagerAttachment::endGesture()
{
    manager.endGesture (id);
    notify ([this] (Observer* o) { o->onAttachmentGestureEnd (*this); });
}

void ParameterManagerAttachment::parameterChanged (const juce::String&, float value)
{
    lastValue = value;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops an update queued earlier from another thread, which would only repeat this value.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void ParameterManagerAttachment::handleAsyncUpdate()
{
    const auto value = lastValue.load();
    notify ([this, value] (Observer* o) { o->onAttachmentParameterChanged (*this, value, true); });
}
