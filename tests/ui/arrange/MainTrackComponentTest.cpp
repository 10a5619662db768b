/*
 * Exercises the main track panel from outside: parameters, wheel, menus, lasso and play toggle are
 * driven through synthetic events, and the results are read from the view, the clip selection, the
 * undo description and the transport. Menus are never opened; the panel's menu hook stores the
 * menu and its callback, and a test picks an item by calling that callback with an id. Positions
 * rest on one scale: at the default zoom a bar of 3840 time units is 80 pixels wide. Clicks and
 * some notifications are delivered later, so tests dispatch them before checking.
 */
#include "ui/arrange/MainTrackComponent.h"

#include "playback/sync/SyncManager.h"
#include "sequencer/model/Project.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
constexpr double bar = 3840.0;

struct MainTrackComponentTest : ::testing::Test
{
    // Builds a panel on the fixture's master track and replaces its menu display. The hook
    // captures this fixture, so the returned panel must not outlive it; tests keep it as a local.
    std::unique_ptr<MainTrackComponent> makePanel()
    {
        auto panel = std::make_unique<MainTrackComponent> (fixture.processor(), fixture.master(), &fixture.clips());
        panel->setBounds (0, 0, 1292, 78);
        panel->showMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done)
        {
            shownMenu = std::move (menu);
            answer = std::move (done);
        };
        return panel;
    }

    void setParameter (const char* id, float value)
    {
        fixture.processor().getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** The menu's items as "id text", sub-menus as "[name: items]", a tick as "*". */
    static juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.subMenu != nullptr
                           ? "[" + item.text + ": " + describe (*item.subMenu) + "]"
                           : juce::String (item.itemID) + " " + item.text + (item.isTicked ? "*" : ""));
        }

        return items.joinIntoString ("|");
    }

    Testing::ArrangeFixture fixture;
    juce::PopupMenu shownMenu;
    std::function<void (int)> answer;
};

TEST_F (MainTrackComponentTest, TheSharedParametersAreAppliedWithinThePanelsRangeAndNeverWrittenBack)
{
    // Forty bars are far wider than the panel, so there is room to scroll to 300.
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, 40 * bar, {60, 64, 67});
    const auto panel = makePanel();
    auto& view = panel->getTrackView();
    Testing::ParameterWrites writes (fixture.processor().getParameterManager());

    struct Row
    {
        const char* id;
        float value, zoom;
        int scroll;
    };
    // The rows run in order on one panel and build on each other. Zoom 3.0 is clamped to 2.5 and
    // 0.1 to 0.4, then 1.0 restores the scale for the scroll rows. Scroll 300.4 lands on pixel
    // 300, which gives the last row a real move back to 0 when -5 is clamped.
    const Row rows[] = {{Plugin::ParameterIds::arrangeMainZoom, 3.0f, 2.5f, 0},
                        {Plugin::ParameterIds::arrangeMainZoom, 0.1f, 0.4f, 0},
                        {Plugin::ParameterIds::arrangeMainZoom, 1.0f, 1.0f, 0},
                        {Plugin::ParameterIds::arrangeMainScrollX, 300.4f, 1.0f, 300},
                        {Plugin::ParameterIds::arrangeMainScrollX, -5.0f, 1.0f, 0}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.value));
        writes.reset();
        setParameter (row.id, row.value);
        EXPECT_EQ (view.getZoom(), row.zoom);
        EXPECT_EQ (view.getViewport()->getViewPositionX(), row.scroll);
        EXPECT_EQ (panel->getRulerViewport().getViewPositionX(), row.scroll);
        // Writing the clamped value back would count as a second write, and could disturb others
        // who share the parameter.
        EXPECT_EQ (writes.zoom() + writes.scroll(), 1) << "only the write of the test itself";
    }

    writes.reset();
    // The opposite direction: here the view moves first, and both the parameter and the ruler have
    // to follow.
    view.getViewport()->setViewPosition (240, 0);
    EXPECT_EQ (writes.scroll(), 1) << "a scroll writes its position once";
    EXPECT_EQ (panel->getRulerViewport().getViewPositionX(), 240);
    EXPECT_EQ (fixture.processor().getParameterManager().getValue (Plugin::ParameterIds::arrangeMainScrollX), 240.0f);
}

TEST_F (MainTrackComponentTest, CtrlWheelZoomsInsideItsRangeAndWritesTheZoom)
{
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, 40 * bar, {60, 64, 67});
    const auto panel = makePanel();
    auto& view = panel->getTrackView();
    auto& lane = *view.getTrackComponent();
    Testing::ParameterWrites writes (fixture.processor().getParameterManager());
    juce::MouseWheelDetails wheel {};

    // A wheel delta of 1 changes the zoom by 0.2, so from 1.0 it goes to 1.2 and the next step
    // brings it back. A delta of 100 would add 20 and is dropped whole, unlike a parameter value,
    // which is clamped to the limit.
    for (const float delta : {1.0f, -1.0f, 100.0f})
    {
        SCOPED_TRACE (delta);
        const auto before = view.getZoom();
        wheel.deltaY = delta;
        view.mouseWheelMove (Testing::mouseEvent (lane, {200, 20}, juce::ModifierKeys::ctrlModifier, {200, 20}, false),
                             wheel);

        if (delta == 100.0f)
            EXPECT_EQ (view.getZoom(), before) << "a step out of (0.4, 2.5) is ignored";
        else
            EXPECT_NEAR (view.getZoom(), before + delta * 0.2f, 0.003f);

        EXPECT_GT (view.getZoom(), 0.4f);
        EXPECT_LT (view.getZoom(), 2.5f);
    }

    // The two accepted steps each wrote once; the ignored one wrote nothing.
    EXPECT_EQ (writes.zoom(), 2);
    wheel.deltaY = 1.0f;
    view.mouseWheelMove (Testing::mouseEvent (lane, {200, 20}, 0, {200, 20}, false), wheel);
    EXPECT_EQ (writes.zoom(), 2) << "without Ctrl the wheel does not zoom";
}

TEST_F (MainTrackComponentTest, TheMenuListsItsItemsAndPastesWhereItWasOpened)
{
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, bar, {60, 64, 67});
    fixture.addChord (fixture.main(), *fixture.master(), 2 * bar, bar, {62, 65, 69});
    // The grid value acts as a power of two in bars: -2 means 1/4, hence the tick on item 302, and
    // 0 means one bar, item 304.
    fixture.setGrid (-2.0f);
    const auto panel = makePanel();
    auto& lane = *panel->getTrackView().getTrackComponent();

    panel->createPopUpMenu();
    const auto items = describe (shownMenu);
    EXPECT_TRUE (items.startsWith ("1 Clear Track|3 Remove Empty Spaces|4 Select All|[MIDI Output Channel: ")) << items;
    EXPECT_TRUE (items.contains ("[Snap Division: 304 1 Bar|303 1/2|302 1/4*|301 1/8|300 1/16]")) << items;
    EXPECT_TRUE (items.contains ("[Live Sync: 5 Lead|6 Follow (No Leader Active)|7 Auto Sync")) << items;

    // Besides checking the menu, this sets the one-bar grid that the paste position below depends
    // on.
    answer (MainTrackComponent::snapDivisionBaseId + 4);
    EXPECT_EQ (fixture.processor().getParameterManager().getValue (Plugin::ParameterIds::gridSize), 0.0f);

    // Time 1.0 lies just inside the first clip, clear of its edge. The clip has to be selected and
    // copied before the menu is opened, as the paste item is expected only in the later menu.
    fixture.clips().addItem (fixture.main().getClip (fixture.master()->getClipUidAtTime (1.0)), true);
    fixture.main().getProject().getClipClipboard().copy (fixture.clips().getSelection());

    // A right-click on the lane pastes at its snapped time; the menu button pastes after the content.
    panel->mouseDown (Testing::mouseEvent (lane, {250, 20}, juce::ModifierKeys::rightButtonModifier, {250, 20}, false));
    EXPECT_TRUE (describe (shownMenu).contains ("2 Paste Chord"));
    // Pixel 250 is 250 / 80 = 3.125 bars, which snaps down to bar 3 on the one-bar grid.
    EXPECT_EQ (panel->getPastePosition(), 3 * bar);
    answer (MainTrackComponent::pasteChordId);
    EXPECT_NE (fixture.master()->getClipUidAtTime (3 * bar + 1.0), 0u);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Paste Clips");

    panel->getMenuButton().triggerClick();
    // The button click is posted, so the message loop must run before the new menu and its
    // callback are in place.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Opening from the button leaves no valid paste position, so the paste goes after the content.
    // The previous paste filled bar 3, which puts this one at bar 4.
    ASSERT_FALSE (panel->isPastePositionValid());
    answer (MainTrackComponent::pasteChordId);
    EXPECT_NE (fixture.master()->getClipUidAtTime (4 * bar + 1.0), 0u);

    answer (MainTrackComponent::clearTrackId);
    EXPECT_TRUE (fixture.master()->getClipUids().empty());
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Clear Track");
}

TEST_F (MainTrackComponentTest, TheTrackMenuRunsTheHeadersActionsOnTheMainTrack)
{
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, bar, {60, 64, 67});
    fixture.addChord (fixture.main(), *fixture.master(), 3 * bar, bar, {62, 65, 69});
    const auto panel = makePanel();

    panel->handleMenu (MainTrackComponent::selectAllId);
    EXPECT_EQ (fixture.clips().getSelection().size(), 2u);

    // The second chord starts at bar 3, two bars after the first ends; closing the gap moves it to
    // bar 1.
    panel->handleMenu (MainTrackComponent::removeEmptySpacesId);
    EXPECT_FALSE (panel->hasEmptySpaces());
    EXPECT_NE (fixture.master()->getClipUidAtTime (bar + 1.0), 0u);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "ArrangeHeader::handleMenu");

    auto& parameters = fixture.processor().getParameterManager();
    // The starting state is read rather than assumed, since the menu item toggles it.
    const auto autoSync = parameters.getValue ("auto_sync") > 0.5f;
    panel->handleMenu (MainTrackComponent::autoSyncId);
    EXPECT_NE (parameters.getValue ("auto_sync") > 0.5f, autoSync);

    auto* sync = fixture.processor().getSyncManager();

    // Checked this late so that the selection, gap and auto sync checks still run when there is no
    // sync manager.
    if (sync == nullptr)
        GTEST_SKIP() << "no live sync in this build";

    juce::StringArray asked;
    panel->getTrackMenu()->askToConfirm =
        [&asked] (const juce::String& title, const juce::String&, std::function<void (int)> done)
    {
        asked.add (title);
        // Answers 0 at once in place of a dialog. Both actions must ask first, and with that
        // answer leader mode stays off.
        done (0);
    };
    panel->handleMenu (MainTrackComponent::leadId);
    panel->handleMenu (MainTrackComponent::followId);
    EXPECT_EQ (asked.joinIntoString ("|"), "Activate Leader Mode|Replace Chords?");
    EXPECT_FALSE (sync->isLeader());
}

TEST_F (MainTrackComponentTest, TheLassoSelectsThroughScrollingAndThePlayToggleRunsTheTransport)
{
    // Twenty bars take 1600 pixels, more than the panel's 1292, so the view can scroll by 160
    // during the drag.
    for (int i = 0; i < 20; ++i)
        fixture.addChord (fixture.main(), *fixture.master(), i * bar, bar, {60, 64, 67});

    const auto panel = makePanel();
    auto& lane = *panel->getTrackView().getTrackComponent();
    // The left button is held in the modifier state only for this inner block, so it is released
    // again before mouseUp.
    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    {
        const Testing::ScopedModifiers held (left);
        panel->mouseDown (Testing::mouseEvent (lane, {5, 20}, left, {5, 20}, false));
        panel->getTrackView().getViewport()->setViewPosition (160, 0);
        // Both points are in lane coordinates, so the lasso spans 5 to 225 although the view
        // scrolled, touching the clips at 0, 80 and 160. A start that moved with the view would be
        // at 165 and catch only the third clip.
        panel->mouseDrag (Testing::mouseEvent (lane, {225, 30}, left, {5, 20}, true));
        // Delivers the lasso's selection change now instead of waiting for the message loop.
        panel->getLassoSelection().dispatchPendingMessages();
    }
    EXPECT_EQ (fixture.clips().getSelection().size(), 3u);
    panel->mouseUp (Testing::mouseEvent (lane, {225, 30}, 0, {5, 20}, true));
    EXPECT_EQ (fixture.clips().getSelection().size(), 3u);

    // Pixel 500 is over the seventh clip, but the event belongs to the lane, and a press and
    // release without a drag empties the selection.
    panel->mouseDown (Testing::mouseEvent (lane, {500, 20}, left, {500, 20}, false));
    panel->mouseUp (Testing::mouseEvent (lane, {500, 20}, 0, {500, 20}, false));
    EXPECT_TRUE (fixture.clips().getSelection().empty()) << "a click on the lane clears the clips";

    auto& transport = fixture.processor().getTransport();
    auto& toggle = panel->getPlayToggle();
    panel->mouseUp (Testing::mouseEvent (toggle, {5, 5}, 0, {5, 5}, false));
    // The toggle only requests the change: a render lets the transport act on it, and the dispatch
    // then passes the new state to the button. Stopping takes the same steps.
    fixture.preview.render (1);
    transport.dispatchPendingNotifications();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (toggle.getToggleState());

    panel->mouseUp (Testing::mouseEvent (toggle, {5, 5}, 0, {5, 5}, false));
    fixture.preview.render (1);
    transport.dispatchPendingNotifications();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (toggle.getToggleState());
}

TEST_F (MainTrackComponentTest, AnEmptyMainTrackShowsTheSuggestBoxAtItsStart)
{
    const auto panel = makePanel();
    auto& view = panel->getTrackView();
    int asked = 0;
    // Replaces the pop-up so the requested kind can be checked without opening a window.
    view.showPopUp = [&asked] (int kind) { asked = kind; };

    EXPECT_EQ (view.getDropBox().getX(), 0.0f);
    EXPECT_EQ (view.getDropBox().getWidth(), 80.0f);
    view.mouseMove (Testing::mouseEvent (view, {30, 20}, 0, {30, 20}, false));
    EXPECT_EQ (view.getTooltip(), "Open suggest window to explore chord suggestions");
    view.mouseDown (Testing::mouseEvent (view, {30, 20}, juce::ModifierKeys::leftButtonModifier, {30, 20}, false));
    EXPECT_EQ (asked, 10);

    fixture.addChord (fixture.main(), *fixture.master(), 0.0, bar, {60, 64, 67});
    // Lays the view out again, which places the box at the end of the new one-bar chord, 80 pixels
    // in.
    view.resized();
    EXPECT_EQ (view.getDropBox().getX(), 80.0f) << "the box follows the content";
}

TEST_F (MainTrackComponentTest, WithoutAMasterTrackThereIsNoLassoNorParameterFollowing)
{
    const auto orphan = fixture.main().getTracks().front();
    // Cleared before the panel is built, so the panel gets a track while the arrangement has no
    // master at all.
    orphan->getProperties().set<bool> ("isMaster", false, Core::Sequencer::ActionContext::notifyOnly());
    ASSERT_EQ (fixture.main().getMasterTrack(), nullptr);

    MainTrackComponent panel (fixture.processor(), orphan, &fixture.clips());
    EXPECT_FALSE (panel.hasLasso());
    EXPECT_FALSE (panel.isFollowingParameters());
    EXPECT_EQ (panel.getDragTrackButton(), nullptr);
}

} // namespace
} // namespace Quorel::UI::Layout
