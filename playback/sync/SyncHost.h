#pragma once

#include "theory/scales/ScaleId.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Project;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Sync
{

/** What live sync needs of the instance it runs in; the processor implements it. Message thread. */
class SyncHost
{
public:
    virtual ~SyncHost() = default;

    virtual Core::Sequencer::Project& getProject() = 0;

    /** The main arrangement; may be null while the fixed arrangements are rebuilt. */
    virtual Core::Sequencer::Arrangement* getMainArrangement() = 0;

    /** The Browse page's selected scale, when one is selected. */
    virtual std::optional<Core::MusicTheory::ScaleId> getSelectedScale() = 0;

    /** Selects the scale on the Browse page; unknown ids are ignored there. */
    virtual void selectScale (const Core::MusicTheory::ScaleId& scale) = 0;

    /** Sets "auto_sync" as an int value, with host notification. */
    virtual void setAutoSyncParameter (bool on) = 0;

    /** Shows the disconnect question; done gets 1 for "Ok" and 0 for "Cancel". */
    virtual void askToDisconnect (std::function<void (int result)> done) = 0;

    /** The registry file shared by the user's instances. */
    virtual juce::File getRegistryFile() = 0;
};

} // namespace Quorel::Sync
