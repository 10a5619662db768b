/*
 * Implements the helpers shared by the timeline tests: a simulated click and a fixture that sets
 * the grid and builds clips. A clip is created in the arrangement, filled with notes and only then
 * attached to a track, so whatever reacts to the attachment finds it complete.
 */
#include "tests/ui/timeline/TimelineTestSupport.h"

namespace Quorel::UI::Testing
{
using Core::Sequencer::ActionContext;

void click (Utility::Selectable& component, int flags, bool dragged)
{
    // Covers handlers that read the global modifier state instead of the event; the state is reset
    // when the click ends.
    const ScopedModifiers held (flags);
    const auto press = buttonEvent (component, flags);
    // For a drag, buttonEvent puts the press position 30 px to the left, so the release also
    // reports a distance moved.
    const auto release = buttonEvent (component, flags, {5, 5}, dragged);
    component.mouseDown (press);
    // Calling a handler directly skips the component's mouse listeners, so the selection manager
    // is called by hand, after the component as in a real click.
    component.getSelectionManager().mouseDown (press);

    if (dragged)
        component.mouseDrag (release);

    component.mouseUp (release);
    component.getSelectionManager().mouseUp (release);
}

TimelineFixture::TimelineFixture() = default;
// Returns the grid to one bar, so a value set by a test does not outlast its fixture.
TimelineFixture::~TimelineFixture() { setGrid (0.0f); }

void TimelineFixture::setGrid (float g)
{
    processor().getParameterManager().setValue (Plugin::ParameterIds::gridSize, Core::Parameters::AttachmentValue (g),
                                                false);
}

std::shared_ptr<Core::Sequencer::Clip> TimelineFixture::addClip (Core::Sequencer::Arrangement& arrangement,
                                                                 Core::Sequencer::Track& track, double start,
                                                                 double length, std::initializer_list<int> keys,
                                                                 const std::string& name)
{
    const auto uid = arrangement.createClip ({Core::Sequencer::Clip::noteSequenceContent, name}, {false, false},
                                             ActionContext::allClear());
    auto clip = arrangement.getClip (uid);
    double noteStart = 0.0;

    for (const int key : keys)
    {
        // The keys follow one another in equal shares, timed from the start of the clip: four keys
        // in 960 ticks start at 0, 240, 480 and 720. An empty list skips the loop, so its size of
        // zero is never a divisor.
        clip->getNoteSequence()->createNote ({(std::uint8_t) key, 100, noteStart, length / (double) keys.size()},
                                             {.undoable = false, .newTransaction = false});
        noteStart += length / (double) keys.size();
    }

    track.attachClip (uid, start, length, ActionContext::notifyOnly());
    return clip;
}

std::shared_ptr<Core::Sequencer::Clip> TimelineFixture::addChord (Core::Sequencer::Arrangement& arrangement,
                                                                  Core::Sequencer::Track& track, double start,
                                                                  double length, std::initializer_list<int> keys)
{
    const auto uid = arrangement.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                             ActionContext::allClear());
    auto clip = arrangement.getClip (uid);

    // Unlike addClip, every note starts at 0 and lasts the whole clip, so the keys sound together.
    for (const int key : keys)
        clip->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, length},
                                             {.undoable = false, .newTransaction = false});

    track.attachClip (uid, start, length, ActionContext::notifyOnly());
    return clip;
}

} // namespace Quorel::UI::Testing
