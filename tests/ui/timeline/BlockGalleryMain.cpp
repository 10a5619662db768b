// Renders the sheet of clip and chord blocks to a PNG, or compares a rendering with a reference PNG.
//   quorel_block_gallery --write <file.png>
//   quorel_block_gallery --compare <reference.png> [--actual <file.png>]

#include "tests/ui/gallery/GalleryProgram.h"
#include "tests/ui/timeline/BlockGallery.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   []
                                                   {
                                                       Quorel::UI::Testing::BlockGallery gallery;
                                                       return gallery.renderImage();
                                                   });
}
