// Renders the piano-roll editor with a clip of 40 notes to a PNG, or compares a rendering with a
// reference PNG.
//   quorel_pianoroll_gallery --write <file.png>
//   quorel_pianoroll_gallery --compare <reference.png> [--actual <file.png>]

#include "tests/ui/gallery/GalleryProgram.h"
#include "tests/ui/pianoroll/PianoRollGallery.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   []
                                                   {
                                                       Quorel::UI::Testing::PianoRollGallery gallery (40, 4, false);
                                                       auto& notes = gallery.getNoteSelection();
                                                       const auto& boxes = gallery.getGrid().getNoteComponents();

                                                       for (size_t i = 8; i < 12 && i < boxes.size(); ++i)
                                                           notes.addItem (boxes[i], false);

                                                       return gallery.renderImage();
                                                   });
}
