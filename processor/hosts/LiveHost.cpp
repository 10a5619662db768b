/*
 * Answers the live engine from the processor's binding snapshot, keys lock and keyboard state.
 * getBoundChord fills a play item for a key, and getChildPart and getChildTrackUid later read the
 * child parts back from that item. Zone keys take two steps: selectZoneKey merely stores the note,
 * and timerCallback later collects it and asks the bind host for the zone.
 */
#include "processor/hosts/LiveHost.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/hosts/BindHost.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Plugin
{

using ::Quorel::Playback::LivePlaybackEngine;

Core::Sequencer::Project* LiveHost::getProject() { return processor.getProject(); }

std::shared_ptr<Core::Sequencer::Arrangement> LiveHost::getMainArrangement()
{
    return processor.getFixedArrangements()[FixedArrangements::arrange];
}

bool LiveHost::isBoundKey (int note) noexcept
{
    // The snapshot is fetched once and held for the whole search, so a new binding cannot replace
    // the key list midway.
    const auto snapshot = processor.getBindModel().getSnapshot();
    return snapshot != nullptr
           && std::find (snapshot->keys.begin(), snapshot->keys.end(), (std::uint8_t) note) != snapshot->keys.end();
}

bool LiveHost::getBoundChord (int note, PlayItem& item) noexcept
{
    // The snapshot stays referenced by the binding, so dropping it here frees nothing.
    const auto snapshot = processor.getBindModel().getSnapshot();
    if (snapshot == nullptr)
        return false;

    const auto key = std::find (snapshot->keys.begin(), snapshot->keys.end(), (std::uint8_t) note);
    const auto index = (size_t) std::distance (snapshot->keys.begin(), key);
    // Keys and entries run in parallel: with keys 60, 62 and 64, note 62 gives index 1 and so the
    // second entry. The size test covers a key that has no entry.
    if (key == snapshot->keys.end() || index >= snapshot->entries.size())
        return false;

    const auto& entry = snapshot->entries[index];
    item.arrangementUid = entry.arrangementUid;
    item.trackUid = entry.trackUid;
    item.clipUid = entry.clipUid;
    item.loopGrid = entry.loopGrid;
    item.raw = entry.raw;
    // Everything the item holds shares the snapshot's ownership: the binding frees a replaced
    // snapshot on the message thread once nothing else holds it, so the audio thread, letting go of
    // an item or a player's sequence, never frees one.
    item.sequence = LivePlaybackEngine::SequencePtr (snapshot, entry.sequence.get());
    item.openEnded = entry.openEnded;
    // Without child parts the stored pointer is null even though it shares the snapshot, and the
    // null tests in getChildPart and getChildTrackUid catch that.
    item.childParts = std::shared_ptr<const void> (snapshot, entry.childParts.get());
    if (entry.childParts != nullptr)
    {
        item.progressMode = entry.childParts->progressMode;
        item.progressLength = entry.childParts->progressLength;
        item.progressTrackUid = entry.childParts->progressTrackUid;
    }
    // The item is already filled when this is false, so the caller has to go by the result and not
    // by the item's fields.
    return entry.sequence != nullptr;
}

std::optional<bool> LiveHost::hasBoundKeys() noexcept
{
    const auto snapshot = processor.getBindModel().getSnapshot();
    // Keeps "no snapshot" apart from "a snapshot without keys", which gives false.
    if (snapshot == nullptr)
        return std::nullopt;
    return !snapshot->keys.empty();
}

bool LiveHost::getChildPart (const PlayItem& item, std::uint32_t trackUid, LivePlaybackEngine::ChildPart& part) noexcept
{
    // Bound chords are the only items with child parts, and only this host fills them.
    const auto* parts = static_cast<const Bind::ChildParts*> (item.childParts.get());
    if (parts == nullptr)
        return false;

    const auto found = parts->parts.find (trackUid);
    if (found == parts->parts.end() || found->second.sequence == nullptr)
        return false;

    // Shares ownership with the item's child parts and through them with the snapshot, so the
    // sequence stays valid after the item is gone.
    part.sequence = LivePlaybackEngine::SequencePtr (item.childParts, found->second.sequence.get());
    part.loops = found->second.loops;
    return true;
}

// Returns 0 when the item has no child parts or the index is out of range. The index counts in the
// container's own order.
std::uint32_t LiveHost::getChildTrackUid (const PlayItem& item, int index) noexcept
{
    const auto* parts = static_cast<const Bind::ChildParts*> (item.childParts.get());
    if (parts == nullptr || index < 0 || index >= (int) parts->childTrackUids.size())
        return 0;
    return *std::next (parts->childTrackUids.begin(), index);
}

bool LiveHost::applyKeysLock (const juce::MidiBuffer& input, juce::MidiBuffer& output, std::uint32_t clipUid,
                              std::uint32_t arrangementUid, int from, int to,
                              const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    auto position = block;
    // When the host has just started, the copied position is rounded up to a whole quarter note:
    // 3.2 becomes 4.0, while 4.0 stays. A jump gets the same target, so the two agree; the
    // caller's block is not touched.
    if (position.hostStarted)
    {
        position.startPpq = std::ceil (position.startPpq);
        if (position.jump.has_value())
            position.jump->toPpq = position.startPpq;
    }
    processor.getKeysLock().process (input, output, clipUid, arrangementUid, from, to, position);
    return true;
}

void LiveHost::setKeysLockPreviewClip (std::uint32_t clipUid, std::uint32_t arrangementUid) noexcept
{
    processor.getKeysLock().setPreviewClip (clipUid, arrangementUid);
}

LivePlaybackEngine::LiveInputTarget LiveHost::getLiveInputTarget() noexcept
{
    using Target = LivePlaybackEngine::LiveInputTarget;
    // Read once, so that the kind and the uid decoded from it belong to the same target even if
    // another thread changes it meanwhile.
    const auto target = processor.getLiveInputTarget();
    const auto uid = PluginAudioProcessor::liveInputTargetUid (target);

    switch (PluginAudioProcessor::liveInputTargetKind (target))
    {
        case PluginAudioProcessor::recordedTrackInput:
            return {Target::recordedTrack, uid};
        case PluginAudioProcessor::chosenTrackInput:
            return {Target::chosenTrack, uid};
        // Any other kind gives a default-made target, and the uid is dropped.
        default:
            return {};
    }
}

bool LiveHost::isZoneKey (int note) noexcept { return processor.getKeyboardStateManager().hasKeyState (note, 7); }

void LiveHost::selectZoneKey (int note) noexcept { selectedZoneKey.store (note); }

void LiveHost::timerCallback()
{
    // Takes the key and clears it in one step, so a key stored right afterwards waits for the next
    // tick. Of several keys stored between two ticks, the last one counts.
    const int key = selectedZoneKey.exchange (-1);
    if (key < 0)
        return;

    // Key 36 stands for index 0, so key 38 asks for the slot of index 2. A negative slot means no
    // zone is requested.
    if (const int slot = processor.getCreateViewSlot (key - 36); slot >= 0)
        bind.requestBindZone (slot);
}

void LiveHost::setPlayedKey (int note, bool on) noexcept
{
    // Owner 1 marks the played keys, separate from owner 2, which EngineHost uses for the sounding
    // ones; a key can thus be marked by both.
    processor.getKeyboardStateManager().setKeyState (note, 1, on);
}

void LiveHost::clearPlayedKeys() noexcept { processor.getKeyboardStateManager().setAllKeysState (1, false); }

} // namespace Quorel::Plugin
