// Renders the editor after a detected progression to a PNG, or compares a rendering with a reference PNG.
//   quorel_editor_gallery [unreadable-file|export-session-replaced] --write <file.png>
//   quorel_editor_gallery [unreadable-file|export-session-replaced] --compare <reference.png> [--actual <file.png>]
// Without a state it draws the editor as first met.

#include "tests/ui/gallery/GalleryProgram.h"
#include "tests/ui/shell/EditorGallery.h"

#include <cstring>
#include <vector>

int main (int argc, char** argv)
{
    using Quorel::UI::Testing::EditorGalleryState;
    auto state = EditorGalleryState::detected;
    std::vector<char*> rest {argv[0]};

    for (int i = 1; i < argc; ++i)
    {
        if (i == 1 && std::strcmp (argv[i], "unreadable-file") == 0)
            state = EditorGalleryState::unreadableFile;
        else if (i == 1 && std::strcmp (argv[i], "export-session-replaced") == 0)
            state = EditorGalleryState::exportSessionReplaced;
        else if (i == 1 && std::strncmp (argv[i], "--", 2) != 0)
            return 2;
        else
            rest.push_back (argv[i]);
    }

    return Quorel::UI::Testing::runGalleryProgram (
        (int) rest.size(), rest.data(), [state] { return Quorel::UI::Testing::renderEditorGallery (state); });
}
