#pragma once

#include "sequencer/properties/IAttachment.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class ScopedTransaction;
class UndoManager;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Core::Parameters
{

/** The attachment of a model object's parameter: its own copy of the parameter's description
    and current value. It does not write the model; the object that creates it observes it and
    turns each value into the property named by the description's id.
*/
class DynamicAttachment : public IAttachment
{
public:
    /** The current value and id start at the description's defaults. */
    DynamicAttachment (Sequencer::UndoManager* undoManager, const ParamData& description);
    ~DynamicAttachment() override;

    /** Stores the value; with notifyObservers the observers hear the change between a begin and an
        end. There is no host side, so notifyHost is not used.
    */
    void setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost) override;

    const ParamData& getParamData() const override { return descriptor; }

    /** beginGesture, setValue (notifying everyone) and endGesture. */
    void setValueAsCompleteGesture (float value) override;

    /** Tells every observer the current state with recording suspended, so nothing the
        observers do in response lands in the undo history.
    */
    void sendInitialUpdate() override;

    /** Opens an undo transaction that lasts until endGesture, so every edit the gesture's values
        make is one undo step; a transaction already open is joined instead.
    */
    void beginGesture() override;
    void endGesture() override;

    /** True while sendInitialUpdate tells the observers the current state. That report changes
        nothing, so the owner of the value has nothing to write back.
    */
    bool isSendingInitialUpdate() const noexcept { return sendingInitialUpdate; }

protected:
    DynamicAttachment (Sequencer::UndoManager* undoManager);

    /** Stores the value and reports it; within a gesture only the first change is reported as
        the first. A real or int value is ignored by an identifier choice.
    */
    void setValueInternal (const AttachmentValue& value, bool notifyObservers, bool notifyHost);

    Sequencer::UndoManager* getUndoManager() const noexcept { return undoManager; }

    ParamData descriptor;

private:
    Sequencer::UndoManager* undoManager;
    bool inGesture = false;
    bool changedInGesture = false;
    bool sendingInitialUpdate = false;
    std::unique_ptr<Sequencer::ScopedTransaction> gestureTransaction;
};

} // namespace Quorel::Core::Parameters
