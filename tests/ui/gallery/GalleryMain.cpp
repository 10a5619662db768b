// Renders the widget gallery to a PNG, or compares a rendering with a reference PNG.
//   quorel_widget_gallery --write <file.png>
//   quorel_widget_gallery --compare <reference.png> [--actual <file.png>]

#include "GalleryProgram.h"
#include "WidgetGallery.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   []
                                                   {
                                                       Quorel::UI::Testing::WidgetGallery gallery;
                                                       return gallery.renderImage();
                                                   });
}
