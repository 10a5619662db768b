// Renders the single-track view to a PNG, or compares a rendering with a reference PNG.
//   quorel_track_view_gallery --write <file.png>
//   quorel_track_view_gallery --compare <reference.png> [--actual <file.png>]

#include "tests/ui/gallery/GalleryProgram.h"
#include "tests/ui/timeline/TrackViewGallery.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   []
                                                   {
                                                       Quorel::UI::Testing::TrackViewGallery gallery;
                                                       return gallery.renderImage();
                                                   });
}
