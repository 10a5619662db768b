#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/model/Scene.h"
#include "state/selection/MultiSelectedItem.h"

#include <memory>

namespace Quorel::UI::Utility
{

/** Shift-click on a clip: adds every clip of the tracks from the anchor's to the clip's that overlaps
    the span of the two clips, and moves the anchor there. Without an anchor (or when the anchor has
    no track) it adds the clip alone; with an anchor in another arrangement it changes nothing. */
void selectClipRange (MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>& selection,
                      const std::shared_ptr<Core::Sequencer::Clip>& clip);

/** Shift-click on a scene: adds every scene of its arrangement overlapping the span from the anchor
    to the scene; without an anchor the scene alone; nothing when the anchor lies elsewhere. */
void selectSceneRange (MultiSelectedItem<std::shared_ptr<Core::Sequencer::Scene>>& selection,
                       const std::shared_ptr<Core::Sequencer::Scene>& scene);

} // namespace Quorel::UI::Utility
