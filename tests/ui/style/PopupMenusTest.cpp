/*
 * Checks the options shared by popup menus: item height, minimum width, and the parent component
 * they get from an editor.
 */
#include "ui/style/PopupMenus.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Style
{
namespace
{

// An editor whose sole child is main, the component that menus are expected to open in.
class StubEditor : public juce::AudioProcessorEditor
{
public:
    explicit StubEditor (juce::AudioProcessor* p) : juce::AudioProcessorEditor (p) { addAndMakeVisible (main); }
    juce::Component main;
};

TEST (PopupMenusTest, OptionsHaveTheSharedItemHeightAndMinimumWidth)
{
    auto options = makePopupMenuOptions();
    EXPECT_EQ (options.getStandardItemHeight(), 44);
    EXPECT_EQ (options.getMinimumWidth(), 254);
    EXPECT_EQ (options.getParentComponent(), nullptr);
}

TEST (PopupMenusTest, MenusOpenInsideTheEditorsMainComponentOrWithoutParent)
{
    // Declared before the editor, so it outlives it; the editor keeps a reference to its
    // processor.
    juce::AudioProcessorGraph processor;
    StubEditor editor (&processor);
    auto parented = withEditorAsParent (makePopupMenuOptions(), &editor);
    EXPECT_EQ (parented.getParentComponent(), &editor.main);
    // Setting the parent must carry the shared options over.
    EXPECT_EQ (parented.getStandardItemHeight(), 44);

    EXPECT_EQ (withEditorAsParent (makePopupMenuOptions(), nullptr).getParentComponent(), nullptr);
}

} // namespace
} // namespace Quorel::UI::Style
