/*
 * Draws one track's lane and keeps it in step with the shared track and clip selections. Mouse and
 * observer callbacks update the selection or hover state and ask for a repaint; paint then draws
 * the background, borders and clip edges beneath the clip components, and paintOverChildren draws
 * a running recording above them. A timer drives repaints while the recorder writes to this track.
 * The lane holds its track weakly, so methods that need it lock it first and cope with null.
 */
#include "ui/arrange/lanes/TrackContent.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Layout
{
namespace
{
const juce::Colour selectedLine (0xFF396B6E);
const juce::Colour recordedNote (0xFF377CD9);
} // namespace

TrackContent::TrackContent (Plugin::PluginAudioProcessor& processorToUse, const TrackPtr& trackToShow,
                            Utility::ITimeline& timelineToUse, TrackSelection* trackSelection, TrackHover* trackHover,
                            ClipSelection* clips, ClipHover* clipHover) :
    TrackComponent (processorToUse, trackToShow, timelineToUse, clips, clipHover),
    SyncedSelectable (trackSelection, trackToShow, false), SyncedHoverable (trackHover, trackToShow),
    laneTimeline (timelineToUse), laneTrack (trackToShow), clipSelection (clips)
{
    if (clips != nullptr)
        clipSelectionObserver.emplace (this, clips);

    if (clipHover != nullptr)
        hoveredClipObserver.emplace (this, clipHover);

    startTimer (recordingRepaintMs);
}

TrackContent::~TrackContent()
{
    // The timer stops and the observers go before the rest of the lane is torn down, so that their
    // callbacks do not reach a half-destroyed object.
    stopTimer();
    hoveredClipObserver.reset();
    clipSelectionObserver.reset();
}

bool TrackContent::isRecordingHere() const
{
    const auto shown = laneTrack.lock();
    const auto& recorder = processor.getTrackRecorder();
    return shown != nullptr && recorder.getState() != 0 && recorder.getRecordingTrackUid() == shown->getUid();
}

void TrackContent::mouseEnter (const juce::MouseEvent& event) { SyncedHoverable::mouseEnter (event); }

void TrackContent::mouseExit (const juce::MouseEvent& event) { SyncedHoverable::mouseExit (event); }

void TrackContent::mouseUp (const juce::MouseEvent& event)
{
    TrackComponent::mouseUp (event);

    // A plain click on empty lane space clears the clip selection. A drag, a click on a clip, or
    // Shift or Ctrl held leaves it alone.
    if (dynamic_cast<Components::ClipComponent*> (event.originalComponent) == nullptr
        && !event.mouseWasDraggedSinceMouseDown() && !event.mods.isShiftDown() && !event.mods.isCtrlDown()
        && clipSelection != nullptr)
        clipSelection->clearSelection (true);
}

void TrackContent::onSelectionChanged (const ClipPtr& clip, bool selected)
{
    const auto shown = laneTrack.lock();

    // Selecting a clip selects its track too; deselecting one leaves the track selection as it is.
    if (selected && clip != nullptr && shown != nullptr && shown->hasClip (clip->getUid()) && subject != nullptr)
        subject->setSelectedItem (shown);

    repaint();
}

void TrackContent::onHoverItemChanged (const ClipPtr& clip)
{
    const auto shown = laneTrack.lock();

    // Hovering one of this track's clips marks the track hovered; a null clip or another track's
    // clip just repaints.
    if (clip != nullptr && shown != nullptr && shown->hasClip (clip->getUid()))
        setHovered (true);

    repaint();
}

void TrackContent::onHoverItemChanged (const TrackPtr& hoveredTrack)
{
    SyncedHoverable::onHoverItemChanged (hoveredTrack);
    repaint();
}

void TrackContent::onClipMoved (Core::Sequencer::Track& changed, unsigned int clipUid)
{
    if (requestLayout)
        requestLayout();
    else
        TrackComponent::onClipMoved (changed, clipUid);
}

void TrackContent::onClipResized (Core::Sequencer::Track& changed, unsigned int clipUid)
{
    // Resizes take the move path, so they share the installed layout request or fall back to
    // TrackComponent::onClipMoved.
    onClipMoved (changed, clipUid);
}

void TrackContent::timerCallback()
{
    if (isRecordingHere())
        repaint();
}

void TrackContent::paint (juce::Graphics& g)
{
    const auto shown = laneTrack.lock();

    if (shown == nullptr || shown->isMaster())
        return;

    const bool selected = isSelected();
    const auto width = (float) getWidth(), height = (float) getHeight();

    if (selected || isHovered())
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (0.0f, 0.0f, width, std::max (0.0f, height - 1.0f));
    }

    if (selected)
    {
        g.setColour (selectedLine);
        g.fillRect (0.0f, 0.0f, width, 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::black);
    }

    g.fillRect (0.0f, height - 1.0f, width, 1.0f);

    g.setColour (juce::Colours::black);
    const auto lineHeight = std::max (0.0f, height - 8.0f);

    for (const auto& box : getClipComponents())
    {
        const auto clip = box->getClip();

        if (clip == nullptr || box->isSelected())
            continue;

        const auto uid = clip->getUid();
        const auto clipStart = shown->getClipStart (uid);
        const auto x1 = std::round (laneTimeline.ticksToX (clipStart));
        const auto x2 = std::round (laneTimeline.ticksToX (clipStart + shown->getClipLength (uid)));

        // A clip starting at the lane's left edge gets no start line, but its end line is still
        // drawn. In a 55-pixel lane the lines run from y 4 to y 51.
        if (x1 != 0.0f)
            g.fillRect (x1, 4.0f, 1.0f, lineHeight);

        g.fillRect (x2, 4.0f, 1.0f, lineHeight);
    }
}

std::vector<juce::Rectangle<float>> TrackContent::getRecordedNoteRectangles() const
{
    std::vector<juce::Rectangle<float>> notes;
    const std::unique_ptr<juce::MidiMessageSequence> sequence (
        processor.getTrackRecorder().getRecorder().getRecordedSequence());

    if (sequence == nullptr || sequence->getNumEvents() == 0)
        return notes;

    // The range starts inverted, so lo > hi after the loop means that no note-on was found.
    int lo = 127, hi = 0;

    for (const auto* event : *sequence)
        if (event->message.isNoteOn())
        {
            lo = std::min (lo, event->message.getNoteNumber());
            hi = std::max (hi, event->message.getNoteNumber());
        }

    if (lo > hi)
        return notes;

    // A narrow range is widened to twelve semitones around the notes: 60 to 64 becomes 56 to 68.
    if (hi - lo < 12)
    {
        lo -= (12 - (hi - lo)) / 2;
        hi = lo + 12;
    }

    const auto laneHeightNow = (float) getHeight();
    const auto h = std::max (0.0f, laneHeightNow - 10.0f);
    // The limits 1 and 13 keep span at twelve or more near the bottom of the MIDI range: a lone
    // note 3 widens to -3 to 9, then gives base 1 and span 12.
    const int base = std::max (1, lo);
    const int span = std::max (1, std::max (13, hi) - base);
    const auto noteHeight = std::min (h / 12.0f, h / (float) span);
    const auto now = processor.getTransport().getCurrentPositionInQuarterNotes() * 960.0;

    for (const auto* event : *sequence)
    {
        if (!event->message.isNoteOn())
            continue;

        const auto x = laneTimeline.ticksToX (event->message.getTimeStamp());
        // A note still held has no matched note-off, so its rectangle reaches to the current play
        // position.
        const auto endTime = event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() : now;
        // Rows count upwards from base. In a 55-pixel lane h is 45; with base 56 and span 12 a row
        // is 3.75 high, so note 60 has its top at y 35. The minimum of one row keeps the base
        // note's rectangle above the five-pixel bottom margin.
        const auto y = h + 5.0f - (float) std::max (1, event->message.getNoteNumber() - base) * h / (float) span;
        notes.emplace_back (x, y, laneTimeline.ticksToX (endTime) - x, noteHeight);
    }

    return notes;
}

void TrackContent::paintOverChildren (juce::Graphics& g)
{
    TrackComponent::paintOverChildren (g);

    if (!isRecordingHere())
        return;

    const auto [rangeStart, rangeEnd] = processor.getTrackRecorder().getRecordedRange();
    // The recorded range is in quarter notes and the timeline works in ticks, 960 to the quarter,
    // so 4.0 becomes 3840. Event timestamps in getRecordedNoteRectangles go to ticksToX unscaled.
    const auto x1 = laneTimeline.ticksToX (rangeStart * 960.0), x2 = laneTimeline.ticksToX (rangeEnd * 960.0);

    if (rangeStart < rangeEnd && x2 > x1)
    {
        const juce::Rectangle<float> area (x1, 0.0f, x2 - x1, (float) getHeight());
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.fillRect (area);
        g.setColour (juce::Colours::red.withAlpha (0.6f));
        g.drawRect (area, 1.0f);
    }

    g.setColour (recordedNote);

    for (const auto& note : getRecordedNoteRectangles())
        g.fillRect (note);
}

} // namespace Quorel::UI::Layout
