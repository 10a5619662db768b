/*
 * Tests the scale panel as a whole: the current scale strip at the top, the heading bar, the keys
 * lock header and the ranked list below. Selection and analysis results pass through the
 * processor's Browse state, which the panel follows and to which a selected row writes back. The
 * tests change one side and check the other, with a counter that shows whether a change was
 * announced. Mouse and text events go straight to the panel's handlers.
 */
#include "ui/browse/ScaleComponent.h"
#include "ui/browse/ScaleListRow.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScaleAnalyser.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
namespace MT = Core::MusicTheory;
using ::Quorel::Playback::KeysLock;

// A missing name is reported but does not end the test, since the fatal assertions need a function
// that returns void.
std::shared_ptr<MT::Scale> scaleNamed (const char* name)
{
    auto scale = MT::ScalesData::loadBuiltIn().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

/** Counts what the Browse state announces. */
struct BrowseCounter : State::Browse::Listener
{
    void selectedScaleChanged (State::Browse::ScalePtr) override { ++scaleChanges; }
    int scaleChanges = 0;
};

class ScaleComponentTest : public ::testing::Test
{
protected:
    ScaleComponentTest()
    {
        browse().addListener (&counter);
        // The panel sits 76 pixels down in its parent, while the bounds of its parts are checked
        // in its own coordinates.
        panel.setBounds (0, 76, width, height);
    }

    // The Browse state belongs to the processor, which outlives the counter, so the counter has to
    // be taken off its listener list first.
    ~ScaleComponentTest() override { browse().removeListener (&counter); }

    State::Browse& browse() { return host.processor->getBrowse(); }

    /** C, Am, F and G: every note and chord fits C major. */
    static MT::ScaleAnalyser::ResultListPtr progressionResults()
    {
        const auto& chords = *MT::ChordsData::getInstance();
        MT::ScaleAnalyser analyser;
        analyser.setChords ({chords.getChordByName ("C", "maj"), chords.getChordByName ("A", "min"),
                             chords.getChordByName ("F", "maj"), chords.getChordByName ("G", "maj")});
        analyser.analyseAllScales();
        return analyser.getResults();
    }

    // Gives -1 when no row is selected.
    int selectedRow() { return panel.getMatchList().getListBox().getSelectedRow(); }

    // The row must be a valid index: -1 would turn into a huge size_t.
    juce::String shownName (int row) { return panel.getMatchList().getShownRows()[(size_t) row].name; }

    static constexpr int width = 1292, height = 524;

    Testing::PreviewProcessor host;
    BrowseCounter counter;
    // Declared last, so that the panel is destroyed while the processor and the clip selection it
    // was given still exist.
    ScaleComponent panel {*host.processor, &host.processor->getClipSelection()};
};

TEST_F (ScaleComponentTest, WithoutResultsListsEveryLibraryScaleWithEmptyCounts)
{
    // Takes the shared library instance because the rows are compared by pointer, in the library's
    // own order.
    const auto& scales = MT::ScalesData::getInstance()->getScales();
    const auto& rows = panel.getMatchList().getShownRows();
    ASSERT_EQ (rows.size(), scales.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (rows[i].scale, scales[i]);
        EXPECT_EQ (rows[i].noteMatch, "0/0");
        EXPECT_EQ (rows[i].chordMatch, "0/0");
    }
}

TEST_F (ScaleComponentTest, LaysOutItsPartsAndShiftsTheListUnderTheKeysLockHeader)
{
    EXPECT_EQ (panel.getCurrentScalePanel().getBounds(), juce::Rectangle<int> (0, 0, width, 81));
    EXPECT_EQ (panel.getSearchField().getBounds(), juce::Rectangle<int> (184, 22, 180, 34));
    EXPECT_EQ (panel.getScaleTrackView().getBounds(), juce::Rectangle<int> (442, 10, width - 725, 60));
    // The list begins under the heading bar at 109 and is 524 - 116 = 408 high, so it ends at 517,
    // seven pixels above the panel's bottom edge.
    EXPECT_EQ (panel.getMatchList().getBounds(), juce::Rectangle<int> (0, 109, width, height - 116));
    EXPECT_FALSE (panel.getSearchField().isVisible());

    // The header needs all three: an enabled keys lock, the chord-scales mode and a reported
    // scale.
    auto& keysLock = host.processor->getKeysLock();
    keysLock.setDisabled (false);
    keysLock.setType (KeysLock::chordScales);
    panel.getKeysLockHeader().onChordScaleChanged (scaleNamed ("C Major scale"));
    ASSERT_TRUE (panel.getKeysLockHeader().isVisible());
    EXPECT_EQ (panel.getKeysLockHeader().getBounds(), juce::Rectangle<int> (0, 109, width, 48));
    // The list moves down by the header's 48 pixels and gets 48 shorter, 360 instead of 408, so
    // its bottom edge stays at 517.
    EXPECT_EQ (panel.getMatchList().getBounds(), juce::Rectangle<int> (0, 157, width, height - 164));

    // Leaving the mode hides the header, and the list must take its space back.
    keysLock.setType (KeysLock::scaleNotesMapped);
    panel.getKeysLockHeader().onKeysLockStateChanged();
    EXPECT_EQ (panel.getMatchList().getBounds(), juce::Rectangle<int> (0, 109, width, height - 116));
}

TEST_F (ScaleComponentTest, NewResultsRankTheListAndKeepTheSelectedScaleSilently)
{
    const auto cMajor = scaleNamed ("C Major scale");
    browse().setSelectedScale (cMajor->getScaleId());
    // Selecting the scale was announced too, so the count starts again here and covers just what
    // the results cause.
    counter.scaleChanges = 0;

    const auto results = progressionResults();
    browse().setAnalyseResults (results, false);

    const auto& rows = panel.getMatchList().getShownRows();
    ASSERT_EQ (rows.size(), results->size());
    EXPECT_EQ (rows[0].scale, (*results)[0].getScale()) << "the analysis ranking";
    ASSERT_GE (selectedRow(), 0);
    EXPECT_EQ (shownName (selectedRow()), cMajor->getName());
    EXPECT_EQ (counter.scaleChanges, 0) << "the Browse selection is left alone";

    // A result list without the selected scale leaves no row selected.
    ScaleComponent::AnalyseResults withoutCMajor;
    for (const auto& result : *results)
        if (result.getScale()->getScaleId() != cMajor->getScaleId())
            withoutCMajor.push_back (result);
    // Goes to the panel directly, past the Browse state. The scale loses its row but stays
    // selected in Browse, so it is not lost when a ranking leaves it out.
    panel.rebuildFromAnalyseResults (withoutCMajor);
    EXPECT_EQ (selectedRow(), -1);
    EXPECT_EQ (browse().getSelectedScale(), cMajor);
    EXPECT_EQ (counter.scaleChanges, 0);
}

// A ranking is shown by the row components already there: none is made anew, a row whose content stays
// keeps its preview, and only the rows that change show something else.
TEST_F (ScaleComponentTest, ARankingUpdatesTheRowsInPlace)
{
    browse().setSelectedScale (scaleNamed ("C Major scale")->getScaleId());
    const auto results = progressionResults();
    browse().setAnalyseResults (results, false);

    auto& list = panel.getMatchList();
    // Collects the component of every shown row, so that comparing two collections shows whether
    // any was replaced or moved to another row.
    const auto rowComponents = [&list]
    {
        std::vector<juce::Component*> components;
        for (int row = 0; row < (int) list.getShownRows().size(); ++row)
            components.push_back (list.getListBox().getComponentForRowNumber (row));
        return components;
    };
    const auto before = rowComponents();
    ASSERT_EQ (before.size(), results->size());
    // Row 5 lies outside the pair that is swapped later, so its content is the same in both
    // rankings.
    auto* previewed = dynamic_cast<Components::ScaleListRow*> (before[5]);
    ASSERT_NE (previewed, nullptr);
    previewed->createPreviewTrack();
    // A uid of 0 means that the row has no preview track.
    ASSERT_NE (previewed->getPreviewTrackUid(), 0u);

    auto swapped = *results;
    std::swap (swapped[0], swapped[1]);
    struct Row
    {
        const char* name;
        std::vector<MT::AnalyseResult> ranking;
    };
    const Row rows[] = {{"the same ranking again", *results}, {"the first two swapped", swapped}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Each ranking is passed in a newly made vector, so even the equal one arrives as another
        // object. The rows have to be compared by content to be left alone.
        browse().setAnalyseResults (std::make_shared<const std::vector<MT::AnalyseResult>> (row.ranking), false);
        EXPECT_EQ (rowComponents(), before);
        EXPECT_NE (previewed->getPreviewTrackUid(), 0u) << "an unchanged row keeps its preview";
        EXPECT_EQ (list.getShownRows()[0].scale, row.ranking[0].getScale());
        // The component that was first before is still first but must now hold the data of the
        // scale ranked there.
        EXPECT_EQ (dynamic_cast<Components::ScaleListRow*> (before[0])->getRowData().scale, row.ranking[0].getScale());
        EXPECT_EQ (shownName (selectedRow()), "C Major scale");
    }
}

TEST_F (ScaleComponentTest, FollowsTheBrowseSelectionAndSelectsTheScaleOfAClickedRow)
{
    int rowCallbacks = 0;
    // The panel's own callback is copied and called from the counting one. Replacing it outright
    // would cut the way from a selected row to the Browse state.
    const auto onRowSelected = panel.getMatchList().onRowSelected;
    panel.getMatchList().onRowSelected = [&] (int row)
    {
        ++rowCallbacks;
        onRowSelected (row);
    };

    const auto dorian = scaleNamed ("D Dorian mode");
    browse().setSelectedScale (dorian->getScaleId());
    ASSERT_GE (selectedRow(), 0);
    EXPECT_EQ (shownName (selectedRow()), dorian->getName());
    EXPECT_EQ (rowCallbacks, 0) << "a selection made elsewhere is not sent back";
    EXPECT_EQ (counter.scaleChanges, 1);

    // Calls the listener method by hand: the row is deselected while the Browse state itself keeps
    // the Dorian scale.
    panel.selectedScaleChanged (nullptr);
    EXPECT_EQ (selectedRow(), -1);

    panel.getMatchList().getListBox().selectRow (3);
    // One call in total, so clearing the selection above sent nothing back either.
    EXPECT_EQ (rowCallbacks, 1);
    EXPECT_EQ (browse().getSelectedScale(), panel.getMatchList().getScaleForRow (3));
}

TEST_F (ScaleComponentTest, AClickOnTheScaleFieldOpensTheSearchWhichClosesOnlyWhenEmpty)
{
    auto& combo = panel.getCurrentScalePanel().getScaleCombo();
    auto& field = panel.getSearchField();
    // The panel gets the event with the combo as its component, as it would for a click on that
    // child.
    panel.mouseDown (Testing::mouseEventAt (combo, {20.0f, 10.0f}));
    EXPECT_TRUE (field.isVisible());
    EXPECT_FALSE (combo.isVisible());

    // The text is set without a change message, so the handler is called by hand in the next line.
    field.setText ("dor", false);
    panel.textEditorTextChanged (field);
    EXPECT_EQ (panel.getMatchList().getSearchText(), "dor");
    panel.textEditorEscapeKeyPressed (field);
    EXPECT_TRUE (field.isVisible()) << "text in the field keeps it open";
    panel.textEditorFocusLost (field);
    EXPECT_TRUE (field.isVisible());

    // Clearing the text sends no message either, and this time the handler is not called. The list
    // still searches for "dor" until closing the field resets it.
    field.setText ({}, false);
    panel.textEditorEscapeKeyPressed (field);
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (combo.isVisible());
    EXPECT_EQ (panel.getMatchList().getSearchText(), "");
}

TEST_F (ScaleComponentTest, ALassoOverTheScaleStripSelectsItsChordBlocks)
{
    browse().setSelectedScale (scaleNamed ("C Major scale")->getScaleId());
    auto& view = panel.getScaleTrackView();
    // Brings the strip's clips up to date now, before the test counts and measures them.
    view.refreshLaneClips();
    auto& lane = *view.getTrackComponent();
    // The lasso reaches two blocks at most, so a third shows that it does not simply select
    // everything.
    ASSERT_GE (lane.getNumClips(), 3);
    auto& clipSelection = host.processor->getClipSelection();
    clipSelection.clearSelection (false);

    // Returns a block's bounds in the panel's coordinates, since the blocks, the viewport and the
    // panel each have their own.
    const auto blockBounds = [&] (int index)
    {
        auto it = lane.getClipComponents().begin();
        std::advance (it, index);
        return panel.getLocalArea (&lane, (*it)->getBounds());
    };
    const auto first = blockBounds (0), second = blockBounds (1);
    auto* viewport = view.getViewport();
    // Starts two pixels left of the first block, so the press lands beside it and begins a lasso
    // instead of hitting the block.
    const auto start = viewport->getLocalPoint (&panel, juce::Point<int> (first.getX() - 2, 12)).toFloat();
    const auto inViewport = [&] (juce::Point<int> p) { return viewport->getLocalPoint (&panel, p).toFloat(); };
    // Each drag keeps the same starting point, as a real one does. The lasso's selection reports
    // its changes asynchronously, so they are delivered before the clip selection is read.
    const auto drag = [&] (juce::Point<int> to)
    {
        panel.mouseDrag (Testing::mouseEventAt (*viewport, inViewport (to), nullptr, true, start));
        panel.getLassoSelection().dispatchPendingMessages();
    };

    panel.mouseDown (Testing::mouseEventAt (*viewport, start));
    // Reaching the middle of the second block is enough: a block counts once the lasso touches it,
    // even if it is not fully enclosed.
    drag ({second.getCentreX(), 60});
    EXPECT_EQ (clipSelection.getSelection().size(), 2u);

    drag ({first.getCentreX(), 60});
    EXPECT_EQ (clipSelection.getSelection().size(), 1u) << "shrinking the lasso drops what it no longer covers";

    // Releasing the mouse hides the lasso and keeps what it selected.
    panel.mouseUp (Testing::mouseEventAt (*viewport, inViewport ({first.getCentreX(), 60})));
    EXPECT_FALSE (panel.getLasso().isVisible());
    EXPECT_EQ (clipSelection.getSelection().size(), 1u);

    // A press on a list row starts no lasso.
    panel.mouseDown (Testing::mouseEventAt (panel.getMatchList(), {10.0f, 10.0f}));
    panel.mouseDrag (Testing::mouseEventAt (panel.getMatchList(), {400.0f, 30.0f}, nullptr, true, {10.0f, 10.0f}));
    panel.getLassoSelection().dispatchPendingMessages();
    EXPECT_EQ (clipSelection.getSelection().size(), 1u);
}

TEST_F (ScaleComponentTest, PaintsTheHeadingBarUnderTheCurrentScalePanel)
{
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    // The point lies between the current scale panel, which ends at 81, and the list, which starts
    // at 109. Row 108 is the last one of the bar.
    EXPECT_EQ (image.getPixelAt (5, 90), juce::Colour (0xff1c1c1c));
    EXPECT_LT (image.getPixelAt (5, 108).getBrightness(), image.getPixelAt (5, 90).getBrightness())
        << "the dark line under the headings";
}

} // namespace
} // namespace Quorel::UI::Layout
