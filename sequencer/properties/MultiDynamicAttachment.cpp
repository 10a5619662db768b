/*
 * Fans every operation out to a group of attachments and then performs it on the group's own
 * descriptor. addAttachment admits targets that fit the first one's description and clears
 * hasSingleValue when their values differ; setting a value through the group makes it uniform
 * again. The targets are held weakly, so each operation first asks liveTargets for those that
 * still exist.
 */
#include "sequencer/properties/MultiDynamicAttachment.h"

#include "sequencer/undo/ScopedTransaction.h"

#include <algorithm>

namespace Quorel::Core::Parameters
{
namespace
{

// The size check must come first, since this form of std::equal reads as many items from b as a
// has. Items are compared in insertion order, so the same items in another order do not match.
bool sameChoices (const ParamData& a, const ParamData& b)
{
    if (a.choices != b.choices || a.uuidChoices.size() != b.uuidChoices.size())
        return false;

    return std::equal (a.uuidChoices.begin(), a.uuidChoices.end(), b.uuidChoices.begin(),
                       [] (const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; });
}

} // namespace

MultiDynamicAttachment::MultiDynamicAttachment (Sequencer::UndoManager* manager) : DynamicAttachment (manager) {}

MultiDynamicAttachment::~MultiDynamicAttachment() = default;

// The returned shared pointers keep the targets alive while a caller loops over them, even if an
// observer releases one or adds another.
std::vector<std::shared_ptr<IAttachment>> MultiDynamicAttachment::liveTargets() const
{
    std::vector<std::shared_ptr<IAttachment>> live;
    live.reserve (targets.size());

    for (const auto& target : targets)
        if (auto locked = target.lock())
            live.push_back (std::move (locked));

    return live;
}

void MultiDynamicAttachment::addAttachment (const std::shared_ptr<IAttachment>& target)
{
    if (target == nullptr)
        return;

    const auto& description = target->getParamData();

    if (!descriptorTaken)
    {
        descriptorTaken = true;
        descriptor = description;
    }

    // A target that does not fit is left out without any report to the caller.
    if (description.id != descriptor.id || description.type != descriptor.type
        || !sameChoices (description, descriptor))
        return;

    // Each newcomer is compared with the group's value. With 0.5 in the group, adding 0.7 clears
    // the flag, and a later 0.5 does not set it again.
    if (description.currentBigValue != descriptor.currentBigValue
        || static_cast<float> (description.currentValue) != static_cast<float> (descriptor.currentValue))
        descriptor.hasSingleValue = false;

    targets.push_back (target);
}

void MultiDynamicAttachment::setValue (const AttachmentValue& value, bool notifyObservers, bool notifyHost)
{
    const Sequencer::ScopedTransaction transaction (getUndoManager(), "setValue");

    if (notifyObservers)
        notify ([this] (Observer* o) { o->onAttachmentValueChangeBegin (*this); });

    for (const auto& target : liveTargets())
        target->setValue (value, notifyObservers, notifyHost);

    // Set before the group reports, so an observer reading getParamData sees a uniform value.
    descriptor.hasSingleValue = true;
    // Calls the internal setter because the begin and end notifications are already sent here; the
    // base setValue would send them twice.
    setValueInternal (value, notifyObservers, notifyHost);

    if (notifyObservers)
        notify ([this] (Observer* o) { o->onAttachmentValueChangeEnd (*this); });
}

void MultiDynamicAttachment::setValueAsCompleteGesture (float value)
{
    const Sequencer::ScopedTransaction transaction (getUndoManager(), "setValueAsCompleteGesture");

    for (const auto& target : liveTargets())
        target->setValueAsCompleteGesture (value);

    descriptor.hasSingleValue = true;
    // These calls are virtual and reach the targets again through this class's overrides.
    beginGesture();
    setValue (value, true, true);
    endGesture();
}

void MultiDynamicAttachment::sendInitialUpdate()
{
    for (const auto& target : liveTargets())
        target->sendInitialUpdate();

    DynamicAttachment::sendInitialUpdate();
}

void MultiDynamicAttachment::beginGesture()
{
    for (const auto& target : liveTargets())
        target->beginGesture();

    DynamicAttachment::beginGesture();
}

void MultiDynamicAttachment::endGesture()
{
    for (const auto& target : liveTargets())
        target->endGesture();

    DynamicAttachment::endGesture();
}

} // namespace Quorel::Core::Parameters
