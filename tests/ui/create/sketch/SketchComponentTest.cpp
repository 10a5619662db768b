/*
 * Checks the Sketch section's rows of chords: how placed chords are held to one step within eight
 * steps, how rows are filled with suggestions, how row names survive a save, and where everything
 * is laid out. The first fixture builds the section alone on a real processor and reads results
 * from the row arrangements, with positions measured in steps. The second builds the whole editor
 * with its pop-ups, so that a motion chosen or stepped on a row travels through the motion browser
 * to the row's clips and into the undo history.
 */
#include "ui/create/sketch/SketchComponent.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "state/suggest/Model.h"
#include "theory/content/DataLibrary.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/MotionTransform.h"
#include "ui/create/CreateComponent.h"
#include "ui/popups/PopUpManager.h"
#include "ui/popups/motion/MotionPopUpComponent.h"
#include "ui/shell/MainEditorComponent.h"

#include "tests/transforms/PatternFixture.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/create/sections/SectionTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

struct SketchComponentTest : ::testing::Test
{
    // The browse scale is cleared before the section is built, so no test rests on a scale that is
    // already selected.
    SketchComponentTest()
    {
        fixture.processor().getBrowse().setSelectedScale ({});
        section = std::make_unique<SketchComponent> (fixture.processor(), &fixture.selection());
        section->setBounds (0, 0, 1196, 520);
    }

    // Turns the manager's weak reference into an owning one, so the arrangement stays alive while
    // the caller holds the result. The index must be that of an existing row, since callers use
    // the result directly.
    std::shared_ptr<Core::Sequencer::Arrangement> row (int i)
    {
        return fixture.sections()->getSketchArrangement (i).lock();
    }

    // Divides each start by the step length, so a clip at two step lengths reads as 2. The clips
    // come in the order the track lists them, and the expected lists count on that being by start:
    // a chord added last at 0.5 is expected second.
    std::vector<double> startsOf (int i)
    {
        const auto master = row (i)->getMasterTrack();
        std::vector<double> starts;
        for (const auto uid : master->getClipUids())
            starts.push_back (master->getClipStart (uid) / fixture.step());
        return starts;
    }

    // Reads each clip's chord through its note sequence, so every clip in the row must hold a
    // chord. The name is built with the same arguments the tests use for their expected chords,
    // which makes the strings comparable.
    juce::StringArray namesOf (int i)
    {
        juce::StringArray names;
        const auto arrangement = row (i);
        for (const auto uid : arrangement->getMasterTrack()->getClipUids())
            names.add (
                (*arrangement->getClip (uid)->getNoteSequence()->getChord())->getChord (true)->getName (nullptr, true));
        return names;
    }

    // Declared before the section, so the processor is created first and outlives the section that
    // refers to it.
    Testing::SectionFixture fixture;
    std::unique_ptr<SketchComponent> section;
};

TEST_F (SketchComponentTest, RowsKeepOneStepClipsWithinEightSteps)
{
    // Starts and length are in steps, and are multiplied by the step length when the chords are
    // placed.
    struct Case
    {
        const char* name;
        std::vector<double> existing;
        double start, length;
        std::vector<double> expected;
    };
    // The row covers steps 0 to 7, so a start of 8 is just outside. In the third case 0.5 joins
    // eight chords and makes nine; the one with the greatest start, 7, is dropped and 0 to 6
    // remain with 0.5 among them. In the fourth, 7.5 is itself the greatest and is dropped.
    const Case cases[] = {
        {"a long chord becomes one step", {}, 0.0, 3.0, {0.0}},
        {"a chord at step 8 is deleted", {0, 1}, 8.0, 1.0, {0, 1}},
        {"a ninth chord goes, the last by start", {0, 1, 2, 3, 4, 5, 6, 7}, 0.5, 1.0, {0, 0.5, 1, 2, 3, 4, 5, 6}},
        {"a ninth chord at the end goes itself", {0, 1, 2, 3, 4, 5, 6, 7}, 7.5, 1.0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto arrangement = row (1);
        // All cases share one row, so chords left by the previous case have to go first.
        fixture.sections()->clearMasterTrackClips (arrangement);
        for (const auto start : c.existing)
            fixture.addChord (*arrangement, "C maj", start * fixture.step(), fixture.step());

        // The chord under test is placed with a default context, the kind that the undo test below
        // can take back, while the existing ones use the helper's notify-only context.
        fixture.addChord (*arrangement, "F maj", c.start * fixture.step(), c.length * fixture.step(),
                          Core::Sequencer::ActionContext {});
        EXPECT_EQ (startsOf (1), c.expected);

        const auto master = arrangement->getMasterTrack();
        for (const auto uid : master->getClipUids())
            EXPECT_EQ (master->getClipLength (uid), fixture.step());
    }
}

TEST_F (SketchComponentTest, UndoTakesBackAPlacedChordWithItsShortening)
{
    const auto arrangement = row (6);
    const auto master = arrangement->getMasterTrack();
    // With an empty history, the single undo below can only concern the chord placed next.
    fixture.undo().clearUndoHistory();
    const auto clip =
        fixture.addChord (*arrangement, "C maj", 0.0, 3.0 * fixture.step(), Core::Sequencer::ActionContext {});
    // The chord was placed three steps long, so this makes sure the shortening has happened before
    // undo is tried.
    ASSERT_EQ (master->getClipLength (clip->getUid()), fixture.step());

    // One undo has to remove the clip altogether. Were the shortening a step of its own, this call
    // would only give back the length of three steps and the clip would still be there.
    fixture.undo().undo();
    EXPECT_FALSE (master->hasClip (clip->getUid()));
    fixture.undo().redo();
    ASSERT_TRUE (master->hasClip (clip->getUid()));
    EXPECT_EQ (master->getClipLength (clip->getUid()), fixture.step());
}

TEST_F (SketchComponentTest, EmptyRowFillsFromASeededExploreSetInOneStep)
{
    const auto& sets = fixture.processor().getDataLibrary().exploreSets;
    // Predicts the row's choice: a generator with the same seed gives the same first number, and
    // so the same set. This holds as long as choosing the set is the first draw the row makes.
    juce::Random expected (4711);
    const auto& set = sets[(size_t) expected.nextInt ((int) sets.size())];
    juce::StringArray chosen;
    // A set may yield more chords than a row has steps, so only the first eight are expected.
    for (const auto& chord : set->createChords (3))
        if (chosen.size() < 8)
            chosen.add (chord->getName (nullptr, true));

    juce::Random seeded (4711);
    section->getRowView (0)->setRandom (seeded);
    section->getRowView (0)->suggestChords();

    EXPECT_EQ (startsOf (0), (std::vector<double> {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ (namesOf (0).joinIntoString (", "), chosen.joinIntoString (", "));
    EXPECT_EQ (fixture.undo().getUndoDescription(), "SketchTrackViewComponent::fillWithSuggestions");

    // A single undo empties the row, so the eight chords were added as one step.
    fixture.undo().undo();
    EXPECT_EQ (fixture.clipCount (*row (0)), 0u);
}

TEST_F (SketchComponentTest, RowWithChordsFillsFromTheSuggestionModel)
{
    const auto arrangement = row (2);
    // The last chord differs from the two before it, so suggestions made for the wrong chord would
    // be likely to show in the names.
    for (int i = 0; i < 3; ++i)
        fixture.addChord (*arrangement, i == 2 ? "G maj" : "C maj", i * fixture.step(), fixture.step());

    auto suggestions = fixture.processor().getSuggestModel()->getSuggestionsForChord (
        (*arrangement->getClip (arrangement->getMasterTrack()->getClipUids().back())->getNoteSequence()->getChord())
            ->getChord (true));
    // Three of the eight steps are taken, so five suggestions are needed for the rest.
    ASSERT_GE (suggestions.size(), 5u);

    section->getRowView (2)->suggestChords();
    EXPECT_EQ (startsOf (2), (std::vector<double> {0, 1, 2, 3, 4, 5, 6, 7}));
    const auto names = namesOf (2);
    // The first suggestion lands on step 3 and the fifth on step 7, in the order the model returns
    // them.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (names[3 + i], suggestions[(size_t) i]->getName (nullptr, true)) << i;

    // A full row takes nothing more.
    section->getRowView (2)->suggestChords();
    EXPECT_EQ (fixture.clipCount (*arrangement), 8u);
}

TEST_F (SketchComponentTest, ClickOnTheLightBulbAfterTheLastChordFills)
{
    auto& view = *section->getRowView (3);
    const auto arrangement = row (3);
    fixture.addChord (*arrangement, "C maj", 0.0, fixture.step());
    fixture.addChord (*arrangement, "A min", fixture.step(), fixture.step());
    // Lays the view out again now that the chords are there, before the suggestion area is read.
    view.resized();

    const auto width = view.ticksToX (view.getTicksPerStep());
    // The chords take steps 0 and 1, so the light bulb's area is the third step, one step wide.
    EXPECT_EQ (view.getSuggestionArea(), juce::Rectangle<float> (2.0f * width, 0.0f, width, 52.0f));

    view.mouseDown (Testing::mouseAt (view, {0.5f * width, 20.0f}));
    EXPECT_EQ (fixture.clipCount (*arrangement), 2u) << "a click on a chord suggests nothing";

    // 2.5 steps is the middle of the light bulb's area, where 0.5 was the middle of the first
    // chord. The six free steps are filled.
    view.mouseDown (Testing::mouseAt (view, {2.5f * width, 20.0f}));
    EXPECT_EQ (fixture.clipCount (*arrangement), 8u);
}

TEST_F (SketchComponentTest, MotionChooserOpensThePopUpOnlyForARowWithChords)
{
    std::vector<std::pair<int, std::optional<Components::PopUpComponent::Request>>> shown;
    // Records each request in place of opening a pop-up, so the test can count them and look at
    // their contents.
    section->showPopUp = [&] (int kind, std::optional<Components::PopUpComponent::Request> request)
    { shown.emplace_back (kind, std::move (request)); };
    auto& combo = *section->getMotionCombo (4);

    combo.mouseDown (Testing::mouseAt (combo, {30.0f, 10.0f}));
    EXPECT_TRUE (shown.empty());

    fixture.addChord (*row (4), "C maj", 0.0, fixture.step());
    combo.mouseDown (Testing::mouseAt (combo, {30.0f, 10.0f}));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].first, 2);
    EXPECT_EQ (shown[0].second->arrangementUid, (int) row (4)->getUid());
    EXPECT_EQ (shown[0].second->trackUid, (int) row (4)->getMasterTrack()->getUid());
    EXPECT_EQ (shown[0].second->highlightCombo, &combo);
    EXPECT_TRUE (shown[0].second->trackMode) << "the row's motion is its track's, not the global one";

    // Set only when the request goes forwards and names this very combo, so a callback for another
    // row would leave it false.
    bool stepped = false;
    section->stepMotion = [&] (Components::PopUpComponent::Request request, bool forwards)
    { stepped = forwards && request.highlightCombo == &combo; };
    combo.stepMotion (true);
    EXPECT_TRUE (stepped);
}

TEST_F (SketchComponentTest, RowNamesAreKeptThroughASaveAndARestore)
{
    auto& editor = section->getNameEditor (5);
    // Default names count from 1, so the row with index 5 is "Progression 6".
    EXPECT_EQ (editor.getText(), "Progression 6");
    editor.selectAll();
    editor.insertTextAtCaret ("Verse");
    // JUCE's text editor reports changes through the message queue, so the queue has to run before
    // the new label can be read from the state.
    Testing::drainMessages();
    EXPECT_EQ (fixture.processor().getCreate().getSketchLabels()[5], "Verse");

    juce::MemoryBlock state;
    fixture.processor().getStateInformation (state);
    // A second processor knows the name only from the saved bytes. Row 0 was never renamed and has
    // to come back with its default.
    Testing::PreviewProcessor restored;
    restored.processor->setStateInformation (state.getData(), (int) state.getSize());
    SketchComponent rebuilt (*restored.processor, &restored.processor->getClipSelection());
    EXPECT_EQ (rebuilt.getNameEditor (5).getText(), "Verse");
    EXPECT_EQ (rebuilt.getNameEditor (0).getText(), "Progression 1");
}

TEST_F (SketchComponentTest, RowsMoveDownWithTheTopOffset)
{
    for (const int offset : {0, 52})
    {
        SCOPED_TRACE (offset);
        section->setTopOffset (offset);

        for (int i = 0; i < SketchComponent::numRows; ++i)
        {
            SCOPED_TRACE (i);
            // The y position the row's parts are placed around; rows are 64 pixels apart. With
            // offset 52, row 2 gives 52 + 49 + 128 = 229, so the row view starts at 217 and, being
            // 60 high, ends at 277, 4 pixels above the next one at 281.
            const int a = offset + 49 + 64 * i;
            EXPECT_EQ (section->getNameEditor (i).getBounds(), juce::Rectangle<int> (40, a - 1, 98, 29));
            EXPECT_EQ (section->getMotionCombo (i)->getBounds(), juce::Rectangle<int> (139, a, 184, 31));
            EXPECT_EQ (section->getPlayToggle (i)->getBounds(), juce::Rectangle<int> (344, a - 5, 38, 38));
            EXPECT_EQ (section->getRowView (i)->getBounds(), juce::Rectangle<int> (394, a - 12, 647, 60));
            EXPECT_EQ (section->getLinkToggle (i)->getBounds(), juce::Rectangle<int> (1048, a - 8, 44, 44));
        }
    }
}

TEST_F (SketchComponentTest, PictureMatchesTheReference)
{
    // The picture shows a partly filled row, a full one and empty ones. Eight names are needed, as
    // the second loop reads them all.
    const char* chords[] = {"C maj", "A min", "F maj", "G maj", "E min", "D min", "B dim", "C maj7"};
    for (int i = 0; i < 3; ++i)
        fixture.addChord (*row (0), chords[i], i * fixture.step(), fixture.step());
    for (int i = 0; i < 8; ++i)
        fixture.addChord (*row (1), chords[i], i * fixture.step(), fixture.step());

    EXPECT_TRUE (Testing::matchesSectionReference (*section, "tests/ui/create/sketch", "sketch-reference.png"));
}

/** The Sketch page as the editor builds it: the rows' motion arrows reach the editor's motion
    browser, over the fixture's pattern library. */
struct SketchMotionStepTest : ::testing::Test
{
    SketchMotionStepTest()
    {
        main.setBounds (0, 0, MainEditorComponent::width, MainEditorComponent::height);
        // The cast gives null if that section is of another type, which the test asserts before it
        // uses the pointer.
        sketch = dynamic_cast<SketchComponent*> (main.getCreatePage()->getSection (4));
    }

    // Runs in the destructor body, before the members are destroyed, so pending messages are
    // handled while the editor and the pop-ups still exist.
    ~SketchMotionStepTest() override { Testing::drainMessages(); }

    // Returns a value so that a member initialiser can call it, which fixes the moment it runs.
    static bool loadLibrary (Plugin::PluginAudioProcessor& processor)
    {
        processor.getPatternLibrary() = Core::Sequencer::Testing::PatternFixture::load();
        return true;
    }

    std::shared_ptr<Core::Sequencer::Arrangement> row() { return fixture.sections()->getSketchArrangement (2).lock(); }
    Core::Sequencer::Project& project() { return *fixture.processor().getProject(); }
    const std::vector<MotionPopUpComponent::PreviewListEntry>& motions()
    {
        return popUps.getMotionBrowser().getPreviewList().getAllEntries();
    }

    /** The names of the row's motions, one per clip. */
    juce::StringArray rowMotions()
    {
        juce::StringArray names;
        const auto arrangement = row();
        // Transforms that are not motions, or no longer exist, fail the cast and are skipped. A
        // clip without a motion adds no name, so the list is then shorter than the row.
        for (const auto uid : arrangement->getMasterTrack()->getClipUids())
            for (const auto transformUid : arrangement->getClip (uid)->getNoteSequence()->getAttachedTransformUids())
                if (const auto motion = std::dynamic_pointer_cast<Core::Sequencer::MotionTransform> (
                        project().getTransform (transformUid).lock()))
                    names.add (motion->getPatternName());
        return names;
    }

    /** Chooses the motion for the row in the browser its combo opens. */
    void chooseInBrowser (size_t index)
    {
        // The row must already hold a chord, since the combo opens nothing for an empty row.
        auto& combo = *sketch->getMotionCombo (2);
        combo.mouseDown (Testing::mouseAt (combo, {30.0f, 10.0f}));
        auto& browser = popUps.getMotionBrowser();
        ASSERT_TRUE (browser.isVisible());
        const auto entry = std::any_cast<PreviewEntry> (motions()[index].data);
        browser.performSelectionAction (false, false, entry.path, entry);
        ASSERT_FALSE (browser.isVisible());
    }

    /** One arrow click: the row's clips take the motion, as one undo step that undo and redo give
        back whole. */
    void step (bool forwards, const juce::String& expected)
    {
        auto& combo = *sketch->getMotionCombo (2);
        auto& undo = fixture.undo();
        const auto before = project().serialize();
        const auto globals = project().getGlobalTransformUids();

        combo.mouseEnter (Testing::mouseAt (combo, {30.0f, 10.0f}));
        Testing::click (forwards ? combo.getNextButton() : combo.getPreviousButton());

        EXPECT_EQ (rowMotions(), juce::StringArray (expected, expected));
        EXPECT_EQ (combo.getText(), expected);
        EXPECT_NE (combo.getTransformUid(), 0u);
        EXPECT_FALSE (popUps.getMotionBrowser().isVisible());
        EXPECT_EQ (undo.getUndoDescription(), "Track::Add Motion Track");
        EXPECT_TRUE (project().getGlobalTransformUids() == globals) << "the row's track gets it, not the global motion";

        const auto after = project().serialize();
        undo.undo();
        EXPECT_TRUE (project().serialize() == before) << "undo gives back the document before the step";
        undo.redo();
        EXPECT_TRUE (project().serialize() == after) << "redo gives back the document after it";
    }

    Testing::SectionFixture fixture;
    // Members are initialised in this order, so the pattern library is in the processor before the
    // pop-ups and the editor are built.
    const bool libraryLoaded = loadLibrary (fixture.processor());
    PopUpManager popUps {fixture.processor()};
    MainEditorComponent main {fixture.processor(), popUps};
    SketchComponent* sketch = nullptr;
};

TEST_F (SketchMotionStepTest, ArrowsStepTheRowToTheNeighbouringMotionOfTheLibrary)
{
    ASSERT_NE (sketch, nullptr);
    fixture.addChord (*row(), "C maj", 0.0, fixture.step());
    fixture.addChord (*row(), "A min", fixture.step(), fixture.step());

    // The arpeggio patterns come first in the browser's list, so this count is also the index of
    // the first entry after them.
    const auto patterns = (size_t) Core::Sequencer::Arpeggio::Transform::getPatternNames().size();
    const auto firstSet =
        std::find_if (motions().begin(), motions().end(),
                      [] (const auto& entry) { return std::any_cast<PreviewEntry> (entry.data).path.menu == 3; });
    ASSERT_NE (firstSet, motions().end());
    // The last case starts one entry after firstSet and steps forward to firstSet + 2, which has
    // to exist.
    ASSERT_GT (motions().end() - firstSet, 2);

    struct Case
    {
        const char* name;
        size_t start;
    };
    // Every start needs a neighbour on both sides. Start 1 visits 2, 1 and 0, while patterns - 1
    // steps forward across the border to the entry at index patterns.
    const Case cases[] = {
        {"within the arpeggio patterns", 1},
        {"from the last arpeggio pattern to the library's passage", patterns - 1},
        {"between the library's expression sets", (size_t) (firstSet - motions().begin()) + 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        chooseInBrowser (c.start);
        // A failed assertion inside chooseInBrowser leaves only that helper, so the row is checked
        // again here before stepping. Exactly two names also show that the choice replaced the
        // motion left by the previous case.
        ASSERT_EQ (rowMotions(), juce::StringArray (motions()[c.start].name, motions()[c.start].name));

        step (true, motions()[c.start + 1].name);
        step (false, motions()[c.start].name);
        step (false, motions()[c.start - 1].name);
    }
}

} // namespace
} // namespace Quorel::UI::Layout
