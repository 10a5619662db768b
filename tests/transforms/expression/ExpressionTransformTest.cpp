/*
 * Checks what pattern transforms share regardless of how they render: choosing a set from the
 * library, publishing parameters, accepting or refusing a group of notes, scaling time, blending
 * velocities and restoring from a document. The tests go through EventKind, a minimal renderer. A
 * group enters at renderPattern, which either refuses it or hands the set, the chord and the speed
 * factor to renderEvents, where EventKind records them. Those records stay in the object between
 * calls, so a test can refuse several groups in a row and then read one counter.
 */
#include "tests/transforms/PatternTransformsFixture.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/expression/ExpressionTransform.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Expression::ExpressionTransform;

/** Plays every event on the group's first note and counts its calls. */
class EventKind : public ExpressionTransform
{
public:
    using ExpressionTransform::ExpressionTransform;

    std::type_index getTypeInfo() const override { return typeid (EventKind); }
    std::string_view getTypeName() const override { return TypeNames::performances; }

    bool renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>& chord,
                       double factor) override
    {
        ++calls;
        lastChord = chord;
        lastFactor = factor;
        // Copied by value because the clear below destroys the original. There is no check for an
        // empty group here: renderPattern has to refuse one before this point, as the refusal test
        // confirms.
        const auto source = notes.front();
        notes.clear();

        for (const auto& event : set->events)
        {
            auto note = source;
            // Start and length go through the same conversion, so a higher factor shortens the
            // gaps and the notes alike. Key, velocity and chord stay those of the copied note.
            note.start = toSequencerTicks (event.start, *set, factor);
            note.length = toSequencerTicks (event.length, *set, factor);
            notes.push_back (note);
        }

        return true;
    }

    int calls = 0;
    std::shared_ptr<Chord> lastChord;
    double lastFactor = 0.0;
};

class ExpressionTransformTest : public PatternTransformsFixture
{
protected:
    std::shared_ptr<Chord> c = chordOf ({60, 64, 67});
    std::shared_ptr<Chord> g = chordOf ({67, 71, 74});

    static std::vector<std::string> parameterIds (const Transform& transform)
    {
        std::vector<std::string> ids;

        // Keeps the order of the records, since the tests use positions in this list as indices
        // into getParameters() too.
        for (const auto& record : transform.getParameterRecords())
            ids.push_back (record->id.toStdString());

        return ids;
    }
};

TEST_F (ExpressionTransformTest, AKnownPatternPublishesItsChoicesAndNamesItsCategory)
{
    const auto kind = makeFor<EventKind> ("Rising Answer");

    EXPECT_EQ (kind->getPatternName(), "Rising Answer");
    EXPECT_EQ (kind->getMotionName(), "Phrases");
    // The default of -1 is no valid category, so a missing property cannot pass for a stored one.
    EXPECT_EQ (kind->getProperties().get<int> (ExpressionTransform::expressionTypeKey, -1), 1);

    const auto ids = parameterIds (*kind);
    // Has to stop the test when it fails: with fewer than two ids the unsigned size() - 2 would
    // wrap round to a huge index.
    ASSERT_GE (ids.size(), 2u);
    EXPECT_EQ (ids[ids.size() - 2], "pattern");
    EXPECT_EQ (ids.back(), "resolution");

    // The pattern choice lists the whole library in walk order, keyed by uuid.
    const auto& patternChoice = kind->getParameters()[ids.size() - 2]->getParamData();
    const auto all = expressionSets.getAllExpressions();
    // Equal sizes are required before the walk, because the loop advances the choice iterator
    // without testing for its end.
    ASSERT_EQ (patternChoice.uuidChoices.size(), all.size());
    auto choice = patternChoice.uuidChoices.begin();

    for (const auto& set : all)
    {
        EXPECT_EQ (choice->second, set->name);
        EXPECT_EQ (juce::Uuid (choice->first.data()), set->uuid);
        ++choice;
    }

    EXPECT_EQ (juce::Uuid (patternChoice.currentBigValue.data()), pattern ("Rising Answer")->uuid);
    // Five choices match the indices 0 to 4 that have a speed of their own; other indices fall
    // back to factor 1.
    EXPECT_EQ (kind->getParameters().back()->getParamData().uuidChoices.size(), 5u);
}

TEST_F (ExpressionTransformTest, WithoutAPatternInTheLibraryNothingRendersAndTheNamesReportAnError)
{
    // The plain timing modifier gives the baseline, so the counts below show only what a pattern
    // adds and survive a change in the number of timing parameters.
    const auto timingParameters = make<Transforms::Modifiers::Timing>()->getParameters().size();

    // The library finds nothing for the null uuid nor for a uuid it lacks; neither stands in for
    // its first set.
    for (const auto& uuid : {juce::Uuid::null(), juce::Uuid()})
    {
        SCOPED_TRACE (uuid.toDashedString());
        const auto kind = makeFor<EventKind> (uuid);
        auto notes = chordNotes (c, {60, 64, 67}, 0, 3840);

        EXPECT_FALSE (kind->renderPattern (notes));
        EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));
        EXPECT_EQ (kind->calls, 0);
        EXPECT_EQ (kind->getPatternName(), "ERROR");
        EXPECT_EQ (kind->getMotionName(), "ERROR");
        EXPECT_FALSE (kind->getProperties().contains (ExpressionTransform::expressionTypeKey));
        // A uuid the library lacks is still stored and still brings the pattern and resolution
        // parameters, whereas the null uuid stores nothing and adds none. Neither yields a
        // category, since that needs the set itself.
        EXPECT_EQ (kind->getProperties().contains (ExpressionTransform::patternKey), !uuid.isNull());
        EXPECT_EQ (kind->getParameters().size(), timingParameters + (uuid.isNull() ? 0 : 2));
    }
}

TEST_F (ExpressionTransformTest, TheResolutionSetsTheSpeedAndTheCycle)
{
    struct Case
    {
        // The cycle is 3840 divided by the factor: 3840 / 0.75 = 5120 for index 1 and 3840 / 1.5 =
        // 2560 for index 3. Indices 5 and -1 lie outside the choices and act like index 2.
        int index;
        double factor;
        double cycle;
    };

    const Case cases[] = {{0, 0.5, 7680}, {1, 0.75, 5120}, {2, 1.0, 3840}, {3, 1.5, 2560},
                          {4, 2.0, 1920}, {5, 1.0, 3840},  {-1, 1.0, 3840}};
    const auto kind = makeFor<EventKind> ("Rising Answer");

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.index);
        // The same transform serves all cases, so both the cycle and the next rendering must pick
        // up a changed property without a new initialise().
        kind->getProperties().set<int> (ExpressionTransform::resolutionKey, testCase.index, ActionContext::allClear());
        EXPECT_EQ (ExpressionTransform::getResolutionFactor (testCase.index), testCase.factor);
        EXPECT_EQ (kind->getResolution(), testCase.cycle);

        // The length of -1 does not matter, as each rendered note takes its length from its event.
        auto notes = chordNotes (c, {60, 64, 67}, 0, -1);
        ASSERT_TRUE (kind->renderPattern (notes));
        EXPECT_EQ (kind->lastFactor, testCase.factor);
        // Event 1 of "Rising Answer" starts at a half quarter of the set's ticks.
        EXPECT_DOUBLE_EQ (notes[1].start, 480.0 / testCase.factor);
    }
}

TEST_F (ExpressionTransformTest, AGroupOfTwoChordsIsRefused)
{
    const auto kind = makeFor<EventKind> ("Rising Answer");

    // Two notes of one chord and one of another: a single foreign note is enough for refusal, even
    // though the keys together form the plain C triad.
    auto mixed = chordNotes (c, {60, 64}, 0, 3840);
    const auto other = chordNotes (g, {67}, 0, 3840);
    mixed.insert (mixed.end(), other.begin(), other.end());
    EXPECT_FALSE (kind->renderPattern (mixed));

    auto unlinked = chordNotes (c, {60, 64, 67}, 0, 3840);
    // A note without any chord counts as a mismatch as well, although its neighbours agree.
    unlinked[2].chord.reset();
    EXPECT_FALSE (kind->renderPattern (unlinked));

    std::vector<TransformedNote> none;
    EXPECT_FALSE (kind->renderPattern (none));
    // Checked after all three refusals, so it proves that none of them got as far as renderEvents.
    EXPECT_EQ (kind->calls, 0);

    auto one = chordNotes (c, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (kind->renderPattern (one));
    // Compares pointers: the renderer must receive the very chord object the notes are linked to,
    // not an equal copy.
    EXPECT_EQ (kind->lastChord, c);
}

TEST_F (ExpressionTransformTest, CategoriesAndVelocitiesFollowTheSharedRules)
{
    EXPECT_EQ (ExpressionTransform::getExpressionTypeIndex (pattern ("Folk Strum")), 6);
    EXPECT_EQ (ExpressionTransform::getExpressionTypeIndex (pattern ("Ballad Arpeggio")), 0);
    EXPECT_EQ (ExpressionTransform::getExpressionTypeIndex ({}), 7);
    // A copy, so that changing the category leaves the set in the fixture's library as it was.
    auto uncategorised = *pattern ("Folk Strum");
    uncategorised.category = "Chords";
    EXPECT_EQ (ExpressionTransform::getExpressionTypeIndex (std::make_shared<Data::ExpressionSet> (uncategorised)), 7);

    struct Case
    {
        double event, reference;
        int velocity;
    };

    // The mean of the two, held within 38..114.
    const Case cases[] = {{100, 80, 90}, {127, 127, 114}, {0, 0, 38}, {200, -50, 64}, {64, 63, 64}};

    for (const auto& testCase : cases)
    {
        // The plain mean of 200 and -50 would be 75. The expected 64 comes from limiting each
        // input to 0..127 first: (127 + 0) / 2 = 63.5, rounded up. The last case rounds the same
        // way.
        SCOPED_TRACE (testCase.event);
        EXPECT_EQ (ExpressionTransform::blendVelocity (testCase.event, testCase.reference), testCase.velocity);
    }
}

TEST_F (ExpressionTransformTest, ADocumentRestoresThePatternAndTheParametersFollowInitialisation)
{
    const auto source = makeFor<EventKind> ("Lullaby Line");
    source->getProperties().set<int> (ExpressionTransform::resolutionKey, 3, ActionContext::allClear());
    const auto document = source->serialize();

    // Starts on the null uuid, so the pattern, category and resolution found later can only have
    // come from the document.
    EventKind copy (99, project, undoManager, true, juce::Uuid::null());
    const auto before = copy.getParameters().size();

    // Deserialising may hand back a second step to be run afterwards; the result can be empty and
    // is tested before the call.
    if (auto link = copy.deserialize (document))
        link();

    EXPECT_EQ (copy.getPattern(), pattern ("Lullaby Line")->uuid);
    EXPECT_EQ (copy.getProperties().get<int> (ExpressionTransform::resolutionKey, -1), 3);
    EXPECT_EQ (copy.getProperties().get<int> (ExpressionTransform::expressionTypeKey, -1), 4);
    // The properties are back, but the parameter list still has the size it had without a pattern.
    // Only initialise() adds the two pattern parameters, so it must come after the document has
    // been read.
    EXPECT_EQ (copy.getParameters().size(), before);

    copy.initialise();
    EXPECT_EQ (copy.getParameters().size(), before + 2);
    // Resolution index 3 has the factor 1.5, and 3840 / 1.5 = 2560.
    EXPECT_EQ (copy.getResolution(), 2560);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
