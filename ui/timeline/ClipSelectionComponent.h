#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{
class ClipComponent;
}

namespace Quorel::UI::Utility
{
class ITimeline;

/** The selected clips drawn as one picture, one row per track, for a drag image. Lives only while
    the image is made. */
class ClipSelectionComponent : public juce::Component
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    /** keepTimePositions keeps the clips' gaps; otherwise they are laid back to back. */
    ClipSelectionComponent (Plugin::PluginAudioProcessor& processor, ITimeline& timeline,
                            std::shared_ptr<Core::Sequencer::Track> track, const std::set<ClipPtr>& selection,
                            int rowHeight, bool keepTimePositions);
    ~ClipSelectionComponent() override;

    /** Where the clip's block lies in the picture; (0, 0) for a clip not in it. */
    juce::Point<int> getClipPosition (const ClipPtr& clip) const;
    /** The picture on a transparent ground. */
    juce::Image createSnapshot();

    const std::vector<std::unique_ptr<Components::ClipComponent>>& getBlocks() const noexcept { return blocks; }

private:
    Plugin::PluginAudioProcessor& processor;
    ITimeline& timeline;
    std::shared_ptr<Core::Sequencer::Track> track;
    std::set<ClipPtr> selection;
    std::vector<std::unique_ptr<Components::ClipComponent>> blocks;
    std::map<ClipPtr, juce::Point<int>> positions;
};

} // namespace Quorel::UI::Utility
