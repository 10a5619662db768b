#pragma once

#include "ui/popups/FileDialog.h"
#include "ui/popups/MessageDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Quorel::UI::Testing
{

/** A temporary folder of a test, removed with it. */
struct ScopedFolder
{
    ScopedFolder() { folder.createDirectory(); }
    ~ScopedFolder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    const juce::File folder = juce::File::createTempFile ("popup-test");
};

/** Answers a file dialog at once: with the next of the given files (an empty file cancels), or
    keeps the completion for later when asked to. Records every dialog's options. */
struct ChooserAnswers
{
    explicit ChooserAnswers (Utility::FileDialog& dialog)
    {
        dialog.answer = [this] (const Utility::FileDialog::Options& options, Utility::FileDialog::Done done)
        {
            opened.push_back (options);
            if (holdCompletion)
            {
                pending = std::move (done);
                return;
            }
            const auto file = next < choices.size() ? choices[next++] : juce::File();
            done (file == juce::File() ? juce::URL() : juce::URL (file));
        };
    }

    std::vector<juce::File> choices;
    size_t next = 0;
    bool holdCompletion = false;
    Utility::FileDialog::Done pending;
    std::vector<Utility::FileDialog::Options> opened;
};

/** Records every message box as "title: message" and replies with the given results in turn
    (0 when they run out). */
struct MessageAnswers
{
    explicit MessageAnswers (Utility::MessageDialog& dialog)
    {
        dialog.answer = [this] (const Utility::MessageDialog::Box& box, Utility::MessageDialog::Done done)
        {
            boxes.push_back (box);
            shown.add (box.title + ": " + box.message);
            done (next < results.size() ? results[next++] : 0);
        };
    }

    std::vector<int> results;
    size_t next = 0;
    std::vector<Utility::MessageDialog::Box> boxes;
    juce::StringArray shown;
};

/** Clicks a button as the user does; the click is delivered through the message loop. */
inline void press (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** Runs the message loop until the condition holds or the time is up. */
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    for (int waited = 0; !condition() && waited < timeoutMs; waited += 5)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

/** The modal window the framework shows now, of a type, or null. */
template <typename Window>
Window* currentModal()
{
    for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<Window*> (juce::ModalComponentManager::getInstance()->getModalComponent (i)))
            return window;
    return nullptr;
}

} // namespace Quorel::UI::Testing
