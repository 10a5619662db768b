/*
 * Drives scene headers with synthetic mouse events and menu ids and checks what reaches the model,
 * the selection, the transport and the undo history. Scenes are added to the model first; then the
 * arranger view is built, and its scene row supplies the header for a scene's uid. Pixels map to
 * ticks through the view: 80 pixels make a bar of 3840 ticks, so the quarter note grid steps by 20
 * pixels. Headers are looked up again after edits, because the view follows the model.
 */
#include "ui/arrange/scenes/SceneHeaderComponent.h"

#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;
constexpr double bar = 3840.0;
constexpr double quarter = 960.0;
constexpr int left = juce::ModifierKeys::leftButtonModifier;

/** Scene headers in the arranger's scene row (80 pixels a bar, a grid of quarter notes). */
struct SceneHeaderComponentTest : ::testing::Test
{
    SceneHeaderComponentTest() { fixture.setGrid (-2.0f); }

    std::unique_ptr<Layout::ArrangerTrackViewComponent> makeArranger()
    {
        auto view = std::make_unique<Layout::ArrangerTrackViewComponent> (fixture.processor(), &fixture.selectedTrack,
                                                                          &fixture.clips(), &fixture.selectedScenes);
        view->setBounds (0, 0, 1290, 400);
        return view;
    }

    SceneHeaderComponent& header (const Testing::ArrangeFixture::ScenePtr& scene)
    {
        // Needs arranger to be set by the test and the scene to be in the model; the uid links the
        // two.
        auto* found = arranger->getSceneHeaderList().findHeader (scene->uid);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    /** Presses at x in the scene row, drags to each further x, releases at the last. */
    void drag (SceneHeaderComponent& shown, std::initializer_list<float> xs, int flags = left)
    {
        auto& row = arranger->getSceneHeaderList();
        // Events carry positions local to the header, so the header's own offset is taken off. A
        // header at 80 pressed at row position 120 gets 40.
        const auto pressX = *xs.begin() - (float) shown.getX();
        const Testing::ScopedModifiers held (flags);
        shown.mouseDown (Testing::mouseEvent (shown, {pressX, 10}, flags, {pressX, 10}, false));

        // The first position is sent as a drag too, so a drag begins with a step of no distance.
        for (const auto x : xs)
        {
            // The header may move during the drag, so its origin in the row is asked for again
            // before each event; an offset kept from the press would no longer give the row
            // position that is meant.
            const auto at = juce::Point<float> (x, 10) - row.getLocalPoint (&shown, juce::Point<float>());
            shown.mouseDrag (Testing::mouseEvent (shown, at, flags, {pressX, 10}, true));
        }

        const auto at =
            juce::Point<float> (*std::prev (xs.end()), 10) - row.getLocalPoint (&shown, juce::Point<float>());
        shown.mouseUp (Testing::mouseEvent (shown, at, flags, {pressX, 10}, xs.size() > 1));
    }

    Testing::ArrangeFixture fixture;
    // Declared after the fixture and so destroyed before it, because the view is given pointers to
    // the fixture's selections.
    std::unique_ptr<Layout::ArrangerTrackViewComponent> arranger;
};

TEST_F (SceneHeaderComponentTest, ClicksSelectScenesAloneOrTogether)
{
    const auto a = fixture.addScene (0.0, bar, "A");
    const auto b = fixture.addScene (bar, bar, "B");
    arranger = makeArranger();
    using Selection = std::set<Testing::ArrangeFixture::ScenePtr>;

    Testing::click (header (a));
    EXPECT_EQ (fixture.selectedScenes.getSelection(), (Selection {a}));
    Testing::click (header (b), left | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (fixture.selectedScenes.getSelection(), (Selection {a, b}));
    EXPECT_TRUE (header (b).isSelected());
    // With the control key, a click on a selected scene takes it out again and leaves the other
    // one selected.
    Testing::click (header (a), left | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (fixture.selectedScenes.getSelection(), (Selection {b}));
    EXPECT_FALSE (header (a).isSelected());
    Testing::click (header (a));
    EXPECT_EQ (fixture.selectedScenes.getSelection(), (Selection {a})) << "a plain click selects the scene alone";
}

TEST_F (SceneHeaderComponentTest, APressNearAnEdgeResizesAndAnywhereElseMovesWithoutChangingTheModel)
{
    const auto scene = fixture.addScene (0.0, 1.25 * bar, "A");
    arranger = makeArranger();
    auto& shown = header (scene);
    // 1.25 bars at 80 pixels a bar; the positions below count on this width.
    ASSERT_EQ (shown.getWidth(), 100);

    struct Row
    {
        float x;
        bool left, right, moving;
    };
    // On a header 100 pixels wide, 96 is 4 pixels from the right edge and resizes, while 95 is 5
    // away and already moves.
    constexpr Row rows[] = {{3, true, false, false}, {96, false, true, false}, {95, false, false, true}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        int ends = 0;
        auto end = shown.onDragEnd;
        // The wrapper counts the call and passes it on to the handler that was there, so the drag
        // still finishes as usual.
        shown.onDragEnd = [&ends, end] (unsigned int uid)
        {
            ++ends;
            end (uid);
        };
        const auto steps = fixture.undo().getUndoDescriptions().size();
        shown.mouseDown (Testing::mouseEvent (shown, {row.x, 10}, left, {row.x, 10}, false));
        EXPECT_EQ (shown.isResizingLeft(), row.left);
        EXPECT_EQ (shown.isResizingRight(), row.right);
        EXPECT_EQ (shown.isMoving(), row.moving);
        shown.mouseUp (Testing::mouseEvent (shown, {row.x, 10}, left, {row.x, 10}, false));

        EXPECT_EQ (ends, 1) << "a click still ends the drag";
        EXPECT_FALSE (shown.isMoving() || shown.isResizing());
        // A press and release on one spot must record no undo step.
        EXPECT_EQ (fixture.undo().getUndoDescriptions().size(), steps);
        // The wrapper refers to ends, which dies with this pass, so the former handler has to go
        // back in place.
        shown.onDragEnd = end;
    }
}

TEST_F (SceneHeaderComponentTest, ALeftEdgeStopsBeforeTheEndAndAShrunkSceneDeletesWhatItGaveUpOnEveryTrack)
{
    const auto scene = fixture.addScene (0.0, 2.0 * bar, "A");
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, bar, {60, 64, 67});
    fixture.addChord (fixture.main(), *fixture.master(), bar, bar, {62, 65, 69});
    fixture.addClip (fixture.main(), *fixture.keys(), 1.25 * bar, 0.5 * bar);
    arranger = makeArranger();

    // 140 pixels are 1.75 bars, or 6720 ticks, a quarter before the end at 160 pixels. The last
    // position, 300, lies past the end and leaves the edge where the step before put it.
    drag (header (scene), {2.0f, 100.0f, 140.0f, 300.0f});
    EXPECT_EQ (scene->start, 2.0 * bar - quarter) << "the left edge keeps its last place before the end";
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Left/Right scene drag");
    fixture.undo().undo();
    EXPECT_EQ (scene->start, 0.0);

    // Pressed 2 pixels inside the right edge and pulled 80 pixels to the left, the scene loses its
    // second bar. The second chord and the keys clip from 1.25 to 1.75 bars lie in that part and
    // go with it; the first chord stays.
    drag (header (scene), {158.0f, 78.0f});
    EXPECT_EQ (scene->length, bar);
    EXPECT_EQ (fixture.master()->getClipUids().size(), 1u);
    EXPECT_TRUE (fixture.keys()->getClipUids().empty());
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Left/Right scene drag");

    // One undo brings back the length and the clips on both tracks, so they belong to the same
    // step.
    fixture.undo().undo();
    EXPECT_EQ (scene->length, 2.0 * bar);
    EXPECT_EQ (fixture.master()->getClipUids().size(), 2u);
    EXPECT_EQ (fixture.keys()->getClipUids().size(), 1u);
}

TEST_F (SceneHeaderComponentTest, DraggingOneOfThreeSelectedScenesMovesAllWithTheirContentAndAltCopiesThem)
{
    const Testing::ArrangeFixture::ScenePtr scenes[] = {
        fixture.addScene (0.0, bar, "A"), fixture.addScene (bar, bar, "B"), fixture.addScene (2.0 * bar, bar, "C")};
    const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 2.0 * bar, bar, {60, 64, 67});
    arranger = makeArranger();

    for (const auto& scene : scenes)
        fixture.selectedScenes.addItem (scene, true);

    // Dragged in steps, the other two headers follow the dragged one, and ghosts mark the old places.
    auto& dragged = header (scenes[1]);
    {
        const Testing::ScopedModifiers held (left);
        dragged.mouseDown (Testing::mouseEvent (dragged, {40, 10}, left, {40, 10}, false));
        // 20 pixels are one quarter, so the scene that started at 7680 ticks has to show 8640
        // before the mouse is released.
        dragged.mouseDrag (Testing::mouseEvent (dragged, {60, 10}, left, {40, 10}, true));
        EXPECT_EQ (header (scenes[2]).getStart(), 2.0 * bar + quarter);
        ASSERT_EQ (arranger->getSceneHeaderList().getGhosts().size(), 3u);
        // A component stores its alpha in eight bits, so one half does not come back exactly.
        EXPECT_NEAR (arranger->getSceneHeaderList().getGhosts().front()->getAlpha(), 0.5f, 0.01f);
        // The header has moved 20 pixels by now, so local position 40 is the same place in the row
        // as 60 was before.
        dragged.mouseUp (Testing::mouseEvent (dragged, {40, 10}, left, {40, 10}, true));
    }

    EXPECT_EQ (scenes[0]->start, quarter);
    EXPECT_EQ (scenes[1]->start, bar + quarter);
    EXPECT_EQ (scenes[2]->start, 2.0 * bar + quarter) << "the rightmost scene moved first, so none was cut";
    EXPECT_EQ (fixture.master()->getClipStart (chord->getUid()), 2.0 * bar + quarter);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Move Scene");
    EXPECT_TRUE (arranger->getSceneHeaderList().getGhosts().empty());
    fixture.undo().undo();
    EXPECT_EQ (scenes[2]->start, 2.0 * bar);
    EXPECT_EQ (header (scenes[2]).getStart(), 2.0 * bar) << "the headers show the model again";

    const auto x = (float) header (scenes[1]).getX() + 40.0f;
    // 240 pixels are three bars, so the copies of the scenes at bars 0, 1 and 2 fill bars 3, 4 and
    // 5.
    drag (header (scenes[1]), {x, x + 240.0f}, left | juce::ModifierKeys::altModifier);
    EXPECT_EQ (fixture.main().getScenes().size(), 6u);
    EXPECT_EQ (scenes[0]->start, 0.0) << "a copy leaves the scenes where they were";
    EXPECT_EQ (header (scenes[1]).getStart(), bar);
    EXPECT_EQ (fixture.main().getScenesInInterval (3.0 * bar, 3.0 * bar, 0.0).size(), 3u);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Copy Scene");
    fixture.undo().undo();
    EXPECT_EQ (fixture.main().getScenes().size(), 3u);
}

TEST_F (SceneHeaderComponentTest, TheCutToolSplitsOnlyStrictlyInsideTheScene)
{
    const auto scene = fixture.addScene (0.0, 2.0 * bar, "A");
    arranger = makeArranger();
    arranger->setEditTool (1);
    auto& shown = header (scene);

    shown.mouseDown (Testing::mouseEvent (shown, {0, 10}, left, {0, 10}, false));
    EXPECT_EQ (fixture.main().getScenes().size(), 1u) << "the scene's own start splits nothing";

    // 81 pixels are 3888 ticks; the cut snaps to the grid at 3840, so the first part is exactly
    // one bar long. The press alone cuts, with no release needed.
    shown.mouseDown (Testing::mouseEvent (shown, {81, 10}, left, {81, 10}, false));
    ASSERT_EQ (fixture.main().getScenes().size(), 2u);
    EXPECT_EQ (scene->length, bar);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "SceneHeaderComponent::splitScene");
}

TEST_F (SceneHeaderComponentTest, TheMenuNamesItsItemsForTheSelection)
{
    const auto a = fixture.addScene (0.0, bar, "A");
    const auto b = fixture.addScene (bar, bar, "B");
    const auto c = fixture.addScene (2.0 * bar, bar, "C");
    arranger = makeArranger();

    const auto texts = [this] (const Testing::ArrangeFixture::ScenePtr& scene)
    {
        juce::StringArray items;
        // The iterator walks the menu by reference, so the menu is kept in a local for the length
        // of the loop.
        const auto menu = header (scene).buildPopUpMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return items.joinIntoString ("|");
    };

    EXPECT_EQ (texts (a), "1 Rename Scene|2 Duplicate Scene|3 Insert Scene at Playhead Position|4 Replace Scene at "
                          "Playhead Position|7 Delete Scene|8 Delete Scene And Content|9 Set Loop Area");
    fixture.selectedScenes.addItem (a, true);
    fixture.selectedScenes.addItem (b, true);
    // Scene c is not selected, yet its menu speaks of several scenes: the wording follows the
    // selection, not the header it was opened on. The playhead and loop items stay in the
    // singular.
    EXPECT_EQ (texts (c), "1 Rename Scenes|2 Duplicate Scenes|3 Insert Scene at Playhead Position|4 Replace Scene at "
                          "Playhead Position|7 Delete Scenes|8 Delete Scenes And Content|9 Set Loop Area");
}

TEST_F (SceneHeaderComponentTest, EveryMenuActionEditsTheModelAsOneNamedStep)
{
    struct Row
    {
        int id;
        bool group;
        const char* step;
        std::function<void (Testing::ArrangeFixture&)> check;
    };

    const auto count = [] (size_t n)
    { return [n] (Testing::ArrangeFixture& f) { EXPECT_EQ (f.main().getScenes().size(), n); }; };
    const auto sceneAt = [] (double start, const char* name)
    {
        return [start, name] (Testing::ArrangeFixture& f)
        {
            const auto uids = f.main().getScenesInInterval (start, 1.0, 0.0);
            // A failed ASSERT_EQ leaves just this lambda, so front() is not reached on an empty
            // list while the outer loop goes on.
            ASSERT_EQ (uids.size(), 1u);
            EXPECT_EQ (f.main().getScene (uids.front())->name, name);
        };
    };

    const Row rows[] = {
        {SceneHeaderComponent::renameId, true, "Rename Scene(s)",
         [] (Testing::ArrangeFixture& f)
         {
             // Scenes are keyed by uid and C was made last, so the test takes the highest uid for
             // C, which is outside the selected group and keeps its name.
             for (const auto& [uid, scene] : f.main().getScenes())
                 EXPECT_EQ (scene->name, uid == f.main().getScenes().rbegin()->first ? "C" : "Chorus");
         }},
        {SceneHeaderComponent::duplicateId, false, "Duplicate Scene(s)", sceneAt (bar, "A Copy 1")},
        {SceneHeaderComponent::duplicateId, true, "Duplicate Scene(s)", sceneAt (2.0 * bar, "A Copy 1")},
        {SceneHeaderComponent::insertAtPlayheadId, false, "Insert Scene at Playhead Position",
         [sceneAt] (Testing::ArrangeFixture& f)
         {
             // The playhead at 4.1 bars snaps to bar 4. The copy takes that bar, and C moves by
             // the copy's length from bar 5 to bar 6.
             sceneAt (4.0 * bar, "A Copy 1") (f);
             sceneAt (6.0 * bar, "C") (f);
         }},
        {SceneHeaderComponent::replaceAtPlayheadId, false, "Replace Scene at Playhead Position",
         sceneAt (4.0 * bar, "A Copy 1")},
        {SceneHeaderComponent::deleteId, true, "Delete Scene(s)", count (1)},
        {SceneHeaderComponent::deleteWithContentId, false, "Delete Scene(s)",
         [] (Testing::ArrangeFixture& f) { EXPECT_EQ (f.master()->getClipUids().size(), 1u); }},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.step + juce::String (row.group ? " (group)" : ""));
        // A fresh fixture for each row keeps one action's edits and undo history out of the next.
        Testing::ArrangeFixture f;
        f.setGrid (-2.0f);
        const auto a = f.addScene (0.0, bar, "A");
        const auto b = f.addScene (bar, bar, "B");
        f.addScene (5.0 * bar, bar, "C");
        f.addChord (f.main(), *f.master(), 0.0, bar, {60, 64, 67});
        // This chord starts where C ends, outside the three scenes, so deleting A with its content
        // leaves one clip.
        f.addChord (f.main(), *f.master(), 6.0 * bar, bar, {60, 64, 67});
        // The position counts quarter notes: 4.1 bars of 4 quarters are 16.4.
        f.processor().getTransport().setTransportPosition (4.1 * 4.0);
        f.preview.render (1);
        Layout::ArrangerTrackViewComponent view (f.processor(), &f.selectedTrack, &f.clips(), &f.selectedScenes);
        view.setBounds (0, 0, 1290, 400);

        if (row.group)
        {
            f.selectedScenes.addItem (a, true);
            f.selectedScenes.addItem (b, true);
        }

        auto& shown = *view.getSceneHeaderList().findHeader (a->uid);
        // Takes the place of the name prompt and answers at once, so the rename is complete when
        // handleMenu() returns.
        shown.askForName = [] (const juce::String& current, std::function<void (const juce::String&)> done)
        {
            EXPECT_EQ (current, "A");
            done ("Chorus");
        };
        shown.handleMenu (row.id);
        EXPECT_EQ (f.undo().getUndoDescription(), row.step);
        row.check (f);
    }
}

TEST_F (SceneHeaderComponentTest, SetLoopAreaLoopsTheSceneOrTheSelectedBlock)
{
    const auto a = fixture.addScene (bar, bar, "A");
    const auto b = fixture.addScene (3.0 * bar, bar, "B");
    arranger = makeArranger();
    auto& transport = fixture.processor().getTransport();

    header (a).handleMenu (SceneHeaderComponent::setLoopAreaId);
    EXPECT_EQ (transport.getLoopPointsInQuarterNotes(), std::make_pair (4.0f, 8.0f));
    EXPECT_TRUE (transport.isLooping());

    // The block runs from the start of a at quarter 4 to the end of b at quarter 16, with the
    // empty bar between them inside the loop.
    fixture.selectedScenes.addItem (a, true);
    fixture.selectedScenes.addItem (b, true);
    header (a).handleMenu (SceneHeaderComponent::setLoopAreaId);
    EXPECT_EQ (transport.getLoopPointsInQuarterNotes(), std::make_pair (4.0f, 16.0f));
}

} // namespace
} // namespace Quorel::UI::Components
