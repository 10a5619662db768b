/*
 * Tests the Create page as a whole: its panes, the section shown, the clip selection and the
 * lasso. Most tests change a processor parameter and then read the page, which updates itself from
 * it; the others send mouse events straight to the page. The page and its lanes share the
 * processor's clip selection, so a test that depends on it clears or fills it first. Lasso tests
 * fill the lanes, work out clip boxes in page coordinates and compare the selection with the clips
 * that the dragged rectangle should take. Two last tests compare renderings with stored pictures.
 */
#include "ui/create/CreateComponent.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "state/create/CreateArrangementManager.h"
#include "tests/ui/create/CreateTestSupport.h"
#include "ui/browse/CurrentScaleComponent.h"
#include "ui/create/circle/CircleFifthsComponent.h"
#include "ui/create/colours/ColoursComponent.h"
#include "ui/timeline/TrackComponent.h"
#include "ui/timeline/TrackViewComponent.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Components::CircleFifthsTrackViewComponent;
using Components::ClipComponent;
using Testing::createMouseEvent;
using ClipPtr = CreateComponent::ClipPtr;

// The expected positions and reference pictures depend on this size.
constexpr int pageWidth = 1292, pageHeight = 540;

/** The chord blocks of a track view that its visible horizontal scrollbar lies over. */
int blocksUnderTheBar (Base::TrackViewComponent& view)
{
    auto& viewport = *view.getViewport();
    const auto& bar = viewport.getHorizontalBar();
    int covered = 0;

    // A box is measured in its own coordinates and moved into those of the viewport, where the bar
    // lies. A hidden bar yields 0, so callers have to check separately that it shows.
    if (bar.isVisible())
        for (const auto& box : view.getTrackComponent()->getClipComponents())
            if (viewport.getLocalArea (box.get(), box->getLocalBounds()).intersects (bar.getBounds()))
                ++covered;

    return covered;
}

// Builds a processor and a page with its panes for each test. The Create page is the shown tab,
// the circle section is open and the instrument panel is in mode 1, which means a top offset of 0.
// A derived fixture can pass its own list of sections.
class CreateComponentTest : public ::testing::Test
{
protected:
    CreateComponentTest() : CreateComponentTest (CreateSection::standardSections()) {}

    explicit CreateComponentTest (CreateComponent::Sections sections)
    {
        // The parameters are set before the page exists, so the panes are built in a known state
        // and no earlier value shows through.
        Testing::setParameter (processor(), Testing::Ids::keyFretMode, 1.0f);
        Testing::setParameter (processor(), Testing::Ids::mainTabs, 1.0f);
        Testing::setParameter (processor(), Testing::Ids::createMode, 0.0f);
        page = std::make_unique<CreateComponent> (processor(), &selection(), std::move (sections));
        page->setBounds (0, 0, pageWidth, pageHeight);
        page->buildPanes();
    }

    Plugin::PluginAudioProcessor& processor() { return *host.processor; }
    CreateComponent::ClipSelection& selection() { return processor().getClipSelection(); }
    Core::Sequencer::Arrangement& main() { return *processor().getMainArrangement(); }
    // Works only while the panes exist: getSection returns null after releasePanes, and the result
    // is dereferenced here without a check.
    CircleFifthsComponent& circleSection() { return *dynamic_cast<CircleFifthsComponent*> (page->getSection (0)); }

    std::set<ClipPtr> selected() { return selection().getSelection(); }

    /** A one-beat C major chord on the master track of the arrangement, at the start. */
    static ClipPtr addChordClip (Core::Sequencer::Arrangement& arrangement, double start)
    {
        const auto uid = arrangement.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                                 Core::Sequencer::ActionContext::allClear());
        // Three notes at velocity 100, each filling the 960 ticks of the clip. They are added
        // outside the undo history.
        for (const int key : {60, 64, 67})
            arrangement.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, 960.0},
                                                                      {.undoable = false, .newTransaction = false});
        // The clip is attached last, so whoever is told about it finds the full chord already
        // inside.
        arrangement.getMasterTrack()->attachClip (uid, start, 960.0, Core::Sequencer::ActionContext::notifyOnly());
        return arrangement.getClip (uid);
    }

    /** Drags a lasso across the page and lets the page take its items. */
    void lasso (juce::Point<float> from, juce::Point<float> to)
    {
        // Drag and release carry the starting point too, since the page needs both corners of the
        // rectangle.
        page->mouseDown (createMouseEvent (*page, from));
        page->mouseDrag (createMouseEvent (*page, to, nullptr, true, from));
        page->mouseUp (createMouseEvent (*page, to, nullptr, true, from));
        // Changes of the lasso's selection are announced asynchronously; sending them now lets the
        // caller check the result at once.
        page->getLassoSelection().dispatchPendingMessages();
    }

    /** Clips of a section lane, in lane order, with their boxes in page coordinates. */
    std::vector<std::pair<ClipPtr, juce::Rectangle<int>>> laneClips (Base::TrackViewComponent& view)
    {
        std::vector<std::pair<ClipPtr, juce::Rectangle<int>>> clips;
        auto* lane = view.getTrackComponent();
        for (auto* child : lane->getChildren())
            if (auto* box = dynamic_cast<ClipComponent*> (child))
                clips.emplace_back (box->getClip(), page->getLocalArea (lane, box->getBounds()));
        return clips;
    }

    /** Fills the suggestions lane (from the selected main chord) and the chords lane (C major). */
    void fillCircleLanes()
    {
        // Suggestions need a selected chord to work from, so the selection comes before the press
        // on the key of C major.
        selection().addItem (main().getClip (host.chordUid), true);
        circleSection().getCircle().mouseDown (
            createMouseEvent (circleSection().getCircle().getMajorKey (0), {10.0f, 10.0f}));
        // Leaves nothing selected, so what a test finds selected afterwards comes from its own
        // steps. The lanes keep their clips, and more than one in each is required because tests
        // use the first and second.
        selection().clearSelection (true);
        for (const int kind :
             {CircleFifthsTrackViewComponent::suggestionsKind, CircleFifthsTrackViewComponent::chordsKind})
            ASSERT_GT (circleSection().getLane (kind).getTrackComponent()->getNumClips(), 1) << kind;
    }

    // Declared before the page so that the page is destroyed first, while the processor it refers
    // to is still alive.
    Testing::PreviewProcessor host;
    std::unique_ptr<CreateComponent> page;
};

TEST_F (CreateComponentTest, BuildsAndReleasesItsPanesAgainAndAgain)
{
    // Round 1 builds twice in a row. If the old panes were left in place, the child count of round
    // 2 would be above 9.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_NE (page->getCurrentScalePanel(), nullptr);
        ASSERT_NE (page->getScaleStrip(), nullptr);
        ASSERT_NE (page->getLeftMenu(), nullptr);
        for (int mode = 0; mode < CreateComponent::numSections; ++mode)
            ASSERT_NE (page->getSection (mode), nullptr) << mode;
        // Three fixed panes and five sections make eight.
        EXPECT_EQ (page->getNumChildComponents(), 9) << "eight panes and the lasso";
        EXPECT_EQ (page->getSection (0)->getParentComponent(), page.get());

        page->releasePanes();
        EXPECT_EQ (page->getCurrentScalePanel(), nullptr);
        EXPECT_EQ (page->getSection (0), nullptr);
        EXPECT_EQ (page->getNumChildComponents(), 1);
        // No pane listens any more, and the page itself no longer updates.
        Testing::setParameter (processor(), Testing::Ids::keyFretMode, 0.0f);
        // Mode 0 would move a listening page to 52; staying at 0 shows that it no longer follows
        // the parameter.
        EXPECT_EQ (page->getTopOffset(), 0);
        Testing::setParameter (processor(), Testing::Ids::keyFretMode, 1.0f);

        page->buildPanes();
        if (round == 1)
            page->buildPanes(); // replaces panes that exist
    }
    EXPECT_EQ (page->getNumChildComponents(), 9);
    page.reset(); // destroyed with its panes
}

TEST_F (CreateComponentTest, CreateModeShowsOneSectionAndLightsItsMenuItem)
{
    // The order jumps forwards and backwards and begins away from section 0, which is already
    // open, so each step is a real change.
    for (const int mode : {3, 0, 4, 1, 2})
    {
        Testing::setParameter (processor(), Testing::Ids::createMode, (float) mode);
        // Every section is checked each time, so one left visible from the step before would be
        // found.
        for (int other = 0; other < CreateComponent::numSections; ++other)
            EXPECT_EQ (page->getSection (other)->isVisible(), other == mode) << mode << " " << other;
        EXPECT_TRUE (page->getLeftMenu()->isVisible());
        EXPECT_TRUE (page->getCurrentScalePanel()->isVisible());
        EXPECT_TRUE (page->getScaleStrip()->isVisible());

        Testing::render (*page->getLeftMenu());
        EXPECT_TRUE (page->getLeftMenu()->getOnPicture (mode).isVisible()) << mode;
    }
}

TEST_F (CreateComponentTest, TopOffsetFollowsTheInstrumentPanel)
{
    // Only mode 0 brings the offset. Coming back to it at the end shows that the move can be
    // undone and repeated without adding up.
    const std::pair<float, int> cases[] = {{0.0f, 52}, {1.0f, 0}, {2.0f, 0}, {0.0f, 52}};
    for (const auto& [mode, offset] : cases)
    {
        Testing::setParameter (processor(), Testing::Ids::keyFretMode, mode);
        EXPECT_EQ (page->getTopOffset(), offset) << mode;
        // With the offset the circle goes from 96 to 148.
        EXPECT_EQ (circleSection().getCircle().getY(), 96 + offset) << "the shown section moves at once";
        // The colours section is hidden here, yet it has to know the offset before it is opened.
        EXPECT_EQ (dynamic_cast<ColoursComponent*> (page->getSection (3))->getTopOffset(), offset);
    }
}

TEST_F (CreateComponentTest, PanesSitAtTheirFixedPlaces)
{
    EXPECT_EQ (page->getCurrentScalePanel()->getBounds(), juce::Rectangle<int> (0, 0, pageWidth, 81));
    // At full width the strip is 1292 - 645 = 647 wide. It reaches from 442 to 1089 and leaves 203
    // pixels free on the right.
    EXPECT_EQ (page->getScaleStrip()->getBounds(), juce::Rectangle<int> (442, 8, pageWidth - 645, 60));
    // The menu begins at 76 but is as tall as the page, so its lower 76 pixels lie outside. It
    // also overlaps the sections by 7 pixels, from 96 to 103.
    EXPECT_EQ (page->getLeftMenu()->getBounds(), juce::Rectangle<int> (0, 76, 103, pageHeight))
        << "the menu keeps the page's full height";
    for (int mode = 0; mode < CreateComponent::numSections; ++mode)
        EXPECT_EQ (page->getSection (mode)->getBounds(),
                   juce::Rectangle<int> (96, 76, pageWidth - 96, pageHeight - 76));

    // Here 600 - 645 would give -45, which has to be held at 0.
    page->setBounds (0, 0, 600, pageHeight);
    EXPECT_EQ (page->getScaleStrip()->getWidth(), 0) << "never negative";
}

// The scale strip's scrollbar runs below its chord blocks, as the Browse page's does.
TEST_F (CreateComponentTest, TheScaleStripsScrollbarCoversNoChord)
{
    auto& strip = *page->getScaleStrip();
    auto& scales = *processor().getScaleChordSetArrangement();

    // The chords follow each other without gaps, 960 ticks apart, so some block lies along each
    // stretch of the row.
    for (int i = 0; i < 12; ++i)
        addChordClip (scales, 960.0 * i);

    // Gives pending updates time to reach the strip before its clips are counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (strip.getTrackComponent()->getNumClips(), 12);
    // Needed for the next check to mean anything, as a hidden bar would also cover 0 blocks.
    EXPECT_TRUE (strip.getViewport()->getHorizontalBar().isVisible()) << "twelve chords overflow the strip";
    EXPECT_EQ (blocksUnderTheBar (strip), 0);
}

TEST_F (CreateComponentTest, TheCircleSectionWorksOnExactlyOneMainClip)
{
    const auto first = main().getClip (host.chordUid);
    const auto later = addChordClip (main(), 1920.0);

    // Two selected: one stays.
    selection().addItem (first, true);
    selection().addItem (later, true);
    // The clip is chosen on entering the section, so the test leaves for modulation and comes
    // back.
    Testing::setParameter (processor(), Testing::Ids::createMode, 1.0f);
    Testing::setParameter (processor(), Testing::Ids::createMode, 0.0f);
    ASSERT_EQ (selected().size(), 1u);
    // The survivor is the smaller pointer by the set's ordering, which need not be the clip that
    // starts first.
    EXPECT_EQ (*selected().begin(), std::min (first, later)) << "the first in the selection's own order";

    // None selected: the earliest clip.
    selection().clearSelection (true);
    Testing::setParameter (processor(), Testing::Ids::createMode, 1.0f);
    EXPECT_TRUE (selected().empty()) << "modulation chooses nothing";
    Testing::setParameter (processor(), Testing::Ids::createMode, 0.0f);
    // With nothing selected, time decides instead: the host's chord starts before the one at 1920.
    EXPECT_EQ (selected(), std::set<ClipPtr> {first});

    // Another page shown: nothing changes.
    selection().clearSelection (true);
    Testing::setParameter (processor(), Testing::Ids::mainTabs, 2.0f);
    // The panel change would normally update the page, and the circle section is still the open
    // one. Only the other tab keeps it from picking a clip.
    Testing::setParameter (processor(), Testing::Ids::keyFretMode, 0.0f);
    EXPECT_TRUE (selected().empty());
}

TEST_F (CreateComponentTest, AnEmptyMainTrackLeavesTheSelectionAlone)
{
    const auto keysClip = main().getClip (host.addChordClip (host.keysUid));
    // Taking the host's chord off leaves the circle section no main clip to pick, so an update
    // must not clear what is selected.
    main().getMasterTrack()->detachClip (host.chordUid, Core::Sequencer::ActionContext::notifyOnly());
    selection().clearSelection (true);
    selection().addItem (keysClip, true);

    // Any parameter that updates the page would do; this one leaves the section as it is.
    Testing::setParameter (processor(), Testing::Ids::keyFretMode, 2.0f);
    EXPECT_EQ (selected(), std::set<ClipPtr> {keysClip});
}

TEST_F (CreateComponentTest, ExploreSelectsTheFirstClipOfItsTable)
{
    const auto explore = processor().getCreateArrangementManager()->getExploreArrangement().lock();
    ASSERT_NE (explore, nullptr);
    // The table may start out empty, in which case a clip is supplied so that there is something
    // to select.
    if (explore->getClips().empty())
        addChordClip (*explore, 0.0);

    // A main clip is selected first to show that opening the section replaces it and does not add
    // to it.
    selection().addItem (main().getClip (host.chordUid), true);
    Testing::setParameter (processor(), Testing::Ids::createMode, 2.0f);
    // First means first by key in the arrangement's map, not by position in time.
    EXPECT_EQ (selected(), std::set<ClipPtr> {explore->getClips().begin()->second});
}

TEST_F (CreateComponentTest, PressesOnClipsAndScrollbarsStartNoLasso)
{
    fillCircleLanes();
    // The loop stops at the first child that is a clip; other children leave the pointer null.
    ClipComponent* clipBox = nullptr;
    for (auto* child :
         circleSection().getLane (CircleFifthsTrackViewComponent::chordsKind).getTrackComponent()->getChildren())
        if ((clipBox = dynamic_cast<ClipComponent*> (child)) != nullptr)
            break;
    ASSERT_NE (clipBox, nullptr);
    // Neither component is placed on the page: the decision depends on what kind of component was
    // pressed.
    juce::ScrollBar scrollBar (false);
    juce::Label label;

    EXPECT_TRUE (CreateComponent::isLassoEvent (createMouseEvent (*page, {5.0f, 5.0f})));
    EXPECT_TRUE (CreateComponent::isLassoEvent (createMouseEvent (label, {5.0f, 5.0f})));
    EXPECT_FALSE (CreateComponent::isLassoEvent (createMouseEvent (*clipBox, {5.0f, 5.0f})));
    EXPECT_FALSE (CreateComponent::isLassoEvent (createMouseEvent (scrollBar, {5.0f, 5.0f})));
    // The label alone would allow a lasso; naming the scrollbar as a further component of the
    // event is enough to refuse it.
    EXPECT_FALSE (CreateComponent::isLassoEvent (createMouseEvent (label, {5.0f, 5.0f}, &scrollBar)));

    page->mouseDown (createMouseEvent (*clipBox, {5.0f, 5.0f}));
    // Moves 55 pixels across and 35 down, so a lasso that had started would be showing.
    page->mouseDrag (createMouseEvent (*clipBox, {60.0f, 40.0f}, nullptr, true, {5.0f, 5.0f}));
    EXPECT_FALSE (page->getLasso().isVisible());
}

TEST_F (CreateComponentTest, ALassoTakesClipsOfTheFirstLaneItTouchesOnly)
{
    fillCircleLanes();
    const auto suggestions = laneClips (circleSection().getLane (CircleFifthsTrackViewComponent::suggestionsKind));
    const auto chords = laneClips (circleSection().getLane (CircleFifthsTrackViewComponent::chordsKind));

    // From inside the first suggestion down across the chords lane, to the middle of the second clip.
    const auto from = suggestions[0].second.getCentre().toFloat();
    const auto to = juce::Point<float> ((float) chords[1].second.getCentreX(), (float) chords[1].second.getBottom());
    lasso (from, to);

    // The expected clips come from the suggestions lane alone, by the same rectangle. A chord
    // taken from the lane below would make the two sets differ.
    std::set<ClipPtr> expected;
    for (const auto& [clip, box] : suggestions)
        if (box.intersects (juce::Rectangle<float> (from, to).toNearestInt()))
            expected.insert (clip);
    EXPECT_EQ (selected(), expected);
    // Guards the comparison: with fewer than two clips it would not show that a lasso collects
    // several.
    EXPECT_GE (expected.size(), 2u);

    // A lasso over no clip deselects everything.
    lasso ({150.0f, 200.0f}, {250.0f, 300.0f});
    EXPECT_TRUE (selected().empty());
}

TEST_F (CreateComponentTest, ALassoOutsideEverySectionLaneSelectsFromTheScaleStrip)
{
    const auto scaleClip = addChordClip (*processor().getScaleChordSetArrangement(), 0.0);
    // Brings the new clip into the strip at once, without waiting for messages, so its box can be
    // measured.
    page->getScaleStrip()->refreshLaneClips();
    const auto strip = laneClips (*page->getScaleStrip());
    ASSERT_FALSE (strip.empty());

    // Starts 3 pixels outside the box, up and to the left, and ends at its centre.
    lasso (strip.front().second.getTopLeft().toFloat().translated (-3.0f, -3.0f),
           strip.front().second.getCentre().toFloat());
    EXPECT_TRUE (selected().count (scaleClip) > 0);
}

/** The circle section with a rule that refuses the suggestions lane, as a section of tools refuses
    the lanes its lasso must not take. */
CreateComponent::Sections sectionsRefusingSuggestions()
{
    // Starts from the standard list and changes only the circle section, so the rest of the page
    // behaves as usual.
    auto sections = CreateSection::standardSections();
    sections[0].acceptsLassoLane =
        [] (Plugin::PluginAudioProcessor& processor, juce::Component&, Base::TrackComponent& lane)
    {
        // The arrangement is held by a weak pointer and locked for this call. If it were gone,
        // refused would be null, no clip could belong to it and the lane would be accepted.
        const auto refused = processor.getCreateArrangementManager()
                                 ->getCircleOfFifthsArrangement (CircleFifthsTrackViewComponent::suggestionsKind)
                                 .lock();
        // The first child with a clip decides for the whole lane, by the identity of its
        // arrangement. A lane without clips is accepted.
        for (auto* child : lane.getChildren())
            if (auto* box = dynamic_cast<ClipComponent*> (child))
                if (const auto clip = box->getClip())
                    return &clip->getArrangement() != refused.get();
        return true;
    };
    return sections;
}

// The same page and helpers, but with the list of sections that refuses the suggestions lane.
class CreateComponentLaneRuleTest : public CreateComponentTest
{
protected:
    CreateComponentLaneRuleTest() : CreateComponentTest (sectionsRefusingSuggestions()) {}
};

TEST_F (CreateComponentLaneRuleTest, ASectionRuleSkipsALaneForTheNext)
{
    fillCircleLanes();
    const auto suggestions = laneClips (circleSection().getLane (CircleFifthsTrackViewComponent::suggestionsKind));
    const auto chords = laneClips (circleSection().getLane (CircleFifthsTrackViewComponent::chordsKind));

    // The rectangle touches the suggestions first, which would win without the rule. The shift of
    // 5 pixels gives the lasso some width even where both centres share the same x.
    lasso (suggestions[0].second.getCentre().toFloat(), chords[0].second.getCentre().toFloat().translated (5.0f, 0.0f));
    EXPECT_EQ (selected(), std::set<ClipPtr> {chords[0].first});
}

// The page with the circle of fifths on C major and the first main chord selected, at the
// editor's width with the keyboard shown.
TEST_F (CreateComponentTest, MatchesTheReferenceRendering)
{
    fillCircleLanes();
    // Selected after the lanes are filled, because filling them ends with an empty selection.
    selection().addItem (main().getClip (host.chordUid), true);
    Testing::setParameter (processor(), Testing::Ids::createMode, 0.0f);
    EXPECT_TRUE (Testing::matchesCreateReference (*page, "create-page-reference.png"));
}

// With the instrument panel collapsed the page is 48 pixels taller and the section moves down by
// 52: the whole left menu shows.
TEST_F (CreateComponentTest, MatchesTheCollapsedReferenceRendering)
{
    fillCircleLanes();
    // The panel mode changes before the page grows, so the picture shows both the offset and the
    // new height of 588.
    Testing::setParameter (processor(), Testing::Ids::keyFretMode, 0.0f);
    page->setBounds (0, 0, pageWidth, pageHeight + 48);
    EXPECT_TRUE (Testing::matchesCreateReference (*page, "create-page-collapsed-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Layout
