// Renders the instrument panel sheet to a PNG, or compares a rendering with a reference PNG.
//   quorel_instrument_gallery --write <file.png>
//   quorel_instrument_gallery --compare <reference.png> [--actual <file.png>]

#include "tests/ui/gallery/GalleryProgram.h"
#include "tests/ui/instrument/InstrumentGallery.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   []
                                                   {
                                                       Quorel::UI::Testing::InstrumentGallery gallery;
                                                       return gallery.renderImage();
                                                   });
}
