// Renders the editor after a detected progression to a PNG, or compares a rendering with a reference PNG.
//   quorel_editor_gallery --write <file.png>
//   quorel_editor_gallery --compare <reference.png> [--actual <file.png>]

#include "tests/ui/gallery/GalleryProgram.h"
#include "tests/ui/shell/EditorGallery.h"

int main (int argc, char** argv)
{
    return Quorel::UI::Testing::runGalleryProgram (argc, argv,
                                                   [] { return Quorel::UI::Testing::renderEditorGallery(); });
}
