#pragma once

#include "wrappers/standalone/NotificationBar.h"

#include <juce_audio_utils/juce_audio_utils.h>
// The framework's standalone plug-in holder; it must follow the framework's module headers.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace Quorel::Standalone
{

/** The main window's content: the notification bar, while the input is muted, above the
    processor's editor. Its size follows the editor's. */
class StandaloneContent : public juce::Component, private juce::Value::Listener, private juce::ComponentListener
{
public:
    explicit StandaloneContent (juce::StandalonePluginHolder&);
    ~StandaloneContent() override;

    void resized() override;

    bool isNotificationShown() const noexcept { return notificationShown; }
    NotificationBar& getNotificationBar() noexcept { return notification; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::ComponentBoundsConstrainer* getEditorConstrainer() const;

    /** The room the bar takes at the top while it is shown. */
    juce::BorderSize<int> getNotificationBorder() const;

    /** Hides the bar, leaving the input muted, until the mute value changes again. */
    void dismissNotification();

private:
    void showNotification (bool shouldShow);
    void fitToEditor();
    void valueChanged (juce::Value&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::StandalonePluginHolder& holder;
    NotificationBar notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMuted;
    bool notificationShown = false;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContent)
};

} // namespace Quorel::Standalone
