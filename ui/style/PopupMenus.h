#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Quorel::UI::Style
{

/** Options of every context menu and combo list: item height 44, minimum width 254. */
juce::PopupMenu::Options makePopupMenuOptions();

/** The options with the editor's main component (its first child) as parent, or no parent
    when there is no editor, so that the menu is drawn inside the scaled main component. */
juce::PopupMenu::Options withEditorAsParent (const juce::PopupMenu::Options& options,
                                             juce::AudioProcessorEditor* editor);

/** Opens the menu inside the editor's main component; the callback gets the chosen item id
    (0 when the menu was dismissed). */
void showPopupMenuAsync (juce::PopupMenu menu, juce::AudioProcessorEditor* editor,
                         const juce::PopupMenu::Options& options, std::function<void (int)> callback);

} // namespace Quorel::UI::Style
