#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Quorel::UI::Utility
{

/** One owner's message boxes and questions, shown asynchronously inside the editor's main
    component. With one button the result is 0; with two, 1 and 0; with three, 1, 2 and 0 (Return
    gives the first, Escape the last). Tests set answer to reply without a window. */
class MessageDialog
{
public:
    struct Box
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
        juce::String title;
        juce::String message;
        juce::StringArray buttons {"OK"};
    };

    using Done = std::function<void (int result)>;

    /** Replies instead of a window when set. */
    std::function<void (const Box&, Done)> answer;

    /** The editor, when one is open, parents the window; done may be empty. */
    void show (const Box& box, juce::AudioProcessorEditor* editor, Done done = {});

    /** A warning with one button. */
    void warn (const juce::String& title, const juce::String& message, juce::AudioProcessorEditor* editor);
};

} // namespace Quorel::UI::Utility
