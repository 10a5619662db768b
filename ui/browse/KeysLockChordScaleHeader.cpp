/*
 * Keeps one clickable row in step with the scale the keys lock reports. The observer callbacks set
 * the row's visibility and then have the parent lay itself out, in that order, because the parent
 * reads the visibility to place what lies below. The match counts are looked up in the analysis
 * results held by the Browse state, and a click passes the stored scale to the owner's callback.
 */
#include "ui/browse/KeysLockChordScaleHeader.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/browse/ScaleListRow.h"

namespace Quorel::UI::Components
{

KeysLockChordScaleHeader::KeysLockChordScaleHeader (Plugin::PluginAudioProcessor& owner) :
    processor (owner), keysLock (owner.getKeysLock()), keysLockObserver (this, &keysLock)
{
    // No scale is known yet, so the row starts hidden, and the layout call does nothing while
    // there is no parent.
    updateVisibility();
    layOutParent();
}

void KeysLockChordScaleHeader::onChordScaleChanged (std::shared_ptr<Core::MusicTheory::Scale> scale)
{
    chordScale = std::move (scale);
    updateMatchCounts();
    updateVisibility();
    layOutParent();
    repaint();
}

void KeysLockChordScaleHeader::onKeysLockStateChanged()
{
    updateVisibility();
    layOutParent();
}

void KeysLockChordScaleHeader::updateVisibility()
{
    setVisible (keysLock.isChordScalesActive() && chordScale != nullptr);
}

void KeysLockChordScaleHeader::layOutParent()
{
    if (auto* parent = getParentComponent())
        parent->resized();
}

void KeysLockChordScaleHeader::updateMatchCounts()
{
    // Zeroed first, so the early returns and a search without a match leave zeros rather than the
    // previous scale's counts.
    notesInScale = recordedNotes = fittingChords = chordsCounted = 0;
    if (chordScale == nullptr)
        return;

    const auto results = processor.getBrowse().getAnalyseResults();
    if (results == nullptr)
        return;

    for (const auto& result : *results)
    {
        if (result.getScale() == nullptr || result.getScale()->getScaleId() != chordScale->getScaleId())
            continue;

        notesInScale = result.getNumNotesInScale();
        recordedNotes = result.getRecordedData() != nullptr ? (int) result.getRecordedData()->notes.size() : 0;
        fittingChords = result.getNumFittingChords();
        chordsCounted = result.getMultiNoteChords();
        return;
    }
}

void KeysLockChordScaleHeader::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void KeysLockChordScaleHeader::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void KeysLockChordScaleHeader::mouseDown (const juce::MouseEvent&)
{
    if (chordScale != nullptr && onScaleClicked)
        onScaleClicked (chordScale);
}

void KeysLockChordScaleHeader::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // At a height of 48 the fills cover y 0 to 47, which leaves the last pixel row to the dark
    // separator.
    const auto fill = bounds.withHeight (juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    g.setColour (hovered ? juce::Colour (0xFF2D3C52).withAlpha (0.4f) : juce::Colours::transparentBlack);
    g.fillRect (fill);
    g.setColour (juce::Colour (0xFF906DF5).withAlpha (0.2f));
    g.fillRect (fill);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRect (bounds.getX(), bounds.getBottom() - 1.0f, bounds.getWidth(), 1.0f);

    if (chordScale == nullptr)
        return;

    const auto& type = chordScale->getScaleType();
    const juce::String separator = juce::String (" ") + juce::String::charToString (0x00B7) + " ";
    g.setColour (juce::Colours::white.withAlpha (hovered ? 0.9f : 0.45f));
    // Sharing the list rows' column drawing keeps the texts in line with the list. A scale without
    // a type gets empty mode and mood texts.
    ScaleListRow::drawColumns (
        g, bounds, chordScale->getName(), juce::String (notesInScale) + "/" + juce::String (recordedNotes),
        juce::String (fittingChords) + "/" + juce::String (chordsCounted),
        type != nullptr ? type->getModeLabel().toUpperCase() : juce::String(),
        type != nullptr ? type->getStyles().joinIntoString (separator).toUpperCase() : juce::String());
}

} // namespace Quorel::UI::Components
