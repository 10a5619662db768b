/*
 * Draws a chord chart under a name pill and lets a selector step through the chord's fingerings.
 * Painting first derives a ChartLayout from the component's width and the current fingering, then
 * draws grid, nut or fret number, barres and single dots in that order, so the dots cover the
 * lines. The drawing helpers share the graphics context and partly rely on the colour an earlier
 * one left. A step changes the index, reports it through onPositionChanged and repaints.
 */
#include "ui/instrument/GuitarChordComponent.h"

#include "ui/style/Fonts.h"

#include <algorithm>

namespace Quorel::UI::Components
{

namespace
{
const juce::Colour gridColour = juce::Colour::fromRGB (85, 85, 85);
const juce::Colour dotColour = juce::Colour::fromRGB (138, 138, 138);
constexpr int selectorWidth = 66;
constexpr int selectorHeight = 28;
constexpr float nameHeight = 29.0f;
constexpr int minimumHeight = 6;

/** Finger numbers are 1 and up; none is stored as -1 (or 0 in some tables). */
juce::String fingerText (const std::vector<int>& fingers, size_t string)
{
    return string < fingers.size() && fingers[string] > 0 ? juce::String (fingers[string]) : juce::String();
}

/** Where a chart's strings, frets and dots go within the component. */
struct ChartLayout
{
    // Held by reference, so the layout must not outlive the fingering it was made from.
    const Core::Data::ChordPositionData& shape;
    int frets = 0, strings = 0;
    /** The component's bounds and the unit the chart is laid out in. */
    float x = 0.0f, y = 0.0f, w = 0.0f, d = 0.0f;
    /** The grid's side, origin, fret and string spacing, and a dot's radius. */
    float inner = 0.0f, gx = 0.0f, gy = 0.0f, fs = 0.0f, ss = 0.0f, r = 0.0f;

    // The divisions need at least one fret and two strings, which paint checks beforehand. At
    // width 140 with 4 frets and 6 strings, d is 20, the grid side 100 and its top 29 + 20 = 49.
    // The spacing leaves room for lines one unit thick: fs is (100 - 5) / 4 = 23.75 and ss is (100
    // - 6) / 5 = 18.8.
    ChartLayout (const Core::Data::ChordPositionData& position, int fretCount, int stringCount,
                 juce::Rectangle<float> bounds) :
        shape (position),
        frets (fretCount), strings (stringCount), x (bounds.getX()), y (bounds.getY()), w (bounds.getWidth()),
        d (w / 7.0f), inner (juce::jmax (w - 2.0f * d, 0.0f)), gx (x + d), gy (y + nameHeight + d),
        fs ((inner - (float) (frets + 1)) / (float) frets), ss ((inner - (float) strings) / (float) (strings - 1)),
        r (0.35f * fs)
    {
    }

    size_t count() const { return (size_t) strings; }
    int baseFret() const { return shape.startFret; }
    float column (int string) const { return gx + (float) string * (ss + 1.0f) + 0.5f; }
    // Middle of a fret's space, counted from the chart's first fret. With the sizes above and a
    // chart starting at fret 5, fret 7 lies at 49 + 2 * 24.75 + 1 + 11.875 = 111.375.
    float row (int fret) const { return gy + (float) (fret - baseFret()) * (fs + 1.0f) + 1.0f + fs / 2.0f; }
    // A string missing from the table reads as -1, which drawStrings shows as muted.
    int fretOf (size_t string) const { return string < shape.frets.size() ? shape.frets[string] : -1; }
    int barreOf (size_t string) const { return string < shape.barres.size() ? shape.barres[string] : -1; }

    bool isBarreFret (int fret) const
    {
        return std::find (shape.barres.begin(), shape.barres.end(), fret) != shape.barres.end();
    }

    juce::Rectangle<float> dotAt (int string, int fret) const
    {
        return {column (string) - r, row (fret) - r, 2.0f * r, 2.0f * r};
    }
};

/** Draws the finger numbers on the dots. */
struct FingerPainter
{
    const std::vector<int>& fingers;
    juce::Font font;

    void draw (juce::Graphics& g, size_t string, juce::Rectangle<float> box) const
    {
        // Leaves the context black, so callers must set dotColour again before the next dot.
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (fingerText (fingers, string), box, juce::Justification::centred, true);
    }
};

void drawGrid (juce::Graphics& g, const ChartLayout& chart)
{
    g.setColour (gridColour);
    // Four frets need five lines; the last starts 4 * 24.75 = 99 below the first and closes a grid
    // side of 100.
    for (int i = 0; i <= chart.frets; ++i)
        g.drawRect (juce::Rectangle<float> (chart.gx, chart.gy + (float) i * (chart.fs + 1.0f), chart.inner, 1.0f),
                    1.0f);
    for (int j = 0; j < chart.strings; ++j)
        g.drawRect (juce::Rectangle<float> (chart.gx + (float) j * (chart.ss + 1.0f), chart.gy, 1.0f, chart.inner),
                    1.0f);
}

/** The nut for a chart from the first fret, else the number of its first fret beside the grid. */
void drawNutOrBaseFret (juce::Graphics& g, const ChartLayout& chart)
{
    const auto x = chart.x, y = chart.y, w = chart.w, d = chart.d;

    // The nut sets no colour of its own and takes the grid colour, so drawGrid has to run first.
    if (chart.baseFret() == 1)
    {
        // At most 3 thick, and thinner once d passes about 41.7: d = 43 gives 78 - 77.4 = 0.6.
        const auto t = juce::jmin (juce::jmax (78.0f - 1.8f * d, 0.0f), 3.0f);
        g.fillRoundedRectangle (x + 0.95f * d, y + nameHeight + 0.9f * d, juce::jmax (w - 1.9f * d, 0.0f), t, t / 4.0f);
    }
    else
    {
        const auto e = chart.fretOf (0) == 1 ? 1.0f : 0.0f;
        g.setColour (gridColour.brighter (0.25f));
        g.setFont (g.getCurrentFont().withHeight (d / 1.1f));
        g.drawText (juce::String (chart.baseFret()),
                    juce::Rectangle<float> (x - 3.0f, chart.gy + 1.0f, juce::jmin (w, 0.95f * d - e),
                                            juce::jmin (juce::jmax (77.0f - d, 0.0f), chart.fs)),
                    juce::Justification::centredRight, true);
    }
}

/** A barre joins the dots of its fret from the string it starts on; dots of that fret before it
    stay single.
*/
void drawBarres (juce::Graphics& g, const ChartLayout& chart, const FingerPainter& fingers)
{
    const auto count = chart.count();
    const auto r = chart.r;

    for (size_t k = 0; k < count; ++k)
    {
        const auto v = chart.barreOf (k);
        if (v == -1 || v == 0)
            continue;
        // A barre on a fret that no string uses draws nothing.
        bool fretted = false;
        for (size_t u = 0; u < count; ++u)
            fretted |= chart.fretOf (u) == v;
        if (!fretted)
            continue;

        std::vector<std::pair<size_t, juce::Rectangle<float>>> barre, loose;
        bool inside = false;
        for (size_t u = 0; u < count; ++u)
        {
            // Stays true from the first string with a barre entry onwards. With barres {-1, 1, 1,
            // 1, 1, 1} and frets {1, 1, 3, 3, 3, 1}, string 0 is loose, and the bar runs from
            // string 1 to string 5.
            inside |= chart.barreOf (u) != -1;
            if (chart.fretOf (u) != v)
                continue;
            (inside ? barre : loose).emplace_back (u, chart.dotAt ((int) u, v));
        }

        if (!barre.empty())
        {
            g.setColour (dotColour);
            // The union of the first and last dots also covers the strings between them; finger
            // numbers go on the two ends.
            g.fillRoundedRectangle (barre.front().second.getUnion (barre.back().second), r);
            fingers.draw (g, barre.front().first, barre.front().second);
            if (barre.size() > 1)
                fingers.draw (g, barre.back().first, barre.back().second);
        }
        for (const auto& [string, dot] : loose)
        {
            g.setColour (dotColour);
            g.fillRoundedRectangle (dot, r);
            fingers.draw (g, string, dot);
        }
    }
}

/** Above the grid a cross for a muted string and a ring for an open one; on it the dots of the
    fretted strings outside the barres.
*/
void drawStrings (juce::Graphics& g, const ChartLayout& chart, const FingerPainter& fingers)
{
    const auto gy = chart.gy, fs = chart.fs;

    for (size_t u = 0; u < chart.count(); ++u)
    {
        const auto cx = chart.column ((int) u);
        const auto fret = chart.fretOf (u);
        // Set again for each string, because drawing a finger number changes the colour.
        g.setColour (dotColour);
        if (fret == -1)
        {
            // The cross is half a string space wide and ends 6 above the grid, level with the
            // bottom of an open string's ring.
            const auto s = chart.ss / 2.0f;
            g.drawLine (cx - s / 2.0f, gy - 6.0f - s, cx + s / 2.0f, gy - 6.0f, 2.0f);
            g.drawLine (cx + s / 2.0f, gy - 6.0f - s, cx - s / 2.0f, gy - 6.0f, 2.0f);
        }
        else if (fret == 0)
            g.drawEllipse (cx - 0.175f * fs, gy - 6.0f - 0.35f * fs, 0.35f * fs, 0.35f * fs, 2.0f);
        else if (fret - chart.baseFret() < chart.frets && fret >= chart.baseFret() && !chart.isBarreFret (fret))
        {
            // Reached for frets inside the chart's window, such as 5 to 8 for a chart of 4 frets
            // starting at 5. Frets with a barre are left to drawBarres, which also draws their
            // loose dots.
            const auto dot = chart.dotAt ((int) u, fret);
            g.fillEllipse (dot);
            fingers.draw (g, u, dot);
        }
    }
}
} // namespace

GuitarChordComponent::GuitarChordComponent (InstrumentPtr chart, Positions fingerings, const juce::String& name,
                                            int index) :
    instrument (std::move (chart)),
    positions (std::move (fingerings)), chordName (name), chordIndex (index)
{
    label.setText (chordName, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    addAndMakeVisible (label);

    selector.setIndex (0);
    selector.onStep = [this] { return stepPosition(); };
    addAndMakeVisible (selector);
}

void GuitarChordComponent::setPositionIndex (int index)
{
    // Does not call onPositionChanged, unlike a step by the user. The index is not checked here;
    // paint draws no chart for one out of range.
    positionIndex = index;
    selector.setIndex (index);
    repaint();
}

void GuitarChordComponent::setScaleFit (int level) { scaleFit = level; }

int GuitarChordComponent::stepPosition()
{
    // Wraps to the first fingering: three of them go 0, 1, 2, 0. An empty list stays at 0. The
    // index is updated before the callback, so a listener asking this component sees the new one.
    positionIndex = positionIndex + 1 >= (int) positions.size() ? 0 : positionIndex + 1;
    if (onPositionChanged)
        onPositionChanged (positionIndex, chordIndex);
    repaint();
    return positionIndex;
}

void GuitarChordComponent::mouseEnter (const juce::MouseEvent&) { label.scrollLabelStart(); }

void GuitarChordComponent::mouseExit (const juce::MouseEvent&) { label.scrollLabelStop(); }

void GuitarChordComponent::resized()
{
    pill = {4, 0, 74, 21};
    label.setBounds (8, 0, 66, 21);

    const auto w = getWidth(), h = getHeight();
    const auto x = (w - selectorWidth) / 2;
    const auto room = juce::jmax (h - 4, 0);
    // Sits at the bottom with a gap of 4: at height 150 it spans 118 to 146. When there is too
    // little room it is centred on it instead: height 20 leaves 16, giving y = -6.
    const auto y = room >= selectorHeight ? room - selectorHeight : -(selectorHeight - room) / 2;
    selector.setBounds (x, y, selectorWidth, selectorHeight);
}

juce::Colour GuitarChordComponent::pillColour() const
{
    switch (scaleFit)
    {
        case 0:
            return juce::Colour (0xFF2569C3);
        case 1:
            return juce::Colour (0xFF607694);
        case 2:
            return juce::Colour (0xFF605F5F);
        default:
            return juce::Colour::fromRGB (255, 0, 0);
    }
}

void GuitarChordComponent::paint (juce::Graphics& g)
{
    if (getHeight() < minimumHeight)
        return;

    // Drawn before the checks below, so the name keeps its pill even when no chart can be shown.
    g.setColour (pillColour());
    g.fillRoundedRectangle (pill.toFloat(), 4.0f);

    const auto frets = instrument != nullptr ? instrument->fretsPerDiagram : 0;
    const auto strings = instrument != nullptr ? instrument->numStrings : 0;
    // Guards the divisions in ChartLayout and the lookup of the fingering. A null instrument
    // counts as zero frets and strings and stops here too.
    if (frets + 1 < 2 || strings < 2 || !juce::isPositiveAndBelow (positionIndex, (int) positions.size())
        || positions[(size_t) positionIndex] == nullptr)
        return;

    const auto& shape = *positions[(size_t) positionIndex];
    const ChartLayout chart (shape, frets, strings, getLocalBounds().toFloat());
    drawGrid (g, chart);
    drawNutOrBaseFret (g, chart);

    const auto hasOpenString = std::any_of (shape.frets.begin(), shape.frets.end(), [] (int f) { return f == 0; });
    // The open fingering's numbers apply just when the chart starts at fret 1 and at least one
    // string is open. FingerPainter keeps a reference to the chosen list, which belongs to the
    // shape and lasts through this paint.
    const FingerPainter fingers {chart.baseFret() == 1 && hasOpenString ? shape.openFingers : shape.fingers,
                                 g.getCurrentFont().withHeight (10.0f)};
    drawBarres (g, chart, fingers);
    drawStrings (g, chart, fingers);
}

} // namespace Quorel::UI::Components
