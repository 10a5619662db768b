/*
 * Covers the modal interchange tool, which shows a row of chords for each mode of the browse scale
 * and lets a voicing option set how many notes those chords have. A toggle click writes the
 * voicing parameter, the parameter sets the chord size, and the rows follow. A parameter change
 * from elsewhere enters this path halfway: it reaches the chord size but not the toggles of a tool
 * that is already built.
 */
#include "ui/create/modulation/ModalInterchangeComponent.h"

#include "state/Utils.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;
namespace Ids = Plugin::ParameterIds;

struct ModalInterchangeComponentTest : ::testing::Test
{
    ModulationFixture fixture;
    std::unique_ptr<ModalInterchangeComponent> tool;

    void SetUp() override
    {
        fixture.setBrowseScale ("C Major scale");
        tool = std::make_unique<ModalInterchangeComponent> (fixture.processor(), fixture.selection());
        tool->setBounds (0, 0, 1292, 456);
    }

    // Opacity of the text is how a label shows its state: about 0.9 when chosen and 0.45
    // otherwise.
    float labelAlpha (int index)
    {
        return tool->getVoicingLabel (index).findColour (juce::Label::textColourId).getFloatAlpha();
    }
    // The parameter value is a float, so it is rounded to get the option index.
    int voicing() { return juce::roundToInt (fixture.parameters().getValue (Ids::modIntVoicing)); }
};

TEST_F (ModalInterchangeComponentTest, AVoicingChoiceSetsTheParameterTheChordSizeOfEveryRowAndOneBrightLabel)
{
    ASSERT_TRUE (tool->getVoicingToggle (0).getToggleState());

    // Clicking the chosen option again keeps it chosen.
    for (const int choice : {3, 1, 1, 4, 0})
    {
        SCOPED_TRACE (choice);
        Testing::click (tool->getVoicingToggle (choice));

        EXPECT_EQ (voicing(), choice);
        // Option index and chord size differ by three: option 0 gives three notes and option 4
        // gives seven.
        EXPECT_EQ (fixture.create().getSelectedModalVoicing(), choice + 3);
        for (int index = 0; index < ModalInterchangeComponent::numVoicings; ++index)
        {
            // Exactly one toggle may be on. The second click on option 1 checks this for a button
            // that is already on, which must not switch itself off.
            EXPECT_EQ (tool->getVoicingToggle (index).getToggleState(), index == choice) << index;
            EXPECT_NEAR (labelAlpha (index), index == choice ? 0.9f : 0.45f, 0.01f) << index;
        }
        for (int mode = 0; mode < ModalInterchangeComponent::numModes; ++mode)
            for (const auto& clip :
                 ModulationFixture::clipsOf (fixture.sections().getModalInterchangeArrangement (mode)))
                EXPECT_EQ (ModulationFixture::pitchClassesOf (*clip).size(), (size_t) choice + 3) << mode;
    }
}

TEST_F (ModalInterchangeComponentTest, TheParameterFromElsewhereSetsTheVoicingButNotTheToggles)
{
    // Option 2 means a chord size of 2 + 3 = 5, while toggle 0 stays on because nothing clicked
    // it.
    fixture.setParameter (Ids::modIntVoicing, 2.0f);

    EXPECT_EQ (fixture.create().getSelectedModalVoicing(), 5);
    EXPECT_TRUE (tool->getVoicingToggle (0).getToggleState());

    // A tool built now shows the stored choice.
    ModalInterchangeComponent rebuilt (fixture.processor(), fixture.selection());
    EXPECT_TRUE (rebuilt.getVoicingToggle (2).getToggleState());
    EXPECT_NEAR (rebuilt.getVoicingLabel (2).findColour (juce::Label::textColourId).getFloatAlpha(), 0.9f, 0.01f);
}

TEST_F (ModalInterchangeComponentTest, TheCaptionsNameTheModesOfTheBrowseScaleItsOwnFirst)
{
    // Both lists are the same cycle of seven names, entered at the scale's own mode: the second
    // starts at Minor, goes on to Locrian and Major, then wraps to Dorian.
    const std::pair<const char*, std::array<const char*, 7>> scales[] = {
        {"D Dorian mode", {"Dorian", "Phrygian", "Lydian", "Mixolydian", "Minor", "Locrian", "Major"}},
        {"A Minor scale", {"Minor", "Locrian", "Major", "Dorian", "Phrygian", "Lydian", "Mixolydian"}}};

    for (const auto& [name, captions] : scales)
    {
        SCOPED_TRACE (name);
        // The tool already exists here, so its captions and rows have to follow the change of
        // scale.
        fixture.setBrowseScale (name);
        for (int mode = 0; mode < ModalInterchangeComponent::numModes; ++mode)
        {
            EXPECT_EQ (tool->getModeCaption (mode).getText(), captions[(size_t) mode]) << mode;
            EXPECT_EQ (tool->getRow (mode).getTrackComponent()->getNumClips(), 7) << mode;
        }
    }

    // A family of fewer than seven modes leaves the lower captions empty.
    bool shortFamilyFound = false;
    for (const auto& scale : Core::MusicTheory::ScalesData::loadBuiltIn().getScales())
    {
        // Scales with no names are passed over, as are those with seven or more, which would leave
        // no caption empty.
        const auto names = State::Utils::getModalInterchangeScaleNames (scale);
        if (names.empty() || names.size() >= 7)
            continue;
        SCOPED_TRACE (scale->getName());
        // The handler is called directly, so the scale reaches the tool without being made the
        // browse scale.
        tool->selectedScaleChanged (scale);
        // With four names, for example, captions 0 to 3 must have text and captions 4 to 6 must be
        // empty.
        for (int mode = 0; mode < ModalInterchangeComponent::numModes; ++mode)
            EXPECT_EQ (tool->getModeCaption (mode).getText().isEmpty(), mode >= (int) names.size()) << mode;
        shortFamilyFound = true;
        break;
    }
    // Without this check the test would pass without having compared anything if no built-in scale
    // had a short family.
    EXPECT_TRUE (shortFamilyFound);
}

} // namespace
} // namespace Quorel::UI::Layout
