/*
 * Builds a real editor around a generated clip and paints it into an image without a window. The
 * constructor fills the clip, attaches it to the keys track, selects it and then zooms, so the
 * editor is ready to paint once it returns. The output depends on the arguments through plain
 * arithmetic, with no random values.
 */
#include "tests/ui/pianoroll/PianoRollGallery.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

namespace Quorel::UI::Testing
{
PianoRollGallery::PianoRollGallery (int numNotes, int numBars, bool detached)
{
    auto& main = *preview.processor->getMainArrangement();
    const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, "melody"}, {detached, false},
                                      Core::Sequencer::ActionContext::allClear());
    auto clip = main.getClip (uid);
    const double barTicks = 3840.0;
    // Notes are spread evenly over the bars: 40 notes in 4 bars give 3840 * 4 / 40 = 384 ticks
    // each. numNotes must not be zero.
    const double step = barTicks * numBars / numNotes;
    // A line of notes rising an octave and a half and falling again, with a short note between.
    static constexpr int contour[] {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 16, 14, 12, 11, 9, 7, 5, 4, 2};

    for (int i = 0; i < numNotes; ++i)
    {
        // Each run of 20 notes sits one key above the last, starting over after three, so keys
        // stay within 55 to 74.
        const int key = 55 + contour[i % 20] + (i / 20) % 3;
        const double length = i % 4 == 3 ? step * 0.5 : step;
        // The remainder is at most 87, which keeps velocities within 40 to 127.
        clip->getNoteSequence()->createNote (
            {(std::uint8_t) key, (std::uint8_t) (40 + (i * 37) % 88), i * step, length},
            {.undoable = false, .newTransaction = false});
    }

    main.getTrack (preview.keysUid)
        ->attachClip (uid, 0.0, barTicks * numBars, Core::Sequencer::ActionContext::notifyOnly());

    auto& clips = preview.processor->getClipSelection();
    editor = std::make_unique<Layout::MIDIEditorComponent> (*preview.processor, &clips, &notes);
    editor->setBounds (0, 0, width, height);
    clips.addItem (clip, true);
    editor->getCanvas().refresh();
    editor->zoomToSelection();
    // Called directly, so the timer's work is done without waiting for the message loop.
    editor->timerCallback();
}

PianoRollGallery::~PianoRollGallery()
{
    // The editor holds pointers to both selections, so it goes before the clip selection is
    // cleared.
    editor.reset();
    preview.processor->getClipSelection().clearSelection (false);
}

Layout::MIDINotesComponent& PianoRollGallery::getGrid() { return *editor->getCanvas().getGrids().front(); }

juce::Image PianoRollGallery::renderImage()
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    paintInto (image);
    return image;
}

void PianoRollGallery::paintInto (juce::Image& image)
{
    juce::Graphics g (image);
    editor->paintEntireComponent (g, true);
}
} // namespace Quorel::UI::Testing
