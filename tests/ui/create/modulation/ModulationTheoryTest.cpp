/*
 * Works out the expected pitch-class sets by arithmetic on semitone steps and compares them with
 * the rows that the sections write into their arrangements. Each test picks a key or a chord, then
 * reads rows back through rowPitchClasses as a list of sets in clip order, so the number and order
 * of chords count while octave and voicing do not. One ModulationComponent serves all passes of a
 * test, so each key starts from the state the last one left, and some loops reset part of it. The
 * SCOPED_TRACE lines name the key and step of a failed pass.
 */
#include "ui/create/modulation/ModulationComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <array>

// Every chord the modulation tools show, over the twelve roots in major and natural minor, checked
// against music theory written here from intervals alone.
namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;
using PitchClasses = std::set<int>;
using Steps = std::array<int, 7>;

// Semitones above the root, one per degree. The minor row equals majorMode (5), the major scale
// started on its sixth degree.
constexpr Steps majorSteps {0, 2, 4, 5, 7, 9, 11};
constexpr Steps naturalMinorSteps {0, 2, 3, 5, 7, 8, 10};
// Indexed by pitch class. The spelling has to match the scale library, because scaleName builds on
// it and setBrowseScale throws on a name it cannot find.
const char* const rootNames[12] = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};

// C++ keeps the sign in a remainder, so 12 is added before the second one: -4 gives -4, then 8.
// Callers can therefore pass roots below zero.
int pc (int key) { return ((key % 12) + 12) % 12; }

/** The pitch class of a scale degree (0-based, any count of octaves up). */
int degreeNote (int root, const Steps& steps, int degree) { return pc (root + steps[(size_t) (degree % 7)]); }

/** count notes stacked in thirds from the degree, within the scale. */
PitchClasses stackedThirds (int root, const Steps& steps, int degree, int count)
{
    PitchClasses notes;
    // Two degrees up is a third, and degreeNote wraps past the seventh. In C major, degree 4 with
    // four notes reads degrees 4, 6, 8 and 10, which give 7, 11, 2 and 5: G7.
    for (int k = 0; k < count; ++k)
        notes.insert (degreeNote (root, steps, degree + 2 * k));
    return notes;
}

// Each note goes through pc, so the root may lie outside 0 to 11: triad (-3, true) is {9, 0, 4}, A
// minor.
PitchClasses triad (int root, bool minor) { return {pc (root), pc (root + (minor ? 3 : 4)), pc (root + 7)}; }

/** The mode of the major scale that starts on its degree. */
Steps majorMode (int degree)
{
    Steps steps {};
    // Degrees that wrap past the octave give negative differences, which pc lifts back. For degree
    // 1 the last step is 0 - 2 = -2, so 10, and the result is {0, 2, 3, 5, 7, 9, 10}.
    for (int k = 0; k < 7; ++k)
        steps[(size_t) k] = pc (majorSteps[(size_t) ((degree + k) % 7)] - majorSteps[(size_t) degree]);
    return steps;
}

juce::String scaleName (int root, bool minor)
{
    return juce::String (rootNames[root]) + (minor ? " Minor scale" : " Major scale");
}

std::vector<PitchClasses> rowPitchClasses (const std::weak_ptr<Core::Sequencer::Arrangement>& section)
{
    // An expired or empty section gives an empty list, which fails against an expected row.
    std::vector<PitchClasses> rows;
    for (const auto& clip : ModulationFixture::clipsOf (section))
        rows.push_back (ModulationFixture::pitchClassesOf (*clip));
    return rows;
}

std::vector<PitchClasses> diatonicTriads (int root, const Steps& steps)
{
    // Listed by degree, so the comparison also fixes the column of each chord: C major starts {0,
    // 4, 7}, {2, 5, 9} and ends {2, 5, 11}.
    std::vector<PitchClasses> chords;
    for (int degree = 0; degree < 7; ++degree)
        chords.push_back (stackedThirds (root, steps, degree, 3));
    return chords;
}

bool liesIn (const PitchClasses& chord, int root, const Steps& steps)
{
    // An empty chord passes, having no note outside the scale. The pathway test puts each chord
    // through isStackedInThirds as well, which turns an empty one down by its size.
    for (const int note : chord)
        if (std::none_of (steps.begin(), steps.end(), [&] (int step) { return pc (root + step) == note; }))
            return false;
    return true;
}

/** A triad or a seventh chord: from one of its notes, every next note a minor or major third up. */
bool isStackedInThirds (const PitchClasses& chord)
{
    if (chord.size() != 3 && chord.size() != 4)
        return false;

    // The set is ordered by pitch class, not from the chord's root, so each note is tried as the
    // bass. F major is {0, 5, 9}: from 0 the first gap is 5 and fails, from 5 the notes lie at 0,
    // 4 and 7 and pass.
    return std::any_of (chord.begin(), chord.end(),
                        [&] (int bass)
                        {
                            std::vector<int> above;
                            for (const int note : chord)
                                above.push_back (pc (note - bass));
                            std::sort (above.begin(), above.end());
                            // The bass itself is the 0 at the front. The gap from the top note
                            // back to the octave is not tested, so a diminished triad (0, 3, 6)
                            // passes too.
                            for (size_t i = 1; i < above.size(); ++i)
                                if (above[i] - above[i - 1] != 3 && above[i] - above[i - 1] != 4)
                                    return false;
                            return true;
                        });
}

struct ModulationTheoryTest : ::testing::Test
{
    // Declared before the section so that it is destroyed after it: the component is built on this
    // fixture's processor and selection.
    ModulationFixture fixture;
    std::unique_ptr<ModulationComponent> section;

    void SetUp() override
    {
        // Set before the component is built, so each test begins in C major whatever keys it goes
        // through later.
        fixture.setBrowseScale ("C Major scale");
        section = std::make_unique<ModulationComponent> (fixture.processor(), fixture.selection());
        section->setBounds (0, 0, 1292, 500);
    }
};

// Goes through 24 destination keys and, within each, steps through the seven degrees with the
// section's own button. No chord is added to the main track here, so the tonic carried into the
// progression row comes with the preview processor.
TEST_F (ModulationTheoryTest, DestinationRowsHoldTheDiatonicTriadsAndEachDegreeItsSupertonicAndDominant)
{
    auto& secondary = section->getSecondaryScale();
    fixture.setParameter (Plugin::ParameterIds::createModMode, 1.0f);

    for (int root = 0; root < 12; ++root)
        for (const bool minor : {false, true})
        {
            SCOPED_TRACE (scaleName (root, minor));
            const auto& steps = minor ? naturalMinorSteps : majorSteps;
            // A refused key would leave the rows of some other key to compare, so the test stops
            // here.
            ASSERT_TRUE (secondary.setDestinationKey (ModulationFixture::note (root), minor, false));

            EXPECT_EQ (rowPitchClasses (fixture.sections().getSecondaryScaleArrangement (3)),
                       diatonicTriads (root, steps));
            // The main track's C major tonic, carried by degree, is the destination's tonic.
            EXPECT_EQ (rowPitchClasses (fixture.sections().getProgressionArrangement (2)),
                       std::vector<PitchClasses> {stackedThirds (root, steps, 0, 3)});

            // The previous key's loop has clicked seven times, so the choice is put back to the
            // first degree.
            fixture.create().setSelectedSecScaleIndex (0);
            // The click sits in the loop's increment and so comes after the checks of each degree.
            for (int degree = 0; degree < 7; ++degree, Testing::click (secondary.getNextChordButton()))
            {
                SCOPED_TRACE (degree);
                ASSERT_EQ (secondary.getChosenIndex(), degree);

                // The chords on the second and the fifth degree of the same-type scale on the degree's note
                // (ii and V7 in major; in natural minor ii dim and the minor v7, as the sections define them).
                const int target = degreeNote (root, steps, degree);
                EXPECT_EQ (rowPitchClasses (fixture.sections().getSecondaryScaleArrangement (2)),
                           std::vector<PitchClasses> {stackedThirds (target, steps, 1, 3)});
                EXPECT_EQ (rowPitchClasses (fixture.sections().getSecondaryScaleArrangement (1)),
                           std::vector<PitchClasses> {stackedThirds (target, steps, 4, 4)});
            }
        }
}

// Turns the pages with the next button and checks the pathway row on each. Chords on the way need
// only be stacked in thirds, while the last one must also lie in the destination scale.
TEST_F (ModulationTheoryTest, EveryPathwayPageEndsInTheDestinationAndHoldsOnlyTriadsAndSevenths)
{
    auto& progression = section->getProgression();
    auto& stepper = progression.getPageStepper();

    for (int root = 0; root < 12; ++root)
        for (const bool minor : {false, true})
        {
            SCOPED_TRACE (scaleName (root, minor));
            const auto& steps = minor ? naturalMinorSteps : majorSteps;
            ASSERT_TRUE (progression.setDestinationKey (ModulationFixture::note (root), minor, false));

            for (int page = 1; page <= stepper.getPageCount(); ++page)
            {
                SCOPED_TRACE (page);
                // On the first pass this also checks that a new destination returns to page 1,
                // since the key before it left the stepper at its end.
                EXPECT_EQ (stepper.getCurrentPage(), page);
                const auto chords = rowPitchClasses (fixture.sections().getProgressionArrangement (1));
                // An assertion, not an expectation, because chords.back() below needs at least one
                // chord.
                ASSERT_FALSE (chords.empty());

                for (const auto& chord : chords)
                    EXPECT_TRUE (isStackedInThirds (chord)) << chord.size() << " notes";
                EXPECT_TRUE (liesIn (chords.back(), root, steps));
                Testing::click (stepper.getNextButton());
            }
        }
}

// Follows the Browse scale alone, with no destination key. All modes are built on the same root,
// so they differ in their notes: row 1 of C major is C Dorian and starts with {0, 3, 7}.
TEST_F (ModulationTheoryTest, ModalRowsHoldTheTriadsOfEveryModeOnTheRootTheOwnModeFirst)
{
    // Indexed by degree of the major scale, the same index that majorMode takes.
    const char* const majorModeNames[7] = {"Major", "Dorian", "Phrygian", "Lydian", "Mixolydian", "Minor", "Locrian"};
    auto& modal = section->getModalInterchange();

    for (int root = 0; root < 12; ++root)
        for (const bool minor : {false, true})
        {
            SCOPED_TRACE (scaleName (root, minor));
            fixture.setBrowseScale (scaleName (root, minor));

            // The modes of the family by degree, starting with the scale's own (minor is the sixth).
            const int ownDegree = minor ? 5 : 0;
            for (int row = 0; row < ModalInterchangeComponent::numModes; ++row)
            {
                SCOPED_TRACE (row);
                // For a minor scale the rows run through degrees 5, 6, 0, 1 and so on: Minor,
                // Locrian, Major, Dorian.
                const int degree = (ownDegree + row) % 7;
                EXPECT_EQ (modal.getModeCaption (row).getText(), majorModeNames[degree]);
                EXPECT_EQ (rowPitchClasses (fixture.sections().getModalInterchangeArrangement (row)),
                           diatonicTriads (root, majorMode (degree)));
            }
        }
}

// Drives the rows by selection: picking a chord of the first row fills the rows after it, and the
// loop picks each of the seven in turn.
TEST_F (ModulationTheoryTest, MediantRowsHoldTheScaleTriadsAndThenTheTriadsAThirdFromTheChosenChord)
{
    auto& mediants = section->getMediants();
    fixture.setParameter (Plugin::ParameterIds::createModMode, 3.0f);

    for (int root = 0; root < 12; ++root)
        for (const bool minor : {false, true})
        {
            SCOPED_TRACE (scaleName (root, minor));
            fixture.setBrowseScale (scaleName (root, minor));
            const auto& steps = minor ? naturalMinorSteps : majorSteps;
            const auto firstRow = fixture.sections().getMediantsArrangement (0);
            // Once this holds, the row has seven clips, so indexing it by degree below stays in
            // range.
            ASSERT_EQ (rowPitchClasses (firstRow), diatonicTriads (root, steps));

            for (int degree = 0; degree < 7; ++degree)
            {
                SCOPED_TRACE (degree);
                const auto chosen = ModulationFixture::clipsOf (firstRow)[(size_t) degree];
                const auto keys = ModulationFixture::notesOf (*chosen);
                // Cleared first, so the chosen chord is the whole selection when the section
                // reacts to it.
                fixture.selection()->clearSelection (true);
                fixture.selection()->addItem (chosen, true);

                const auto chord = ModulationFixture::pitchClassesOf (*chosen);
                const int r = degreeNote (root, steps, degree);
                // The triad on degree 6 of major and on degree 1 of natural minor is diminished. B
                // D F is {11, 2, 5}, while the major and minor triads on B have 6 as their fifth.
                if (chord != triad (r, false) && chord != triad (r, true))
                {
                    // A diminished triad has no mediants of its own kind to walk.
                    continue;
                }
                // Four roots, a major or minor third below and above, each minor first and then
                // major. From C that is Ab, A, Eb and E; the roots below zero are wrapped by pc.
                const std::vector<PitchClasses> expected {
                    triad (r - 4, true), triad (r - 4, false), triad (r - 3, true), triad (r - 3, false),
                    triad (r + 3, true), triad (r + 3, false), triad (r + 4, true), triad (r + 4, false)};
                EXPECT_EQ (rowPitchClasses (fixture.sections().getMediantsArrangement (1)), expected);
                EXPECT_EQ (rowPitchClasses (fixture.sections().getMediantsArrangement (4)).back(), chord);
                // The component has to show as many clips as the arrangement holds: four roots in
                // two kinds make eight.
                EXPECT_EQ (mediants.getCascadeRow (1).getTrackComponent()->getNumClips(), 8);
            }
        }
}

// Makes 48 passes, 24 triads under both voicing settings, each dropping a fresh chord on the first
// lane. Minimized movement changes keys but not pitch classes, so one expected list serves both
// settings.
TEST_F (ModulationTheoryTest, NeoRiemannianRowsHoldTheFiveTransformationsOfEveryMajorAndMinorTriad)
{
    auto& neo = section->getNeoRiemannian();
    auto& lane = neo.getRow (0).getLane();

    for (const bool minimize : {false, true})
        for (int root = 0; root < 12; ++root)
            for (const bool minor : {false, true})
            {
                SCOPED_TRACE (juce::String (rootNames[root]) + (minor ? " minor" : " major")
                              + (minimize ? ", minimized" : ", triads"));
                // Set before the drop, so the row is built under this setting from the start.
                fixture.setParameter (Plugin::ParameterIds::neoRiemannianMinimizeMovement, minimize ? 1.0f : 0.0f);
                const int third = minor ? 3 : 4;
                // The inner notes follow the triad's kind: C minor is 60, 63, 67 and B major 71,
                // 75, 78.
                const auto source = fixture.addMainChord ({60 + root, 60 + root + third, 60 + root + 7}, 1);
                lane.clipDropped (source, {40, 30}, {40.0f, 30.0f});

                // P, L, R, N, S: for major r the minor triads on r, r+4, r+9, r+5 and r+1; for minor r the
                // major triads on r, r+8, r+3, r+7 and r+11.
                const std::vector<PitchClasses> expected =
                    minor ? std::vector<PitchClasses> {triad (root, true),      triad (root, false),
                                                       triad (root + 8, false), triad (root + 3, false),
                                                       triad (root + 7, false), triad (root + 11, false)}
                          : std::vector<PitchClasses> {triad (root, false),    triad (root, true),
                                                       triad (root + 4, true), triad (root + 9, true),
                                                       triad (root + 5, true), triad (root + 1, true)};
                const auto row = fixture.sections().getNeoRiemannianArrangement (0);
                EXPECT_EQ (rowPitchClasses (row), expected);

                const auto clips = ModulationFixture::clipsOf (row);
                ASSERT_EQ (clips.size(), 6u);
                // The source takes step 0 and step 1 stays empty, so the transformation at index i
                // starts at step i + 1.
                EXPECT_EQ (fixture.stepOf (row, *clips[0]), 0);
                for (size_t i = 1; i < clips.size(); ++i)
                    EXPECT_EQ (fixture.stepOf (row, *clips[i]), (int) i + 1);
                EXPECT_EQ (neo.isSourceMinor (0), minor);

                // Removes this pass's source, so the next pass can put its own on beat 1 of the
                // main track.
                fixture.processor().getMainArrangement()->deleteClip (source->getUid(),
                                                                      Core::Sequencer::ActionContext::notifyOnly());
            }
}

} // namespace
} // namespace Quorel::UI::Layout
