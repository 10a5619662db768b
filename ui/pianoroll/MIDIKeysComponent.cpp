/*
 * Paints the keys column and colours each key by the fold mode, from the selected scale or from
 * the notes in clipNotes. Scale and parameter changes lead to a repaint. clipNotes and
 * highlightedKeys are plain fields read while painting, so whoever changes them has to ask for the
 * repaint.
 */
#include "ui/pianoroll/MIDIKeysComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "ui/style/Fonts.h"

#include <algorithm>

namespace Quorel::UI::Layout
{
namespace
{
constexpr juce::uint32 highlightColour = 0xFF5592E3;
} // namespace

MIDIKeysComponent::MIDIKeysComponent (Plugin::PluginAudioProcessor& owner) :
    processor (owner), browse (owner.getBrowse())
{
    processor.getParameterManager().addListener (Plugin::ParameterIds::foldKeys, this);
    browse.addListener (this);
}

MIDIKeysComponent::~MIDIKeysComponent()
{
    // An update still waiting must not reach a component that is being destroyed.
    cancelPendingUpdate();
    browse.removeListener (this);
    processor.getParameterManager().removeListener (Plugin::ParameterIds::foldKeys, this);
}

bool MIDIKeysComponent::isBlackKey (int key) noexcept
{
    switch (key % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

juce::Colour MIDIKeysComponent::getKeyColour (int key) const
{
    const auto base = isBlackKey (key) ? juce::Colour (0xFF2A2A2A) : juce::Colours::white.withAlpha (0.5f);
    // Mode 1 marks the keys of the selected scale, mode 2 the pitch classes found in the clip
    // notes, in each octave; other modes mark nothing. Without a scale, mode 1 marks nothing
    // either.
    const int mode = (int) processor.getParameterManager().getValue (Plugin::ParameterIds::foldKeys);
    const int pitchClass = key % 12;
    bool marked = false;

    if (mode == 1)
    {
        const auto scale = browse.getSelectedScale();
        marked = scale != nullptr && scale->containsPitchClass (pitchClass);
    }
    else if (mode == 2)
    {
        marked = std::any_of (clipNotes.begin(), clipNotes.end(),
                              [pitchClass] (const auto& note) { return note.key % 12 == pitchClass; });
    }

    return marked ? base.interpolatedWith (juce::Colour (highlightColour), 0.5f) : base;
}

void MIDIKeysComponent::selectedScaleChanged (State::Browse::ScalePtr) { repaint(); }

// The repaint is left to the message thread, and several changes before it runs give a single one.
void MIDIKeysComponent::parameterChanged (const juce::String&, float) { triggerAsyncUpdate(); }

void MIDIKeysComponent::handleAsyncUpdate() { repaint(); }

void MIDIKeysComponent::resized() { rowHeight = (float) getHeight() / (float) numRows; }

void MIDIKeysComponent::paint (juce::Graphics& g)
{
    const float height = (float) getHeight();
    const auto font = Style::getInterMediumTypeface().withHeight (rowHeight);
    float y = 0.0f;

    for (int row = 0; row < numRows; ++row)
    {
        const int key = topKey - row;
        const float top = row == 0 ? y + 1.0f : y + 0.5f;
        // The last row takes only the height that is left, so rounding in the running sum cannot
        // push it past the bottom.
        const float rowSize = std::min (rowHeight, height - y);

        if (rowSize <= 0.0f)
            break;

        juce::Path shape;
        // Only the two right corners are rounded.
        shape.addRoundedRectangle (0.0f, top, keyWidth, rowSize - 1.0f, 2.0f, 2.0f, false, true, false, true);
        g.setColour (getKeyColour (key));
        g.fillPath (shape);

        if (key % 12 == 0)
        {
            g.setColour (juce::Colour (0xFF4D4D4D));
            g.setFont (font);
            // Key 60 is labelled C3, since 60 / 12 - 2 = 3; the column runs from C8 at the top to
            // C0.
            g.drawText ("C" + juce::String (key / 12 - 2), juce::Rectangle<float> (0.0f, top, 33.0f, rowSize - 1.0f),
                        juce::Justification::centredRight, true);
        }

        y += rowSize;
    }

    g.setColour (juce::Colours::white.withAlpha (0.15f));

    // Drawn after the keys so that the tint lies over them; key 118 is two rows below the top.
    for (const auto key : highlightedKeys)
        g.fillRect (0.0f, (float) (int) ((float) (topKey - key) * rowHeight), (float) getWidth(), rowHeight);
}
} // namespace Quorel::UI::Layout
