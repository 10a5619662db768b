/*
 * Drives one lane of the timeline with synthetic mouse and drag events and checks what that does
 * to the sequencer model behind it. The lane, the timeline and the clip selection all hang on one
 * real processor, so a gesture runs through the same model and undo manager that the checks then
 * read. Results are compared in two ways: as a short text of a track's clips, or as whole
 * serialized documents taken before and after an action, an undo or a redo. The second fixture
 * builds on the first and adds drag details, so that drops can be sent in the order enter, move,
 * drop. Most tests add clips, select some, act, and then read the model back.
 */
#include "ui/timeline/TrackComponent.h"

#include "sequencer/model/Project.h"
#include "transforms/motion/Arpeggio.h"
#include "ui/timeline/ChordComponent.h"
#include "ui/timeline/DraggedItemInfo.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Base
{
namespace
{
using Core::Sequencer::ActionContext;
using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
// Ticks in one 4/4 bar, which makes 48 ticks a pixel. Tests give times as multiples of it and
// mouse positions in pixels, so x 240 means bar 3.
constexpr double bar = 3840.0; // 80 pixels at zoom 1

using Document = Core::Sequencer::SerializedData;

/** The path of the first difference between two documents, empty when they are equal. */
std::string firstDifference (const Document& a, const Document& b, const std::string& path = {})
{
    // This pass sees just the keys of a. Keys that exist in b alone are found by the size check at
    // the end.
    for (const auto& [key, value] : a)
    {
        const auto here = path + "/" + key;

        if (!b.contains (key))
            return here + " missing";

        const auto& other = b.at (key);

        if (value == other)
            continue;

        // Equal variant indices mean that both sides hold a Document, so the std::get cannot
        // throw. The nested call carries the path on, which makes a report such as
        // "/clipContent/name type 3" possible.
        if (const auto* child = std::get_if<Document> (&value); child != nullptr && other.index() == value.index())
            return firstDifference (*child, std::get<Document> (other), here);

        if (const auto* list = std::get_if<std::vector<Document>> (&value);
            list != nullptr && other.index() == value.index())
        {
            const auto& otherList = std::get<std::vector<Document>> (other);

            // The sizes must match before the loop below, which indexes both lists with the same
            // i.
            if (list->size() != otherList.size())
                return here + " sizes " + std::to_string (list->size()) + " " + std::to_string (otherList.size());

            for (size_t i = 0; i < list->size(); ++i)
                if (!((*list)[i] == otherList[i]))
                    return firstDifference ((*list)[i], otherList[i], here + "[" + std::to_string (i) + "]");
        }

        // Id lists have no keys to descend into, so both are printed whole, for example "/ids
        // [1,2,] vs [1,]". The second bracket stays empty when the other value is of another type.
        if (const auto* ids = std::get_if<std::vector<unsigned int>> (&value))
        {
            std::string text = here + " [";
            for (auto id : *ids)
                text += std::to_string (id) + ",";
            text += "] vs [";
            if (const auto* o = std::get_if<std::vector<unsigned int>> (&other))
                for (auto id : *o)
                    text += std::to_string (id) + ",";
            return text + "]";
        }

        // Plain values, and values whose types differ, end here. Just the variant index of a's
        // value is reported, not the value itself.
        return here + " type " + std::to_string (value.index());
    }

    // Every key of a was found in b by now, so equal sizes mean equal key sets. At the top level
    // the path is empty, but the text is still not empty, so the documents do not pass as equal.
    return a.size() == b.size() ? std::string() : path + " has extra keys";
}

/** A lane of the keys track on a 80-pixel-per-bar timeline over the real processor. */
struct TrackComponentTest : ::testing::Test
{
    // Runs after the member initialisers, so the lane exists already. 2000 pixels show 25 bars.
    TrackComponentTest() { lane->setBounds (0, 0, 2000, 52); }

    // The order of these members matters: the timeline needs the fixture's processor, and the lane
    // needs the timeline, the selection and the hover. Destruction runs in reverse, so the lane
    // goes before the objects it was given.
    Testing::TimelineFixture fixture;
    Testing::TestTimeline timeline {fixture.processor()};
    // This is the processor's own selection, not a copy, so a clip selected in a test is selected
    // for every lane built by makeLane.
    TrackComponent::ClipSelection& selection = fixture.processor().getClipSelection();
    TrackComponent::ClipHover hover;
    std::unique_ptr<TrackComponent> lane = makeLane (fixture.keys());

    // The lane comes back without bounds. Tests that put it in place of the member lane set them
    // again before dragging over it.
    std::unique_ptr<TrackComponent> makeLane (const TrackComponent::TrackPtr& track)
    {
        return std::make_unique<TrackComponent> (fixture.processor(), track, timeline, &selection, &hover);
    }

    Core::Sequencer::UndoManager& undo() { return fixture.processor().getUndoManager(); }
    /** The main arrangement's document with its clips in uid order (a redo may re-add a clip
        elsewhere in the list) and the master transform's uid blanked: attaching a clip to a track
        makes it a fresh master transform, also when an undo or redo attaches it again. */
    Document document()
    {
        // Sorting and blanking work on this local copy and leave the arrangement as it is.
        auto data = fixture.main().serialize();
        auto& clips = std::get<std::vector<Document>> (data.at ("clips"));
        std::sort (clips.begin(), clips.end(),
                   [] (const auto& a, const auto& b)
                   { return a.template get<unsigned int> ("uid") < b.template get<unsigned int> ("uid"); });

        // Clips without content, or with no attached transforms, are left alone. Just the first id
        // is blanked, so a change in any later one still shows up as a difference.
        for (auto& clip : clips)
            if (auto* content = clip.getOptional<Document> ("clipContent"))
                if (auto* transforms = content->getOptional<std::vector<unsigned int>> ("attachedTransforms");
                    transforms != nullptr && !transforms->empty())
                    transforms->front() = 0;

        return data;
    }

    /** name, start:length in bars of each clip of the track, in start order. */
    static std::string spans (const Core::Sequencer::Track& track)
    {
        // The start follows the name without a space: a clip "a" at tick 0 with 3840 ticks gives
        // "a0:1", and a clip with an empty name at bar 1 gives "1:2". The clips come in the order
        // of getClipUids; nothing is sorted here.
        juce::StringArray text;

        for (const auto uid : track.getClipUids())
            text.add (juce::String (track.getArrangement().getClip (uid)->getName())
                      + juce::String (track.getClipStart (uid) / bar) + ":"
                      + juce::String (track.getClipLength (uid) / bar));

        return text.joinIntoString (" ").toStdString();
    }

    // x counts from the left of the given component, not of the lane, so a press on a box and a
    // press on the lane need different numbers for the same place.
    juce::MouseEvent at (juce::Component& component, float x, int flags = juce::ModifierKeys::leftButtonModifier,
                         bool dragged = false)
    {
        return Testing::buttonEvent (component, flags, {x, 10.0f}, dragged);
    }

    /** Drags an edge of the clip's box from its own x by dx pixels and releases. */
    void dragEdge (const ClipPtr& clip, bool left, std::initializer_list<float> moves)
    {
        auto* box = lane->findClipComponent (clip);
        // A failed ASSERT leaves just this helper. The calling test goes on and then fails at its
        // own check of the spans.
        ASSERT_NE (box, nullptr);
        auto& handle = left ? box->getLeftResizer() : box->getRightResizer();
        const Testing::ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
        // Taken before the press, while the handle is still at its old place. The values in moves
        // are offsets from this point and do not add up: {80, 0} goes one bar right and then back
        // to the start.
        const auto x0 = (float) lane->getLocalPoint (&handle, juce::Point<int>()).x;
        // The lane gets the event itself, but the event names the handle as its component and so
        // says which edge was pressed.
        lane->mouseDown (at (handle, 0.0f));

        // The handle moves with its box, so the drag is followed in lane coordinates.
        for (const auto dx : moves)
            lane->mouseDrag (at (*lane, x0 + dx, juce::ModifierKeys::leftButtonModifier, true));

        // Released with no button down and marked as dragged, so that it does not look like a
        // plain click, which would clear the selection when made on the empty lane.
        lane->mouseUp (at (handle, 0.0f, 0, true));
    }
};

TEST_F (TrackComponentTest, ShowsEachClipAsABoxAtItsTrackTimes)
{
    fixture.addClip (fixture.main(), *fixture.keys(), bar, 2 * bar);
    ASSERT_EQ (lane->getNumClips(), 1);
    // Bars 1 to 3 cover x 80 to 240. The box is drawn one pixel inside that on each side, hence 81
    // and 158, and likewise 50 of the 52 pixels of height.
    EXPECT_EQ (lane->getClipComponents().front()->getFloatBounds(), juce::Rectangle<float> (81, 1, 158, 50));
    EXPECT_EQ (dynamic_cast<Components::ChordComponent*> (lane->getClipComponents().front().get()), nullptr);

    // No chord is added in this test, so the master track is expected to hold exactly one clip
    // without it.
    const auto masterLane = makeLane (fixture.master());
    ASSERT_EQ (masterLane->getNumClips(), 1);
    EXPECT_NE (dynamic_cast<Components::ChordComponent*> (masterLane->getClipComponents().front().get()), nullptr)
        << "chords of a master track get chord blocks";

    // Nothing is called on the lane between this and the check, so the lane has to follow the
    // track's own change.
    fixture.keys()->detachClip (fixture.keys()->getClipUids().front(), ActionContext::notifyOnly());
    EXPECT_EQ (lane->getNumClips(), 0) << "a detached clip loses its box";
}

TEST_F (TrackComponentTest, AClickUnderAMasterChordAddsAClipOfTheChordsSpan)
{
    fixture.addChord (fixture.main(), *fixture.master(), bar, 2 * bar, {60, 64, 67});
    // x 100 lies in bar 1, but the hint covers the chord's whole span, 80 to 240, at full lane
    // height and without the inset of a clip box.
    lane->mouseMove (at (*lane, 100.0f));
    EXPECT_EQ (lane->getAddClipArea(), juce::Rectangle<float> (80, 0, 160, 52));

    const auto before = document();
    // The count is compared after the click, so that adding the clip and selecting it are known to
    // make one undo step and not two.
    const auto steps = undo().getUndoDescriptions().size();
    lane->mouseDown (at (*lane, 100.0f));

    // The new clip has no name, so the text starts right with its start bar.
    EXPECT_EQ (spans (*fixture.keys()), "1:2");
    ASSERT_EQ (selection.getSelection().size(), 1u);
    EXPECT_EQ ((*selection.getSelection().begin())->getUid(), fixture.keys()->getClipUids().front());
    ASSERT_EQ (undo().getUndoDescriptions().size(), steps + 1);
    EXPECT_EQ (undo().getUndoDescription(), "TrackComponent::addClipTransaction");
    // Taken before the undo, so that the state after the redo can be compared with it, uids
    // included.
    const auto after = document();
    undo().undo();
    undo().redo();
    EXPECT_EQ (firstDifference (document(), after), "");

    // The same point now lies on the clip just added at bars 1 to 3, though the chord is still
    // above it.
    lane->mouseMove (at (*lane, 100.0f));
    EXPECT_TRUE (lane->getAddClipArea().isEmpty()) << "no hint where a lane clip already lies";
    const auto masterLane = makeLane (fixture.master());
    masterLane->mouseMove (at (*masterLane, 100.0f));
    EXPECT_TRUE (masterLane->getAddClipArea().isEmpty()) << "a master lane never offers one";
}

TEST_F (TrackComponentTest, AClipAddedOnATrackWithATemplateTakesItsTransformAndName)
{
    // The documents are built from the inside out, since each one is moved into the next and must
    // be complete by then: properties into prototype, prototype into factory.
    Document properties;
    properties.set ("name", std::string ("Arp Up"));
    Document prototype;
    prototype.set ("transformType", std::string ("arpeggioTransform"));
    prototype.set ("properties", std::move (properties));
    Document factory;
    factory.set ("transforms", std::move (prototype));
    fixture.keys()->setDefaultTransformFactoryDocument (std::move (factory));
    fixture.addChord (fixture.main(), *fixture.master(), bar, bar, {60, 64, 67});

    lane->mouseMove (at (*lane, 100.0f));
    lane->mouseDown (at (*lane, 100.0f));
    // The name comes from the template's properties and the span from the chord, one bar at bar 1.
    EXPECT_EQ (spans (*fixture.keys()), "Arp Up1:1");
    const auto clip = fixture.main().getClip (fixture.keys()->getClipUids().front());
    // The sequence gives out a weak pointer, so a successful lock also shows that the transform is
    // still alive.
    EXPECT_NE (clip->getNoteSequence()->getAttachedMotionTransform (false).lock(), nullptr);
}

TEST_F (TrackComponentTest, TheCutToolSplitsStrictlyInsideAtTheGrid)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 2 * bar);
    lane->setEditMode (1);
    auto* box = lane->findClipComponent (clip);
    // The mode was set on the lane after the box existed, so it has to reach boxes already there.
    // The presses below depend on it.
    ASSERT_EQ (box->getEditMode(), 1);

    // x 0 of the box is lane x 1, which snaps to 0, the start of the clip. A split there would
    // leave an empty left part.
    lane->mouseDown (at (*box, 0.0f));
    EXPECT_EQ (spans (*fixture.keys()), "clip0:2") << "a press at the start splits nothing";

    lane->mouseDown (at (*box, 83.0f)); // box x is 1: lane x 84 snaps to the bar line at 80
    EXPECT_EQ (spans (*fixture.keys()), "clip0:1 clip1:1");
    EXPECT_EQ (undo().getUndoDescription(), "TrackComponent::splitClip");
}

// a covers bar 0 and b bars 1 to 3, and just a is selected, so b is a neighbour that the drag may
// push.
TEST_F (TrackComponentTest, ASingleEdgeDragPushesAndRestoresItsNeighbourInOneStep)
{
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar, {60}, "a");
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), bar, 2 * bar, {60}, "b");
    selection.addItem (a, true);
    // Taken once, because each row below has to leave the track in this state for the next one.
    const auto before = document();

    struct Row
    {
        const char* name;
        // An initializer_list does not own its numbers. They live as long as the rows just because
        // the array is initialised in place; a Row copied out of it would not keep them alive.
        std::initializer_list<float> moves;
        const char* expected;
    };

    // The edge of a starts at x 80. Moved by 80 it ends at bar 2 and takes one bar from b. Moved
    // by 240 it ends at x 320, bar 4, past the end of b at 240, so nothing of b is left.
    const Row rows[] = {
        {"over the neighbour shortens it from the left", {80.0f}, "a0:2 b2:1"},
        {"back again restores it", {80.0f, 0.0f}, "a0:1 b1:2"},
        {"a full pass takes it off", {240.0f}, "a0:4"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto steps = undo().getUndoDescriptions().size();
        dragEdge (a, false, row.moves);
        EXPECT_EQ (spans (*fixture.keys()), row.expected);

        // The row with two moves ends where it began, so there is no change to undo. The other
        // rows undo, redo and undo again, which checks both directions and restores the start
        // state.
        if (row.moves.size() == 1)
        {
            ASSERT_EQ (undo().getUndoDescriptions().size(), steps + 1);
            EXPECT_EQ (undo().getUndoDescription(), "TrackComponent::startEdgeDragging");
            const auto after = document();
            undo().undo();
            EXPECT_EQ (firstDifference (document(), before), "") << "one undo restores every clip";
            undo().redo();
            EXPECT_EQ (firstDifference (document(), after), "");
            undo().undo();
        }
    }

    undo().redo(); // the full pass again
    // The test's own pointer keeps b alive, so its uid can still be read after the arrangement has
    // let go of it.
    EXPECT_EQ (fixture.main().getClip (b->getUid()), nullptr) << "a neighbour passed over is deleted, not orphaned";
    undo().undo();
    EXPECT_EQ (spans (*fixture.keys()), "a0:1 b1:2");
}

// Both clips are selected here, so their edges move together and neither may push the other away,
// unlike in a drag of a single clip.
TEST_F (TrackComponentTest, SeveralSelectedClipsStopAtTheirNeighboursAndAtOneGridCell)
{
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar, {60}, "a");
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), 2 * bar, bar, {60}, "b");
    selection.addItem (a, false);
    selection.addItem (b, true);

    // 400 pixels are five bars. The end of a would go from 1 to 6 but stops at 2, where b starts.
    // The end of b is free and goes from 3 to 8, which gives a length of 6.
    dragEdge (a, false, {400.0f});
    EXPECT_EQ (spans (*fixture.keys()), "a0:2 b2:6") << "a right edge stops at the next clip's start";

    // b already starts where a ends, and a already starts at 0, so neither left edge can move.
    dragEdge (b, true, {-400.0f});
    EXPECT_EQ (spans (*fixture.keys()), "a0:2 b2:6") << "a left edge stops at the previous clip's end";

    // 150 pixels are nearly two bars. The end of b goes from 8 to 6, while a, two bars long, would
    // shrink to nothing and is held at one bar.
    dragEdge (a, false, {-150.0f});
    EXPECT_EQ (spans (*fixture.keys()), "a0:1 b2:4") << "never shorter than one grid cell (a bar at g = 0)";
}

// In 3/4 a quarter-note grid cell is 960 ticks, a third of a bar (and not a quarter of it): an edge
// pushed past the other one stops a whole cell away, on a grid line, from either side.
TEST_F (TrackComponentTest, InThreeFourAnEdgeDragStopsOneDrawnGridCellFromTheOtherEdge)
{
    // The bar is still 80 pixels wide but has fewer ticks, so a pixel stands for 36 ticks here
    // instead of 48.
    constexpr double threeFourBar = 2880.0; // 80 pixels
    timeline.onTimeSignatureChanged (3, 4);
    // With 3/4 set above, this grid value gives the 960-tick cell that the rows expect.
    fixture.setGrid (-2.0f);

    struct Row
    {
        const char* name;
        bool left;
        float dx;
        double start, length;
    };
    // The clip covers 5760 ticks or 160 pixels. A move of 150 would leave 10 pixels, 360 ticks,
    // which is less than a cell. The right edge therefore stops at 960 and the left one at 5760 -
    // 960 = 4800.
    const Row rows[] = {
        {"a right edge shrunk to the minimum", false, -150.0f, 0.0, 960.0},
        {"a left edge pushed to the minimum", true, 150.0f, 2 * threeFourBar - 960.0, 960.0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 2 * threeFourBar, {60}, "a");
        selection.addItem (clip, true);
        dragEdge (clip, row.left, {row.dx});
        const auto uid = clip->getUid();
        EXPECT_DOUBLE_EQ (fixture.keys()->getClipStart (uid), row.start);
        EXPECT_DOUBLE_EQ (fixture.keys()->getClipLength (uid), row.length);
        // The selection lets go of the clip before it is deleted, and the next row then starts
        // with an empty track and a clip of its own.
        selection.clearSelection (true);
        fixture.main().deleteClip (uid, ActionContext::allClear());
    }

    timeline.onTimeSignatureChanged (4, 4);
}

TEST_F (TrackComponentTest, TheEightStepLimitShortensOrRefusesSpans)
{
    struct Row
    {
        // Start and length are in ticks. The field shortened is the length expected after the
        // call, and it is checked for refused spans too.
        double start, length;
        bool limited, accepted;
        double shortened;
    };

    // The limit lies at bar 8. A span of three bars from 7 is cut to one and taken; one bar from
    // 7.5 is cut to half a bar and refused, with the length changed all the same. A span that
    // starts at 8 is refused with its length untouched.
    const Row rows[] = {
        {0.0, 2 * bar, false, true, 2 * bar},     {9 * bar, bar, false, true, bar},
        {8 * bar, bar, true, false, bar},         {7 * bar, 3 * bar, true, true, bar},
        {7.5 * bar, bar, true, false, 0.5 * bar}, {2 * bar, bar, true, true, bar},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.start / bar) + " " + juce::String (row.length / bar));
        lane->setLimitedToEightSteps (row.limited);
        // A copy, because fitsLaneLimit writes the shortened length back into its argument.
        auto length = row.length;
        EXPECT_EQ (lane->fitsLaneLimit (row.start, length), row.accepted);
        EXPECT_EQ (length, row.shortened);
    }
}

TEST_F (TrackComponentTest, APlainClickOnEmptyLaneClearsTheSelection)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    // Releases that must keep the selection: with Ctrl, with Shift, or at the end of a drag.
    const std::pair<int, bool> kept[] = {{juce::ModifierKeys::ctrlModifier, false},
                                         {juce::ModifierKeys::shiftModifier, false},
                                         {0, true}};

    for (const auto& [mods, dragged] : kept)
    {
        selection.addItem (clip, true);
        // No press is sent first, so the clearing is tied to the release alone. x 500 is past bar
        // 6, far from the clip in bar 0.
        lane->mouseUp (at (*lane, 500.0f, mods, dragged));
        EXPECT_TRUE (selection.contains (clip));
    }

    lane->mouseUp (at (*lane, 500.0f, 0));
    EXPECT_TRUE (selection.getSelection().empty());
}

//==============================================================================
// Drops

struct TrackDropTest : TrackComponentTest
{
    // Stands in for the component that a drag began on. It is a member, so the pointer in the
    // details stays valid for the whole test.
    juce::Component source;

    // A null anchor together with external set describes a drag that brings no clip of its own, as
    // the recording test uses it.
    juce::DragAndDropTarget::SourceDetails details (const ClipPtr& anchor, int x, bool external = false)
    {
        return {Utility::DraggedItemInfo (anchor, {}, 0.0f, external).toVar(), &source, {x, 10}};
    }

    /** Drags the selection (anchor first) over the lane to x and drops it there. */
    void drop (const ClipPtr& anchor, int x)
    {
        // A lane that takes no interest fails here and gets no events. Tests of refused drops
        // therefore send the events themselves and do not use this helper.
        ASSERT_TRUE (lane->isInterestedInDragSource (details (anchor, x)));
        lane->itemDragEnter (details (anchor, x));
        lane->itemDragMove (details (anchor, x));
        lane->itemDropped (details (anchor, x));
    }

    // Hands over both the raw and the snapped x: 235 is 5 pixels from a box middle at 240, but
    // snapped to the grid it becomes 240 itself.
    TrackComponent::DropKind kindAt (const ClipPtr& anchor, int x)
    {
        lane->itemDragMove (details (anchor, x));
        const auto snapped = timeline.snapXToGrid ((float) x);
        return lane->computeDropInfo (anchor, (float) x, snapped).kind;
    }
};

TEST_F (TrackDropTest, TheDropKindFollowsTheDecisionTable)
{
    using Kind = TrackComponent::DropKind;
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    // This clip covers x 160 to 320 with its middle at 240, which is the target of the rows at
    // 235.
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), 2 * bar, 2 * bar);
    fixture.addClip (fixture.main(), *fixture.keys(), 5 * bar, bar); // box 401..479, middle 440
    // A separate arrangement, which makes its clip a foreign one for the lane under test.
    auto& chordSet = *fixture.processor().getChordSetArrangement();
    const auto foreign = fixture.addClip (chordSet, *chordSet.getMasterTrack(), 0.0, bar);

    struct Row
    {
        const char* name;
        std::vector<ClipPtr> selected;
        int x, mods;
        Kind expected;
    };

    // The same x gives different kinds by what is dragged. At 235 a single clip swaps, a foreign
    // one replaces, and with b itself selected the box there no longer counts, so the drop just
    // places.
    const Row rows[] = {
        {"one clip near a box middle swaps", {a}, 235, 0, Kind::Swap},
        {"one clip with Alt near a box middle places a copy", {a}, 235, juce::ModifierKeys::altModifier, Kind::Place},
        {"one clip at another clip's start inserts", {a}, 160, 0, Kind::Insert},
        {"one clip on empty lane places", {a}, 600, 0, Kind::Place},
        {"a foreign clip near a box middle replaces", {foreign}, 235, 0, Kind::Replace},
        {"a foreign clip far from boxes places", {foreign}, 600, 0, Kind::Place},
        {"several clips near an unselected middle place", {a, b}, 435, 0, Kind::Place},
        {"several clips at an unselected start insert", {a, b}, 400, 0, Kind::Insert},
        {"a selected box is never the near one", {a, b}, 235, 0, Kind::Place},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Drag details carry no modifier keys, so Alt can reach the lane just as a key that is
        // held while the kind is worked out.
        const Testing::ScopedModifiers held (row.mods);
        selection.clearSelection (false);

        for (const auto& clip : row.selected)
            selection.addItem (clip, false);

        EXPECT_EQ (kindAt (row.selected.front(), row.x), row.expected);
    }
}

TEST_F (TrackDropTest, SwapInsertAndPlaceEachAreOneUndoStep)
{
    struct Row
    {
        const char* name;
        int x, mods;
        const char* expected;
    };

    // a starts as 0:1 and b as 2:2. The swap trades lengths as well as starts. The copy lands at
    // bar 3 (235 snaps to 240) and cuts the second bar off b, while a stays. The insert at bar 2
    // pushes b right by one bar, the length of a.
    const Row rows[] = {
        {"swap takes each other's span", 235, 0, "b0:1 a2:2"},
        {"Alt places a copy over what lies beneath", 235, juce::ModifierKeys::altModifier, "a0:1 b2:1 a3:1"},
        {"insert moves later clips right", 160, 0, "a2:1 b3:2"},
        {"place moves the clip", 400, 0, "b2:2 a5:1"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Removes what the row before left on the track. The clips and the document are then made
        // afresh, since the uids differ from row to row.
        fixture.keys()->clearInterval (0.0, 100 * bar, {}, 0.0, ActionContext::notifyOnly());
        const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar, {60}, "a");
        fixture.addClip (fixture.main(), *fixture.keys(), 2 * bar, 2 * bar, {60}, "b");
        selection.clearSelection (false);
        selection.addItem (a, true);
        const auto before = document();
        const Testing::ScopedModifiers held (row.mods);

        drop (a, row.x);
        EXPECT_EQ (spans (*fixture.keys()), row.expected);
        EXPECT_FALSE (lane->isDragOver());
        EXPECT_EQ (undo().getUndoDescription(), "TrackComponent::clipDropped");
        const auto after = document();
        undo().undo();
        EXPECT_EQ (firstDifference (document(), before), "");
        // For the Alt row this also shows that the redo brings the copy back with the uid it had,
        // as uids are part of the document.
        undo().redo();
        EXPECT_EQ (firstDifference (document(), after), "");
    }
}

TEST_F (TrackDropTest, AMoveAcrossTracksKeepsEachClipOnItsTrackAndTheSelection)
{
    // createTrack returns an id, which getTrack turns into the track itself.
    auto bass = fixture.main().getTrack (fixture.main().createTrack ({false, "Bass"}, ActionContext::notifyOnly()));
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar, {60}, "a");
    const auto c = fixture.addClip (fixture.main(), *bass, bar, bar, {40}, "c");
    selection.addItem (a, false);
    selection.addItem (c, true);

    // The anchor moves from bar 0 to bar 3, and c goes by the same distance from 1 to 4. It stays
    // on the bass track although the drop is made on the keys lane.
    drop (a, 240); // three bars later
    EXPECT_EQ (spans (*fixture.keys()), "a3:1");
    EXPECT_EQ (spans (*bass), "c4:1");
    // The set holds pointers, so equality means that the very same clips were moved and not
    // replaced by copies.
    EXPECT_EQ (selection.getSelection(), (std::set<ClipPtr> {a, c}));
    EXPECT_EQ (undo().getUndoDescription(), "TrackComponent::clipDropped");
}

TEST_F (TrackDropTest, ThePreviewMarksWhereTheDropWouldGo)
{
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    fixture.addClip (fixture.main(), *fixture.keys(), 2 * bar, 2 * bar);
    selection.addItem (a, true);
    // Paints the lane anew at each call, so it shows the preview as it is after the last drag
    // event.
    const auto white = [this] (int x, int y) {
        return lane->createComponentSnapshot (lane->getLocalBounds(), true, 1.0f).getPixelAt (x, y).getBrightness()
               > 0.8f;
    };

    lane->itemDragEnter (details (a, 160));
    lane->itemDragMove (details (a, 160));
    // The box of the second clip starts at 161, so column 160 shows the marker and not the box.
    EXPECT_TRUE (white (160, 40)) << "an insert draws its marker at the grid line";

    lane->itemDragMove (details (a, 235));
    // 161 is the left edge of the target box and 240 its middle: the edge must be bright and the
    // middle not, so the box is outlined and not filled.
    EXPECT_TRUE (white (161, 40)) << "a swap outlines the target box";
    EXPECT_FALSE (white (240, 40));

    lane->itemDragExit (details (a, 235));
    EXPECT_FALSE (white (161, 40));
}

TEST_F (TrackDropTest, ClipsFromAnotherArrangementBecomeOneBarEachWithTheDefaultVelocity)
{
    auto& other = *fixture.processor().getChordSetArrangement();
    auto userTrack = other.getTrack (other.createTrack ({false, "Other"}, ActionContext::notifyOnly()));
    const auto x = fixture.addClip (other, *userTrack, 0.0, 0.5 * bar, {60});
    const auto y = fixture.addClip (other, *userTrack, 3 * bar, 2 * bar, {62});
    selection.addItem (x, false);
    selection.addItem (y, true);

    lane->itemDragEnter (details (x, 0));
    lane->itemDragMove (details (x, 160));
    // 160 is a bar line, so the raw and the snapped x are the same.
    const auto info = lane->computeDropInfo (x, 160.0f, 160.0f);
    EXPECT_FALSE (lane->isDropAllowed (info)) << "from another arrangement only master to master";

    auto& chordSet = other;
    // The lengths, half a bar and two bars, and the gap between the chords are chosen to get lost:
    // the drop at 400 is expected to make one bar each, side by side at bars 5 and 6.
    const auto c1 = fixture.addChord (chordSet, *chordSet.getMasterTrack(), 0.0, 0.5 * bar, {60, 64, 67});
    const auto c2 = fixture.addChord (chordSet, *chordSet.getMasterTrack(), 3 * bar, 2 * bar, {62, 65, 69});
    selection.clearSelection (false);
    selection.addItem (c1, false);
    selection.addItem (c2, true);
    // The drop helper works on the member lane, so that is replaced by one for the master track.
    lane = makeLane (fixture.master());
    lane->setBounds (0, 0, 2000, 52);
    // The master track is not empty at this point, so the new chords are checked as an addition to
    // its text.
    const auto masterBefore = spans (*fixture.master());
    drop (c1, 400);

    EXPECT_EQ (spans (*fixture.master()), masterBefore + " chord5:1 chord6:1");
    // The project keeps the velocity as a fraction, which is scaled to the MIDI range and rounded:
    // 0.5 would give 63.5 and so 64.
    const auto velocity = (int) std::lround (fixture.processor().getProject()->getDefaultVelocity() * 127.0f);

    for (const auto uid : fixture.master()->getClipUids())
    {
        // Just the dropped chords start at bar 5 or later. Clips before that keep velocities of
        // their own.
        if (fixture.master()->getClipStart (uid) >= 5 * bar)
        {
            for (const auto& note : fixture.main().getClip (uid)->getNoteSequence()->getSortedNotes())
                EXPECT_EQ ((int) note->velocity, velocity);
        }
    }

    EXPECT_EQ (chordSet.getClip (c1->getUid()), c1) << "the source keeps its clips";
}

TEST_F (TrackDropTest, ARefusedDropChangesNothing)
{
    const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 4 * bar, bar, {60, 64, 67});
    EXPECT_FALSE (lane->isInterestedInClip (chord)) << "a chord is not taken by a user lane of the main arrangement";

    auto& chordSet = *fixture.processor().getChordSetArrangement();
    const auto other = makeLane (chordSet.getMasterTrack());
    const auto note = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    EXPECT_FALSE (other->isInterestedInClip (chord)) << "another arrangement's lane takes none unless allowed";
    EXPECT_FALSE (other->isInterestedInClip (note));
    other->setAcceptsDropsFromOtherArrangements (true);
    // Comparing two bools for inequality means that exactly one of the two clips is taken.
    EXPECT_NE (other->isInterestedInClip (note), other->isInterestedInClip (chord))
        << "allowed, it still takes either chords or note clips";

    // A move from the master track onto a user lane is refused by the track rules.
    selection.addItem (chord, true);
    const auto before = document();
    // The events are sent although the lane has said it takes no such clip, so the drop itself has
    // to refuse it.
    lane->itemDragEnter (details (chord, 400));
    lane->itemDragMove (details (chord, 400));
    lane->itemDropped (details (chord, 400));
    EXPECT_EQ (firstDifference (document(), before), "");
    // A refused drop must end the drag state just as an accepted one does.
    EXPECT_FALSE (lane->isDragOver());
}

// A detached lane plays its clips' notes as they are: a clip carrying a motion is refused there, and
// the same clip is taken by a lane that is not detached.
TEST_F (TrackDropTest, ADetachedLaneRefusesAClipThatCarriesAMotion)
{
    auto& main = fixture.main();
    // The last field makes the track detached, which is asserted below because the first two rows
    // rest on it.
    const auto detached = main.getTrack (main.createTrack ({false, "Detached", {}, true}, ActionContext::notifyOnly()));
    const auto other = main.getTrack (main.createTrack ({false, "Other"}, ActionContext::notifyOnly()));
    ASSERT_TRUE (detached->isDetached());
    const auto plain = fixture.addClip (main, *fixture.keys(), 0.0, bar, {60}, "plain");
    const auto moving = fixture.addClip (main, *fixture.keys(), 2 * bar, bar, {64}, "moving");
    const auto motion = fixture.processor().getProject()->createTransform<Core::Sequencer::Arpeggio::Transform> (
        true, ActionContext {});
    moving->getNoteSequence()->attachTransform (motion, ActionContext {});
    // Without an attached motion the refusal below would prove nothing, so this is made certain
    // first.
    ASSERT_NE (moving->getNoteSequence()->getAttachedMotionTransform (false).lock(), nullptr);

    struct Row
    {
        const char* name;
        ClipPtr clip;
        TrackComponent::TrackPtr track;
        bool taken;
    };

    const Row rows[] = {
        {"a clip with a motion onto a detached lane", moving, detached, false},
        {"a clip without a motion onto a detached lane", plain, detached, true},
        {"a clip with a motion onto a lane that is not detached", moving, other, true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        lane = makeLane (row.track);
        lane->setBounds (0, 0, 2000, 52);
        selection.clearSelection (false);
        selection.addItem (row.clip, true);
        const auto before = document();

        // 800 pixels are bar 10, clear of the clips at bars 0 and 2, so no neighbour plays a part
        // in the outcome.
        lane->itemDragEnter (details (row.clip, 800));
        lane->itemDragMove (details (row.clip, 800));
        // The lane's answer is asked for before the drop, and the track's content afterwards has
        // to agree with it.
        EXPECT_EQ (lane->isDropAllowed (lane->computeDropInfo (row.clip, 800.0f, timeline.snapXToGrid (800.0f))),
                   row.taken);
        lane->itemDropped (details (row.clip, 800));
        EXPECT_FALSE (lane->isDragOver());

        // An accepted drop is undone here, so both outcomes can share the checks that the track is
        // empty and the document unchanged.
        if (row.taken)
        {
            EXPECT_EQ (spans (*row.track), row.clip->getName() + "10:1");
            undo().undo();
        }
        EXPECT_EQ (spans (*row.track), "");
        EXPECT_EQ (firstDifference (document(), before), "");
    }
}

TEST_F (TrackDropTest, AnExternalDropBuildsAClipFromTheRecording)
{
    // The drag has no clip, so the answer depends on the lane: a user lane takes it and a master
    // lane does not.
    EXPECT_TRUE (lane->isInterestedInDragSource (details (nullptr, 10, true)));
    EXPECT_FALSE (makeLane (fixture.master())->isInterestedInDragSource (details (nullptr, 10, true)));

    const auto before = document();
    lane->itemDropped (details (nullptr, 10, true));
    EXPECT_EQ (firstDifference (document(), before), "") << "without a recording nothing is created";

    // Half a beat of C4 and a quarter of E4 after it, captured as the audio thread would.
    auto& capture = fixture.processor().getMidiCapture();
    juce::MidiBuffer midi;
    // Event times are in samples. The notes last 12000 and 6000 of them and are expected as 480
    // and 240 ticks, which makes 25 samples a tick.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 12000);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70), 12000);
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 18000);
    ASSERT_TRUE (capture.startRecording());
    ASSERT_TRUE (capture.capture (midi, 24000));
    // The order counts: recording is switched off, one more block is passed through, and then the
    // pending recording is dispatched. After that the processor is expected to hold it.
    capture.setRecording (false);
    capture.capture ({}, 512);
    capture.dispatchPendingRecording();
    ASSERT_NE (fixture.processor().getRecording(), nullptr);

    // This clip covers x 0 to 20, so the drop at x 10 falls on it. The import has to start at its
    // end, at 0.25 of a bar, and leave it whole.
    fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    lane->itemDropped (details (nullptr, 10, true));
    // The two notes take 480 + 240 = 720 ticks, and 720 / 3840 is 0.1875 of a bar.
    EXPECT_EQ (spans (*fixture.keys()), "clip0:0.25 imported0.25:0.1875");
    EXPECT_EQ (undo().getUndoDescription(), "TrackComponent::itemDropped");

    // The import starts last on the track, so its uid is the last in the list.
    const auto imported = fixture.main().getClip (fixture.keys()->getClipUids().back());
    const auto* sequence = imported->getNoteSequence();
    ASSERT_NE (sequence, nullptr);
    EXPECT_TRUE (sequence->isDetached());
    juce::StringArray notes;

    for (const auto& note : sequence->getSortedNotes())
        notes.add (juce::String (note->key) + "@" + juce::String (note->start) + "+" + juce::String (note->length) + "v"
                   + juce::String (note->velocity));

    // Note starts count from the start of the clip: the first note is at 0 although the clip lies
    // at tick 960.
    EXPECT_EQ (notes.joinIntoString (" "), "60@0+480v90 64@480+240v70");
}

} // namespace
} // namespace Quorel::UI::Base
