/*
 * Shows the main track with outlines and bind buttons over its scenes. getSceneGeometry computes
 * positions afresh from the model and the scroll offset, and both layoutBindButtons and
 * paintOverChildren use it, so buttons and outlines stay aligned. Scene notifications lead to
 * rebuildBindButtons, while scrolling and resizing just move the existing buttons. The buttons are
 * keyed by scene uid and owned by the map.
 */
#include "ui/arrange/scenes/SceneContainerComponent.h"

#include "processor/PluginAudioProcessor.h"

#include <algorithm>

namespace Quorel::UI::Components
{
namespace
{
const juce::Colour sceneColour (0xFF5EADB2);
}

SceneContainerComponent::SceneContainerComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                  const std::shared_ptr<Core::Sequencer::Track>& track,
                                                  ClipSelection* selectedClips) :
    processor (processorToUse),
    mainTrackView (std::make_unique<MainTrackViewComponent> (processorToUse, track, selectedClips))
{
    if (auto* main = processor.getMainArrangement())
        arrangementObserver.emplace (this, main);

    addAndMakeVisible (*mainTrackView);
    mainTrackView->setScrollbarsInset (false);

    // Scrolling a viewport moves its viewed component, so listening to that component is how the
    // buttons and outlines follow the scroll.
    if (auto* content = getViewport()->getViewedComponent())
        content->addComponentListener (this);

    rebuildBindButtons();
}

SceneContainerComponent::~SceneContainerComponent()
{
    // The listener comes off while mainTrackView still exists; after the reset below the content
    // could no longer be reached through it.
    if (auto* content = getViewport()->getViewedComponent())
        content->removeComponentListener (this);

    arrangementObserver.reset();
    bindButtons.clear();
    mainTrackView.reset();
}

SceneContainerComponent::SceneGeometry SceneContainerComponent::getSceneGeometry (const Core::Sequencer::Scene& scene)
{
    // The content's own position: inside its move notification the viewport may not know it yet.
    auto* content = getViewport()->getViewedComponent();
    const auto scrollX = content != nullptr ? (float) -content->getX() : 0.0f;
    SceneGeometry geometry;
    // With the content at x -200, scrollX is 200, so a scene starting at timeline x 500 begins at
    // 300 plus the inset. The inset is added because resized shifts the track view right by that
    // amount.
    geometry.x1 = mainTrackView->ticksToX (scene.start) - scrollX + (float) inset;
    geometry.x2 = mainTrackView->ticksToX (scene.getEnd()) - scrollX + (float) inset;
    geometry.visible = geometry.x2 >= 0.0f && geometry.x1 <= (float) getWidth();
    geometry.outline = {geometry.x1, 1.0f, geometry.x2 - geometry.x1, 50.0f};
    return geometry;
}

void SceneContainerComponent::rebuildBindButtons()
{
    const auto* main = processor.getMainArrangement();

    for (auto it = bindButtons.begin(); it != bindButtons.end();)
    {
        if (main == nullptr || main->getScene (it->first) == nullptr)
        {
            // The button is detached before erase destroys it. erase returns the next entry, so
            // this branch must not advance the iterator itself.
            removeChildComponent (it->second.get());
            it = bindButtons.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Scenes that already have a button are skipped, so existing buttons survive a scene change.
    if (main != nullptr)
        for (const auto& [uid, scene] : main->getScenes())
            if (scene != nullptr && bindButtons.count (uid) == 0)
                addAndMakeVisible (
                    *bindButtons.emplace (uid, std::make_unique<SceneBindButton> (processor, uid)).first->second);

    for (const auto& [uid, button] : bindButtons)
        button->updateToggleState();

    layoutBindButtons();
}

void SceneContainerComponent::layoutBindButtons()
{
    const auto* main = processor.getMainArrangement();

    if (mainTrackView == nullptr || main == nullptr)
        return;

    for (const auto& [uid, button] : bindButtons)
    {
        const auto scene = main->getScene (uid);

        if (scene == nullptr)
            continue;

        const auto size = button->getImageBounds();
        const auto geometry = getSceneGeometry (*scene);
        // Buttons end at y 51, the lower edge of the outline, which starts at 1 and is 50 high: an
        // 18-pixel tab sits at y 33. A scene start of 12.7 puts it at x 13.
        button->setBounds ((int) geometry.x1 + 1, 51 - size.getHeight(), size.getWidth(), size.getHeight());
        button->setVisible (geometry.visible);
    }
}

void SceneContainerComponent::resized()
{
    const auto bounds = getLocalBounds();
    mainTrackView->setBounds (bounds.getX() + inset, bounds.getY(), std::max (0, bounds.getWidth() - 2 * inset),
                              std::max (0, bounds.getHeight()));
    layoutBindButtons();
}

void SceneContainerComponent::paintOverChildren (juce::Graphics& g)
{
    const auto* main = processor.getMainArrangement();

    if (main == nullptr || main->getScenes().empty())
        return;

    g.setColour (sceneColour);

    for (const auto& [uid, scene] : main->getScenes())
    {
        if (scene == nullptr)
            continue;

        if (const auto geometry = getSceneGeometry (*scene); geometry.visible)
            g.drawRoundedRectangle (geometry.outline, 4.0f, 2.0f);
    }
}

void SceneContainerComponent::onSceneAdded (Core::Sequencer::Arrangement&, unsigned int)
{
    rebuildBindButtons();
    repaint();
}

void SceneContainerComponent::onSceneRemoved (Core::Sequencer::Arrangement&, unsigned int)
{
    rebuildBindButtons();
    repaint();
}

void SceneContainerComponent::onSceneChanged (Core::Sequencer::Arrangement&, unsigned int)
{
    rebuildBindButtons();
    repaint();
}

void SceneContainerComponent::onArrangementPropertyChanged (Core::Sequencer::Arrangement&, const std::string&)
{
    // The property name is not checked: whichever property changed, the buttons read the bound
    // scene again, and none of them moves.
    for (const auto& [uid, button] : bindButtons)
        button->updateToggleState();

    repaint();
}

void SceneContainerComponent::componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized)
{
    if (wasMoved || wasResized)
    {
        layoutBindButtons();
        repaint();
    }
}

} // namespace Quorel::UI::Components
