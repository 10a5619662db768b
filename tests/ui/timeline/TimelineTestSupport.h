#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "ui/timeline/ITimeline.h"
#include "ui/timeline/Selectable.h"

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <initializer_list>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Testing
{

/** A timeline over the processor's transport with a settable content length, counting its
    layout calls. */
struct TestTimeline : Utility::ITimeline
{
    TestTimeline (Plugin::PluginAudioProcessor& owner, int width = 80, float extra = 0.0f, bool byDivision = false) :
        Utility::ITimeline (owner, width, extra, byDivision)
    {
    }

    double getLengthInTicks() override { return length; }
    void timelineChanged (bool) override { ++changes; }
    void refreshLayout() override { ++layouts; }

    double length = 0.0;
    int changes = 0, layouts = 0;
};

/** Sets the global modifier state (keys and buttons held) for its lifetime. */
struct ScopedModifiers
{
    explicit ScopedModifiers (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

/** A press and release of the component with the given buttons and keys, as the framework delivers
    them: the component's own handlers, then its mouse listeners. */
inline juce::MouseEvent buttonEvent (juce::Component& component, int flags, juce::Point<float> position = {5, 5},
                                     bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (flags),
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             dragged ? position - juce::Point<float> (30, 0) : position, now, 1, dragged);
}

/** A whole click as the framework delivers it: the component's own handler, then its selection
    manager, with the modifiers held; dragged makes the release end a drag. */
void click (Utility::Selectable& component, int flags = juce::ModifierKeys::leftButtonModifier, bool dragged = false);

/** Processor fixture: the preview processor of the widget tests (a one-beat chord on the main
    master track and a user track "Keys") with helpers to add clips. */
struct TimelineFixture
{
    TimelineFixture();
    ~TimelineFixture();

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }
    Core::Sequencer::Arrangement& main() { return *processor().getMainArrangement(); }
    std::shared_ptr<Core::Sequencer::Track> master() { return main().getMasterTrack(); }
    std::shared_ptr<Core::Sequencer::Track> keys() { return main().getTrack (preview.keysUid); }
    void setGrid (float g);

    /** A note clip of the keys at the given start and length (ticks) on a track. */
    std::shared_ptr<Core::Sequencer::Clip> addClip (Core::Sequencer::Arrangement& arrangement,
                                                    Core::Sequencer::Track& track, double start, double length,
                                                    std::initializer_list<int> keys = {60},
                                                    const std::string& name = "clip");
    /** A chord clip of the keys (a chord sequence) on a track. */
    std::shared_ptr<Core::Sequencer::Clip> addChord (Core::Sequencer::Arrangement& arrangement,
                                                     Core::Sequencer::Track& track, double start, double length,
                                                     std::initializer_list<int> keys);

    PreviewProcessor preview;
};

} // namespace Quorel::UI::Testing
