#pragma once

#include "sequencer/model/Scene.h"
#include "ui/timeline/SyncedMultiSelectable.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <memory>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::Core::Sequencer
{
class Arrangement;
}

namespace Quorel::UI::Utility
{
class ITimeline;
}

namespace Quorel::UI::Components
{

/** The pill of one scene of the main arrangement in the arranger's scene row. Dragging it moves
    the scene (with the other selected scenes), Alt copies instead; its edges resize the scene; the
    cut tool splits it; its menu renames, duplicates, inserts or replaces at the playhead, deletes
    and sets the loop. Only the release writes the model, as one named undo step; while dragging
    the header shows the dragged range. Message thread. */
class SceneHeaderComponent : public Utility::SyncedMultiSelectable<std::shared_ptr<Core::Sequencer::Scene>>,
                             public juce::SettableTooltipClient
{
public:
    using ScenePtr = std::shared_ptr<Core::Sequencer::Scene>;
    using SceneSelection = Utility::MultiSelectedItem<ScenePtr>;

    enum MenuItem
    {
        renameId = 1,
        duplicateId = 2,
        insertAtPlayheadId = 3,
        replaceAtPlayheadId = 4,
        deleteId = 7,
        deleteWithContentId = 8,
        setLoopAreaId = 9
    };

    SceneHeaderComponent (Plugin::PluginAudioProcessor& processor, const ScenePtr& scene, Utility::ITimeline* timeline,
                          SceneSelection* selectedScenes);
    ~SceneHeaderComponent() override;

    std::function<void (unsigned int sceneUid, double start, double end)> onDragStart;
    std::function<void (unsigned int sceneUid)> onDragEnd;
    std::function<void (bool copying)> onCopyModeChanged;
    std::function<void()> onDragged;
    std::function<void (unsigned int sceneUid, double offset)> onGroupDragged;

    /** Shows the scene's uid, name and range again. */
    void updateFromScene (const Core::Sequencer::Scene& scene);
    /** Shows another range without touching the model (a group drag). */
    void showRange (double newStart, double newEnd);
    /** 0 pointer, 1 cut, 2 mute. */
    void setEditTool (int tool);

    unsigned int getSceneUid() const noexcept { return sceneUid; }
    const juce::String& getSceneName() const noexcept { return sceneName; }
    double getStart() const noexcept { return start; }
    double getEnd() const noexcept { return end; }
    double getStartAtPress() const noexcept { return startAtPress; }
    double getEndAtPress() const noexcept { return endAtPress; }
    bool isMoving() const noexcept { return moving; }
    bool isResizing() const noexcept { return resizingLeft || resizingRight; }
    bool isResizingLeft() const noexcept { return resizingLeft; }
    bool isResizingRight() const noexcept { return resizingRight; }
    bool isCopying() const noexcept { return copying; }

    juce::PopupMenu buildPopUpMenu() const;
    void createPopUpMenu();
    void handleMenu (int result);
    void splitScene (float xInParent);

    /** Asks for a new name and calls back with it on Ok; replaceable so that tests answer. */
    std::function<void (const juce::String& currentName, std::function<void (const juce::String&)>)> askForName;
    /** Shows the menu and calls back with the chosen id; replaceable, since a menu needs a display. */
    std::function<void (juce::PopupMenu, std::function<void (int)>)> showMenu;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void paint (juce::Graphics&) override;
    void onSelectionChanged (const ScenePtr& changed, bool selected) override;

private:
    bool selectionHoldsThisScene() const;
    std::vector<ScenePtr> selectedScenesOfModel() const;

    /** The scenes a menu choice acts on: the selection when it holds this scene, and their span. */
    struct MenuScenes
    {
        bool group = false;
        std::vector<ScenePtr> selected;
        double start = 0.0, end = 0.0;
    };

    MenuScenes findMenuScenes() const;
    void duplicateScenes (Core::Sequencer::Arrangement& main, const MenuScenes& scenes);
    void placeAtPlayhead (Core::Sequencer::Arrangement& main, bool insert);
    /** Deletes this scene's header too: nothing of it may be touched after. */
    void deleteScenes (Core::Sequencer::Arrangement& main, const MenuScenes& scenes, bool withContent);
    void finishMove();
    void finishEdgeDrag();
    void setCopying (bool shouldCopy);
    void rename (const juce::String& text);

    Plugin::PluginAudioProcessor& processor;
    Utility::ITimeline* timeline;
    unsigned int sceneUid = 0;
    juce::String sceneName;
    double start = 0.0, end = 0.0;
    juce::Point<float> mouseDownPosition;
    juce::Rectangle<int> boundsAtMouseDown;
    double startAtPress = 0.0, endAtPress = 0.0;
    bool resizingLeft = false, resizingRight = false, moving = false, copying = false, groupMove = false;
    std::vector<unsigned int> groupUids;
    std::map<unsigned int, std::pair<double, double>> groupRanges;
    int editTool = 0;
};

} // namespace Quorel::UI::Components
