/*
 * Renders chord diagrams into images without a window and checks single pixels, and also steps
 * through the positions by pressing the selector. The helpers at the top repeat the chart's layout
 * for a width of 100 pixels, so a change to that layout must be made here as well.
 */
#include "ui/instrument/GuitarChordComponent.h"

#include "tests/ui/instrument/InstrumentTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Testing
{
using Components::GuitarChordComponent;
using Core::Data::ChordPositionData;

namespace
{
// Builds one chord position with a value per string. A fret of -1 is a string that is not played,
// and 0 is an open one.
std::shared_ptr<ChordPositionData> shape (std::vector<int> frets, std::vector<int> fingers, std::vector<int> barres,
                                          int startFret)
{
    auto position = std::make_shared<ChordPositionData>();
    position->frets = std::move (frets);
    // Copied here and moved on the next line; the other way round this list would be empty.
    position->fingers = fingers;
    position->openFingers = std::move (fingers);
    position->barres = std::move (barres);
    position->startFret = startFret;
    return position;
}

const auto instrument = std::make_shared<const Core::Data::InstrumentData>();
const std::vector<int> noBarre (6, -1);

struct Diagram
{
    // The 4 is the chord number that the chart hands back with each change of position.
    explicit Diagram (GuitarChordComponent::Positions positions, int width = 100, int height = 160) :
        chart (instrument, std::move (positions), "C Major", 4)
    {
        chart.setBounds (0, 0, width, height);
    }

    juce::Image render() { return chart.createComponentSnapshot (chart.getLocalBounds()); }

    GuitarChordComponent chart;
};

/** Grid geometry of a 100-pixel chart. */
constexpr float d = 100.0f / 7.0f;
constexpr float gridTop = 29.0f + d;
// Four rows share the width left by the margins and five one-pixel lines: (100 - 28.6 - 5) / 4 is
// about 16.6. The strings do the same with six lines and five gaps, about 13.1 each.
constexpr float fretSpacing = (100.0f - 2.0f * d - 5.0f) / 4.0f;
constexpr float stringSpacing = (100.0f - 2.0f * d - 6.0f) / 5.0f;
// Rows count from 0, so row 1 has its centre near y = 70.2.
float rowCentre (int row) { return gridTop + (float) row * (fretSpacing + 1.0f) + 1.0f + fretSpacing / 2.0f; }
float columnCentre (int string) { return d + (float) string * (stringSpacing + 1.0f) + 0.5f; }
/** Probed beside the centre, clear of the finger number. */
bool isDot (const juce::Image& image, float x, float y)
{
    // A red value above 120 counts as a dot, so the nut's grey of 85 does not. The probe sits
    // about 4 pixels right of the given point.
    return image.getPixelAt (juce::roundToInt (x + 0.25f * fretSpacing), juce::roundToInt (y)).getRed() > 120;
}
} // namespace

TEST (GuitarChordComponent, SelectorStepsThroughThePositionsAndReports)
{
    Diagram diagram ({shape ({-1, 3, 2, 0, 1, 0}, {-1, 3, 2, -1, 1, -1}, noBarre, 1),
                      shape ({3, 3, 5, 5, 5, 3}, {1, 1, 2, 3, 4, 1}, std::vector<int> (6, 3), 3),
                      shape ({-1, -1, 10, 9, 8, 8}, {-1, -1, 4, 3, 1, 1}, noBarre, 7)});
    std::vector<std::pair<int, int>> reported;
    diagram.chart.onPositionChanged = [&reported] (int position, int chord)
    { reported.emplace_back (position, chord); };

    auto& selector = diagram.chart.getSelector();
    for (int i = 0; i < 3; ++i)
        selector.mouseDown (mouseAt (selector, {5, 5}));

    // Three presses on three positions go to 1, to 2 and back round to 0.
    EXPECT_EQ (reported, (std::vector<std::pair<int, int>> {{1, 4}, {2, 4}, {0, 4}}));
    EXPECT_EQ (selector.getIndex(), 0);
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (17, 128, 66, 28));
}

TEST (GuitarChordComponent, BarreIsOneCapsuleWithDotsForTheOtherStrings)
{
    Diagram diagram ({shape ({3, 5, 5, 4, 3, 3}, {1, 3, 4, 2, 1, 1}, std::vector<int> (6, 3), 2)});
    const auto image = diagram.render();

    // The capsule spans row 1 from the first to the last string, also between the strings.
    for (const auto string : {0, 1, 2, 3, 4, 5})
        EXPECT_TRUE (
            isDot (image, columnCentre (string) + 0.4f * stringSpacing * (string < 5 ? 1.0f : 0.0f), rowCentre (1)))
            << string;
    // The row is the fret less the start fret: 5 - 2 = 3 for strings 1 and 2, and 4 - 2 = 2 for
    // string 3. String 0 has only the barre, hence no dot in row 2.
    EXPECT_TRUE (isDot (image, columnCentre (1), rowCentre (3)));
    EXPECT_TRUE (isDot (image, columnCentre (2), rowCentre (3)));
    EXPECT_TRUE (isDot (image, columnCentre (3), rowCentre (2)));
    EXPECT_FALSE (isDot (image, columnCentre (0), rowCentre (2)));
}

TEST (GuitarChordComponent, BaseFretNumberReplacesTheNut)
{
    const auto nutPixel = [] (int startFret)
    {
        Diagram diagram ({shape ({-1, 7, 6, 4, 5, 4}, {-1, 4, 3, 1, 2, 1}, noBarre, startFret)});
        // With d about 14.3 this is y = 43, at half the width of the chart.
        return diagram.render().getPixelAt (50, juce::roundToInt (29.0f + 0.9f * d + 1.0f));
    };
    EXPECT_EQ (nutPixel (1), juce::Colour::fromRGB (85, 85, 85));
    EXPECT_NE (nutPixel (4), juce::Colour::fromRGB (85, 85, 85));

    Diagram fourth ({shape ({-1, 7, 6, 4, 5, 4}, {-1, 4, 3, 1, 2, 1}, noBarre, 4)});
    const auto image = fourth.render();
    // Searches the strip left of the first string, x from 0 to 13 beside the first row, where any
    // pixel that is not transparent must come from the number.
    bool numberDrawn = false;
    for (int x = 0; x < (int) d; ++x)
        for (int y = (int) gridTop - 2; y < (int) (gridTop + fretSpacing + 2); ++y)
            numberDrawn |= image.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (numberDrawn) << "the 4 left of the first row";
    EXPECT_TRUE (isDot (image, columnCentre (1), rowCentre (3))) << "fret 7 in the last row";
}

TEST (GuitarChordComponent, PillColourFollowsTheScaleFit)
{
    // Pairs each fit level with the exact colour expected at a fixed point in the pill.
    const std::pair<int, std::uint32_t> rows[] = {{0, 0xFF2569C3}, {1, 0xFF607694}, {2, 0xFF605F5F}, {3, 0xFFFF0000}};
    for (const auto& [level, colour] : rows)
    {
        SCOPED_TRACE (level);
        Diagram diagram ({shape ({0, 0, 0, 0, 0, 0}, {}, noBarre, 1)});
        diagram.chart.setScaleFit (level);
        EXPECT_EQ (diagram.render().getPixelAt (76, 10).getARGB(), colour);
    }
}

TEST (GuitarChordComponent, NothingToDrawDoesNotCrash)
{
    Diagram none ({});
    none.render();
    none.chart.getSelector().mouseDown (mouseAt (none.chart.getSelector(), {5, 5}));
    EXPECT_EQ (none.chart.getPositionIndex(), 0) << "no positions: the step stays at 0";

    Diagram outOfRange ({shape ({0, 0, 0, 0, 0, 0}, {}, noBarre, 1)});
    // One index past the end and one before the start. The test passes if both render without
    // crashing.
    outOfRange.chart.setPositionIndex (5);
    outOfRange.render();
    outOfRange.chart.setPositionIndex (-1);
    outOfRange.render();

    Diagram flat ({shape ({0, 0, 0, 0, 0, 0}, {}, noBarre, 1)}, 100, 5);
    const auto image = flat.render();
    EXPECT_EQ (image.getPixelAt (10, 2).getAlpha(), 0) << "under 6 pixels high nothing is drawn";

    // Lists shorter than six strings, some of them empty, must not be read beyond their end.
    Diagram shortVectors ({shape ({1}, {}, {}, 1)});
    shortVectors.render();
}

} // namespace Quorel::UI::Testing
