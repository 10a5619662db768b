/*
 * Answers live sync's questions about this instance and carries out its changes by forwarding them
 * to the processor. The object keeps nothing but the processor reference, so each answer is looked
 * up at the time of the call.
 */
#include "processor/hosts/LiveSyncHost.h"

#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/preferences/DataFolders.h"

namespace Quorel::Plugin
{
namespace
{
constexpr const char* disconnectTitle = "Disconnect From Live Sync";
constexpr const char* disconnectMessage =
    "This action will remove this instance from Live Sync - it will no longer follow the leader.";
} // namespace

// A reference cannot say "none", so the processor must have a project whenever this is called.
Core::Sequencer::Project& LiveSyncHost::getProject() { return *processor.getProject(); }

Core::Sequencer::Arrangement* LiveSyncHost::getMainArrangement() { return processor.getMainArrangement(); }

std::optional<Core::MusicTheory::ScaleId> LiveSyncHost::getSelectedScale()
{
    if (const auto scale = processor.getBrowse().getSelectedScale())
        return scale->getScaleId();
    return std::nullopt;
}

void LiveSyncHost::selectScale (const Core::MusicTheory::ScaleId& scale)
{
    processor.getBrowse().setSelectedScale (scale);
}

// Changes the parameter, not the sync manager: the autoSync callback in ParameterCallbacks is what
// switches following.
void LiveSyncHost::setAutoSyncParameter (bool on)
{
    processor.getParameterManager().setValue (ParameterIds::autoSync, Core::Parameters::AttachmentValue (on ? 1 : 0),
                                              true);
}

// Nothing is disconnected here; the caller acts on the answer in done.
void LiveSyncHost::askToDisconnect (std::function<void (int)> done)
{
    processor.requestAlert (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (disconnectTitle)
                                .withMessage (disconnectMessage)
                                .withButton ("Ok")
                                .withButton ("Cancel"),
                            std::move (done));
}

juce::File LiveSyncHost::getRegistryFile() { return DataFolders::getLiveSyncRegistryFile(); }

// The settings passed in are ignored: the sync manager is only told that they changed.
void LiveSyncHost::colourSettingsChanged (State::ColourSettings)
{
    if (auto* sync = processor.getSyncManager())
        sync->colourSettingsChanged();
}

} // namespace Quorel::Plugin
