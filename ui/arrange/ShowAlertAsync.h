#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorel::UI::Layout
{

/** Shows the alert inside the editor's first child (unattached without an editor) and calls back
    with the pressed button's result: 1 for the first button, 0 for the last. */
void showAlertAsync (juce::AudioProcessorEditor* editor, const juce::MessageBoxOptions& options,
                     std::function<void (int)> callback);

} // namespace Quorel::UI::Layout
