/*
 * Paints a single fret position from the marks its owner sets on it. The label comes from the
 * label mode and the scale, the fill and text colours from the strongest mark. Setters that report
 * a change leave repainting to the caller, so many marks can be updated before one repaint, while
 * the scale, label, edit and hover setters repaint themselves.
 */
#include "ui/instrument/FretboardNote.h"

#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{

namespace
{
const juce::Colour editColour (0xFF43A17F);
const juce::Colour scaleFill (0xFF3B79D0);
const juce::Colour scaleText (0xFF7CB4FF);
const juce::Colour otherText (0xFF6B6B6B);
} // namespace

FretboardNote::FretboardNote (NotePtr noteEntry, int notePitch, int index) :
    note (notePitch >= 0 ? std::move (noteEntry) : nullptr), pitch (note != nullptr ? notePitch : -1),
    stringIndex (index), font (Style::getInterSemiBoldTypeface().withHeight (11.0f))
{
    setInterceptsMouseClicks (false, false);
}

void FretboardNote::setScale (ScalePtr newScale)
{
    scale = std::move (newScale);
    repaint();
}

void FretboardNote::setLabelMode (int mode)
{
    // Ignoring other values keeps labelMode within the cases getLabel handles.
    if (mode < 1 || mode > 3)
        return;
    labelMode = mode;
    repaint();
}

void FretboardNote::setSelectedForEdit (bool selected)
{
    // The timer calls this on each tick in edit mode, so an unchanged mark must not cause a
    // repaint.
    if (update (selectedForEdit, selected))
        repaint();
}

void FretboardNote::setMouseOver (bool over)
{
    if (update (mouseOver, over))
        repaint();
}

bool FretboardNote::labelFromScale() const
{
    // Asks the scale itself and not the inScale mark, which affects colours alone.
    return note != nullptr && scale != nullptr && scale->containsNote (*note) && labelMode >= 1 && labelMode <= 3;
}

juce::String FretboardNote::getLabel() const
{
    if (note == nullptr)
        return "x";

    const auto inTheScale = labelFromScale();
    // In modes 2 and 3 a note outside the scale shows its name while one of these marks is set,
    // and a dash otherwise. The class and edit marks do not count.
    const auto litOrSounding = chordLit || mouseOver || sounding;
    switch (labelMode)
    {
        case 1:
            return inTheScale ? scale->getSpelledNoteName (note->pitchClass) : note->name;
        case 2:
            if (inTheScale)
            {
                const auto numeral = scale->getRomanNumeral (note->pitchClass);
                // Lower case marks a minor triad, so a numeral II becomes ii.
                return scale->isMinorTriadOn (note) ? numeral.toLowerCase() : numeral;
            }
            return litOrSounding ? note->name : juce::String ("-");
        case 3:
            if (inTheScale)
                return scale->getFormulaDegree (note->pitchClass);
            return litOrSounding ? note->name : juce::String ("-");
        default:
            return {};
    }
}

void FretboardNote::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> box (bounds.getX() + 4.0f, bounds.getY() + 1.0f,
                                      juce::jmax (bounds.getWidth() - 8.0f, 0.0f),
                                      juce::jmax (bounds.getHeight() - 2.0f, 0.0f));

    if (note == nullptr)
    {
        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (juce::Colour (0xFF999999).withAlpha (0.3f));
        g.setFont (font);
        g.drawText ("x", box, juce::Justification::centred, true);
        return;
    }

    const auto lit = chordLit || mouseOver;
    std::optional<juce::Colour> fill;
    juce::Colour text = inScale ? scaleText : otherText;
    // The first matching mark wins: edit, sounding, chord or hover, then pitch class. Within the
    // edit colour, lit is tested before sounding, so a position that is both gets alpha 0.4, not
    // 1.0.
    if (selectedForEdit)
    {
        fill = editColour.withAlpha (lit ? 0.4f : sounding ? 1.0f : 0.6f);
        text = scaleText;
    }
    else if (sounding)
    {
        fill = inScale ? scaleFill : juce::Colours::white.withAlpha (0.1f);
        text = inScale ? juce::Colours::white : otherText;
    }
    else if (lit)
        fill = inScale ? scaleFill.withAlpha (0.5f) : juce::Colours::white.withAlpha (0.5f);
    else if (classLit)
        fill = inScale ? scaleFill.withAlpha (0.2f) : juce::Colours::white.withAlpha (0.04f);

    if (fill)
    {
        g.setColour (*fill);
        g.fillRoundedRectangle (box, 4.0f);
    }

    const auto label = getLabel();
    if (labelFromScale())
        font.setHeight (12.0f);

    g.setColour (text);
    g.setFont (font);
    g.drawText (label, box, juce::Justification::centred, true);

    // In note-name mode the Cs carry an octave number, except on the string with index 0. Pitch 60
    // gives 60 / 12 - 2 = 3. The box starts past the label's width and is narrowed by the same
    // amount, which moves the centred digit to the right of the name.
    if (labelMode == 1 && note->pitchClass == 0 && stringIndex > 0 && label != "-")
    {
        const auto offset = (float) font.getStringWidth (label + "  ");
        const juce::Rectangle<float> digitBox (bounds.getX() + 4.0f + offset, bounds.getY() + 3.0f,
                                               juce::jmax (bounds.getWidth() - 8.0f - offset, 0.0f),
                                               juce::jmax (bounds.getHeight() - 4.0f, 0.0f));
        g.setColour (text.withAlpha (0.6f));
        g.drawText (juce::String (pitch / 12 - 2), digitBox, juce::Justification::centred, true);
    }
}

} // namespace Quorel::UI::Components
