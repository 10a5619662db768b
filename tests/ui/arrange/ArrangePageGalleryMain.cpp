// Renders the whole Arrange page in editor or mixer mode to a PNG, or compares a rendering with a
// reference PNG.
//   quorel_arrange_page_gallery editor|mixer --write <file.png>
//   quorel_arrange_page_gallery editor|mixer --compare <reference.png> [--actual <file.png>]

#include "tests/ui/arrange/ArrangePageGallery.h"
#include "tests/ui/gallery/GalleryProgram.h"

#include <cstring>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 2 || (std::strcmp (argv[1], "editor") != 0 && std::strcmp (argv[1], "mixer") != 0))
        return 2;

    const int mode = std::strcmp (argv[1], "editor") == 0 ? 0 : 1;
    std::vector<char*> rest {argv[0]};

    for (int i = 2; i < argc; ++i)
        rest.push_back (argv[i]);

    return Quorel::UI::Testing::runGalleryProgram ((int) rest.size(), rest.data(),
                                                   [mode]
                                                   {
                                                       Quorel::UI::Testing::ArrangePageGallery gallery (mode);
                                                       return gallery.renderImage();
                                                   });
}
