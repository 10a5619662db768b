#pragma once

#include "ui/instrument/FretboardNote.h"

#include <array>
#include <memory>

namespace Quorel::UI::Components
{

/** One string row of the fretboard: the open-string position and 15 frets. */
class FretboardString : public juce::Component
{
public:
    static constexpr int numPositions = 16;
    static constexpr int openWidth = 20;

    /** A null open note makes every position empty. */
    FretboardString (FretboardNote::NotePtr openNote, int openPitch, int stringIndex, bool leftHanded);

    void resized() override;
    void setScale (const FretboardNote::ScalePtr& scale);
    void setLabelMode (int mode);

    FretboardNote& getPosition (int fret) { return *positions[(size_t) fret]; }
    int getOpenPitch() const noexcept { return openPitch; }
    int getStringIndex() const noexcept { return stringIndex; }

private:
    std::array<std::unique_ptr<FretboardNote>, numPositions> positions;
    FretboardNote::NotePtr openNote;
    int openPitch;
    int stringIndex;
    bool leftHanded;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FretboardString)
};

} // namespace Quorel::UI::Components
