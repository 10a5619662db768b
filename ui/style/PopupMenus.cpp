/*
 * Supplies the shared menu sizes and shows menus asynchronously inside the editor: the caller's
 * options are copied with a parent component added, and the callback later receives the chosen
 * item's id, or 0 when the menu is dismissed.
 */
#include "ui/style/PopupMenus.h"

namespace Quorel::UI::Style
{

juce::PopupMenu::Options makePopupMenuOptions()
{
    return juce::PopupMenu::Options().withStandardItemHeight (44).withMinimumWidth (254);
}

juce::PopupMenu::Options withEditorAsParent (const juce::PopupMenu::Options& options,
                                             juce::AudioProcessorEditor* editor)
{
    // Without an editor, or with one that has no children, the parent is null and the menu opens
    // in a desktop window of its own.
    auto* parent = editor != nullptr ? editor->getChildComponent (0) : nullptr;
    return options.withParentComponent (parent);
}

void showPopupMenuAsync (juce::PopupMenu menu, juce::AudioProcessorEditor* editor,
                         const juce::PopupMenu::Options& options, std::function<void (int)> callback)
{
    menu.showMenuAsync (withEditorAsParent (options, editor), std::move (callback));
}

} // namespace Quorel::UI::Style
