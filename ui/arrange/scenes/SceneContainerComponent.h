#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/arrange/MainTrackViewComponent.h"
#include "ui/arrange/scenes/SceneBindButton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <memory>
#include <optional>

namespace Quorel::UI::Components
{

/** The main-track panel's lane view with the outline of every scene of the main arrangement drawn
    over it and a bind button at each visible scene's left end; outlines and buttons follow the
    view's zoom and scrolling and the arrangement's scenes. Message thread. */
class SceneContainerComponent : public juce::Component,
                                public Core::Sequencer::Arrangement::Observer,
                                public juce::ComponentListener,
                                public juce::SettableTooltipClient
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;

    /** The view's left and right inset in this container. */
    static constexpr int inset = 3;

    SceneContainerComponent (Plugin::PluginAudioProcessor& processor,
                             const std::shared_ptr<Core::Sequencer::Track>& track, ClipSelection* selectedClips);
    ~SceneContainerComponent() override;

    MainTrackViewComponent& getMainTrackView() noexcept { return *mainTrackView; }
    Base::TrackComponent* getTrackComponent() noexcept { return mainTrackView->getTrackComponent(); }
    ViewportWithScrollbar* getViewport() noexcept { return mainTrackView->getViewport(); }
    void setScrollbarsInset (bool shouldInset) { mainTrackView->setScrollbarsInset (shouldInset); }

    const std::map<unsigned int, std::unique_ptr<SceneBindButton>>& getBindButtons() const noexcept
    {
        return bindButtons;
    }

    /** A scene's outline in this container, and whether any of it is visible. */
    struct SceneGeometry
    {
        float x1 = 0.0f, x2 = 0.0f;
        bool visible = false;
        juce::Rectangle<float> outline;
    };
    SceneGeometry getSceneGeometry (const Core::Sequencer::Scene& scene);

    void rebuildBindButtons();
    void layoutBindButtons();

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void onSceneAdded (Core::Sequencer::Arrangement&, unsigned int) override;
    void onSceneRemoved (Core::Sequencer::Arrangement&, unsigned int) override;
    void onSceneChanged (Core::Sequencer::Arrangement&, unsigned int) override;
    void onArrangementPropertyChanged (Core::Sequencer::Arrangement&, const std::string&) override;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

private:
    Plugin::PluginAudioProcessor& processor;
    std::unique_ptr<MainTrackViewComponent> mainTrackView;
    std::map<unsigned int, std::unique_ptr<SceneBindButton>> bindButtons;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Arrangement::Observer, Core::Sequencer::Arrangement>>
        arrangementObserver;
};

} // namespace Quorel::UI::Components
