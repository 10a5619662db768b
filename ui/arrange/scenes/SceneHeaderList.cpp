/*
 * Keeps one header per scene uid and places it by converting its tick range to pixels with the
 * timeline. The callbacks it installs on the headers tie a drag together: selected scenes get
 * translucent ghosts at their model range, the other selected headers follow the dragged one, and
 * the end of the drag removes the ghosts and reads the model again. During a drag the headers' own
 * ranges run ahead of the model, and resized lays out whatever they hold.
 */
#include "ui/arrange/scenes/SceneHeaderList.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>

namespace Quorel::UI::Layout
{
using Components::SceneHeaderComponent;

SceneHeaderList::SceneHeaderList (Plugin::PluginAudioProcessor& processorToUse, Utility::ITimeline* timelineToUse,
                                  SceneSelection* selection) :
    ITimelineItem (timelineToUse),
    processor (processorToUse), selectedScenes (selection)
{
}

// Child components take themselves out of their parent when destroyed, so they go while this one
// is still whole.
SceneHeaderList::~SceneHeaderList()
{
    ghosts.clear();
    headers.clear();
}

SceneHeaderComponent* SceneHeaderList::findHeader (unsigned int sceneUid) const
{
    for (const auto& [uid, header] : headers)
        if (uid == sceneUid)
            return header.get();

    return nullptr;
}

// An existing header is updated and never doubled; if its scene isn't in the map, it keeps its
// range and is only laid out again. Relayout matters for new headers alone: false lets a caller
// add several and call resized once.
void SceneHeaderList::addOrUpdateSceneHeader (unsigned int sceneUid, const SceneMap& scenes, bool relayout)
{
    const auto scene = scenes.find (sceneUid);

    if (auto* header = findHeader (sceneUid))
    {
        if (scene != scenes.end() && scene->second != nullptr)
            header->updateFromScene (*scene->second);

        resized();
        return;
    }

    if (scene == scenes.end() || scene->second == nullptr)
        return;

    auto header = std::make_unique<SceneHeaderComponent> (processor, scene->second, timeline, selectedScenes);
    setupSceneHeaderCallbacks (header.get(), scene->second);
    // A header starts with the pointer tool, so one created while another tool is active has to be
    // told.
    header->setEditTool (editTool);
    addAndMakeVisible (*header);
    headers.emplace_back (sceneUid, std::move (header));

    if (relayout)
        resized();
}

void SceneHeaderList::updateSceneHeader (unsigned int sceneUid, const SceneMap& scenes)
{
    auto* header = findHeader (sceneUid);
    const auto scene = scenes.find (sceneUid);

    if (header == nullptr || scene == scenes.end() || scene->second == nullptr)
        return;

    header->updateFromScene (*scene->second);
    resized();
}

// Destroys the header. When the removal stems from that header's own mouse or menu handling, its
// SafePointer becomes null and it stops there.
void SceneHeaderList::removeSceneHeaders (unsigned int sceneUid)
{
    headers.erase (std::remove_if (headers.begin(), headers.end(),
                                   [sceneUid] (const auto& entry) { return entry.first == sceneUid; }),
                   headers.end());
    resized();
}

// Judges by uid alone and does no layout, as the remaining headers keep their places.
void SceneHeaderList::removeStaleHeaders (const SceneMap& scenes)
{
    headers.erase (std::remove_if (headers.begin(), headers.end(),
                                   [&scenes] (const auto& entry) { return scenes.count (entry.first) == 0; }),
                   headers.end());
}

void SceneHeaderList::setEditTool (int tool)
{
    editTool = tool;

    for (const auto& [uid, header] : headers)
        header->setEditTool (tool);
}

void SceneHeaderList::clearGhosts()
{
    for (const auto& ghost : ghosts)
        removeChildComponent (ghost.get());

    ghosts.clear();
}

// The callbacks capture this list, which owns the headers and so outlives them. Ghosts get no
// callbacks.
void SceneHeaderList::setupSceneHeaderCallbacks (SceneHeaderComponent* header,
                                                 const std::shared_ptr<Core::Sequencer::Scene>&)
{
    header->onDragStart = [this] (unsigned int, double, double) { clearGhosts(); };

    header->onDragged = [this]
    {
        if (selectedScenes != nullptr && timeline != nullptr)
        {
            // Ghosts are made on the first drag event, so a plain click shows none. This runs
            // again for each later event, hence the check by uid.
            for (const auto& scene : selectedScenes->getSelection())
            {
                const bool hasGhost =
                    std::any_of (ghosts.begin(), ghosts.end(),
                                 [&scene] (const auto& ghost) { return ghost->getSceneUid() == scene->uid; });

                if (hasGhost)
                    continue;

                // The model isn't written until the release, so the scene still gives the place
                // the drag began. The ghost takes no clicks and goes to the back, leaving the
                // dragged headers on top and in control.
                auto ghost = std::make_unique<SceneHeaderComponent> (processor, scene, timeline, nullptr);
                ghost->setAlpha (0.5f);
                ghost->setInterceptsMouseClicks (false, false);
                const auto x = (int) timeline->ticksToX (scene->start);
                ghost->setBounds (x, 0, (int) timeline->ticksToX (scene->getEnd()) - x, getHeight());
                addAndMakeVisible (*ghost);
                ghost->toBack();
                ghosts.push_back (std::move (ghost));
            }
        }

        if (onDragChanged)
            onDragChanged();
    };

    header->onCopyModeChanged = [this] (bool copying)
    {
        // While copying, the ghosts turn opaque because the originals will stay where they are.
        for (const auto& ghost : ghosts)
            ghost->setAlpha (copying ? 1.0f : 0.5f);
    };

    header->onGroupDragged = [this] (unsigned int draggedUid, double offset)
    {
        const auto* main = processor.getMainArrangement();

        if (selectedScenes == nullptr || main == nullptr)
            return;

        for (const auto& [uid, other] : headers)
        {
            const auto scene = main->getScene (uid);

            if (uid == draggedUid || scene == nullptr || !selectedScenes->contains (scene))
                continue;

            // The offset counts from the press and the model's range is still the old one, so it
            // doesn't add up over drag events: offsets of 960 and then 1920 show a scene from 3840
            // at 4800 and then at 5760.
            other->showRange (scene->start + offset, scene->getEnd() + offset);
        }

        resized();
    };

    header->onDragEnd = [this] (unsigned int)
    {
        clearGhosts();

        // Selected headers drop their dragged range for the model's, which also puts the originals
        // back after a copy. Scenes no longer in the arrangement are passed over.
        if (const auto* main = processor.getMainArrangement(); main != nullptr && selectedScenes != nullptr)
            for (const auto& scene : selectedScenes->getSelection())
                if (auto* shown = findHeader (scene->uid); shown != nullptr && main->getScene (scene->uid) != nullptr)
                    shown->updateFromScene (*scene);

        resized();

        if (onDragChanged)
            onDragChanged();
    };
}

void SceneHeaderList::resized()
{
    if (timeline == nullptr)
        return;

    for (const auto& [uid, header] : headers)
    {
        // Both edges are cut to whole pixels and the width is their difference, so adjoining
        // scenes meet without a gap: an end and a next start at 100.7 both land on 100.
        const auto x = (int) timeline->ticksToX (header->getStart());
        header->setBounds (x, 0, (int) timeline->ticksToX (header->getEnd()) - x, getHeight());
    }
}

void SceneHeaderList::mouseMove (const juce::MouseEvent& event)
{
    // Header bounds are in this list's coordinates, so the event is converted in case it comes
    // from another component.
    const auto position = event.getEventRelativeTo (this).getPosition();

    for (const auto& [uid, header] : headers)
        if (header->getBounds().contains (position))
            setTooltip ({});
}

} // namespace Quorel::UI::Layout
