/*
 * Exercises NeoRiemannianComponent through its lanes, toggles and clear button, and reads the
 * outcome from both the arrangements and the component. A test puts a chord on the main track,
 * drops that clip on a lane, and expects the row to hold the source followed by five
 * transformations. The helpers row, clips and chordNames look at the arrangement, while
 * getNumClips and areNamesShown look at what the component displays. The voicing and
 * select-on-click options are processor parameters, so tests change them by a click or directly.
 */
#include "ui/create/modulation/NeoRiemannianComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;
namespace Ids = Plugin::ParameterIds;

struct NeoRiemannianComponentTest : ::testing::Test
{
    // Must outlive the tool, which is built on its processor and selection; members are destroyed
    // in reverse order of declaration.
    ModulationFixture fixture;
    std::unique_ptr<NeoRiemannianComponent> tool;

    void SetUp() override
    {
        fixture.setBrowseScale ("C Major scale");
        // Turned off before the tool exists, so tests start from plain triads and turn minimizing
        // on themselves.
        fixture.setParameter (Ids::neoRiemannianMinimizeMovement, 0.0f);
        tool = std::make_unique<NeoRiemannianComponent> (fixture.processor(), fixture.selection());
        tool->setBounds (0, 0, 1292, 456);
    }

    std::weak_ptr<Core::Sequencer::Arrangement> row (int r)
    {
        return fixture.sections().getNeoRiemannianArrangement (r);
    }
    // Reads the row afresh on each call. To compare a row before and after a rebuild, keep the
    // first result in a variable.
    std::vector<std::shared_ptr<Core::Sequencer::Clip>> clips (int r) { return ModulationFixture::clipsOf (row (r)); }

    // The default x of 40 lies on the first step, where a drop is accepted.
    void drop (int r, const std::shared_ptr<Core::Sequencer::Clip>& clip, int x = 40)
    {
        tool->getRow (r).getLane().clipDropped (clip, {x, 30}, {(float) x, 30.0f});
    }

    // Each call adds another clip to the main track, so two calls give two sources with the same
    // notes.
    std::shared_ptr<Core::Sequencer::Clip> cMajor() { return fixture.addMainChord ({60, 64, 67}, 1); }

    // Meant for rows whose clips all hold a chord, since the chord is dereferenced. An empty row
    // gives an empty string.
    juce::String chordNames (int r)
    {
        juce::StringArray names;
        for (const auto& clip : clips (r))
            names.add ((*clip->getNoteSequence()->getChord())->getChord (true)->getName (false));
        return names.joinIntoString (", ");
    }

    bool minimizeOn() { return fixture.parameters().getValue (Ids::neoRiemannianMinimizeMovement) > 0.5f; }
};

TEST_F (NeoRiemannianComponentTest, ACMajorDropFillsStepsZeroAndTwoToSixAndNamesTheColumns)
{
    // Counted before cMajor adds its clip, so the check at the end covers the helper's writes as
    // well as the row's.
    const auto undoSteps = fixture.processor().getUndoManager().getUndoDescriptions().size();
    drop (0, cMajor());

    EXPECT_EQ (chordNames (0), "C maj, C min, E min, A min, F min, C#/Db min");
    std::vector<int> steps;
    for (const auto& clip : clips (0))
        steps.push_back (fixture.stepOf (row (0), *clip));
    EXPECT_EQ (steps, (std::vector<int> {0, 2, 3, 4, 5, 6}));
    EXPECT_EQ (tool->getRow (0).getLane().getNumClips(), 6);

    EXPECT_TRUE (tool->areNamesShown (0));
    // Five names for six clips, because the source's own column has none.
    EXPECT_EQ (tool->getShownNames (0), juce::StringArray ({"Parallel Minor", "Leading Tone", "Relative Minor",
                                                            "Min. Subdominant", "Common Third"}));
    EXPECT_FALSE (tool->areNamesShown (1));
    EXPECT_EQ (fixture.processor().getUndoManager().getUndoDescriptions().size(), undoSteps)
        << "the row is written outside the undo history";

    // A minor source turns the transformations major: from A (9), the roots 9, 5, 0, 4 and 8 give
    // A, F, C, E and G#/Ab.
    drop (1, fixture.addMainChord ({57, 60, 64}, 2));
    EXPECT_EQ (chordNames (1), "A min, A maj, F maj, C maj, E maj, G#/Ab maj");
    EXPECT_EQ (tool->getShownNames (1)[0], "Parallel Major");
}

// Each column heading keeps the lines it is written in: no line wraps inside its box, so a
// two-line heading shows both of its lines.
TEST_F (NeoRiemannianComponentTest, EveryColumnHeadingLineFitsItsBoxWidth)
{
    const juce::StringArray headings {"PARALLEL", "LEADING TONE\nEXCHANGE", "RELATIVE", "NEBENVER-\nWANDT", "SLIDE"};
    int found = 0;

    for (auto* child : tool->getChildren())
    {
        auto* caption = dynamic_cast<juce::Label*> (child);

        if (caption == nullptr || !headings.contains (caption->getText()))
            continue;

        ++found;
        // The label's border is taken off first, since the text has just the area inside it.
        const auto area = caption->getBorderSize().subtractedFrom (caption->getLocalBounds());

        // Lines are measured one by one, so "LEADING TONE" and "EXCHANGE" must each fit, not their
        // sum.
        for (const auto& line : juce::StringArray::fromLines (caption->getText()))
        {
            SCOPED_TRACE (line);
            EXPECT_LE (caption->getFont().getStringWidthFloat (line), (float) area.getWidth());
        }
    }

    // Makes sure all five headings were met; without it, a changed caption would be skipped and
    // the test would still pass.
    EXPECT_EQ (found, headings.size());
}

TEST_F (NeoRiemannianComponentTest, ADropPastTheFirstStepMakesNoRowAndARowsOwnSourceDroppedAgainRebuildsIt)
{
    // Marks the edge of the accepted area: x = 81 is refused and x = 80, below, is taken.
    drop (0, cMajor(), 81);
    EXPECT_TRUE (clips (0).empty());
    EXPECT_FALSE (tool->areNamesShown (0));

    // A dropped row's own source dropped again rebuilds the row from it.
    drop (0, cMajor(), 80);
    ASSERT_EQ (clips (0).size(), 6u);
    // The row's first clip is its copy of the source. The list returned by clips holds it alive
    // until the call ends, even while its own row is being rewritten.
    drop (0, clips (0).front());
    EXPECT_TRUE (chordNames (0).startsWith ("C maj"));
    EXPECT_EQ (clips (0).size(), 6u);
}

TEST_F (NeoRiemannianComponentTest, TheVoicingOptionsFlipOnEitherClickAndRebuildEveryRow)
{
    drop (0, cMajor());
    // Index 4 is the fourth transformation, F minor for a C major source. Its keys are kept to
    // show that the voicing changes and later comes back.
    const auto triadNotes = ModulationFixture::notesOf (*clips (0)[4]);

    Testing::click (tool->getTriadsToggle());
    EXPECT_TRUE (minimizeOn()) << "a click on the option that is on flips it too";
    EXPECT_TRUE (tool->getMinimizeToggle().getToggleState());
    EXPECT_FALSE (tool->getTriadsToggle().getToggleState());
    // The caption of the active option is drawn at 0.9 opacity and the other at 0.45.
    EXPECT_NEAR (tool->getMinimizeCaption().findColour (juce::Label::textColourId).getFloatAlpha(), 0.9f, 0.01f);
    EXPECT_NEAR (tool->getTriadsCaption().findColour (juce::Label::textColourId).getFloatAlpha(), 0.45f, 0.01f);

    // Led from C4 E4 G4, every note of every transformation stays within a whole tone of a source note.
    const auto ledNotes = ModulationFixture::notesOf (*clips (0)[4]);
    EXPECT_NE (ledNotes, triadNotes);
    EXPECT_EQ (ModulationFixture::pitchClassesOf (*clips (0)[4]), (std::set<int> {5, 8, 0}));
    // Starts at 1, past the source. F minor as 60, 65, 68 would pass, each key at most one
    // semitone from 60, 64 or 67.
    for (size_t i = 1; i < clips (0).size(); ++i)
        for (const int key : ModulationFixture::notesOf (*clips (0)[i]))
            EXPECT_TRUE (std::abs (key - 60) <= 2 || std::abs (key - 64) <= 2 || std::abs (key - 67) <= 2)
                << "transformation " << i << ", key " << key;

    // The host changes it back.
    fixture.setParameter (Ids::neoRiemannianMinimizeMovement, 0.0f);
    EXPECT_EQ (ModulationFixture::notesOf (*clips (0)[4]), triadNotes);
    EXPECT_TRUE (tool->getTriadsToggle().getToggleState());
    EXPECT_NEAR (tool->getTriadsCaption().findColour (juce::Label::textColourId).getFloatAlpha(), 0.9f, 0.01f);
}

TEST_F (NeoRiemannianComponentTest, SelectOnClickMakesTheChosenChordTheNextRowsSourceOnce)
{
    drop (0, cMajor());
    const auto eMinor = clips (0)[2];

    fixture.selection()->addItem (eMinor, true);
    EXPECT_TRUE (clips (1).empty()) << "select on click is off";
    // Emptied so that adding the same clip again below counts as a new selection, this time with
    // the option on.
    fixture.selection()->clearSelection (true);

    Testing::click (tool->getSelectOnClickToggle());
    ASSERT_GT (fixture.parameters().getValue (Ids::neoRiemannianSelectOnClick), 0.5f);
    fixture.selection()->addItem (eMinor, true);
    EXPECT_EQ (chordNames (1), "E min, E maj, C maj, G maj, B maj, D#/Eb maj");
    EXPECT_FALSE (tool->areNamesShown (1)) << "names come with a drop only";

    // The same chord again does not rebuild the next row.
    fixture.sections().clearMasterTrackClips (row (1));
    fixture.selection()->clearSelection (true);
    fixture.selection()->addItem (eMinor, true);
    EXPECT_TRUE (clips (1).empty());

    // A chord of the last row has no next row.
    drop (3, cMajor());
    fixture.selection()->addItem (clips (3)[1], true);
    EXPECT_EQ (clips (3).size(), 6u);
    // Row 0 keeps its drop, row 1 was emptied above and row 2 was never a target, so a chord
    // chosen in the last row must leave them at 6, 0 and 0.
    for (const int r : {0, 1, 2})
        EXPECT_EQ (clips (r).size(), r == 0 ? 6u : 0u) << r;
}

TEST_F (NeoRiemannianComponentTest, ClearAllEmptiesEveryRowAndHidesTheNames)
{
    drop (0, cMajor());
    // A minor source on purpose: the isSourceMinor check below then shows that clearing resets the
    // flag.
    drop (2, fixture.addMainChord ({57, 60, 64}, 2));

    Testing::click (tool->getClearButton());

    for (int r = 0; r < NeoRiemannianComponent::numRows; ++r)
    {
        EXPECT_TRUE (clips (r).empty()) << r;
        EXPECT_EQ (tool->getRow (r).getLane().getNumClips(), 0) << r;
        EXPECT_FALSE (tool->areNamesShown (r)) << r;
        EXPECT_FALSE (tool->isSourceMinor (r)) << r;
    }
}

TEST_F (NeoRiemannianComponentTest, TheEmptyLanePlaceholderSitsOnTheFirstStepOrCentresOnANarrowLane)
{
    auto& lane = tool->getRow (0).getLane();
    // In a lane wide enough, the 78-pixel placeholder begins at x = 1. At a width of 60 it is
    // centred instead, (60 - 78) / 2 = -9, and so overhangs both sides; y is (60 - 50) / 2 = 5.
    EXPECT_EQ (lane.getPlaceholderBounds(), juce::Rectangle<float> (1.0f, 5.0f, 78.0f, 50.0f));

    lane.setSize (60, 60);
    EXPECT_EQ (lane.getPlaceholderBounds(), juce::Rectangle<float> (-9.0f, 5.0f, 78.0f, 50.0f));
}

} // namespace
} // namespace Quorel::UI::Layout
