/*
 * Builds the sixteen positions of one string and lays them out in a row, mirrored for a
 * left-handed board. Scale and label mode are passed on to each position, and clicks fall through
 * to the parent.
 */
#include "ui/instrument/FretboardString.h"

#include "theory/core/NotesData.h"

namespace Quorel::UI::Components
{

FretboardString::FretboardString (FretboardNote::NotePtr open, int pitch, int index, bool mirrored) :
    openNote (std::move (open)), openPitch (pitch), stringIndex (index), leftHanded (mirrored)
{
    setInterceptsMouseClicks (false, true);
    auto& notes = Core::MusicTheory::NotesData::loadBuiltIn();
    for (int fret = 0; fret < numPositions; ++fret)
    {
        auto& position = positions[(size_t) fret];
        // The note entry wraps at the octave while the pitch keeps rising: from open pitch 64,
        // class 4, fret 9 takes class 13 % 12 = 1 and pitch 73.
        if (openNote != nullptr)
            position = std::make_unique<FretboardNote> (notes.getNoteByPitchClass ((openNote->pitchClass + fret) % 12),
                                                        pitch + fret, index);
        else
            position = std::make_unique<FretboardNote> (nullptr, -1, index);
        addAndMakeVisible (*position);
    }
}

void FretboardString::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto open = juce::jmin (w, openWidth);
    const auto rest = w - open;
    const auto fretWidth = rest / (numPositions - 1);

    positions[0]->setBounds (leftHanded ? w - open : 0, 0, open, h);

    auto remaining = rest;
    for (int fret = 1; fret < numPositions; ++fret)
    {
        const auto width = juce::jmin (remaining, fretWidth);
        const auto slot = (fret - 1) * fretWidth;
        // At width 323 a fret is 303 / 15 = 20 wide. Fret 1 spans 23 to 43, or mirrored 280 to
        // 300.
        if (leftHanded)
            positions[(size_t) fret]->setBounds (rest - slot - width - 3, 0, width, h);
        else
            positions[(size_t) fret]->setBounds (open + slot + 3, 0, width, h);
        remaining -= width;
    }
}

void FretboardString::setScale (const FretboardNote::ScalePtr& scale)
{
    for (auto& position : positions)
        position->setScale (scale);
}

void FretboardString::setLabelMode (int mode)
{
    for (auto& position : positions)
        position->setLabelMode (mode);
}

} // namespace Quorel::UI::Components
