/*
 * Renders the whole section with one tool showing and compares the picture with a stored image.
 * SetUp fixes the scale, a tool parameter and the size; each test then picks a tool, puts its rows
 * into a known state and compares last, because the picture captures whatever state the section
 * has at that moment.
 */
#include "ui/create/modulation/ModulationComponent.h"

#include "tests/support/ReferenceImage.h"
#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

// One picture per tool, with rows filled as a user would fill them, compared with the references
// kept beside this file.
namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;
namespace Ids = Plugin::ParameterIds;

/** Renders the component over the window background and compares it with the reference kept
    beside these tests; QUOREL_RENEW_REFERENCES=1 writes it instead (look at it before committing). */
::testing::AssertionResult matchesReference (juce::Component& component, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        // The inner scope destroys the Graphics before the image is handed on for comparison.
        juce::Graphics g (image);
        // Without this opaque fill, areas the component does not paint would stay transparent in
        // the picture.
        g.fillAll (juce::Colour (0xff1c1c1c));
        component.paintEntireComponent (g, true);
    }
    const auto file = juce::File (QUOREL_SOURCE_DIR).getChildFile ("tests/ui/create/modulation").getChildFile (name);
    return Quorel::Testing::matchesReferenceImage (image, file, "modulation-" + name);
}

struct ModulationSnapshotsTest : ::testing::Test
{
    ModulationFixture fixture;
    std::unique_ptr<ModulationComponent> section;

    void SetUp() override
    {
        fixture.setBrowseScale ("C Major scale");
        // Set explicitly so that the pictures do not depend on the parameter's default.
        fixture.setParameter (Ids::neoRiemannianMinimizeMovement, 0.0f);
        section = std::make_unique<ModulationComponent> (fixture.processor(), fixture.selection());
        section->setBounds (0, 0, 1160, 500);
    }

    void show (int tool) { fixture.setParameter (Ids::createModMode, (float) tool); }
};

TEST_F (ModulationSnapshotsTest, Progression)
{
    show (0);
    section->getProgression().setDestinationKey (ModulationFixture::note (7), false, false);
    EXPECT_TRUE (matchesReference (*section, "progression-reference.png"));
}

TEST_F (ModulationSnapshotsTest, SecondaryScale)
{
    show (1);
    section->getSecondaryScale().setDestinationKey (ModulationFixture::note (9), true, false);
    fixture.create().setSelectedSecScaleIndex (2);
    EXPECT_TRUE (matchesReference (*section, "secondary-scale-reference.png"));
}

TEST_F (ModulationSnapshotsTest, ModalInterchange)
{
    show (2);
    EXPECT_TRUE (matchesReference (*section, "modal-interchange-reference.png"));
}

TEST_F (ModulationSnapshotsTest, MediantsWithTheInstrumentPanelCollapsed)
{
    show (3);
    section->setTopOffset (52);
    // The height grows from 500 to 552 to make up for the offset of 52, so the shifted content
    // keeps its room.
    section->setBounds (0, 0, 1160, 552);
    const auto first = ModulationFixture::clipsOf (fixture.sections().getMediantsArrangement (0));
    // Selecting position 3 makes the choice in the first row, which fills the second. Clearing the
    // selection keeps that choice and lets the next chord be the sole selected item.
    fixture.selection()->addItem (first.at (3), true);
    fixture.selection()->clearSelection (true);
    // This lookup has to come after the first choice, because at(5) throws as long as the second
    // row is empty.
    fixture.selection()->addItem (ModulationFixture::clipsOf (fixture.sections().getMediantsArrangement (1)).at (5),
                                  true);
    // Cleared once more so that the picture shows the chosen chords without a live selection.
    fixture.selection()->clearSelection (true);
    EXPECT_TRUE (matchesReference (*section, "mediants-reference.png"));
}

TEST_F (ModulationSnapshotsTest, NeoRiemannian)
{
    show (4);
    auto& tool = section->getNeoRiemannian();
    // The drop handler is called directly, with the same point given in whole and in fractional
    // pixels. Each lane gets its own chord, and the two share the notes 60 and 64.
    tool.getRow (0).getLane().clipDropped (fixture.addMainChord ({60, 64, 67}, 1), {40, 30}, {40.0f, 30.0f});
    tool.getRow (1).getLane().clipDropped (fixture.addMainChord ({57, 60, 64}, 2), {40, 30}, {40.0f, 30.0f});
    EXPECT_TRUE (matchesReference (*section, "neo-riemannian-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Layout
