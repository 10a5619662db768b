/*
 * Keeps one parameter's value in a descriptor and reports its changes to observers. setValue puts
 * begin and end notifications around setValueInternal, which stores an id or a number and
 * announces it. beginGesture and endGesture hold an undo transaction open around a run of values,
 * and the two flags they reset let setValueInternal tell the first change of the run from later
 * ones.
 */
#include "sequencer/properties/DynamicAttachment.h"

#include "sequencer/undo/ScopedTransaction.h"
#include "sequencer/undo/UndoManager.h"

#include <algorithm>

namespace Quorel::Core::Parameters
{
namespace
{

bool isZero (const BigValue& value)
{
    return std::all_of (value.begin(), value.end(), [] (auto byte) { return byte == 0; });
}

} // namespace

DynamicAttachment::DynamicAttachment (Sequencer::UndoManager* manager) : undoManager (manager) {}

DynamicAttachment::DynamicAttachment (Sequencer::UndoManager* manager, const ParamData& description) :
    descriptor (description), undoManager (manager)
{
    descriptor.currentValue = descriptor.defaultValue;
    descriptor.currentBigValue = descriptor.defaultBigValue;
}

// Defined here because the unique_ptr member can only delete a ScopedTransaction where that type
// is complete.
DynamicAttachment::~DynamicAttachment() = default;

void DynamicAttachment::setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost)
{
    if (notifyObservers)
        notify ([this] (Observer* o) { o->onAttachmentValueChangeBegin (*this); });

    setValueInternal (value, notifyObservers, notifyHost);

    if (notifyObservers)
        notify ([this] (Observer* o) { o->onAttachmentValueChangeEnd (*this); });
}

void DynamicAttachment::setValueInternal (const AttachmentValue& value, bool notifyObservers, bool)
{
    // An id is stored whatever the descriptor's type, and currentValue keeps its number.
    if (const auto* id = std::get_if<BigValue> (&value))
    {
        descriptor.currentBigValue = *id;
        changedInGesture = true;

        if (notifyObservers)
        {
            const auto reported = *id;
            notify ([this, &reported] (Observer* o) { o->onAttachmentParameterBigValueChanged (*this, reported); });
        }

        return;
    }

    // Only the number is dropped: the begin and end notifications of setValue still go out.
    if (descriptor.type == ParamData::Type::UuidChoice)
        return;

    const auto number =
        std::holds_alternative<int> (value) ? static_cast<float> (std::get<int> (value)) : std::get<float> (value);
    // Outside a gesture every change counts as the first. Within one, 0.2 followed by 0.5 gives
    // true and then false, so this must be read before changedInGesture is set below.
    const bool firstChange = !(inGesture && changedInGesture);
    descriptor.currentValue = number;
    changedInGesture = true;

    if (notifyObservers)
        notify ([this, number, firstChange] (Observer* o)
                { o->onAttachmentParameterChanged (*this, number, firstChange); });
}

void DynamicAttachment::setValueAsCompleteGesture (float value)
{
    beginGesture();
    setValue (value, true, true);
    endGesture();
}

void DynamicAttachment::sendInitialUpdate()
{
    const Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    const juce::ScopedValueSetter<bool> initial (sendingInitialUpdate, true);

    // A non-zero default or current id makes even a record of another type report its id. A Float
    // record whose two ids are all zero reports currentValue.
    const bool reportsIdentifier = descriptor.type == ParamData::Type::UuidChoice
                                   || !isZero (descriptor.defaultBigValue) || !isZero (descriptor.currentBigValue);

    if (reportsIdentifier)
    {
        const auto id = descriptor.currentBigValue;
        notify ([this, &id] (Observer* o) { o->onAttachmentParameterBigValueChanged (*this, id); });
    }
    else
    {
        const float value = descriptor.currentValue;
        notify ([this, value] (Observer* o) { o->onAttachmentParameterChanged (*this, value, true); });
    }
}

void DynamicAttachment::beginGesture()
{
    // Both flags are set before the observers are told, so a value set from their callback already
    // counts as the gesture's first change.
    inGesture = true;
    changedInGesture = false;

    // A gesture that began again without ending keeps the transaction it opened.
    if (gestureTransaction == nullptr)
        gestureTransaction =
            std::make_unique<Sequencer::ScopedTransaction> (undoManager, "DynamicAttachment::beginGesture");

    notify ([this] (Observer* o) { o->onAttachmentGestureBegin (*this); });
}

void DynamicAttachment::endGesture()
{
    inGesture = false;
    changedInGesture = false;

    // Closed before the observers hear of the end, so nothing they do joins the gesture's step.
    gestureTransaction.reset();
    notify ([this] (Observer* o) { o->onAttachmentGestureEnd (*this); });
}

} // namespace Quorel::Core::Parameters
