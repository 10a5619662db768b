/*
 * Checks that the tool cursors are shared objects, distinct from each other and from the normal
 * pointer, and that the MIDI editor's tool numbers select the right one.
 */
#include "ui/style/Cursors.h"

#include <gtest/gtest.h>

#include <functional>

namespace Quorel::UI::Style
{
namespace
{

TEST (CursorsTest, EachGetterReturnsTheSameCursorAndTheFiveDiffer)
{
    const std::function<juce::MouseCursor()> getters[] = {getCutCursor, getMuteCursor, getEraseCursor, getPencilCursor,
                                                          getGlueCursor};
    const juce::MouseCursor normal (juce::MouseCursor::NormalCursor);

    for (size_t i = 0; i < std::size (getters); ++i)
    {
        SCOPED_TRACE (i);
        // JUCE compares custom cursors by their shared handle, so a getter that built a new cursor
        // on each call would fail here.
        EXPECT_EQ (getters[i](), getters[i]());
        EXPECT_NE (getters[i](), normal);

        // Starting at i + 1 compares each pair once, ten pairs for the five getters.
        for (size_t j = i + 1; j < std::size (getters); ++j)
            EXPECT_NE (getters[i](), getters[j]());
    }
}

TEST (CursorsTest, MidiEditorToolsMapToTheirCursors)
{
    const juce::MouseCursor normal (juce::MouseCursor::NormalCursor);
    // Numbers 1 to 4 have a cursor; 0 and the values just outside, 5 and -1, give the normal one.
    const std::pair<int, juce::MouseCursor> cases[] = {
        {0, normal},          {1, getEraseCursor()}, {2, getPencilCursor()}, {3, getCutCursor()},
        {4, getGlueCursor()}, {5, normal},           {-1, normal},
    };

    for (const auto& [tool, expected] : cases)
    {
        SCOPED_TRACE (tool);
        EXPECT_EQ (getCursorForMidiEditorTool (tool), expected);
    }
}

} // namespace
} // namespace Quorel::UI::Style
