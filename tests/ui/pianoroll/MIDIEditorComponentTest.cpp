/*
 * Checks the piano-roll editor as a whole: viewport layout, the grids of selected clips, zoom,
 * scrolling, the playhead and key colours. A test adds clips to fixture tracks, calls select() and
 * then compares pixel positions with those the editor derives from ticks. The clip selection, the
 * transport and the parameters belong to the fixture's processor, and the destructor puts back
 * what the tests change there. select() also zooms to the selection, so a test that needs a known
 * zoom sets it afterwards. Nothing here waits for timers or audio: blocks are rendered and
 * timerCallback() is called by hand.
 */
#include "ui/pianoroll/MIDIEditorComponent.h"

#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Track.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

struct MIDIEditorComponentTest : ::testing::Test
{
    Testing::TimelineFixture fixture;
    MIDINotesComponent::NoteSelection notes;
    // A reference to the processor's own selection, so the fixture has to be declared, and thus
    // built, before it.
    MIDIEditorComponent::ClipSelection& clips = fixture.processor().getClipSelection();
    std::unique_ptr<MIDIEditorComponent> editor;

    MIDIEditorComponentTest()
    {
        editor = std::make_unique<MIDIEditorComponent> (fixture.processor(), &clips, &notes);
        // At this size the notes viewport measures 1254 by 283 pixels: 36 go to the keys at the
        // left and 17 to the ruler above.
        editor->setBounds (0, 0, 1290, 300);
    }

    ~MIDIEditorComponentTest() override
    {
        // The editor goes first, while the selection, the transport and the parameters it was
        // built on still exist, so it does not react to the clean-up below.
        editor.reset();
        clips.clearSelection (false);
        fixture.processor().getTransport().stop (Playback::Transport::StopSource::User);
        setParameter (Plugin::ParameterIds::foldKeys, 0.0f);
    }

    void setParameter (const char* id, float value)
    {
        fixture.processor().getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** Selects the clips and lets the editor show them, as a visible editor does on the change. */
    void select (std::initializer_list<ClipPtr> selected)
    {
        for (const auto& clip : selected)
            clips.addItem (clip, true);

        // Refresh comes before the zoom, so that the grids of the new clips exist when the view is
        // fitted to them.
        editor->getCanvas().refresh();
        editor->zoomToSelection();
    }

    void wheel (int flags, float deltaY, juce::Point<float> at = {200, 100})
    {
        auto& canvas = editor->getCanvas();
        const auto now = juce::Time::getCurrentTime();
        // The canvas is given as the component under the mouse, although the editor's handler is
        // called directly; the position is therefore in canvas coordinates.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (flags),
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas, &canvas, now, at, now, 1, false);
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        editor->mouseWheelMove (event, details);
    }
};

TEST_F (MIDIEditorComponentTest, LaysOutRulerKeysAndCanvasInTheirViewports)
{
    const struct
    {
        int width;
        // At width 20 the keys shrink to 20 pixels and the notes start right behind them, while
        // the ruler keeps its x of 36. Widths stop at 0 and never turn negative.
        juce::Rectangle<int> ruler, keys, notes;
    } rows[] {
        {1290, {36, 0, 1254, 17}, {0, 17, 36, 283}, {36, 17, 1254, 283}},
        {36, {36, 0, 0, 17}, {0, 17, 36, 283}, {36, 17, 0, 283}},
        {20, {36, 0, 0, 17}, {0, 17, 20, 283}, {20, 17, 0, 283}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        editor->setBounds (0, 0, row.width, 300);
        EXPECT_EQ (editor->getRulerViewport().getBounds(), row.ruler);
        EXPECT_EQ (editor->getKeysViewport().getBounds(), row.keys);
        EXPECT_EQ (editor->getNotesViewport().getBounds(), row.notes);
        EXPECT_EQ (editor->getCanvas().getHeight(), 1124) << "865 pixels at the vertical zoom of 1.3";
    }

    // The 97 key rows share the canvas height, so a row is about 11.6 pixels high and not a whole
    // number.
    EXPECT_FLOAT_EQ (editor->getKeys().getRowHeight(), 1124.0f / 97.0f);
}

TEST_F (MIDIEditorComponentTest, ShowsTheSelectedClipsOfOneTrackSideBySideAndKeepsSpareGrids)
{
    const auto other = fixture.main().createTrack ({false, "Other"}, Core::Sequencer::ActionContext::notifyOnly());
    const auto first = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 3840.0, {60, 64});
    const auto second = fixture.addClip (fixture.main(), *fixture.keys(), 7680.0, 3840.0, {67});
    const auto elsewhere = fixture.addClip (fixture.main(), *fixture.main().getTrack (other), 0.0, 3840.0, {72});
    select ({first, second, elsewhere});

    const auto& firstTrack = editor->getCanvas().getTrack();
    ASSERT_NE (firstTrack, nullptr);
    const auto visible = editor->getCanvas().getVisibleGrids();
    // The test does not depend on which selected clip comes first: if it is one on the keys track,
    // two grids show, and if it is the one on the other track, one does.
    const size_t expected = firstTrack == fixture.keys() ? 2u : 1u;
    ASSERT_EQ (visible.size(), expected) << "only the clips of the first selected clip's track";

    for (auto* grid : visible)
    {
        const auto uid = grid->getClip()->getUid();
        EXPECT_EQ (grid->getX(), (int) editor->ticksToX (firstTrack->getClipStart (uid)));
        EXPECT_EQ (grid->getWidth(), (int) editor->ticksToX (firstTrack->getClipLength (uid)));
    }

    // Holding the box by shared pointer keeps it valid for the check after its grid has moved on
    // to another selection.
    const auto shownBox = editor->getCanvas().getVisibleGrids().front()->getVisibleNoteComponents().front();
    notes.addItem (shownBox, true);
    clips.clearSelection (false);
    select ({elsewhere});
    EXPECT_FALSE (notes.contains (shownBox)) << "boxes no visible grid holds leave the note selection";
    EXPECT_EQ (editor->getCanvas().getVisibleGrids().size(), 1u);
    EXPECT_GE (editor->getCanvas().getGrids().size(), expected) << "spare grids are hidden, not deleted";
}

TEST_F (MIDIEditorComponentTest, GridsFollowTheirClipsOnTheTrack)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 3840.0, {60, 64});
    select ({clip});
    // The same grid pointer is used to the end without another refresh, so the checks show that
    // the existing grid follows changes on the track.
    auto* grid = editor->getCanvas().getVisibleGrids().front();
    const auto& track = *fixture.keys();

    fixture.keys()->moveClip (Core::Sequencer::ActionContext::notifyOnly(), clip->getUid(), 3840.0);
    EXPECT_EQ (grid->getX(), (int) editor->ticksToX (3840.0));
    fixture.keys()->setClipLength (clip->getUid(), 7680.0, Core::Sequencer::ActionContext::notifyOnly());
    EXPECT_EQ (grid->getWidth(), (int) editor->ticksToX (track.getClipLength (clip->getUid())));

    // Moving the left edge of a detached clip moves its content offset; notes before it are not
    // shown: of 60@0 and 64@1920 only the second.
    clip->getNoteSequence()->setDetached (true, {.undoable = false});
    // The second argument is a position on the track, not the offset: the clip starts at 3840, so
    // a left edge at 4800 gives an offset of 960. The note at 1920 then appears 960 ticks into the
    // grid.
    fixture.keys()->setClipContentOffset (clip->getUid(), 3840.0 + 960.0, Core::Sequencer::ActionContext::notifyOnly());
    ASSERT_EQ (track.getClipContentOffset (clip->getUid()), 960.0);
    const auto boxes = grid->getVisibleNoteComponents();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes.front()->getX(), editor->ticksToXRounded (1920.0 - 960.0));
}

TEST_F (MIDIEditorComponentTest, ZoomingToTheSelectionFitsItsSpanAndCentresItsNotes)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 3840.0, 3840.0, {60});
    select ({clip});
    auto& view = editor->getNotesViewport();
    // The clip is one bar, 3840 ticks, and the view is 1254 pixels wide; the tolerance leaves room
    // for rounding to whole pixels.
    EXPECT_NEAR (editor->ticksToX (3840.0), (float) view.getWidth(), 2.0f) << "one bar fills the view";
    EXPECT_EQ (view.getViewPositionX(), editor->ticksToXRounded (3840.0));

    const auto box = editor->getCanvas().getVisibleGrids().front()->getVisibleNoteComponents().front();
    // Subtracting the scroll position turns the box's canvas coordinate into one in the view,
    // where it should lie at half the height.
    EXPECT_NEAR (box->getBounds().getCentreY() - view.getViewPositionY(), view.getViewHeight() / 2, 2);
}

TEST_F (MIDIEditorComponentTest, WheelZoomsOnlyWithCtrlOrAltWithinItsLimits)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 3840.0, {60});
    select ({clip});
    // Replaces the zoom that select() fitted to the clip, so that the steps below start from 1.
    editor->setZoom (1.0f);
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    wheel (0, 5.0f);
    EXPECT_FLOAT_EQ (editor->getZoom(), 1.0f) << "a plain wheel only scrolls";
    // A tenth of the wheel's delta is added to the zoom: 1 + 0.05 here, and 1.3 + 0.05 for the
    // vertical zoom with Alt. Deltas of 100 either way only serve to hit the limits 4.5 and 0.8.
    wheel (ctrl, 0.5f);
    EXPECT_NEAR (editor->getZoom(), 1.05f, 2e-3f);
    wheel (ctrl, 100.0f);
    EXPECT_FLOAT_EQ (editor->getZoom(), 4.5f);
    wheel (ctrl, -100.0f);
    EXPECT_FLOAT_EQ (editor->getZoom(), 0.8f);

    wheel (alt, 0.5f);
    EXPECT_NEAR (editor->getVerticalZoom(), 1.35f, 2e-3f);
    EXPECT_EQ (editor->getCanvas().getHeight(), (int) (editor->getVerticalZoom() * 865.0f));
    EXPECT_FLOAT_EQ (editor->getKeys().getRowHeight(), (float) editor->getCanvas().getHeight() / 97.0f);
    // With both modifiers held, the vertical zoom still reacts.
    wheel (alt | ctrl, -100.0f);
    EXPECT_FLOAT_EQ (editor->getVerticalZoom(), 0.8f);
}

TEST_F (MIDIEditorComponentTest, ScrollbarZoomRequestsAndResets)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 8 * 3840.0, {60});
    select ({clip});
    auto& view = editor->getNotesViewport();

    // Showing half of the eight bars: the whole content is twice the view (a bar is whole pixels).
    editor->handleZoomRequest (0.5f, false, true);
    EXPECT_NEAR (editor->ticksToX (8 * 3840.0), 2.0f * (float) view.getWidth(), 8.0f);
    // Never less than one bar of it: a proportion of 0.01 shows one bar.
    editor->handleZoomRequest (0.01f, false, true);
    EXPECT_NEAR (editor->ticksToX (3840.0), (float) view.getWidth(), 2.0f);

    editor->handleZoomRequest (0.5f, false, false);
    // The vertical zoom is the editor height over the proportion and the 865-pixel base: 300 / 0.5
    // / 865 is about 0.69, below the 0.8 at which the wheel stops.
    EXPECT_NEAR (editor->getVerticalZoom(), 300.0f / 0.5f / 865.0f, 1e-4f);
    editor->handleZoomRequest (0.01f, false, false);
    // The proportion is held at 0.15 or more, so 0.01 gives 2000 pixels, a zoom of about 2.31.
    EXPECT_NEAR (editor->getVerticalZoom(), 300.0f / 0.15f / 865.0f, 1e-4f);

    // Here true means vertical, the reverse of the last argument of handleZoomRequest.
    editor->handleZoomReset (true);
    EXPECT_FLOAT_EQ (editor->getVerticalZoom(), 1.3f);
    editor->handleZoomReset (false);
    EXPECT_FLOAT_EQ (editor->getZoom(), 1.0f) << "eight bars of content need no zoom above 1";
}

TEST_F (MIDIEditorComponentTest, RulerClickMovesTheTransportToTheNearestBar)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 4 * 3840.0, {60});
    select ({clip});
    auto& ruler = editor->getRuler();
    const float bar = editor->ticksToX (3840.0);
    // Quarters of a bar on either side of the middle: 0.25 goes back to bar start 0, 0.75 on to 4
    // quarters and 1.75 on to 8.
    const struct
    {
        float x;
        double quarters;
    } rows[] {{bar * 0.25f, 0.0}, {bar * 0.75f, 4.0}, {bar * 1.75f, 8.0}};

    for (const auto& row : rows)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {row.x, 5},
                                      juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &ruler,
                                      &ruler, now, {row.x, 5}, now, 1, false);
        ruler.mouseUp (click);
        // The position is read after a block has been rendered. At 120 bpm and 48 kHz a block of
        // 512 samples is about 0.02 quarters, well inside the tolerance of 0.05.
        fixture.preview.render (1);
        // The one rendered block runs on a little.
        EXPECT_NEAR (fixture.processor().getTransport().getCurrentPositionInQuarterNotes(), row.quarters, 0.05)
            << "x " << row.x;
    }
}

TEST_F (MIDIEditorComponentTest, PlayheadFollowsPlaybackOnlyWithMoreThanOneClipSelected)
{
    const auto first = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 3840.0, {60});
    // Sixteen bars from the second bar on, so bar 13 lies inside this clip in both rounds and only
    // the number of selected clips differs.
    const auto second = fixture.addClip (fixture.main(), *fixture.keys(), 3840.0, 16 * 3840.0, {64});
    auto& transport = fixture.processor().getTransport();

    for (const bool two : {false, true})
    {
        SCOPED_TRACE (two ? "two clips" : "one clip");
        clips.clearSelection (false);
        select (two ? std::initializer_list<ClipPtr> {first, second} : std::initializer_list<ClipPtr> {second});
        // Undoes the fit made by select(): at zoom 1 and scroll 0, bar 13 is out of view in both
        // rounds, and any later scroll comes from following the playhead.
        editor->setZoom (1.0f);
        editor->getNotesViewport().setViewPosition (0, 0);
        transport.setTransportPosition (0.0);
        fixture.preview.render (1);
        editor->timerCallback();

        // Playback starts at bar 13, beyond the view's right edge.
        transport.setTransportPosition (12 * 4.0);
        transport.start (0.0);
        fixture.preview.render (1);
        // Stands in for the editor's timer, which needs a running message loop. It has to come
        // after the block that moves the transport.
        editor->timerCallback();
        const int viewX = editor->getNotesViewport().getViewPositionX();
        EXPECT_EQ (viewX > 0, two);
        EXPECT_EQ (editor->getPlayhead().isVisible(), two);
        transport.stop (Playback::Transport::StopSource::User);
        fixture.preview.render (1);
    }
}

TEST_F (MIDIEditorComponentTest, KeysAreColouredByTheFoldMode)
{
    auto& keys = editor->getKeys();
    Core::Sequencer::TransformedNote chordNote;
    chordNote.key = 64;
    // The notes are handed to the keys directly, so no clip has to be selected.
    keys.clipNotes = {chordNote};
    const auto white = juce::Colours::white.withAlpha (0.5f);
    const auto black = juce::Colour (0xFF2A2A2A);
    // A marked key is its usual colour blended half and half with the blue.
    const auto marked = [] (juce::Colour c) { return c.interpolatedWith (juce::Colour (0xFF5592E3), 0.5f); };
    const struct
    {
        float mode;
        int key;
        // In mode 0 even the clip's own key 64 stays plain. In mode 2 key 76 is marked because it
        // is 64 an octave higher, while 65 and 63 match no note of the clip and keep their white
        // and black.
        juce::Colour expected;
    } rows[] {
        {0.0f, 64, white}, {0.0f, 61, black}, {2.0f, 76, marked (white)}, {2.0f, 65, white}, {2.0f, 63, black},
    };

    for (const auto& row : rows)
    {
        setParameter (Plugin::ParameterIds::foldKeys, row.mode);
        EXPECT_EQ (keys.getKeyColour (row.key), row.expected) << "mode " << row.mode << " key " << row.key;
    }
}
} // namespace
} // namespace Quorel::UI::Layout
