#pragma once

#include "sequencer/model/Arrangement.h"
#include "ui/arrange/scenes/SceneHeaderComponent.h"
#include "ui/timeline/ITimelineItem.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <utility>
#include <vector>

namespace Quorel::UI::Layout
{

/** The arranger's row of scene headers. While scenes are dragged, half-transparent copies of the
    selected scenes' headers mark where they were (opaque while copying), and the other selected
    headers follow the dragged one. Message thread. */
class SceneHeaderList : public juce::Component, public Utility::ITimelineItem, public juce::SettableTooltipClient
{
public:
    using SceneMap = Core::Sequencer::Arrangement::SceneMap;
    using SceneSelection = Components::SceneHeaderComponent::SceneSelection;

    SceneHeaderList (Plugin::PluginAudioProcessor& processor, Utility::ITimeline* timeline,
                     SceneSelection* selectedScenes);
    ~SceneHeaderList() override;

    void addOrUpdateSceneHeader (unsigned int sceneUid, const SceneMap& scenes, bool relayout);
    void updateSceneHeader (unsigned int sceneUid, const SceneMap& scenes);
    void removeSceneHeaders (unsigned int sceneUid);
    /** Deletes the headers whose scene is not in the map. */
    void removeStaleHeaders (const SceneMap& scenes);
    void setupSceneHeaderCallbacks (Components::SceneHeaderComponent* header,
                                    const std::shared_ptr<Core::Sequencer::Scene>& scene);
    void setEditTool (int tool);

    Components::SceneHeaderComponent* findHeader (unsigned int sceneUid) const;
    const std::vector<std::pair<unsigned int, std::unique_ptr<Components::SceneHeaderComponent>>>&
    getHeaders() const noexcept
    {
        return headers;
    }
    const std::vector<std::unique_ptr<Components::SceneHeaderComponent>>& getGhosts() const noexcept { return ghosts; }

    /** A drag changed what the arranger draws over its lanes. */
    std::function<void()> onDragChanged;

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    void clearGhosts();

    Plugin::PluginAudioProcessor& processor;
    std::vector<std::pair<unsigned int, std::unique_ptr<Components::SceneHeaderComponent>>> headers;
    SceneSelection* selectedScenes;
    std::vector<std::unique_ptr<Components::SceneHeaderComponent>> ghosts;
    int editTool = 0;
};

} // namespace Quorel::UI::Layout
