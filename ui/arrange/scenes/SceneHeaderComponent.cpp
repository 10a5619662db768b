/*
 * Draws one scene as a pill and turns mouse gestures and menu choices into edits of the main
 * arrangement. A press records the scene's range and the kind of drag; dragging recomputes start
 * and end from that record and changes only what is shown; the release writes the difference to
 * the model inside one ScopedTransaction. Menu choices go through handleMenu, and those that can
 * act on several scenes do so when the selection holds this one. Model calls may refresh or
 * destroy this header, so the code works from locals and SafePointer checks around them.
 */
#include "ui/arrange/scenes/SceneHeaderComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "ui/style/AlertWindow.h"
#include "ui/style/Cursors.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Components
{
using Core::Sequencer::ActionContext;
using Core::Sequencer::ScopedTransaction;

namespace
{
const juce::Colour sceneColour (0xFF5EADB2);
const juce::Colour selectedSceneColour (0xFF75C8CD);

// One scene's part in a finished drag: its range at the press and the start it goes to, all in
// ticks. finishMove fills the whole list before it touches the model.
struct SceneMove
{
    unsigned int uid;
    double start, end, newStart;
};
} // namespace

SceneHeaderComponent::SceneHeaderComponent (Plugin::PluginAudioProcessor& processorToUse, const ScenePtr& scene,
                                            Utility::ITimeline* timelineToUse, SceneSelection* selectedScenes) :
    SyncedMultiSelectable (selectedScenes, scene, false, false),
    processor (processorToUse), timeline (timelineToUse)
{
    // A null scene leaves uid 0, an empty name and the range 0 to 0 until updateFromScene is
    // called.
    if (scene != nullptr)
    {
        sceneUid = scene->uid;
        sceneName = scene->name;
        start = scene->start;
        end = scene->getEnd();
    }

    setTooltip ("Click to move or resize scene. Right click for more options.");

    askForName = [this] (const juce::String& current, std::function<void (const juce::String&)> done)
    {
        auto window =
            std::make_shared<AlertWindow> (processor.getActiveEditor(), "Rename Scene",
                                           "Enter a new name for the scene:", juce::MessageBoxIconType::QuestionIcon);
        window->addTextEditor ("sceneName", current);
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // Entering the modal state returns at once, so the callback holds the shared pointer to
        // keep the window and its text editor alive until a button is pressed. Cancel gives 0 and
        // done is then not called.
        window->enterModalState (true, juce::ModalCallbackFunction::create (
                                           [window, done = std::move (done)] (int result)
                                           {
                                               if (result == 1)
                                                   done (window->getTextEditorContents ("sceneName"));
                                           }));
    };

    showMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done)
    {
        menu.setLookAndFeel (&getLookAndFeel());
        Style::showPopupMenuAsync (std::move (menu), nullptr, Style::makePopupMenuOptions(), std::move (done));
    };
}

SceneHeaderComponent::~SceneHeaderComponent() = default;

// Replaces the shown range with the model's, even in the middle of a drag; startAtPress and
// endAtPress stay as they were. Code that still needs the dragged range after a model call must
// therefore have copied it first.
void SceneHeaderComponent::updateFromScene (const Core::Sequencer::Scene& scene)
{
    sceneUid = scene.uid;
    sceneName = scene.name;
    start = scene.start;
    end = scene.getEnd();
    repaint();
}

// Changes only the stored range. The bounds follow when the parent lays its headers out again.
void SceneHeaderComponent::showRange (double newStart, double newEnd)
{
    start = newStart;
    end = newEnd;
    repaint();
}

void SceneHeaderComponent::setEditTool (int tool)
{
    editTool = tool;

    // The cursor is set here only under a resting mouse, which sends no move event; otherwise the
    // next mouseMove picks it from editTool.
    if (isMouseOver (true))
        setMouseCursor (tool == 1 ? Style::getCutCursor() : juce::MouseCursor::NormalCursor);
}

// Decides between acting on the group and on this scene alone: a header outside the selection acts
// for itself, whatever else is selected.
bool SceneHeaderComponent::selectionHoldsThisScene() const
{
    return subject != nullptr && !subject->getSelection().empty() && subject->contains (item);
}

// Keeps only those selected scenes that the main arrangement still holds as the very same object
// under their uid, so a removed or replaced scene is left out. The result is a separate vector, so
// a selection that changes during model calls doesn't disturb a loop over it.
std::vector<SceneHeaderComponent::ScenePtr> SceneHeaderComponent::selectedScenesOfModel() const
{
    std::vector<ScenePtr> scenes;
    const auto* main = processor.getMainArrangement();

    if (subject == nullptr || main == nullptr)
        return scenes;

    for (const auto& scene : subject->getSelection())
        if (scene != nullptr && main->getScene (scene->uid) == scene)
            scenes.push_back (scene);

    return scenes;
}

//==============================================================================
void SceneHeaderComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto x = event.getEventRelativeTo (this).position.x;

    if (x <= 4.0f || x > (float) getWidth() - 5.0f)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (editTool == 1 ? Style::getCutCursor() : juce::MouseCursor::NormalCursor);
}

void SceneHeaderComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;

    // The menu and the cut tool return before any drag flag is set, so the mouseUp that follows
    // writes nothing to the model.
    if (event.mods.isRightButtonDown())
    {
        createPopUpMenu();
        return;
    }

    if (editTool == 1)
    {
        // splitScene wants x in the parent's coordinates, the ones the timeline works in, hence
        // the header's own x is added.
        splitScene ((float) getX() + event.position.x);
        return;
    }

    // Keeps the dragged header above its neighbours; mouseUp takes this back.
    setAlwaysOnTop (true);
    mouseDownPosition = event.position;
    startAtPress = start;
    endAtPress = end;
    boundsAtMouseDown = getBounds();
    // The outer 5 pixels at each side are resize grips: in a header 100 wide, x below 5 takes the
    // left edge and x above 95 the right. In a header narrower than 10 both flags can be set, and
    // the left edge then wins in mouseDrag and finishEdgeDrag.
    resizingLeft = event.position.x < 5.0f;
    resizingRight = event.position.x > (float) getWidth() - 5.0f;

    if (!resizingLeft && !resizingRight)
    {
        moving = true;

        if (selectionHoldsThisScene() && subject->getSelection().size() > 1)
        {
            groupMove = true;

            // The ranges of the other selected scenes are recorded at the press, so the release
            // computes their targets from where they began and not from what the headers show by
            // then. This scene is left out because finishMove adds it itself.
            for (const auto& scene : selectedScenesOfModel())
                if (scene->uid != sceneUid)
                {
                    groupUids.push_back (scene->uid);
                    groupRanges[scene->uid] = {scene->start, scene->getEnd()};
                }
        }
    }

    if ((moving || resizingLeft || resizingRight) && onDragStart)
        onDragStart (sceneUid, startAtPress, endAtPress);

    repaint();
}

// Called for each drag event, so it reports only real changes to onCopyModeChanged.
void SceneHeaderComponent::setCopying (bool shouldCopy)
{
    if (copying == shouldCopy)
        return;

    copying = shouldCopy;

    if (onCopyModeChanged)
        onCopyModeChanged (copying);
}

void SceneHeaderComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (timeline == nullptr || event.eventComponent != this)
        return;

    // The header moves under the mouse while it is dragged, so the distance is measured in the
    // parent, which stays put. With the header at 100 and a press at 10 inside it, a mouse at 150
    // in the parent gives dx = 40.
    auto* parent = getParentComponent();
    const auto xInParent = parent != nullptr ? event.getEventRelativeTo (parent).position.x : event.position.x;
    const auto dx = xInParent - ((float) boundsAtMouseDown.getX() + mouseDownPosition.x);

    if (resizingLeft)
    {
        const auto s = timeline->xToSnappedTicks (timeline->ticksToX (startAtPress) + dx);

        // A position at or beyond the other edge is ignored and the last valid one stays, so the
        // length can't reach zero or turn negative.
        if (s < endAtPress)
            start = s;
    }
    else if (resizingRight)
    {
        const auto e = timeline->xToSnappedTicks (timeline->ticksToX (endAtPress) + dx);

        if (e > start)
            end = e;
    }
    else if (moving)
    {
        setCopying (event.mods.isAltDown());
        // The new start is what gets snapped, not the distance, and the end follows by the same
        // offset, which keeps the length. A scene from 1000 to 4840 whose start snaps to 1920 has
        // offset 920 and ends at 5760.
        const auto c = timeline->xToSnappedTicks (timeline->ticksToX (startAtPress) + dx);
        const auto offset = c - startAtPress;
        start = startAtPress + offset;
        end = endAtPress + offset;

        if (groupMove && onGroupDragged)
            onGroupDragged (sceneUid, offset);
    }

    // The parent places headers by their getStart and getEnd, so this call is what moves the pill
    // on screen. It comes after the group callback, which changes the other headers' ranges.
    if (parent != nullptr)
        parent->resized();

    if (onDragged)
        onDragged();

    repaint();
}

// Lets Alt switch between moving and copying while the mouse is held still, when no drag event
// arrives.
void SceneHeaderComponent::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (moving)
        setCopying (mods.isAltDown());
}

void SceneHeaderComponent::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;

    // Writing the model can delete this header through its notifications, and so can onDragEnd.
    // The uid is copied beforehand and the pointer is checked after both steps, before a member is
    // touched again.
    juce::Component::SafePointer<SceneHeaderComponent> safe (this);
    const auto uid = sceneUid;
    const bool changed = start != startAtPress || end != endAtPress;

    if (changed && moving)
        finishMove();
    else if (changed && (resizingLeft || resizingRight))
        finishEdgeDrag();

    if (safe == nullptr)
        return;

    // The model's notifications may have refreshed this header; the drag ends either way.
    if (onDragEnd)
        onDragEnd (uid);

    if (safe == nullptr)
        return;

    // The flags are cleared last because finishMove, finishEdgeDrag and any onDragEnd handler that
    // asks isMoving or isCopying still read them. The group lists must be emptied too, as
    // mouseDown appends to them.
    resizingLeft = resizingRight = moving = copying = groupMove = false;
    groupUids.clear();
    groupRanges.clear();
    setAlwaysOnTop (false);
}

void SceneHeaderComponent::finishMove()
{
    auto* main = processor.getMainArrangement();

    if (main == nullptr)
        return;

    const ScopedTransaction transaction (processor.getUndoManager(), copying ? "Copy Scene" : "Move Scene");
    // Targets are worked out here while start still holds the dragged value. If this scene went
    // from 3840 to 5760, a group member that began at 7680 gets 7680 + 5760 - 3840 = 9600.
    std::vector<SceneMove> moves {{sceneUid, startAtPress, endAtPress, start}};

    if (groupMove)
        for (const auto uid : groupUids)
            if (const auto range = groupRanges.find (uid); range != groupRanges.end())
                moves.push_back (
                    {uid, range->second.first, range->second.second, range->second.first + start - startAtPress});

    // Moved towards later times, the last scene goes first, so no scene lands on one not yet moved.
    const bool later = start > startAtPress;
    // Two scenes at 0 and 3840, each 3840 long, moved by 1920: the second goes to 5760 first, then
    // the first to 1920. Towards earlier times the first scene leads instead.
    std::stable_sort (moves.begin(), moves.end(),
                      [later] (const SceneMove& a, const SceneMove& b)
                      { return later ? a.start > b.start : a.start < b.start; });

    // Taken into a local so that the loop below reads no member, since a model call may refresh or
    // delete this header between two moves.
    const bool copy = copying;

    // A copy leaves the original in place, so the header shows its old range again. This has to
    // follow the building of moves and the choice of direction, which both use the dragged start.
    if (copy)
    {
        start = startAtPress;
        end = endAtPress;
    }

    for (const auto& move : moves)
    {
        if (copy)
            main->duplicateScene (move.uid, move.newStart, ActionContext {});
        else
            main->moveSceneAndContent (move.uid, move.newStart, ActionContext {});
    }
}

void SceneHeaderComponent::finishEdgeDrag()
{
    auto* main = processor.getMainArrangement();

    if (main == nullptr)
        return;

    const ScopedTransaction transaction (processor.getUndoManager(), "Left/Right scene drag");
    // The drag's result is copied before the first model call, because a notification that leads
    // to updateFromScene overwrites start and end.
    const auto uid = sceneUid;
    const auto newStart = start, newEnd = end, oldStart = startAtPress, oldEnd = endAtPress;
    const bool fromLeft = resizingLeft;
    // A left drag keeps the old end and a right drag the old start. A scene from 3840 to 7680
    // whose left edge goes to 1920 gets the length 7680 - 1920 = 5760.
    const auto length = (fromLeft ? oldEnd : newEnd) - newStart;

    // The range the scene is about to cover is cleared before the scene's own start and length are
    // written.
    main->clearScenesInInterval (newStart, length, false, {uid}, 0.0, ActionContext {});

    if (fromLeft)
        main->setSceneStart (uid, newStart, ActionContext {});

    main->setSceneLength (uid, length, ActionContext {});

    // Shrinking also clears the tracks in the stretch the scene gave up: an end dragged from 7680
    // to 5760 clears 1920 ticks from 5760 on. A scene that grew clears nothing here.
    for (const auto& track : main->getTracks())
    {
        if (newStart > oldStart)
            track->clearInterval (oldStart, newStart - oldStart, {}, 0.0, ActionContext {});

        if (newEnd < oldEnd)
            track->clearInterval (newEnd, oldEnd - newEnd, {}, 0.0, ActionContext {});
    }
}

void SceneHeaderComponent::splitScene (float xInParent)
{
    auto* main = processor.getMainArrangement();

    if (timeline == nullptr || main == nullptr)
        return;

    const ScopedTransaction transaction (processor.getUndoManager(), "SceneHeaderComponent::splitScene");
    const auto t = timeline->xToSnappedTicks (xInParent);

    // A cut that snaps onto either border is ignored, since it would leave a piece without length.
    if (!juce::approximatelyEqual (t, start) && !juce::approximatelyEqual (t, end))
        main->splitSceneAt (t, {}, ActionContext {});
}

//==============================================================================
juce::PopupMenu SceneHeaderComponent::buildPopUpMenu() const
{
    const juce::String suffix = subject != nullptr && subject->getSelection().size() > 1 ? "s" : "";
    juce::PopupMenu menu;
    menu.addItem (renameId, "Rename Scene" + suffix);
    menu.addItem (duplicateId, "Duplicate Scene" + suffix);
    menu.addItem (insertAtPlayheadId, "Insert Scene at Playhead Position");
    menu.addItem (replaceAtPlayheadId, "Replace Scene at Playhead Position");
    menu.addItem (deleteId, "Delete Scene" + suffix);
    menu.addItem (deleteWithContentId, "Delete Scene" + suffix + " And Content");
    menu.addItem (setLoopAreaId, "Set Loop Area");
    return menu;
}

void SceneHeaderComponent::createPopUpMenu()
{
    // The answer may come after the header is gone, so the callback holds a SafePointer and not
    // this.
    juce::Component::SafePointer<SceneHeaderComponent> safe (this);
    showMenu (buildPopUpMenu(),
              [safe] (int result)
              {
                  if (safe != nullptr)
                      safe->handleMenu (result);
              });
}

void SceneHeaderComponent::rename (const juce::String& text)
{
    auto* main = processor.getMainArrangement();

    // An empty or unchanged name ends here, before a transaction is opened.
    if (main == nullptr || text.isEmpty() || text == sceneName)
        return;

    const ScopedTransaction transaction (processor.getUndoManager(), "Rename Scene(s)");
    main->setSceneName (sceneUid, text, ActionContext {});

    if (selectionHoldsThisScene())
        for (const auto& scene : selectedScenesOfModel())
            main->setSceneName (scene->uid, text, ActionContext {});

    repaint();
}

// Gathers what a menu choice acts on and the span from the earliest start to the latest end.
// Scenes at 0 to 3840 and 7680 to 11520 span 0 to 11520, gap included. Without selected scenes the
// span is this header's own range.
SceneHeaderComponent::MenuScenes SceneHeaderComponent::findMenuScenes() const
{
    MenuScenes scenes;
    scenes.group = selectionHoldsThisScene();

    if (scenes.group)
        scenes.selected = selectedScenesOfModel();

    scenes.start = start;
    scenes.end = end;

    if (!scenes.selected.empty())
    {
        scenes.start = scenes.selected.front()->start;
        scenes.end = scenes.selected.front()->getEnd();

        for (const auto& scene : scenes.selected)
        {
            scenes.start = std::min (scenes.start, scene->start);
            scenes.end = std::max (scenes.end, scene->getEnd());
        }
    }

    return scenes;
}

void SceneHeaderComponent::handleMenu (int result)
{
    auto* main = processor.getMainArrangement();

    // JUCE reports 0 for a menu dismissed without a choice.
    if (result <= 0 || main == nullptr)
        return;

    const auto scenes = findMenuScenes();

    switch (result)
    {
        case renameId:
        {
            juce::Component::SafePointer<SceneHeaderComponent> safe (this);
            askForName (sceneName,
                        [safe] (const juce::String& text)
                        {
                            if (safe != nullptr)
                                safe->rename (text);
                        });
            break;
        }
        case duplicateId:
            duplicateScenes (*main, scenes);
            break;
        case insertAtPlayheadId:
        case replaceAtPlayheadId:
            placeAtPlayhead (*main, result == insertAtPlayheadId);
            break;
        case deleteId:
        case deleteWithContentId:
            // The headers of deleted scenes go with them: nothing of this one is touched after.
            deleteScenes (*main, scenes, result == deleteWithContentId);
            return;
        case setLoopAreaId:
        {
            auto& transport = processor.getTransport();
            // The transport takes whole ticks, so the span is rounded. For a group the loop runs
            // from its first start to its last end, and looping is switched on as well.
            transport.setLoopPointsInTicks ((int) std::round (scenes.group ? scenes.start : start),
                                            (int) std::round (scenes.group ? scenes.end : end));
            transport.setIsLooping (true);
            break;
        }
        default:
            break;
    }
}

void SceneHeaderComponent::duplicateScenes (Core::Sequencer::Arrangement& main, const MenuScenes& scenes)
{
    const ScopedTransaction transaction (processor.getUndoManager(), "Duplicate Scene(s)");

    // A single scene is given no position and leaves the choice to the arrangement. A group is
    // placed straight after its span with its gaps kept: in a span from 0 to 11520, the scenes at
    // 0 and 7680 are copied to 11520 and 19200.
    if (!scenes.group)
        main.duplicateScene (sceneUid, std::nullopt, ActionContext {});
    else
        for (const auto& scene : scenes.selected)
            main.duplicateScene (scene->uid, scenes.end + (scene->start - scenes.start), ActionContext {});
}

void SceneHeaderComponent::placeAtPlayhead (Core::Sequencer::Arrangement& main, bool insert)
{
    const auto uid = sceneUid;
    // Ticks count 960 to the quarter note, so 2.5 quarters are 2400. A position before zero counts
    // as zero, and with a timeline the result is rounded to its grid.
    auto p = std::max (0.0, processor.getTransport().getCurrentPositionInQuarterNotes() * 960.0);

    if (timeline != nullptr)
        p = Utility::roundToMultiple (p, timeline->getGridTicks());

    if (main.getScene (uid) == nullptr)
        return;

    const ScopedTransaction transaction (processor.getUndoManager(), insert ? "Insert Scene at Playhead Position"
                                                                            : "Replace Scene at Playhead Position");

    if (insert)
        main.insertScene (uid, p, ActionContext {});
    else
        main.duplicateScene (uid, p, ActionContext {});
}

void SceneHeaderComponent::deleteScenes (Core::Sequencer::Arrangement& main, const MenuScenes& scenes, bool withContent)
{
    // The uids are collected before the first deletion, because that deletion may already destroy
    // this header; the loop below uses only locals and the arguments.
    std::vector<unsigned int> uids;

    if (scenes.group)
        for (const auto& scene : scenes.selected)
            uids.push_back (scene->uid);
    else
        uids.push_back (sceneUid);

    const ScopedTransaction transaction (processor.getUndoManager(), "Delete Scene(s)");

    for (const auto sceneToDelete : uids)
        main.deleteScene (sceneToDelete, withContent, ActionContext {});
}

//==============================================================================
void SceneHeaderComponent::onSelectionChanged (const ScenePtr& changed, bool selected)
{
    // The base class goes first, since paint asks isSelected for the colours.
    SyncedMultiSelectable::onSelectionChanged (changed, selected);
    repaint();
}

void SceneHeaderComponent::paint (juce::Graphics& g)
{
    const bool selected = isSelected();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (selected ? selectedSceneColour : sceneColour);
    g.fillRoundedRectangle (bounds, 4.0f);

    g.setColour (juce::Colours::white.withAlpha (selected ? 0.9f : 0.8f));
    g.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    // Leaves 4 pixels free at each side of the name; the width is held at zero for headers
    // narrower than 8.
    g.drawText (sceneName, getLocalBounds().withTrimmedLeft (4).withWidth (std::max (0, getWidth() - 8)),
                juce::Justification::centredLeft, true);

    // A selected pill gets a line one pixel wide in the normal colour down the lower half of each
    // side, which keeps adjoining selected scenes apart.
    if (selected)
    {
        g.setColour (sceneColour);
        const auto top = bounds.getCentreY();
        g.fillRect (juce::Rectangle<float> (0.0f, top, 1.0f, bounds.getBottom() - top));
        g.fillRect (juce::Rectangle<float> (bounds.getWidth() - 1.0f, top, 1.0f, bounds.getBottom() - top));
    }
}

} // namespace Quorel::UI::Components
