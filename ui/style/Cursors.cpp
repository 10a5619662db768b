/*
 * Builds five mouse cursors from the code-drawn artwork and hands them out through free functions.
 * The first call to a getter creates the shared set and with it all five cursors; later calls
 * return copies of its members. The lookup by MIDI tool goes through the same getters.
 */
#include "ui/style/Cursors.h"

#include "ui/style/Artwork.h"

namespace Quorel::UI::Style
{
namespace
{
constexpr float cursorScale = 1.25f;

juce::MouseCursor makeCursor (const juce::Image& image, int hotSpotX, int hotSpotY)
{
    return juce::MouseCursor (image, hotSpotX, hotSpotY, cursorScale);
}

juce::MouseCursor makeCentredCursor (const juce::Image& image)
{
    // The cast drops the fraction: the 65 x 64 scissors get their hot spot at (32, 32), the 60 x
    // 60 letter at (30, 30).
    return makeCursor (image, (int) (image.getWidth() * 0.5), (int) (image.getHeight() * 0.5));
}

/** Holds the cursors until the framework shuts down, so that no native cursor is freed after
    the windowing system has gone. */
class CursorSet : private juce::DeletedAtShutdown
{
public:
    CursorSet() = default;
    // Resets the singleton pointer, which would otherwise go on pointing at the deleted set.
    ~CursorSet() override { clearSingletonInstance(); }

    juce::MouseCursor cut = makeCentredCursor (Artwork::cutCursor());
    juce::MouseCursor mute = makeCentredCursor (Artwork::muteCursor());
    // These hot spots are given in pixels of the image as drawn, before the scale factor applies.
    juce::MouseCursor erase = makeCursor (Artwork::eraseCursor(), 26, 38);
    juce::MouseCursor pencil = makeCursor (Artwork::pencilCursor(), 16, 34);
    juce::MouseCursor glue = makeCursor (Artwork::glueCursor(), 16, 35);

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (CursorSet)
};

JUCE_IMPLEMENT_SINGLETON (CursorSet)
} // namespace

juce::MouseCursor getCutCursor() { return CursorSet::getInstance()->cut; }
juce::MouseCursor getMuteCursor() { return CursorSet::getInstance()->mute; }
juce::MouseCursor getEraseCursor() { return CursorSet::getInstance()->erase; }
juce::MouseCursor getPencilCursor() { return CursorSet::getInstance()->pencil; }
juce::MouseCursor getGlueCursor() { return CursorSet::getInstance()->glue; }

juce::MouseCursor getCursorForMidiEditorTool (int tool)
{
    switch (tool)
    {
        case 1:
            return getEraseCursor();
        case 2:
            return getPencilCursor();
        case 3:
            return getCutCursor();
        case 4:
            return getGlueCursor();
        default:
            return juce::MouseCursor::NormalCursor;
    }
}

} // namespace Quorel::UI::Style
