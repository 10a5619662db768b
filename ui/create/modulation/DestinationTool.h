#pragma once

#include "state/Browse.h"
#include "theory/core/Note.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Layout
{

/** What the progression and secondary-scale tools share: the circle of fifths whose clicked key
    becomes the destination scale, the refresh of that circle when the Browse scale changes or the
    tool is shown or hidden, and the panel they are drawn on. Message thread. */
class DestinationTool : public juce::Component, public State::Browse::Listener
{
public:
    using NotePtr = std::shared_ptr<Core::MusicTheory::Note>;

    explicit DestinationTool (Plugin::PluginAudioProcessor& processor);
    ~DestinationTool() override;

    /** The key clicked on the circle: makes its major or minor scale the destination. False, and
        nothing changes, when the library has no such scale. */
    bool setDestinationKey (const NotePtr& note, bool isMinor, bool useFlatName);

    /** Takes the circle-of-fifths widget into its place; its key clicks call setDestinationKey. */
    void setCircleOfFifths (std::unique_ptr<juce::Component> circle);
    /** Called when the circle must show the scales again (the Browse scale changed, or the tool
        was shown or hidden), and with a chosen key before it becomes the destination (a preview). */
    std::function<void()> onCircleRefresh;
    std::function<void (const NotePtr&, bool isMinor)> onDestinationKeyChosen;

    void setTopOffset (int offset) noexcept { topOffset = offset; }
    int getTopOffset() const noexcept { return topOffset; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void selectedScaleChanged (State::Browse::ScalePtr) override;

protected:
    void refreshCircle();

    Plugin::PluginAudioProcessor& processor;
    /** A placeholder until setCircleOfFifths; the tool adds it among its children. */
    std::unique_ptr<juce::Component> circle;
    int topOffset = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DestinationTool)
};

} // namespace Quorel::UI::Layout
