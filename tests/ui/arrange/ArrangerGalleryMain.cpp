// Renders the arranger to a PNG, or compares a rendering with a reference PNG; with too-large, the
// arranger of a leader whose main track is too large to share.
//   quorel_arranger_gallery [too-large] --write <file.png>
//   quorel_arranger_gallery [too-large] --compare <reference.png> [--actual <file.png>]

#include "tests/ui/arrange/ArrangerGallery.h"
#include "tests/ui/gallery/GalleryProgram.h"

#include <cstring>
#include <vector>

int main (int argc, char** argv)
{
    const bool tooLarge = argc > 1 && std::strcmp (argv[1], "too-large") == 0;

    if (argc > 1 && !tooLarge && std::strncmp (argv[1], "--", 2) != 0)
        return 2;

    std::vector<char*> rest {argv[0]};

    for (int i = tooLarge ? 2 : 1; i < argc; ++i)
        rest.push_back (argv[i]);

    return Quorel::UI::Testing::runGalleryProgram ((int) rest.size(), rest.data(),
                                                   [tooLarge]
                                                   {
                                                       Quorel::UI::Testing::ArrangerGallery gallery;
                                                       if (tooLarge)
                                                           gallery.leadWithATrackTooLargeToShare();
                                                       return gallery.renderImage();
                                                   });
}
