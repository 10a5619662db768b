#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The vertical play-position line with a grab handle at its top. Only the handle takes the mouse,
    and only while onDrag is set; clicks elsewhere fall through to the lanes beneath. */
class PlayheadComponent : public juce::Component
{
public:
    explicit PlayheadComponent (Plugin::PluginAudioProcessor& processor);
    ~PlayheadComponent() override;

    /** Makes the playhead draggable; receives the new line x in the parent's coordinates. */
    std::function<void (float)> onDrag;

    /** The top of the line that takes the mouse, within the local bounds. */
    juce::Rectangle<float> getHandleArea() const;

    juce::MouseCursor getMouseCursor() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float getLineCentre() const noexcept { return (float) getWidth() * 0.5f - 0.5f; }

    Plugin::PluginAudioProcessor& processor;
    std::unique_ptr<juce::Drawable> handle;
    /** The handle in the line's colour. */
    std::unique_ptr<juce::Drawable> shownHandle;
    float grabOffset = 0.0f;
};

} // namespace Quorel::UI::Components
