#pragma once

#include "sequencer/properties/DynamicAttachment.h"

#include <memory>
#include <vector>

namespace Quorel::Core::Parameters
{

/** Groups the attachments of one parameter on several objects (the same parameter of the same
    transform kind on every selected clip), so one control shows and edits all of them.

    The group does not keep its targets alive: expired ones are skipped. Each operation walks a
    copy of the target list taken when it starts.
*/
class MultiDynamicAttachment : public DynamicAttachment
{
public:
    explicit MultiDynamicAttachment (Sequencer::UndoManager* undoManager);
    ~MultiDynamicAttachment() override;

    /** Joins a target whose id, kind and choices match the group's (the first target gives the
        group its description); a target holding another value makes the group non-uniform.
    */
    void addAttachment (const std::shared_ptr<IAttachment>& target);

    /** Sets every live target, then the group itself, in one undo transaction. */
    void setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost) override;

    /** Every live target gets the complete gesture, then the group runs its own, in one undo
        transaction; so the targets receive the value twice.
    */
    void setValueAsCompleteGesture (float value) override;

    void sendInitialUpdate() override;
    void beginGesture() override;
    void endGesture() override;

private:
    std::vector<std::shared_ptr<IAttachment>> liveTargets() const;

    std::vector<std::weak_ptr<IAttachment>> targets;
    bool descriptorTaken = false;
};

} // namespace Quorel::Core::Parameters
