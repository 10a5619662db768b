/*
 * Owns two track managers, each built by make on the master track of a fixed arrangement. rebuild
 * creates them, after which lock changes and new chord lengths are passed to whichever exist.
 * rebuild and handleAsyncUpdate share builtWithLockOn, which tells whether the managers already
 * reflect the current lock.
 */
#include "processor/hosts/BrowseTrackManagers.h"

#include "processor/PluginAudioProcessor.h"
#include "state/browse/BrowseTrackManager.h"
#include "state/create/CreateArrangementManager.h"

namespace Quorel::Plugin
{

BrowseTrackManagers::BrowseTrackManagers (PluginAudioProcessor& owner) : processor (owner) {}

// Defined here because destroying the unique_ptr members needs the full BrowseTrackManager type,
// which the header only forward-declares.
BrowseTrackManagers::~BrowseTrackManagers() = default;

void BrowseTrackManagers::handleAsyncUpdate()
{
    const bool lockOn = processor.getParameterManager().getValue (ParameterIds::chordSetLock) > 0.5f;
    // A lock switched on and off again before this callback runs ends at the old value, so there
    // is nothing to do.
    if (lockOn == builtWithLockOn)
        return;
    builtWithLockOn = lockOn;

    for (auto* manager : {chordSetTrackManager.get(), scaleTrackManager.get()})
        if (manager != nullptr)
            manager->chordSetLockChanged();
}

void BrowseTrackManagers::setChordLength (float beats)
{
    for (auto* manager : {chordSetTrackManager.get(), scaleTrackManager.get()})
        if (manager != nullptr)
            manager->setChordLength (beats);
}

// Returns null when the slot has no arrangement or the arrangement has no master track; rebuild
// relies on that to keep the earlier manager.
std::unique_ptr<State::BrowseTrackManager> BrowseTrackManagers::make (FixedArrangements::Slot slot, bool chordSetMode)
{
    const auto& arrangement = processor.getFixedArrangements()[slot];
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
    if (master == nullptr)
        return {};

    auto& parameters = processor.getParameterManager();
    // Reads the lock at each call instead of fixing its value now, so the parameter manager must
    // outlive the callback.
    const auto lockOn = [&parameters] { return parameters.getValue (ParameterIds::chordSetLock) > 0.5f; };
    // Captures this object, which owns the managers. The Create sections are looked up at each
    // call, and without them the colour is not passed on.
    const auto recolour = [this] (unsigned int uid, const State::ColourSettings& colour)
    {
        if (const auto sections = processor.getCreateArrangementManager())
            sections->setColourSettingsForArrangement (uid, colour);
    };
    const State::BrowseTrackManager::Services services {processor.getUndoManager(), processor.getBrowse(), lockOn,
                                                        recolour};
    return std::make_unique<State::BrowseTrackManager> (services, master, chordSetMode,
                                                        static_cast<float> (processor.getChordPreviewDurationBeats()));
}

void BrowseTrackManagers::rebuild()
{
    // Noted before building, so that an update still pending for the same lock value returns
    // early.
    builtWithLockOn = processor.getParameterManager().getValue (ParameterIds::chordSetLock) > 0.5f;

    // A manager whose track is missing stays as it was.
    if (auto manager = make (FixedArrangements::chordSet, true))
        chordSetTrackManager = std::move (manager);
    if (auto manager = make (FixedArrangements::scaleChordSet, false))
        scaleTrackManager = std::move (manager);
}

void BrowseTrackManagers::reset()
{
    chordSetTrackManager.reset();
    scaleTrackManager.reset();
}

} // namespace Quorel::Plugin
