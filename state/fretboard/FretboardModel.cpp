/*
 * Keeps the fretboard settings and moves them to and from the saved state. Each setter drops a
 * value equal to the held one, stores a new one and then tells the observers, so a callback that
 * reads the getters finds the new value. Loading goes through the same setters and so notifies
 * only for settings that really change.
 */
#include "state/fretboard/FretboardModel.h"

namespace Quorel::State
{
namespace
{
// Property names in the saved state; under another name, an existing save would read as missing.
const juce::Identifier tuningKey {"tuningUuid"};
const juce::Identifier viewKey {"viewId"};
const juce::Identifier leftHandedKey {"isLeftHanded"};
} // namespace

void FretboardModel::setFretboardTuningUuid (const juce::Uuid& uuid)
{
    if (uuid == tuningUuid)
        return;

    tuningUuid = uuid;
    notifyObservers<Observer> ([this] (Observer* observer) { observer->fretboardTuningChanged (tuningUuid); });
}

void FretboardModel::setFretboardViewId (int mode)
{
    if (mode < notes || mode > intervals || mode == viewId)
        return;

    viewId = static_cast<FretboardDisplayMode> (mode);
    notifyObservers<Observer> ([this] (Observer* observer) { observer->fretboardViewIdChanged (viewId); });
}

void FretboardModel::setLeftHanded (bool shouldBeLeftHanded)
{
    if (shouldBeLeftHanded == leftHanded)
        return;

    leftHanded = shouldBeLeftHanded;
    notifyObservers<Observer> ([this] (Observer* observer) { observer->leftHandedChanged (leftHanded); });
}

void FretboardModel::saveState (juce::ValueTree& state) const
{
    auto child = state.getOrCreateChildWithName (stateId, nullptr);
    child.setProperty (tuningKey, tuningUuid.toString(), nullptr);
    child.setProperty (viewKey, static_cast<int> (viewId), nullptr);
    child.setProperty (leftHandedKey, leftHanded, nullptr);
}

void FretboardModel::deserialize (const juce::ValueTree& state)
{
    const auto child = state.getChildWithName (stateId);

    if (!child.isValid())
        return;

    // A missing key reads as the null identifier; the framework skips non-hexadecimal characters.
    const auto text = child.getProperty (tuningKey).toString();
    setFretboardTuningUuid (text.isEmpty() ? juce::Uuid::null() : juce::Uuid (text));
    // A missing view reads as 0, which the setter ignores, so the current view stays; a missing
    // tuning becomes the null identifier and a missing hand setting false.
    setFretboardViewId (static_cast<int> (child.getProperty (viewKey, 0)));
    setLeftHanded (static_cast<bool> (child.getProperty (leftHandedKey, false)));
}

} // namespace Quorel::State
