#include "ui/arrange/ShowAlertAsync.h"

namespace Quorel::UI::Layout
{

void showAlertAsync (juce::AudioProcessorEditor* editor, const juce::MessageBoxOptions& options,
                     std::function<void (int)> callback)
{
    // The framework's options cannot name a parent component here: the alert is associated with
    // the editor's main component and centred on it.
    auto* parent = editor != nullptr ? editor->getChildComponent (0) : nullptr;
    juce::AlertWindow::showAsync (options.withAssociatedComponent (parent),
                                  [done = std::move (callback)] (int result)
                                  {
                                      if (done)
                                          done (result);
                                  });
}

} // namespace Quorel::UI::Layout
