#pragma once

#include "sequencer/observers/IObserver.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/properties/AttachmentValue.h"
#include "sequencer/properties/ParamData.h"

namespace Quorel::Core::Parameters
{

/** One bindable value that controls, transforms and engines can set, observe and bracket with
    edit gestures, wherever the value lives. Observers are told on the message thread, in
    registration order. */
class IAttachment : public Sequencer::ISubject
{
public:
    /** Every operation has an empty default, so an observer overrides only what it needs. */
    class Observer : public Sequencer::IObserver
    {
    public:
        /** The value changed (float, int and bool kinds). */
        virtual void onAttachmentParameterChanged (IAttachment&, float /*value*/, bool /*isFinal*/) {}
        /** A 16-byte identifier value changed. */
        virtual void onAttachmentParameterBigValueChanged (IAttachment&, const BigValue&) {}
        /** Bracket a setValue made with notifyObservers, so an observer can tell its own echo. */
        virtual void onAttachmentValueChangeBegin (IAttachment&) {}
        virtual void onAttachmentValueChangeEnd (IAttachment&) {}
        /** Bracket a continuous edit such as a drag. */
        virtual void onAttachmentGestureBegin (IAttachment&) {}
        virtual void onAttachmentGestureEnd (IAttachment&) {}
    };

    ~IAttachment() override = default;

    /** Sets the bound value; notifyHost asks the implementation to tell the plug-in host where
        that applies. */
    virtual void setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost) = 0;

    /** The description of the value: kind, range, default, choices and text conversions. */
    virtual const ParamData& getParamData() const = 0;

    /** A single edit that is a whole gesture: begin, set with host notification, end. */
    virtual void setValueAsCompleteGesture (float value) = 0;

    /** Tells every observer the current value, as a value change. */
    virtual void sendInitialUpdate() = 0;

    virtual void beginGesture() {}
    virtual void endGesture() {}

    /** The component property under which a control records the id of its bound parameter. */
    static constexpr const char* attachedParamIdProperty = "COMPONENT_ATTACHED_PARAM_ID";

protected:
    void notify (std::function<void (Observer*)> function) { notifyObservers<Observer> (std::move (function)); }
};

} // namespace Quorel::Core::Parameters
