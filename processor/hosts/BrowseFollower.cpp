/*
 * Copies the id of the selected scale into the project; with no scale or no project, nothing is
 * changed.
 */
#include "processor/hosts/BrowseFollower.h"

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

void BrowseFollower::selectedScaleChanged (State::Browse::ScalePtr scale)
{
    if (auto* project = processor.getProject(); scale != nullptr && project != nullptr)
        project->setScaleId (scale->getScaleId());
}

} // namespace Quorel::Plugin
