#pragma once

#include "theory/core/Note.h"
#include "theory/scales/Scale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Components
{

/** One position on a fretboard string: its note, the marks the fretboard sets on it and its label
    (note name, scale degree or formula degree). Mouse events go to the fretboard. */
class FretboardNote : public juce::Component
{
public:
    using NotePtr = std::shared_ptr<Core::MusicTheory::Note>;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    /** A null note or a negative pitch makes an empty position. */
    FretboardNote (NotePtr note, int pitch, int stringIndex);

    void paint (juce::Graphics&) override;

    void setScale (ScalePtr scale);
    /** 1 note names, 2 scale degrees, 3 formula degrees; other values are ignored. */
    void setLabelMode (int mode);
    void setSelectedForEdit (bool selected);

    /** Each returns whether the mark changed; the caller repaints. */
    bool setChordLit (bool lit) { return update (chordLit, lit); }
    bool setClassLit (bool lit) { return update (classLit, lit); }
    bool setSounding (bool on) { return update (sounding, on); }
    void setMouseOver (bool over);
    void setInScale (bool in) { inScale = in; }

    int getPitch() const noexcept { return pitch; }
    int getStringIndex() const noexcept { return stringIndex; }
    int getLabelMode() const noexcept { return labelMode; }
    bool isSounding() const noexcept { return sounding; }
    bool isChordLit() const noexcept { return chordLit; }
    bool isClassLit() const noexcept { return classLit; }
    bool isMouseOver() const noexcept { return mouseOver; }
    bool isInScale() const noexcept { return inScale; }
    bool isSelectedForEdit() const noexcept { return selectedForEdit; }

    /** The label the position shows now. */
    juce::String getLabel() const;

private:
    static bool update (bool& mark, bool value)
    {
        const auto changed = mark != value;
        mark = value;
        return changed;
    }
    bool labelFromScale() const;

    NotePtr note;
    int pitch;
    int stringIndex;
    bool chordLit = false, mouseOver = false, sounding = false, inScale = false, classLit = false,
         selectedForEdit = false;
    int labelMode = 1;
    ScalePtr scale;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FretboardNote)
};

} // namespace Quorel::UI::Components
