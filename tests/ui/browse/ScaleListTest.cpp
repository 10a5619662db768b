/*
 * Tests the list of scales: searching, selection, reuse of the row components and the preview each
 * row can play. Rows are added first and shown by a refresh; a search text then waits for a timer,
 * whose callback filters the rows and restores the selection. The fixture fills the list with five
 * scales and records every selection callback. A second fixture reaches the row components and
 * follows their preview tracks into the processor's project.
 */
#include "ui/browse/ScaleList.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/scales/ScalesData.h"
#include "ui/browse/ScaleListRow.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::MusicTheory::ScalesData;

std::shared_ptr<Core::MusicTheory::Scale> scaleNamed (const juce::String& name)
{
    auto scale = ScalesData::loadBuiltIn().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

class ScaleListTest : public ::testing::Test
{
protected:
    ScaleListTest()
    {
        list.setBounds (0, 0, 1200, 400);
        for (const auto* name : fixtureNames)
        {
            auto scale = scaleNamed (name);
            list.addRow (scale, scale->getName(), 3, 4, 1, 2, scale->getScaleType()->getModeLabel(),
                         scale->getScaleType()->getStyles());
        }
        list.refreshList();
        // Set after the list is filled, so the record holds just what a test itself causes.
        list.onRowSelected = [this] (int row) { notified.push_back (row); };
    }

    // Calls the timer callback directly in place of waiting for the typing pause.
    void search (const std::string& text)
    {
        list.setSearchText (text);
        list.timerCallback();
    }

    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (const auto& row : list.getShownRows())
            names.add (row.name);
        return names;
    }

    // The order matters: tests address rows by index, such as 0 for C major, 2 for A minor and 4
    // for B major, and equally good matches are expected in this order.
    static constexpr const char* fixtureNames[] = {"C Major scale", "C#/Db Dorian mode", "A Minor scale",
                                                   "D Dorian mode", "B Major scale"};

    Testing::PreviewProcessor host;
    ScaleList list {*host.processor};
    // The rows passed to the callback in order, where -1 reports that the selection went away.
    std::vector<int> notified;
};

TEST_F (ScaleListTest, SearchShowsPrefixMatchesBeforeFuzzyOnes)
{
    struct Case
    {
        const char* query;
        std::vector<juce::String> expected;
    };
    // An empty query shows every row in its original order. The case of the letters makes no
    // difference, as "Db Dor" and "bmaj" show.
    const Case cases[] = {
        {"", {"C Major scale", "C#/Db Dorian mode", "A Minor scale", "D Dorian mode", "B Major scale"}},
        // "C#/Db Dorian mode" starts with "c"; the others only contain it.
        {"c", {"C Major scale", "C#/Db Dorian mode", "A Minor scale", "B Major scale"}},
        // Found by its flat name as a prefix.
        {"db", {"C#/Db Dorian mode"}},
        {"Db Dor", {"C#/Db Dorian mode"}},
        {"dorian", {"C#/Db Dorian mode", "D Dorian mode"}},
        // "min" at the end also finds "minor", with or without a space.
        {"amin", {"A Minor scale"}},
        {"a min", {"A Minor scale"}},
        {"bmaj", {"B Major scale"}},
        {"major", {"C Major scale", "B Major scale"}},
        {"zzz", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        search (c.query);
        EXPECT_EQ (shownNames(), juce::StringArray (c.expected.data(), (int) c.expected.size()));
        EXPECT_EQ (list.getNumRows(), (int) c.expected.size());
        // The list box grows and shrinks with the matches; for "zzz" its height is 0.
        EXPECT_EQ (list.getListBox().getHeight(), ScaleList::rowHeight * (int) c.expected.size());
    }
}

// The flat and the sharp spelling count as the start of a name: "Db Dorian mode" and "C# Dorian mode"
// start with the query, while the Ukrainian Dorian scale, listed first, only holds it in its alternative
// name "Dorian #4".
TEST_F (ScaleListTest, ScalesWhoseFlatOrSharpNameStartsWithTheQueryComeFirst)
{
    // The fixture's rows go first, since two Dorian scales among them would appear in the results
    // as well.
    list.clearRows();
    for (const auto* name : {"C#/Db Ukrainian Dorian scale", "D Dorian mode", "C#/Db Dorian mode"})
    {
        auto scale = scaleNamed (name);
        list.addRow (scale, scale->getName(), 3, 4, 1, 2, scale->getScaleType()->getModeLabel(),
                     scale->getScaleType()->getStyles());
    }
    list.refreshList();

    struct Case
    {
        const char* query;
        std::vector<juce::String> expected;
    };
    const Case cases[] = {
        {"db dorian", {"C#/Db Dorian mode", "C#/Db Ukrainian Dorian scale"}},
        {"c# dorian", {"C#/Db Dorian mode", "C#/Db Ukrainian Dorian scale"}},
        // All three start with "d", by name or by their flat spelling: they keep the list's order.
        {"d", {"C#/Db Ukrainian Dorian scale", "D Dorian mode", "C#/Db Dorian mode"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        search (c.query);
        EXPECT_EQ (shownNames(), juce::StringArray (c.expected.data(), (int) c.expected.size()));
    }
}

TEST_F (ScaleListTest, FuzzyRulesFindAlternativeNamesAndAbbreviations)
{
    // Just the scale and the name are given; the remaining fields keep their defaults, and none of
    // them is needed here.
    ScaleListRowData row {scaleNamed ("A Minor scale"), "A Minor scale"};
    // Each alternative name is tried after the root note, so adding a name to the scale type
    // extends this test by itself.
    for (const auto& alt : row.scale->getScaleType()->getAltNames())
        EXPECT_TRUE (ScaleListRow::matchesSearch (row, "A " + alt)) << alt;
    EXPECT_TRUE (ScaleListRow::matchesSearch (row, "am"));
    EXPECT_TRUE (ScaleListRow::matchesSearch (row, "a min scale"));
    // The abbreviation fits but the root does not: "min" alone must not bring up a scale on
    // another note.
    EXPECT_FALSE (ScaleListRow::matchesSearch (row, "bmin"));
    // A row without a scale matches nothing, even when its name begins with the query.
    EXPECT_FALSE (ScaleListRow::matchesSearch ({nullptr, "A Minor scale"}, "A"));
}

TEST_F (ScaleListTest, TypingQuicklyRefiltersOnceAfterThePause)
{
    // The helper is not used here because it would run the callback after each text. Until the
    // callback comes, all five rows stay on show.
    list.setSearchText ("d");
    list.setSearchText ("do");
    list.setSearchText ("dor");
    EXPECT_TRUE (list.isTimerRunning());
    EXPECT_EQ (list.getNumRows(), 5);

    // The callback stops its own timer, so one pause gives one search, and that search uses the
    // last text, "dor".
    list.timerCallback();
    EXPECT_FALSE (list.isTimerRunning());
    EXPECT_EQ (shownNames(), juce::StringArray ({"C#/Db Dorian mode", "D Dorian mode"}));
}

TEST_F (ScaleListTest, SelectionSurvivesASearchThatHidesIt)
{
    list.getListBox().selectRow (2);
    ASSERT_EQ (notified, std::vector<int> {2});
    EXPECT_EQ (list.getSelectedScale()->getName(), "A Minor scale");

    // A minor is no longer shown, so the callback reports -1, but the list still remembers the
    // scale.
    search ("dorian");
    EXPECT_EQ (notified, (std::vector<int> {2, -1}));
    EXPECT_EQ (list.getListBox().getSelectedRow(), -1);

    // The scale is back at row 2 and is selected again without a callback, so listeners are not
    // told of a choice the user did not make.
    search ("");
    EXPECT_EQ (notified, (std::vector<int> {2, -1}));
    EXPECT_EQ (list.getListBox().getSelectedRow(), 2);

    // A rebuild in another order selects the same scale at its new row.
    search ("a");
    // The expected row is looked up by name, because "a" moves A minor ahead of the rows that
    // merely contain the letter.
    EXPECT_EQ (list.getListBox().getSelectedRow(), shownNames().indexOf ("A Minor scale"));
    EXPECT_EQ (notified.size(), 2u);
}

// The list box is as tall as its rows and the list scrolls it. A scroll bar of the list box's own came
// and went while the row count and the height that follows it differed, and every row was laid out
// twice: with all the library's scales shown, each ranking that changed the count stalled the window.
TEST_F (ScaleListTest, ANewRowCountLaysOutOnlyTheRowsItAdds)
{
    // Counts moves and size changes of the rows it listens to; one counter serves all of them
    // within a step.
    struct Layouts : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++count; }
        int count = 0;
    };

    // A copy, so that it keeps the five original rows while setRows changes what the list shows.
    // The steps below refer to it and to the longer copy.
    const auto fewer = list.getShownRows();
    auto more = fewer;
    const auto extra = scaleNamed ("E Phrygian mode");
    // Builds the row's data without adding it to the list.
    more.push_back (ScaleList::makeRow (extra, extra->getName(), 1, 4, 0, 2, "", {}));

    struct Step
    {
        const char* name;
        const std::vector<ScaleListRowData>& rows;
        int selectedRow;
    };

    // The steps build on each other: the list goes from five rows to six, back to five, and then
    // through the same changes with row 2 selected. Reordering them would turn some into steps
    // that change nothing.
    const Step steps[] {{"a row more", more, -1},
                        {"a row fewer", fewer, -1},
                        {"a row more with a row selected", more, 2},
                        {"a row fewer with a row selected", fewer, 2}};

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        list.selectRowSilently (step.selectedRow, false);
        Layouts layouts;
        std::vector<juce::Component*> rows;
        // Watches the first five rows, which are there before and after each step; the sixth may
        // be laid out when it is added.
        for (int row = 0; row < (int) fewer.size(); ++row)
        {
            rows.push_back (list.getListBox().getComponentForRowNumber (row));
            ASSERT_NE (rows.back(), nullptr);
            // Attached after the selection has been set, so that just the work of setRows is
            // counted.
            rows.back()->addComponentListener (&layouts);
        }

        list.setRows (step.rows);

        for (int row = 0; row < (int) fewer.size(); ++row)
        {
            EXPECT_EQ (list.getListBox().getComponentForRowNumber (row), rows[(size_t) row]);
            // A row as wide as the list shows that no scroll bar has taken part of the width.
            EXPECT_EQ (rows[(size_t) row]->getWidth(), list.getWidth());
            // The counter lives for one step and the row components live longer, so it must be
            // removed before the step ends.
            rows[(size_t) row]->removeComponentListener (&layouts);
        }
        EXPECT_EQ (layouts.count, 0);
        EXPECT_EQ (list.getListBox().getHeight(), ScaleList::rowHeight * (int) step.rows.size());
    }
}

TEST_F (ScaleListTest, RowsWithoutAnalysisReadZeroAndTooltipsListTheNotes)
{
    const ScaleListRowData empty;
    EXPECT_EQ (empty.noteMatch, "0/0");
    EXPECT_EQ (empty.chordMatch, "0/0");
    EXPECT_EQ (ScaleListRow::getScaleNotesTooltip (empty), "Scale Notes : ");
    EXPECT_EQ (ScaleListRow::getScaleNotesTooltip ({scaleNamed ("C Major scale")}), "Scale Notes : C D E F G A B");

    const auto& row = list.getShownRows()[0];
    // Made from the numbers given to addRow: 3 of 4 notes and 1 of 2 chords.
    EXPECT_EQ (row.noteMatch, "3/4");
    EXPECT_EQ (row.chordMatch, "1/2");
    EXPECT_EQ (row.mode, row.mode.toUpperCase());
    // The styles are joined into one text with a spaced middle dot between them, so this also
    // needs a scale with more than one style.
    EXPECT_TRUE (row.mood.contains (juce::String (" ") + juce::String::charToString (0x00B7) + " "));
}

// Adds access to the row components and to the arrangements that hold their previews, on the same
// five rows.
class ScaleListRowPreviewTest : public ScaleListTest
{
protected:
    ScaleListRow& rowComponent (int row)
    {
        auto* component = dynamic_cast<ScaleListRow*> (list.getListBox().getComponentForRowNumber (row));
        EXPECT_NE (component, nullptr);
        return *component;
    }

    // Looks the arrangement up in the project by the uid the row keeps, so a test sees what is
    // really stored there.
    std::shared_ptr<Core::Sequencer::Arrangement> previewArrangement (const ScaleListRow& row)
    {
        return host.processor->getProject()->getArrangement (row.getPreviewArrangementUid());
    }
};

TEST_F (ScaleListRowPreviewTest, PlayToggleBuildsTheScaleUpwardAndPlaysIt)
{
    auto& row = rowComponent (4); // B major
    // The undo state is noted before the click because a preview changes the project but must not
    // become something the user can undo.
    const auto undoBefore = host.processor->getUndoManager().getNumActionsInCurrentTransaction();
    const bool couldUndo = host.processor->getUndoManager().canUndo();

    Testing::click (row.getPlayToggle());

    auto arrangement = previewArrangement (row);
    ASSERT_NE (arrangement, nullptr);
    EXPECT_EQ (arrangement->getName(), "Scale Preview");
    auto track = arrangement->getTrack (row.getPreviewTrackUid());
    ASSERT_NE (track, nullptr);

    std::vector<int> keys;
    const auto uids = track->getClipUids();
    for (size_t i = 0; i < uids.size(); ++i)
    {
        // Each note has a clip of its own, 960 long and placed end to end: the first starts at 0,
        // the third at 1920.
        EXPECT_EQ (track->getClipStart (uids[i]), 960.0 * (double) i);
        EXPECT_EQ (track->getClipLength (uids[i]), 960.0);
        const auto& notes = arrangement->getClip (uids[i])->getNoteSequence()->getNotes();
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes.begin()->second->velocity, 100);
        keys.push_back (notes.begin()->second->key);
    }
    // B is 59, and each later note is the next one above it: the steps 2, 2, 1, 2, 2, 2 lead to
    // 70. C# is therefore 61, not the 49 below the root, and the upper B at 71 is not added.
    EXPECT_EQ (keys, (std::vector<int> {59, 61, 63, 64, 66, 68, 70}));
    EXPECT_EQ (host.processor->getUndoManager().canUndo(), couldUndo);
    EXPECT_EQ (host.processor->getUndoManager().getNumActionsInCurrentTransaction(), undoBefore);

    // The playback state is read after the processor has advanced, since the click alone does not
    // show that the preview plays.
    const auto state = host.advance();
    EXPECT_TRUE (state.isTrackPreview);
    EXPECT_EQ (state.arrangementUid, row.getPreviewArrangementUid());
    EXPECT_EQ (state.trackUid, row.getPreviewTrackUid());
    EXPECT_TRUE (row.getPlayToggle().getToggleState());
    EXPECT_EQ (row.getTooltip(), "Scale Notes : B C# D# E F# G# A#");
}

TEST_F (ScaleListRowPreviewTest, ASecondClickOnlyStopsAndARefreshDeletesTheTrack)
{
    auto& row = rowComponent (0);
    Testing::click (row.getPlayToggle());
    host.advance();
    // The uids and counts are kept from before the second click, so a rebuild of the preview would
    // show up as a new uid or an extra item.
    const auto arrangementUid = row.getPreviewArrangementUid();
    const auto trackUid = row.getPreviewTrackUid();
    const auto arrangementCount = host.processor->getProject()->getArrangements().size();
    const auto clipCount = previewArrangement (row)->getClips().size();

    Testing::click (row.getPlayToggle());
    EXPECT_FALSE (row.getPlayToggle().getToggleState());
    // Stopping leaves the track in place, ready to be played again.
    EXPECT_EQ (row.getPreviewTrackUid(), trackUid);
    EXPECT_EQ (host.processor->getProject()->getArrangements().size(), arrangementCount);
    EXPECT_EQ (previewArrangement (row)->getClips().size(), clipCount);
    EXPECT_FALSE (host.advance().isTrackPreview);

    // A refresh that leaves the row as it was keeps the track; one that shows another scale in it does not.
    list.refreshList();
    EXPECT_EQ (rowComponent (0).getPreviewTrackUid(), trackUid);
    // B major moves from row 4 to row 0, so the component that showed C major gets another scale
    // and its track no longer fits.
    search ("B Major");
    auto& refreshed = rowComponent (0);
    EXPECT_EQ (&refreshed, &row);
    EXPECT_EQ (refreshed.getPreviewTrackUid(), 0u);
    // The arrangement outlives the track: the row keeps its uid and uses it for the next preview,
    // so previews do not pile up in the project.
    EXPECT_EQ (refreshed.getPreviewArrangementUid(), arrangementUid);
    ASSERT_NE (previewArrangement (refreshed), nullptr);
    EXPECT_EQ (previewArrangement (refreshed)->getTrack (trackUid), nullptr);

    // The next click rebuilds only the track, in the same arrangement.
    Testing::click (refreshed.getPlayToggle());
    EXPECT_EQ (refreshed.getPreviewArrangementUid(), arrangementUid);
    EXPECT_NE (refreshed.getPreviewTrackUid(), 0u);
    EXPECT_EQ (host.processor->getProject()->getArrangements().size(), arrangementCount);
}

// The notes tooltip is made when the row's tooltip is asked for or the mouse enters the row or one
// of its children; a reused row never keeps the notes of the scale it showed before.
TEST_F (ScaleListRowPreviewTest, RowTooltipsListTheNotesOfTheRowShownWhenAskedFor)
{
    auto& first = rowComponent (0);
    EXPECT_EQ (first.getTooltip(), "Scale Notes : C D E F G A B");
    // The toggle's text is there because the line above asked for the row's tooltip, which fills
    // in those of its children too.
    EXPECT_EQ (first.getPlayToggle().getTooltip(), "Scale Notes : C D E F G A B");

    auto& hovered = rowComponent (4);
    // Here the row's tooltip is not asked for first: the mouse entering a child has to be enough
    // to fill in the texts.
    hovered.mouseEnter (Testing::mouseEventAt (hovered.getPlayToggle(), {5.0f, 5.0f}));
    EXPECT_EQ (hovered.getPlayToggle().getTooltip(), "Scale Notes : B C# D# E F# G# A#");
    EXPECT_EQ (hovered.getTooltipArea().getTooltip(), "Scale Notes : B C# D# E F# G# A#");

    search ("B Major");
    auto& reused = rowComponent (0);
    EXPECT_EQ (&reused, &first);
    // The row's tooltip is asked for before the child's, because that request is what replaces the
    // C major notes in the reused row.
    EXPECT_EQ (reused.getTooltip(), "Scale Notes : B C# D# E F# G# A#");
    EXPECT_EQ (reused.getTooltipArea().getTooltip(), "Scale Notes : B C# D# E F# G# A#");
}

// Five rows: the second selected, the fourth hovered; columns at the panel's heading positions.
TEST_F (ScaleListTest, RowsMatchTheReferenceRendering)
{
    // Exactly as high as its five rows, so the picture has no empty area below them.
    list.setBounds (0, 0, 1200, ScaleList::rowHeight * 5);
    list.refreshList();
    list.selectRowSilently (1, false);
    // Row 3 is hovered and row 1 selected, so the picture shows both states on separate rows, with
    // plain rows beside them.
    if (auto* hovered = dynamic_cast<ScaleListRow*> (list.getListBox().getComponentForRowNumber (3)))
        hovered->mouseEnter ({juce::Desktop::getInstance().getMainMouseSource(),
                              {},
                              {},
                              1.0f,
                              0.0f,
                              0.0f,
                              0.0f,
                              0.0f,
                              hovered,
                              hovered,
                              juce::Time(),
                              {},
                              juce::Time(),
                              0,
                              false});

    EXPECT_TRUE (Testing::matchesReference (list, "scale-list-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Components
