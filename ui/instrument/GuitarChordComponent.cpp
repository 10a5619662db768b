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
    positionIndex = index;
    selector.setIndex (index);
    repaint();
}

void GuitarChordComponent::setScaleFit (int level) { scaleFit = level; }

int GuitarChordComponent::stepPosition()
{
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

    g.setColour (pillColour());
    g.fillRoundedRectangle (pill.toFloat(), 4.0f);

    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth();
    const auto frets = instrument != nullptr ? instrument->fretsPerDiagram : 0;
    const auto strings = instrument != nullptr ? instrument->numStrings : 0;
    if (frets + 1 < 2 || strings < 2 || !juce::isPositiveAndBelow (positionIndex, (int) positions.size())
        || positions[(size_t) positionIndex] == nullptr)
        return;

    const auto d = w / 7.0f;
    const auto inner = juce::jmax (w - 2.0f * d, 0.0f);
    const auto gx = x + d, gy = y + nameHeight + d;
    const auto fs = (inner - (float) (frets + 1)) / (float) frets;
    const auto ss = (inner - (float) strings) / (float) (strings - 1);
    const auto r = 0.35f * fs;

    g.setColour (gridColour);
    for (int i = 0; i <= frets; ++i)
        g.drawRect (juce::Rectangle<float> (gx, gy + (float) i * (fs + 1.0f), inner, 1.0f), 1.0f);
    for (int j = 0; j < strings; ++j)
        g.drawRect (juce::Rectangle<float> (gx + (float) j * (ss + 1.0f), gy, 1.0f, inner), 1.0f);

    const auto column = [&] (int string) { return gx + (float) string * (ss + 1.0f) + 0.5f; };
    const auto& shape = *positions[(size_t) positionIndex];
    const auto baseFret = shape.startFret;
    const auto row = [&] (int fret) { return gy + (float) (fret - baseFret) * (fs + 1.0f) + 1.0f + fs / 2.0f; };
    const auto fretOf = [&] (size_t string) { return string < shape.frets.size() ? shape.frets[string] : -1; };
    const auto barreOf = [&] (size_t string) { return string < shape.barres.size() ? shape.barres[string] : -1; };
    const auto count = (size_t) strings;

    if (baseFret == 1)
    {
        const auto t = juce::jmin (juce::jmax (78.0f - 1.8f * d, 0.0f), 3.0f);
        g.fillRoundedRectangle (x + 0.95f * d, y + nameHeight + 0.9f * d, juce::jmax (w - 1.9f * d, 0.0f), t, t / 4.0f);
    }
    else
    {
        const auto e = fretOf (0) == 1 ? 1.0f : 0.0f;
        g.setColour (gridColour.brighter (0.25f));
        g.setFont (g.getCurrentFont().withHeight (d / 1.1f));
        g.drawText (juce::String (baseFret),
                    juce::Rectangle<float> (x - 3.0f, gy + 1.0f, juce::jmin (w, 0.95f * d - e),
                                            juce::jmin (juce::jmax (77.0f - d, 0.0f), fs)),
                    juce::Justification::centredRight, true);
    }

    const auto hasOpenString = std::any_of (shape.frets.begin(), shape.frets.end(), [] (int f) { return f == 0; });
    const auto& fingers = baseFret == 1 && hasOpenString ? shape.openFingers : shape.fingers;
    const auto fingerFont = g.getCurrentFont().withHeight (10.0f);

    const auto drawFinger = [&] (size_t string, juce::Rectangle<float> box)
    {
        g.setColour (juce::Colours::black);
        g.setFont (fingerFont);
        g.drawText (fingerText (fingers, string), box, juce::Justification::centred, true);
    };

    for (size_t k = 0; k < count; ++k)
    {
        const auto v = barreOf (k);
        if (v == -1 || v == 0)
            continue;
        bool fretted = false;
        for (size_t u = 0; u < count; ++u)
            fretted |= fretOf (u) == v;
        if (!fretted)
            continue;

        std::vector<std::pair<size_t, juce::Rectangle<float>>> barre, loose;
        bool inside = false;
        for (size_t u = 0; u < count; ++u)
        {
            inside |= barreOf (u) != -1;
            if (fretOf (u) != v)
                continue;
            const juce::Rectangle<float> dot (column ((int) u) - r, row (v) - r, 2.0f * r, 2.0f * r);
            (inside ? barre : loose).emplace_back (u, dot);
        }

        if (!barre.empty())
        {
            g.setColour (dotColour);
            g.fillRoundedRectangle (barre.front().second.getUnion (barre.back().second), r);
            drawFinger (barre.front().first, barre.front().second);
            if (barre.size() > 1)
                drawFinger (barre.back().first, barre.back().second);
        }
        for (const auto& [string, dot] : loose)
        {
            g.setColour (dotColour);
            g.fillRoundedRectangle (dot, r);
            drawFinger (string, dot);
        }
    }

    const auto isBarreFret = [&] (int fret)
    { return std::find (shape.barres.begin(), shape.barres.end(), fret) != shape.barres.end(); };

    for (size_t u = 0; u < count; ++u)
    {
        const auto cx = column ((int) u);
        const auto fret = fretOf (u);
        g.setColour (dotColour);
        if (fret == -1)
        {
            const auto s = ss / 2.0f;
            g.drawLine (cx - s / 2.0f, gy - 6.0f - s, cx + s / 2.0f, gy - 6.0f, 2.0f);
            g.drawLine (cx + s / 2.0f, gy - 6.0f - s, cx - s / 2.0f, gy - 6.0f, 2.0f);
        }
        else if (fret == 0)
            g.drawEllipse (cx - 0.175f * fs, gy - 6.0f - 0.35f * fs, 0.35f * fs, 0.35f * fs, 2.0f);
        else if (fret - baseFret < frets && fret >= baseFret && !isBarreFret (fret))
        {
            const juce::Rectangle<float> dot (cx - r, row (fret) - r, 2.0f * r, 2.0f * r);
            g.fillEllipse (dot);
            drawFinger (u, dot);
        }
    }
}

} // namespace Quorel::UI::Components
