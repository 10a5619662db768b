/*
 * Checks the arranger view against a real processor: its layout, the coupling of its viewports,
 * zoom gestures, lasso, scene placeholder, row menus and playhead. Each test gets a fresh session
 * with forty chords on the master track and then builds its view on the fixture's selections.
 * Scroll and zoom travel through two parameters that the main track panel shares, so several tests
 * count writes to catch feedback between the views. Nothing runs in the background by itself:
 * tests pump messages, render blocks and call the timer where they need a change to arrive.
 */
#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "sequencer/model/Project.h"
#include "ui/arrange/MainTrackComponent.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace Quorel::UI::Layout
{
namespace
{
using Core::Sequencer::ActionContext;
// Ticks: four quarter notes of 960. At zoom 1 the view draws a bar 80 pixels wide, which the pixel
// positions in the tests rely on.
constexpr double bar = 3840.0;
constexpr int left = juce::ModifierKeys::leftButtonModifier;

// Views are locals of the tests, so they are destroyed before the fixture whose processor and
// selections they use.
struct ArrangerTrackViewComponentTest : ::testing::Test
{
    ArrangerTrackViewComponentTest()
    {
        // A second user track, so that the lists have more than one row; made without an undo
        // step.
        second = fixture.main().getTrack (fixture.main().createTrack ({false, "Bass"}, ActionContext::notifyOnly()));

        // One chord in each of bars 0 to 39 with no gap, so any master lane position within them
        // hits a clip.
        for (int i = 0; i < 40; ++i)
            fixture.addChord (fixture.main(), *fixture.master(), i * bar, bar, {60, 64, 67});
    }

    // The default size shows both user lanes in full; tests that need vertical scrolling ask for
    // less height.
    std::unique_ptr<ArrangerTrackViewComponent> makeArranger (int width = 1290, int height = 400)
    {
        auto view = std::make_unique<ArrangerTrackViewComponent> (fixture.processor(), &fixture.selectedTrack,
                                                                  &fixture.clips(), &fixture.selectedScenes);
        view->setBounds (0, 0, width, height);
        return view;
    }

    // Writes as another part of the program would. The view learns of it through the parameter,
    // not through a direct call.
    void setParameter (const char* id, float value)
    {
        fixture.processor().getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    // The stored value, which can differ from what a view shows when that view clamps it.
    float parameter (const char* id) { return fixture.processor().getParameterManager().getValue (id); }

    /** The x of the left edges of the four horizontal areas. */
    static std::array<int, 4> horizontalPositions (ArrangerTrackViewComponent& view)
    {
        // Ruler, scene headers, master lanes, user lanes. The fifth viewport holds the user track
        // headers and moves only vertically, so it is checked on its own.
        return {view.getTimelineViewport().getViewPositionX(), view.getSceneHeaderViewport().getViewPositionX(),
                view.getMasterContentViewport().getViewPositionX(), view.getSlaveContentViewport().getViewPositionX()};
    }

    Testing::ArrangeFixture fixture;
    std::shared_ptr<Core::Sequencer::Track> second;
};

TEST_F (ArrangerTrackViewComponentTest, RowsSitWhereTheLayoutPutsThem)
{
    const auto view = makeArranger();
    // The headers take 188 pixels and the rest goes to the time axis: 188 + 1102 = 1290.
    EXPECT_EQ (view->getTimelineViewport().getBounds(), juce::Rectangle<int> (188, 0, 1102, 17));
    EXPECT_EQ (view->getSceneHeaderViewport().getBounds(), juce::Rectangle<int> (188, 20, 1102, 20));
    EXPECT_EQ (view->getMasterArea(), juce::Rectangle<int> (0, 43, 1290, 68));
    // Inset by 6 pixels above and below in the master area: 43 + 6 = 49, and 49 + 56 + 6 = 111,
    // where the user lanes begin.
    EXPECT_EQ (view->getMasterContentViewport().getBounds(), juce::Rectangle<int> (188, 49, 1102, 56));
    EXPECT_EQ (view->getSlaveContentViewport().getBounds(), juce::Rectangle<int> (188, 111, 1102, 289));
    // Two lanes of 55 pixels and 50 pixels of room below them.
    EXPECT_EQ (view->getSlaveContentList().getHeight(), 2 * 55 + 50);
    EXPECT_EQ (view->getSlaveContentList().getLanes().size(), 2u);
    EXPECT_EQ (view->getMasterContentList().getLanes().size(), 1u);
    EXPECT_EQ (view->getContentWidth(), view->getRuler().getWidth());
    // The length is rounded up to 64 bars and one more is added: 65 * 80 = 5200 pixels at zoom 1.
    EXPECT_EQ (view->getContentWidth(), (int) view->ticksToX (64 * bar + bar)) << "40 bars span a block of 64 steps";
}

TEST_F (ArrangerTrackViewComponentTest, TheFiveViewportsScrollTogetherAndEachUserScrollWritesOnce)
{
    // At this height only 150 - 111 = 39 pixels are left for 160 pixels of user rows, so a
    // vertical offset of 30 is possible.
    const auto view = makeArranger (1290, 150);
    Testing::ParameterWrites writes (fixture.processor().getParameterManager());

    // Moves both axes at once: x has to reach the other three time areas, y the header column,
    // with a single parameter write.
    view->getSlaveContentViewport().setViewPosition (640, 30);
    EXPECT_EQ (horizontalPositions (*view), (std::array<int, 4> {640, 640, 640, 640}));
    EXPECT_EQ (view->getSlaveHeaderViewport().getViewPositionY(), 30);
    EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainScrollX), 640.0f);
    EXPECT_EQ (writes.scroll(), 1);

    // The ruler can lead as well as the lanes can. Its own y of 0 must not be passed on to the
    // rows.
    view->getTimelineViewport().setViewPosition (320, 0);
    EXPECT_EQ (horizontalPositions (*view), (std::array<int, 4> {320, 320, 320, 320}));
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionY(), 30) << "a horizontal scroll keeps the rows";
    EXPECT_EQ (writes.scroll(), 2);

    // The rows follow in the other direction too, from headers to lanes.
    view->getSlaveHeaderViewport().setViewPosition (0, 0);
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionY(), 0);
    EXPECT_EQ (writes.scroll(), 2) << "a vertical scroll writes nothing";

    view->setSize (1000, 150);
    EXPECT_EQ (horizontalPositions (*view), (std::array<int, 4> {320, 320, 320, 320})) << "a resize keeps them in step";
    EXPECT_EQ (writes.scroll(), 2);

    writes.reset();
    setParameter (Plugin::ParameterIds::arrangeMainScrollX, 960.0f);
    EXPECT_EQ (horizontalPositions (*view), (std::array<int, 4> {960, 960, 960, 960}));
    // The one count is setParameter's own write; a second would mean that the view echoed it.
    EXPECT_EQ (writes.scroll(), 1) << "applying the parameter writes nothing back";

    // Well within reach: 5200 pixels of content less the 812 visible at this width leave 4388.
    setParameter (Plugin::ParameterIds::arrangeMainScrollX, 2400.0f);
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionX(), 2400) << "positions past 2000 pixels are kept";
    view->getSlaveContentViewport().setViewPosition (2600, 0);
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionX(), 2600);
    EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainScrollX), 2600.0f);
}

TEST_F (ArrangerTrackViewComponentTest, TheArrangerAndTheMainTrackPanelFollowEachOtherWithoutFeedback)
{
    const auto view = makeArranger();
    // The panel shows the same master track and is linked to the arranger only by the shared
    // parameters and the clip selection.
    MainTrackComponent panel (fixture.processor(), fixture.master(), &fixture.clips());
    panel.setBounds (0, 0, 1292, 78);
    auto& panelViewport = *panel.getTrackView().getViewport();
    Testing::ParameterWrites writes (fixture.processor().getParameterManager());

    view->getSlaveContentViewport().setViewPosition (500, 0);
    EXPECT_EQ (panelViewport.getViewPositionX(), 500);
    EXPECT_EQ (panel.getRulerViewport().getViewPositionX(), 500);
    // Two views moved but one write was made: the panel applied the value without storing it
    // again.
    EXPECT_EQ (writes.scroll(), 1);

    // The same the other way round, with the panel leading.
    panelViewport.setViewPosition (200, 0);
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionX(), 200);
    EXPECT_EQ (writes.scroll(), 2);
    EXPECT_EQ (writes.zoom(), 0);

    // Ctrl + wheel over the lanes: one zoom write, and the panel follows within its own range.
    auto& lane = *view->getSlaveContentList().getLanes().front().second;
    // Pairs a Ctrl event on the lane with its wheel details, as the handler needs both.
    const auto wheelAt = [&lane] (float deltaY)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        return std::make_pair (
            Testing::mouseEvent (lane, {600, 20}, juce::ModifierKeys::ctrlModifier, {600, 20}, false), wheel);
    };
    const auto [event, wheel] = wheelAt (1.0f);
    // Called on the view directly, so the lane's event is first converted to the view's
    // coordinates.
    view->mouseWheelMove (event.getEventRelativeTo (view.get()), wheel);
    // A tenth of the delta is added to the zoom: 1.0 + 0.1 * 1.0.
    EXPECT_NEAR (view->getZoom(), 1.1f, 0.002f);
    EXPECT_NEAR (panel.getTrackView().getZoom(), view->getZoom(), 1.0e-6f);
    EXPECT_EQ (writes.zoom(), 1);

    writes.reset();
    setParameter (Plugin::ParameterIds::arrangeMainZoom, 3.0f);
    EXPECT_EQ (view->getZoom(), 3.0f);
    // The panel stops at 2.5 while the arranger accepts 3.0. If the panel stored its clamped
    // value, the arranger would be pulled down with it.
    EXPECT_EQ (panel.getTrackView().getZoom(), 2.5f);
    EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainZoom), 3.0f) << "the panel's clamp is not written back";
    EXPECT_EQ (writes.zoom(), 1);
}

// A zoom beyond the panel's range is the arranger's: a metre change, which lays both views out
// again, and a scroll of the panel keep it, in both views and in the saved session.
TEST_F (ArrangerTrackViewComponentTest, AZoomBeyondThePanelsRangeSurvivesAMetreChangeAndTheSavedSession)
{
    const auto view = makeArranger();
    MainTrackComponent panel (fixture.processor(), fixture.master(), &fixture.clips());
    panel.setBounds (0, 0, 1292, 78);
    // Above the panel's limit of 2.5, so any write-back by the panel would show up as a changed
    // parameter.
    setParameter (Plugin::ParameterIds::arrangeMainZoom, 3.0f);
    auto& transport = fixture.processor().getTransport();

    // Run after each step: the parameter and the arranger must still hold 3.0 and the panel its
    // own 2.5. The trace names the step in a failure.
    const auto expectOneZoom = [&] (const char* after)
    {
        SCOPED_TRACE (after);
        EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainZoom), 3.0f);
        EXPECT_EQ (view->getZoom(), 3.0f);
        EXPECT_EQ (panel.getTrackView().getZoom(), 2.5f);
    };

    transport.setTimeSignature (3, 4, true);
    // Lets the views finish their new layout, since a stray write could come from there.
    Testing::drainMessages();
    expectOneZoom ("a metre change");

    // A panel scroll stores a position, and must not store the panel's clamped zoom along with it.
    panel.getTrackView().getViewport()->setViewPosition (120, 0);
    expectOneZoom ("a scroll of the panel");

    juce::MemoryBlock saved;
    fixture.processor().getStateInformation (saved);
    // A second processor loaded from the saved bytes shows that 3.0 was what went into the
    // session, not 2.5.
    Plugin::PluginAudioProcessor restored {Plugin::Edition::midi()};
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    Testing::drainMessages();
    EXPECT_EQ (restored.getParameterManager().getValue (Plugin::ParameterIds::arrangeMainZoom), 3.0f)
        << "the saved session";

    transport.setTimeSignature (4, 4, true);
    Testing::drainMessages();
}

TEST_F (ArrangerTrackViewComponentTest, AChangeFromAnotherThreadArrivesOnTheMessageThreadAndNotOnceTheViewIsGone)
{
    auto view = makeArranger();
    // The join makes sure that the write is complete before the check. This thread has not
    // dispatched messages since, so the view must still be at 0.
    std::thread ([this] { setParameter (Plugin::ParameterIds::arrangeMainScrollX, 480.0f); }).join();
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionX(), 0) << "nothing is applied off the message thread";
    // Gives the queued change its turn on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionX(), 480);

    // This change is still queued when the view is destroyed. There is no expectation afterwards:
    // the point is that delivering it gets by without the view.
    std::thread ([this] { setParameter (Plugin::ParameterIds::arrangeMainZoom, 2.0f); }).join();
    view.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (ArrangerTrackViewComponentTest, WheelPinchAndScrollbarGesturesZoomAroundTheMouse)
{
    const auto view = makeArranger();
    auto& list = view->getSlaveContentList();
    auto& viewport = view->getSlaveContentViewport();
    // With 400 pixels scrolled away, lane x 700 lies 300 pixels into the visible part, which is
    // where the mouse stays.
    viewport.setViewPosition (400, 0);
    auto& lane = *list.getLanes().front().second;
    // The tick at that place before any zoom. It is the anchor that the later check compares
    // against.
    const auto under = [&] { return view->xToTicks ((float) (400 + 300)); };
    const auto before = under();

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 2.0f;
    view->mouseWheelMove (Testing::mouseEvent (lane, {700, 20}, juce::ModifierKeys::ctrlModifier, {700, 20}, false)
                              .getEventRelativeTo (view.get()),
                          wheel);
    EXPECT_NEAR (view->getZoom(), 1.2f, 0.002f) << "a tenth of the wheel's delta";
    // Measured again with the new scroll position. The tolerance is two pixels' worth of ticks, as
    // viewports stand on whole pixels.
    EXPECT_NEAR (view->xToTicks ((float) (viewport.getViewPositionX() + 300)), before, view->xToTicks (2.0f))
        << "the point under the mouse stays there";
    // The correction that keeps the anchor must reach the ruler as well.
    EXPECT_EQ (horizontalPositions (*view)[0], viewport.getViewPositionX());

    // The same wheel delta with Alt in place of Ctrl must leave the zoom alone.
    view->mouseWheelMove (Testing::mouseEvent (lane, {700, 20}, juce::ModifierKeys::altModifier, {700, 20}, false)
                              .getEventRelativeTo (view.get()),
                          wheel);
    EXPECT_NEAR (view->getZoom(), 1.2f, 0.002f) << "Alt swallows the wheel";

    // A tenth of 100 would add 10, so this runs into the upper limit of 4.
    wheel.deltaY = 100.0f;
    view->mouseWheelMove (Testing::mouseEvent (lane, {700, 20}, juce::ModifierKeys::ctrlModifier, {700, 20}, false)
                              .getEventRelativeTo (view.get()),
                          wheel);
    EXPECT_EQ (view->getZoom(), 4.0f);

    // A scale of 0.5 is a change of -0.5, a quarter of which is -0.125: 4.0 becomes 3.875.
    view->mouseMagnify (Testing::mouseEvent (lane, {700, 20}, 0, {700, 20}, false).getEventRelativeTo (view.get()),
                        0.5f);
    EXPECT_NEAR (view->getZoom(), 3.875f, 1.0e-4f) << "a pinch adds a quarter of its change";

    // The wheel over the ruler comes to the view; with Shift it scrolls the ruler instead.
    auto& ruler = view->getRuler();
    wheel.deltaY = 1.0f;
    // Sent to the ruler's viewport and not to the view, to show that it is passed on: 3.875 + 0.1
    // = 3.975.
    view->getTimelineViewport().mouseWheelMove (
        Testing::mouseEvent (ruler, {100, 5}, juce::ModifierKeys::ctrlModifier, {100, 5}, false)
            .getEventRelativeTo (&view->getTimelineViewport()),
        wheel);
    EXPECT_NEAR (view->getZoom(), 3.975f, 0.002f);

    // Returns to zoom 1 from any level, and stores it.
    view->getSlaveContentViewport().onScrollbarDoubleClick (false);
    EXPECT_EQ (view->getZoom(), 1.0f);
    EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainZoom), 1.0f);

    Testing::ParameterWrites writes (fixture.processor().getParameterManager());
    viewport.setViewPosition (800, 0);
    // The scroll just above has written its position; the counts start from here.
    writes.reset();
    // Kept as a fraction of the content width, because zooming changes that width and a pixel
    // position would mean nothing afterwards.
    const auto rightEdge = (double) (viewport.getViewPositionX() + viewport.getWidth()) / list.getWidth();
    viewport.onScrollbarHandleDrag (0.25f, true, true);
    EXPECT_NEAR ((double) (viewport.getViewPositionX() + viewport.getWidth()) / list.getWidth(), rightEdge, 0.01)
        << "the start handle keeps the right edge";
    EXPECT_EQ (writes.zoom(), 0) << "nothing is written while the handle is dragged";
    // Only the release stores the result, zoom and scroll position together, so a long drag costs
    // one zoom write.
    viewport.onScrollbarHandleDragEnd();
    EXPECT_EQ (writes.zoom(), 1);
    EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainZoom), view->getZoom());
    EXPECT_EQ (parameter (Plugin::ParameterIds::arrangeMainScrollX), (float) viewport.getViewPositionX());
}

TEST_F (ArrangerTrackViewComponentTest, TheLassoSelectsClipsThroughScrolling)
{
    const auto view = makeArranger();
    auto& masterLane = *view->getMasterContentList().getLanes().front().second;
    // Lane x 5 is inside the first chord's bar and is the corner that the lasso must remember.
    const auto press = Testing::mouseEvent (masterLane, {5, 30}, left, {5, 30}, false);
    {
        // The left button counts as held for the press, scroll and drag of this block.
        const Testing::ScopedModifiers held (left);
        view->mouseDown (press);
        // The lanes scroll by two bars under the mouse; the lasso reaches back to where it began.
        view->getSlaveContentViewport().setViewPosition (160, 0);
        // Lane x 225 is now 65 pixels into the visible part. From 5 to 225 at 80 pixels a bar the
        // lasso touches bars 0, 1 and 2.
        view->mouseDrag (Testing::mouseEvent (masterLane, {225, 40}, left, {5, 30}, true));
        // Lasso changes are announced later through the message loop; this delivers them so that
        // the check sees them.
        view->getLassoSelection().dispatchPendingMessages();
    }

    EXPECT_EQ (fixture.clips().getSelection().size(), 3u) << "the two bars scrolled past and the one under the lasso";
    // Releasing hides the lasso and leaves what it selected.
    view->mouseUp (Testing::mouseEvent (masterLane, {225, 40}, left, {5, 30}, true));
    EXPECT_FALSE (view->getLasso().isVisible());
    EXPECT_EQ (fixture.clips().getSelection().size(), 3u);

    // A plain click on empty lane space clears the clips and scenes; Shift keeps them.
    auto& userLane = *view->getSlaveContentList().getLanes().back().second;
    // The user lanes hold no clips here, so the press lands on empty space.
    view->mouseDown (
        Testing::mouseEvent (userLane, {500, 20}, left | juce::ModifierKeys::shiftModifier, {500, 20}, false));
    view->mouseUp (Testing::mouseEvent (userLane, {500, 20}, juce::ModifierKeys::shiftModifier, {500, 20}, false));
    EXPECT_EQ (fixture.clips().getSelection().size(), 3u);
    // The same click without Shift, which is the one that clears.
    view->mouseDown (Testing::mouseEvent (userLane, {500, 20}, left, {500, 20}, false));
    view->mouseUp (Testing::mouseEvent (userLane, {500, 20}, 0, {500, 20}, false));
    EXPECT_TRUE (fixture.clips().getSelection().empty());
}

TEST_F (ArrangerTrackViewComponentTest, SelectedMasterChordsOutsideEveryScenePlaceACreateScenePlaceholder)
{
    fixture.addScene (10 * bar, 2 * bar, "Verse");
    const auto view = makeArranger();
    // Replaces the selection by the master chords of the given bars. One tick past the bar line
    // makes the lookup fall inside the chord and not on the border of two.
    const auto select = [this] (std::initializer_list<int> bars)
    {
        fixture.clips().clearSelection (true);
        for (const auto b : bars)
            fixture.clips().addItem (fixture.main().getClip (fixture.master()->getClipUidAtTime (b * bar + 1.0)), true);
    };

    // Two neighbouring chords give one span, from the start of the first to the end of the last:
    // 7680 to 15360 ticks.
    select ({2, 3});
    ASSERT_TRUE (view->getSceneCandidate().valid);
    EXPECT_EQ (view->getSceneCandidate().start, 2 * bar);
    EXPECT_EQ (view->getSceneCandidate().end, 4 * bar);

    const auto x = (int) view->getScreenX (3 * bar);
    auto& row = view->getSceneHeaderList();
    // Bar 3 is in the middle of the placeholder, and y 30 is in the scene row, which spans 20 to
    // 40.
    view->mouseMove (Testing::mouseEvent (*view, {(float) x, 30}, 0, {(float) x, 30}, false));
    EXPECT_EQ (row.getTooltip(), ArrangerTrackViewComponent::createSceneTooltip);

    // The press alone makes the scene; no release is needed.
    view->mouseDown (Testing::mouseEvent (*view, {(float) x, 30}, left, {(float) x, 30}, false));
    ASSERT_EQ (fixture.main().getScenesInInterval (2 * bar, 2 * bar, 0.0).size(), 1u);
    const auto created = fixture.main().getScene (fixture.main().getScenesInInterval (2 * bar, 2 * bar, 0.0).front());
    EXPECT_EQ (created->start, 2 * bar);
    EXPECT_EQ (created->length, 2 * bar);
    EXPECT_NE (row.findHeader (created->uid), nullptr);
    EXPECT_FALSE (view->getSceneCandidate().valid) << "the new scene overlaps the chords";

    // These chords span bars 9 to 11 and the "Verse" scene 10 to 12, so sharing one bar is enough
    // to rule the placeholder out.
    select ({9, 10});
    EXPECT_FALSE (view->getSceneCandidate().valid) << "an overlapping scene leaves no placeholder";
    select ({});
    EXPECT_FALSE (view->getSceneCandidate().valid);
}

TEST_F (ArrangerTrackViewComponentTest, TheRowMenusOfferTheirItemsAndPasteWhereTheMenuOpened)
{
    const auto view = makeArranger();
    int deletes = 0;
    view->onDeleteTrack = [&deletes] { ++deletes; };
    juce::String shown;
    std::function<void (int)> answer;
    // Stands in for the popup: it records the item texts and keeps the callback, so the test
    // chooses an item by calling answer with its id.
    view->showMenu = [&shown, &answer] (juce::PopupMenu menu, std::function<void (int)> done)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        shown = texts.joinIntoString ("|");
        answer = std::move (done);
    };

    auto& masterLane = *view->getMasterContentList().getLanes().front().second;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    fixture.setGrid (-1.0f);
    // x 130 is 130 / 80 = 1.625 bars, which this grid setting snaps to 1.5.
    view->mouseDown (Testing::mouseEvent (masterLane, {130, 20}, right, {130, 20}, false));
    EXPECT_EQ (shown, "Clear Track");
    EXPECT_EQ (view->getPastePosition(), 1.5 * bar) << "snapped to the grid";

    // The menu offers the paste item only after a chord has been copied, as the two lists of texts
    // show.
    fixture.selectedTrack.setSelectedItem (fixture.master());
    fixture.clips().addItem (fixture.main().getClip (fixture.master()->getClipUidAtTime (1.0)), true);
    fixture.main().getProject().getClipClipboard().copy (fixture.clips().getSelection());
    fixture.setGrid (0.0f);
    view->mouseDown (Testing::mouseEvent (masterLane, {130, 20}, right, {130, 20}, false));
    EXPECT_EQ (shown, "Clear Track|Paste Chord");
    // The same click under the other grid setting goes to bar 2.
    EXPECT_EQ (view->getPastePosition(), 2 * bar);
    answer (ArrangerTrackViewComponent::pasteChordId);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Paste Clips");
    // Pasting uses the position up; the next menu has to set a new one.
    EXPECT_FALSE (view->isPastePositionValid());

    auto& header = *view->getSlaveHeaderList().getHeaders().front();
    view->mouseDown (Testing::mouseEvent (header, {50, 20}, right, {50, 20}, false));
    EXPECT_EQ (shown, "Rename Track|Delete Track");
    // The view does not delete the track itself but hands the request to onDeleteTrack, which is
    // why a counter is enough here.
    answer (ArrangerTrackViewComponent::deleteTrackId);
    EXPECT_EQ (deletes, 1);

    // answer still belongs to the header's menu, so the lane's menu is opened again first.
    view->mouseDown (Testing::mouseEvent (masterLane, {130, 20}, right, {130, 20}, false));
    answer (ArrangerTrackViewComponent::clearTrackId);
    // Clearing takes out the clips, the pasted one included, as a single named undo step.
    EXPECT_TRUE (fixture.master()->getClipUids().empty());
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Clear Track");
}

TEST_F (ArrangerTrackViewComponentTest, WhilePlayingThePlayheadIsFollowedOnceItLeavesTheView)
{
    const auto view = makeArranger();
    auto& transport = fixture.processor().getTransport();
    // The view reads the transport on its timer, so a block is rendered after each move before the
    // timer is called.
    const auto moveTo = [&] (double quarterNotes)
    {
        transport.setTransportPosition (quarterNotes);
        fixture.preview.render (1);
        view->timerCallback();
    };

    moveTo (4.0);
    EXPECT_TRUE (view->getPlayhead().isVisible());
    // Four quarter notes are 4 * 960 ticks, one bar in; getScreenX gives the place in the view,
    // header column included.
    EXPECT_EQ (view->getPlayhead().getBounds().getCentreX(), (int) view->getScreenX (4 * 960.0));

    // Set again before starting, so that playback begins at bar 1, about 80 pixels into the 1102
    // visible.
    transport.setTransportPosition (4.0);
    fixture.processor().startTransport();
    fixture.preview.render (1);
    view->timerCallback();
    EXPECT_EQ (view->getTimelineViewport().getViewPositionX(), 0) << "visible: no jump";

    // 14 bars lie beyond the 1102-pixel view: the view jumps to put the playhead at its left edge.
    transport.setTransportPosition (15 * 4.0);
    fixture.preview.render (1);
    view->timerCallback();
    // Playback has moved on by the rendered block, hence the tolerance of two pixels.
    EXPECT_NEAR (view->getTimelineViewport().getViewPositionX(), view->ticksToX (15 * bar), 2.0);
    EXPECT_EQ (view->getSlaveContentViewport().getViewPositionX(), view->getTimelineViewport().getViewPositionX());
    // Playback is stopped and a last block rendered before the view and the processor go.
    transport.stop (::Quorel::Playback::Transport::StopSource::User);
    fixture.preview.render (1);
}

TEST_F (ArrangerTrackViewComponentTest, ALoopEndBeyondTheContentGrowsTheLanes)
{
    const auto view = makeArranger();
    const auto width = view->getContentWidth();
    // The end is in quarter notes: 320, or 80 bars, beyond the 64 that the chords alone claim.
    fixture.processor().getTransport().setLoopPointInQuarterNotes (0.0f, 80.0f * 4.0f);
    fixture.processor().getTransport().dispatchPendingNotifications();
    // The notification and the timer both run before the width is read.
    view->timerCallback();
    // The loop end counts as content here, again with one bar added: 81 * 80 = 6480 pixels against
    // 5200 before.
    EXPECT_EQ (view->getContentWidth(), (int) view->ticksToX (80 * bar + bar));
    EXPECT_GT (view->getContentWidth(), width);
}

} // namespace
} // namespace Quorel::UI::Layout
