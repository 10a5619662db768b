/*
 * Keeps the processor's editor and the notification bar above it fitted to each other, in both
 * directions. When the editor moves or changes size, componentMovedOrResized sizes the content
 * around it; when the content is resized from outside, resized() hands the room below the bar to
 * the editor. The preventResizingEditor flag stops the first path from feeding back into the
 * editor's size through the second. The mute value shared with the holder shows or hides the bar
 * through showNotification.
 */
#include "wrappers/standalone/StandaloneContent.h"

namespace Quorel::Standalone
{
namespace
{

juce::AudioProcessorEditor* createEditorFor (juce::AudioProcessor& processor)
{
    if (processor.hasEditor())
        return processor.createEditorIfNeeded();
    return new juce::GenericAudioProcessorEditor (processor);
}

} // namespace

StandaloneContent::StandaloneContent (juce::StandalonePluginHolder& holderToUse) :
    holder (holderToUse), editor (createEditorFor (*holder.processor))
{
    inputMuted.referTo (holder.getMuteInputValue());

    notification.onSettings = [this] { holder.showAudioSettingsDialog(); };
    notification.onClose = [this] { dismissNotification(); };

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }

    addChildComponent (notification);

    // Without both an input and an output there is no loop to warn about.
    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        inputMuted.addListener (this);
        // The listener hears only later changes, so the current mute value is applied here.
        showNotification (inputMuted.getValue());
    }
    else
    {
        showNotification (false);
    }
}

StandaloneContent::~StandaloneContent()
{
    if (editor != nullptr)
    {
        // Listening ends first, and the processor is told before the editor is deleted, or it
        // would keep a dangling pointer to its active editor.
        editor->removeComponentListener (this);
        holder.processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void StandaloneContent::resized()
{
    auto area = getLocalBounds();

    if (notificationShown)
        notification.setBounds (area.removeFromTop (NotificationBar::height));

    if (editor != nullptr)
    {
        // A component's bounds are set before its transform applies, so the position goes through
        // the inverse. With a scale of 2 and no bar, an area of 800 by 600 asks the editor for 400
        // by 300.
        const auto position = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());

        if (preventResizingEditor)
            editor->setTopLeftPosition (position.roundToInt());
        else
            editor->setBoundsConstrained (
                editor->getLocalArea (this, area.toFloat()).withPosition (position).toNearestInt());
    }
}

juce::ComponentBoundsConstrainer* StandaloneContent::getEditorConstrainer() const
{
    return editor != nullptr ? editor->getConstrainer() : nullptr;
}

juce::BorderSize<int> StandaloneContent::getNotificationBorder() const
{
    return {notificationShown ? NotificationBar::height : 0, 0, 0, 0};
}

void StandaloneContent::dismissNotification() { showNotification (false); }

void StandaloneContent::showNotification (bool shouldShow)
{
    // Set before fitToEditor, which reads it through getNotificationBorder to count the bar's
    // height.
    notificationShown = shouldShow;
    notification.setVisible (shouldShow);
    fitToEditor();
}

void StandaloneContent::fitToEditor()
{
    if (editor == nullptr)
        return;

    const auto editorArea = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (editorArea.getWidth(), editorArea.getHeight() + getNotificationBorder().getTop());
}

void StandaloneContent::valueChanged (juce::Value& value) { showNotification (value.getValue()); }

void StandaloneContent::componentMovedOrResized (juce::Component&, bool, bool)
{
    const juce::ScopedValueSetter<bool> keepEditorSize (preventResizingEditor, true);
    fitToEditor();
}

} // namespace Quorel::Standalone
