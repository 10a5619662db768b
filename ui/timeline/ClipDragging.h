#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "ui/timeline/DraggedTrackInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Quorel::UI::Utility
{

/** Starts a drag of the clips through the drag container around the source; nothing without one. */
void startDraggingClips (const std::shared_ptr<Core::Sequencer::Clip>& anchor,
                         const std::set<std::shared_ptr<Core::Sequencer::Clip>>& selection, juce::Component* source,
                         std::optional<juce::Point<int>> imageOffset, const juce::ScaledImage& dragImage,
                         bool isExternal);

/** The description of a track drag: the anchor first, then the listed tracks; master tracks are
    left out, and a master anchor gives none. */
std::optional<DraggedTrackInfo>
makeTrackDragDescription (const std::shared_ptr<Core::Sequencer::Track>& anchor,
                          const std::vector<std::shared_ptr<Core::Sequencer::Track>>& tracks,
                          std::optional<juce::Point<int>> imageOffset);

/** Starts a drag of the tracks, which may end in another of the program's windows. */
void startDraggingTracks (const std::shared_ptr<Core::Sequencer::Track>& anchor,
                          const std::vector<std::shared_ptr<Core::Sequencer::Track>>& tracks, juce::Component* source,
                          std::optional<juce::Point<int>> imageOffset, const juce::ScaledImage& dragImage);

} // namespace Quorel::UI::Utility
