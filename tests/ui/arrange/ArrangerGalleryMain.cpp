// Renders the arranger to a PNG, or compares a rendering with a reference PNG.
//   quorel_arranger_gallery --write <file.png>
//   quorel_arranger_gallery --compare <reference.png> [--actual <file.png>]

#include "tests/ui/arrange/ArrangerGallery.h"
#include "tests/ui/gallery/GalleryProgram.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   []
                                                   {
                                                       Quorel::UI::Testing::ArrangerGallery gallery;
                                                       return gallery.renderImage();
                                                   });
}
