/*
 * Sorts page changes by id: the section A track type refreshes just the chord-set zone, while any
 * other id counts as a page change and also updates the keys lock's suspension.
 */
#include "processor/hosts/BindPageListener.h"

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

void BindPageListener::parameterChanged (const juce::String& id, float)
{
    if (id == ParameterIds::sectionATrackType)
    {
        processor.getBindModel().refreshChordSetZone();
    }
    else
    {
        processor.getBindModel().pageChanged();
        processor.getKeysLock().setSuspended (processor.isCreateTabFirstMode());
    }
}

} // namespace Quorel::Plugin
