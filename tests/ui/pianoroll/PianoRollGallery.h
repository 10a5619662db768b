#pragma once

#include "ui/pianoroll/MIDIEditorComponent.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Testing
{
/** The piano-roll editor on the preview processor, showing one selected clip of the keys track
    whose notes climb and fall over the clip's bars, for looking at, comparing and timing. */
class PianoRollGallery
{
public:
    static constexpr int width = 1290;
    static constexpr int height = 300;

    /** A clip of the given number of bars holding the given number of notes, zoomed to fit. */
    PianoRollGallery (int numNotes, int numBars, bool detached);
    ~PianoRollGallery();

    Layout::MIDIEditorComponent& getEditor() noexcept { return *editor; }
    Layout::MIDINotesComponent& getGrid();
    Layout::MIDINotesComponent::NoteSelection& getNoteSelection() noexcept { return notes; }

    /** Paints the whole editor into a new image at scale 1. */
    juce::Image renderImage();
    /** Paints the editor into the given image, as a repaint of the window would. */
    void paintInto (juce::Image& image);

private:
    PreviewProcessor preview;
    Layout::MIDINotesComponent::NoteSelection notes;
    std::unique_ptr<Layout::MIDIEditorComponent> editor;
};
} // namespace Quorel::UI::Testing
