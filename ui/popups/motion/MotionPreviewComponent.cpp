/*
 * Draws the notes of one clip on the preview arrangement as a miniature and sweeps a highlight
 * over them while the clip sounds. The constructor copies the notes once, resized() turns them
 * into rectangles, and paint() draws only those. Mouse presses start and stop the clip through the
 * live playback engine. Engine notifications switch the timer on or off, and each timer tick reads
 * the engine's state to update the progress that paint() uses.
 */
#include "ui/popups/motion/MotionPreviewComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

namespace Quorel::UI::Components
{

MotionPreviewComponent::MotionPreviewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                unsigned int clipUidToShow) :
    processor (&processorToUse),
    clipUid (clipUidToShow)
{
    liveEngineObserver.emplace (this, &processor->getLivePlaybackEngine());
    sequence.clear();

    if (const auto preview = processor->getPreviewArrangement())
        if (const auto clip = preview->getClip (clipUid);
            clip != nullptr && clip->getContentType() == Core::Sequencer::Clip::noteSequenceContent)
            if (const auto* notes = clip->getNoteSequence())
            {
                // Without a motion the clip is pictured over one quarter note.
                notes->addToMidiSequence (sequence, notes->hasNoActiveMotionTransform() ? 960.0 : -1.0, true, 0.0,
                                          -1.0f);
                // Links each note-on to its note-off; resized() skips a note-on without that link.
                sequence.updateMatchedPairs();
            }
}

MotionPreviewComponent::~MotionPreviewComponent() { stopTimer(); }

std::uint32_t MotionPreviewComponent::previewArrangementUid() const
{
    const auto preview = processor->getPreviewArrangement();
    // With no preview arrangement this gives 0, so an arrangement uid of 0 then matches in
    // onLivePlaybackChanged() and the clipExists() test there does the stopping.
    return preview != nullptr ? preview->getUid() : 0u;
}

bool MotionPreviewComponent::clipExists() const
{
    const auto preview = processor->getPreviewArrangement();
    return preview != nullptr && preview->getClip (clipUid) != nullptr;
}

void MotionPreviewComponent::resized()
{
    if (!clipExists())
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto end = sequence.getEndTime();
    // The limits start crossed so that the first note sets both. Without notes hi - lo is -127,
    // which still yields one row below.
    auto lo = 127, hi = 0;

    for (const auto* event : sequence)
        if (event->message.isNoteOnOrOff())
        {
            lo = juce::jmin (lo, event->message.getNoteNumber());
            hi = juce::jmax (hi, event->message.getNoteNumber());
        }

    noteRects.clear();
    const auto usable = juce::jmax (0.0f, bounds.getHeight() - 14.0f);
    // With lo 60, hi 64 and a usable height of 40 there are 4 rows of 10: note 64 sits at y 7, and
    // notes 60 and 61 share the bottom row at y 37. A single pitch fills the whole usable height.
    const auto rows = hi - lo < 2 ? 1.0f : (float) (hi - lo);
    const auto width = juce::jmax (0.0f, bounds.getWidth());

    // An empty sequence ends at 0, which would otherwise be divided by.
    if (end != 0.0)
    {
        for (const auto* event : sequence)
        {
            // A note-on of velocity 0 counts as a note too.
            if (!(event->message.isNoteOn (true)) || event->noteOffObject == nullptr)
                continue;

            const auto t = event->message.getTimeStamp();
            const auto u = event->noteOffObject->message.getTimeStamp();
            const auto n = event->message.getNoteNumber();
            noteRects.emplace_back (bounds.getX() + (float) (t / end) * width,
                                    bounds.getY() + 7.0f + usable - (float) juce::jmax (1, n - lo) * usable / rows,
                                    (float) ((u - t) * width / end), usable / rows);
        }
    }

    notesPath.clear();

    for (const auto& rect : noteRects)
        notesPath.addRectangle (rect);
}

void MotionPreviewComponent::paint (juce::Graphics& g)
{
    const auto dark = isHighlighted && isHighlighted();
    g.setColour (dark ? juce::Colours::black.withAlpha (0.9f) : juce::Colours::white.withAlpha (0.25f));

    for (const auto& rect : noteRects)
        g.fillRect (rect);

    // Restores the clip region that the sweep narrows to the note shapes.
    const juce::Graphics::ScopedSaveState saved (g);

    if (playing)
    {
        g.reduceClipRegion (notesPath);
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillRect (0.0f, 0.0f, juce::jmax (0.0f, progress * (float) getWidth()), (float) getHeight());
    }
}

void MotionPreviewComponent::mouseDown (const juce::MouseEvent& event)
{
    // The second press of a double click is left to mouseDoubleClick(), so it does not start the
    // clip again.
    if (event.getNumberOfClicks() < 2)
        processor->getLivePlaybackEngine().playClip (previewArrangementUid(), clipUid, false);
}

void MotionPreviewComponent::mouseUp (const juce::MouseEvent& event)
{
    if (event.getNumberOfClicks() < 2)
        processor->getLivePlaybackEngine().stopClip (previewArrangementUid(), clipUid);
}

void MotionPreviewComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        if (auto* grandparent = parent->getParentComponent())
            grandparent->mouseDown (event.getEventRelativeTo (grandparent));
}

// Does not repaint; callers that need the sweep to vanish at once do so themselves.
void MotionPreviewComponent::stop()
{
    progress = 0.0f;
    stopTimer();
    playing = false;
}

void MotionPreviewComponent::setPlaying (bool shouldPlay)
{
    if (shouldPlay != playing)
    {
        if (shouldPlay)
        {
            startTimer (timerIntervalMs);
        }
        else
        {
            progress = 0.0f;
            stopTimer();
        }
    }
    else if (!shouldPlay)
    {
        // Already stopped, yet progress is reset here too, so a false argument always leaves it at
        // 0.
        progress = 0.0f;
        stopTimer();
    }

    playing = shouldPlay;
}

void MotionPreviewComponent::onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t,
                                                    std::uint32_t playedClipUid, int)
{
    if (arrangementUid != previewArrangementUid())
    {
        stop();
        repaint();
    }
    else if (!clipExists())
    {
        stop();
    }
    else if (playedClipUid != 0 && playedClipUid != clipUid)
    {
        stop();
        repaint();
    }
    else
    {
        // A played clip uid of 0 gets here as well, since it names no other clip; the next timer
        // tick then checks what is really playing.
        if (!playing)
            startTimer (timerIntervalMs);

        playing = true;
    }
}

void MotionPreviewComponent::timerCallback()
{
    auto& live = processor->getLivePlaybackEngine();
    const auto state = live.getPlayingState();
    const auto preview = processor->getPreviewArrangement();

    if (preview == nullptr || preview->getClip (clipUid) == nullptr)
        return;

    const auto somethingPlays =
        state.arrangementUid != 0 && state.trackUid != 0 && (state.isTrackPreview || state.clipUid != 0);

    if (!somethingPlays)
    {
        stop();
    }
    else if (!state.isTrackPreview)
    {
        // Progress belongs to the clip being played, so it is taken over only when that is this
        // one.
        if (state.clipUid == clipUid && state.arrangementUid == preview->getUid())
            progress = live.getPlaybackProgress();
    }
    else if (state.arrangementUid != preview->getUid())
    {
        stop();
    }
    else if (const auto track = preview->getTrack (state.trackUid))
    {
        const auto end = track->getContentEnd();

        if (end == 0.0)
            return;

        // Start and length become fractions of the track's content, the scale of the playback
        // progress in a track preview.
        const auto start = track->getClipStart (clipUid) / end;
        const auto length = track->getClipLength (clipUid) / end;
        const auto played = (double) live.getPlaybackProgress();

        // A clip that is not on the previewed track has no part of it to sweep.
        if (length <= 0.0)
        {
            setPlaying (false);
            repaint();
            return;
        }

        // With content end 4, clip start 1 and length 2, the fractions are 0.25 and 0.5; at 0.5
        // played the sweep is at 0.25 / 0.5, or half. Before the clip's start it stays at 0.
        progress = (float) (juce::jmin (length, juce::jmax (0.0, played - start)) / length);
        // Must follow the assignment above: once playback is past the clip's end, this resets
        // progress to 0 and stops the timer.
        setPlaying (played <= start + length);
    }

    if (progress < 0.0f)
        stop();

    repaint();
}

} // namespace Quorel::UI::Components
