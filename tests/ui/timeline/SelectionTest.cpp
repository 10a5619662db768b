/*
 * Checks the shared selection and hover subjects and the components that mirror them. A click
 * helper drives a component's handlers, the component changes the subject, and the subject
 * notifies its observers, among them other views of the same clip. The tests cover which changes
 * are announced, the click rules for plain, Ctrl, Shift and right button, and the anchor from
 * which Shift extends a range.
 */
#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"
#include "ui/timeline/SyncedHoverable.h"
#include "ui/timeline/SyncedMultiSelectable.h"
#include "ui/timeline/SyncedSelectable.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
using Core::Sequencer::Clip;
using Core::Sequencer::ScopedObserver;
using Core::Sequencer::Track;
using ClipPtr = std::shared_ptr<Clip>;
using Testing::click;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
// JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS, so the tests follow the
// platform's own key.
constexpr int ctrl = juce::ModifierKeys::commandModifier;

/** Writes every notification as a short line: "+uid", "-uid" or "done". */
struct Recorder : MultiSelectedItem<ClipPtr>::Observer
{
    explicit Recorder (MultiSelectedItem<ClipPtr>& observed) : subject (observed), registration (this, &observed) {}

    void onSelectionChanged (const ClipPtr& clip, bool selected) override
    {
        log.add ((selected ? "+" : "-") + juce::String (clip->getUid()));
        // The size is read inside the callback, which shows what an observer finds in the
        // selection at the moment it is told.
        sizesSeen.push_back (subject.getSelection().size());
    }
    void onSelectionGestureFinished() override { log.add ("done"); }

    MultiSelectedItem<ClipPtr>& subject;
    ScopedObserver<Recorder, MultiSelectedItem<ClipPtr>> registration;
    juce::StringArray log;
    std::vector<size_t> sizesSeen;
};

/** The smallest component that shows one clip of a shared selection. */
struct ClipItem : SyncedMultiSelectable<ClipPtr>
{
    ClipItem (MultiSelectedItem<ClipPtr>* shared, ClipPtr clip) : SyncedMultiSelectable (shared, clip, false, false)
    {
        setSize (40, 20);
    }
};

struct SelectionTest : ::testing::Test
{
    Testing::TimelineFixture fixture;
    // A reference into the processor, so the fixture must be declared before it. All three clip
    // items share this one selection.
    MultiSelectedItem<ClipPtr>& selection = fixture.processor().getClipSelection();
    // The clips cover 0 to 960, 960 to 1920 and 3840 to 4800 ticks on one track. The range test
    // depends on these positions.
    ClipPtr a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    ClipPtr b = fixture.addClip (fixture.main(), *fixture.keys(), 960.0, 960.0);
    ClipPtr c = fixture.addClip (fixture.main(), *fixture.keys(), 3840.0, 960.0);
    ClipItem itemA {&selection, a}, itemB {&selection, b}, itemC {&selection, c};

    // The selection belongs to the processor, so it is emptied here. The body runs before members
    // are destroyed, so the clip items are still alive when their clips are deselected; false
    // leaves out the gesture-end notice.
    ~SelectionTest() override { selection.clearSelection (false); }

    juce::String selected() const
    {
        juce::StringArray uids;
        for (const auto& clip : selection.getSelection())
            uids.add (juce::String (clip->getUid()));
        // Sorting makes the text independent of the order in which the selection stores its clips.
        uids.sort (false);
        return uids.joinIntoString (" ");
    }
};

TEST_F (SelectionTest, SubjectAnnouncesOnlyRealChangesButAlwaysTheGestureEnd)
{
    Recorder recorder (selection);
    // The first call logs "+a" and "done". The second finds the clip already selected and logs
    // only "done", and removing the absent b without a gesture end logs nothing.
    selection.addItem (a, true);
    selection.addItem (a, true);
    selection.removeItem (b, false);
    EXPECT_EQ (recorder.log.joinIntoString (" "), "+" + juce::String (a->getUid()) + " done done");

    recorder.log.clear();
    selection.addItem (b, false);
    selection.setAnchor (b);
    // a is still selected from above, so the log holds "+b", two removals and "done", four
    // entries. Clearing also drops the anchor.
    selection.clearSelection (true);
    EXPECT_FALSE (selection.getAnchor().has_value());
    EXPECT_EQ (recorder.log.size(), 4) << recorder.log.joinIntoString (" ");
    EXPECT_EQ (recorder.log[3], "done");
    EXPECT_EQ (recorder.sizesSeen.back(), 0u) << "observers of a clear already see it empty";

    recorder.log.clear();
    selection.clearSelection (false);
    EXPECT_TRUE (recorder.log.isEmpty());
    // Even with nothing to remove, a finished gesture is announced, so observers that act on
    // gesture ends still get their signal.
    selection.clearSelection (true);
    EXPECT_EQ (recorder.log.joinIntoString (" "), "done");

    selection.setLocked (true);
    selection.addItem (a, false);
    EXPECT_FALSE (selection.contains (a)) << "a locked selection takes nothing";
    selection.setLocked (false);
}

TEST_F (SelectionTest, SingleAndHoverSubjectsTellEveryAssignment)
{
    struct Counter : SelectedItem<ClipPtr>::Observer, HoveredItem<ClipPtr>::Observer
    {
        void onSelectedItemChanged (const ClipPtr&) override { ++selections; }
        void onHoverItemChanged (const ClipPtr&) override { ++hovers; }
        int selections = 0, hovers = 0;
    } counter;

    SelectedItem<ClipPtr> single;
    HoveredItem<ClipPtr> hover;
    // The registrations are declared after the counter and both subjects, so they end first, while
    // the objects they point to still exist.
    ScopedObserver<SelectedItem<ClipPtr>::Observer, SelectedItem<ClipPtr>> r1 (&counter, &single);
    ScopedObserver<HoveredItem<ClipPtr>::Observer, HoveredItem<ClipPtr>> r2 (&counter, &hover);
    single.setSelectedItem (a);
    single.setSelectedItem (a);
    hover.setHoverItem (a);
    hover.setLocked (true);
    hover.setHoverItem (b);
    // Assigning the same item twice is announced twice, unlike in the multi-selection. The locked
    // hover subject neither takes b nor tells its observer.
    EXPECT_EQ (counter.selections, 2);
    EXPECT_EQ (counter.hovers, 1);
    EXPECT_EQ (hover.getHoverItem(), a);
}

TEST_F (SelectionTest, ClicksFollowThePlainCtrlAndRightButtonRules)
{
    click (itemA);
    click (itemB);
    EXPECT_EQ (selected(), juce::String (b->getUid())) << "a plain click selects one clip alone";
    EXPECT_FALSE (itemA.isSelected());

    click (itemA, left | ctrl);
    EXPECT_EQ (selection.getSelection().size(), 2u) << "Ctrl adds";
    // The press alone must not deselect, because it may be the start of a drag; the clip leaves
    // the selection on release.
    click (itemA, left | ctrl);
    EXPECT_FALSE (selection.contains (a)) << "Ctrl on a selected clip removes it on release";
    EXPECT_FALSE (itemA.isSelected());

    // Brings the selection back to a and b, which the right-click, the drag and the plain click
    // below must all leave intact.
    click (itemA, left | ctrl);
    click (itemB, right);
    EXPECT_EQ (selection.getSelection().size(), 2u) << "a right-click keeps the selection for its menu";

    click (itemA, left, true);
    EXPECT_EQ (selection.getSelection().size(), 2u) << "dragging a selected clip does not deselect";

    click (itemA);
    EXPECT_EQ (selection.getSelection().size(), 2u) << "a click on a selected clip keeps the whole selection";
    // The click keeps both clips selected but still moves the anchor to the clicked one.
    EXPECT_EQ (selection.getAnchor().value_or (nullptr), a);

    selection.clearSelection (true);
    click (itemC, right);
    EXPECT_TRUE (selection.contains (c)) << "a right-click on an unselected clip selects it";
}

TEST_F (SelectionTest, ShiftExtendsARangeAcrossTracksFromTheAnchor)
{
    // The anchor clip covers 1500 to 2000 and c ends at 4800, so the range is 1500 to 4800. b ends
    // at 1920 and overlaps it, a ends at 960 before it, and farAway starts at 9000 after it.
    const auto onMaster = fixture.addClip (fixture.main(), *fixture.master(), 1500.0, 500.0);
    const auto farAway = fixture.addClip (fixture.main(), *fixture.master(), 9000.0, 500.0);
    ClipItem onMasterItem (&selection, onMaster);

    click (itemC, left | shift);
    EXPECT_EQ (selected(), juce::String (c->getUid())) << "without an anchor Shift selects the clip";

    selection.clearSelection (true);
    click (onMasterItem);
    click (itemC, left | shift);
    EXPECT_TRUE (selection.contains (b));
    EXPECT_TRUE (selection.contains (c));
    EXPECT_TRUE (selection.contains (onMaster));
    EXPECT_FALSE (selection.contains (a)) << "a lies before the span";
    EXPECT_FALSE (selection.contains (farAway));
    // The anchor moves to the clip that was Shift-clicked, so a further Shift-click would start
    // from c.
    EXPECT_EQ (selection.getAnchor().value_or (nullptr), c);
}

TEST_F (SelectionTest, ShiftWithAnAnchorInAnotherArrangementChangesNothingAndShowsIt)
{
    // The foreign clip starts at 0 like a, so its ticks would fit a range; what rules the range
    // out is that its arrangement does not hold b.
    auto& other = *fixture.processor().getChordSetArrangement();
    const auto foreign = fixture.addClip (other, *other.getMasterTrack(), 0.0, 960.0);
    ClipItem foreignItem (&selection, foreign);

    click (foreignItem);
    click (itemB, left | shift);
    EXPECT_EQ (selected(), juce::String (foreign->getUid()));
    EXPECT_FALSE (itemB.isSelected()) << "the refused press does not leave the clip looking selected";
}

TEST_F (SelectionTest, EveryViewOfOneClipShowsTheSharedSelection)
{
    // A second component for the same clip is never clicked itself and learns of each change only
    // through the shared selection.
    ClipItem otherViewOfA (&selection, a);
    click (itemA);
    EXPECT_TRUE (otherViewOfA.isSelected());
    click (itemB);
    EXPECT_FALSE (otherViewOfA.isSelected());
}

TEST_F (SelectionTest, SingleSelectionAndHoverComponentsFollowTheirSubjects)
{
    struct TrackItem : SyncedSelectable<std::shared_ptr<Track>>
    {
        using SyncedSelectable::SyncedSelectable;
    };
    struct HoverItem : SyncedHoverable<ClipPtr>
    {
        using SyncedHoverable::SyncedHoverable;
    };

    SelectedItem<std::shared_ptr<Track>> tracks;
    TrackItem keys (&tracks, fixture.keys(), false), master (&tracks, fixture.master(), false);
    click (keys);
    EXPECT_TRUE (keys.isSelected());
    click (master);
    // The subject holds one track, so selecting the master deselects the other component without a
    // click on it.
    EXPECT_FALSE (keys.isSelected());
    EXPECT_EQ (tracks.getSelectedItem(), fixture.master());

    HoveredItem<ClipPtr> hover;
    HoverItem hoverA (&hover, a), hoverB (&hover, b);
    hoverA.mouseEnter (Testing::buttonEvent (hoverA, 0));
    EXPECT_TRUE (hoverA.isHovered());
    // B is entered without an exit event for A: the subject holds a single item, so taking b is
    // enough to end the hover on A.
    hoverB.mouseEnter (Testing::buttonEvent (hoverB, 0));
    EXPECT_FALSE (hoverA.isHovered());
    hoverB.mouseExit (Testing::buttonEvent (hoverB, 0));
    // Leaving the hovered component sets the item to null instead of restoring the previous one.
    EXPECT_EQ (hover.getHoverItem(), nullptr);
}

} // namespace
} // namespace Quorel::UI::Utility
