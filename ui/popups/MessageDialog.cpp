/*
 * Turns a Box into JUCE message box options and shows them asynchronously, or passes the Box to
 * answer when that is set.
 */
#include "ui/popups/MessageDialog.h"

namespace Quorel::UI::Utility
{

void MessageDialog::show (const Box& box, juce::AudioProcessorEditor* editor, Done done)
{
    if (answer)
    {
        // An empty done becomes a lambda that does nothing, since calling an empty std::function
        // throws.
        answer (
            box, done ? std::move (done) : [] (int) {});
        return;
    }

    auto options = juce::MessageBoxOptions().withIconType (box.icon).withTitle (box.title).withMessage (box.message);

    for (const auto& button : box.buttons)
        options = options.withButton (button);

    // Without an editor, or with one that has no children, the box gets no associated component.
    if (editor != nullptr && editor->getNumChildComponents() > 0)
        options = options.withAssociatedComponent (editor->getChildComponent (0));

    juce::AlertWindow::showAsync (
        options, done ? std::move (done) : [] (int) {});
}

void MessageDialog::warn (const juce::String& title, const juce::String& message, juce::AudioProcessorEditor* editor)
{
    show ({juce::MessageBoxIconType::WarningIcon, title, message, {"OK"}}, editor);
}

} // namespace Quorel::UI::Utility
