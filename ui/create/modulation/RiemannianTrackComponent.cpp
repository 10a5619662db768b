/*
 * Turns a chord dropped near the left edge of a lane into the source of its row, and paints a
 * dashed box while the lane has no clips. A drop is checked for position, then for a chord, then
 * for the row this lane shows; only then is the row written by the Create sections. Other clips
 * take the base lane's path. The callback comes last, so a listener sees the row after the drop
 * has been handled.
 */
#include "ui/create/modulation/RiemannianTrackComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "ui/create/modulation/ClipChord.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

RiemannianTrackComponent::RiemannianTrackComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                    const TrackPtr& shownTrack, Utility::ITimeline& laneTimeline,
                                                    ClipSelection* clipSelection, ClipHover* clipHover) :
    Base::TrackComponent (processorToUse, shownTrack, laneTimeline, clipSelection, clipHover)
{
    setAcceptsDropsFromOtherArrangements (true);
}

// The lane stores no row number. It compares its track by address with the master track of each
// arrangement, so the answer follows the track shown now; an expired arrangement is skipped.
int RiemannianTrackComponent::findRow() const
{
    const auto createSections = processor.getCreateArrangementManager();
    const auto shown = getTrack();

    if (createSections == nullptr || shown == nullptr)
        return -1;

    for (int row = 0; row < State::CreateArrangementManager::numNeoRiemannian; ++row)
        if (const auto arrangement = createSections->getNeoRiemannianArrangement (row).lock())
            if (const auto master = arrangement->getMasterTrack(); master != nullptr && master.get() == shown.get())
                return row;
    return -1;
}

// Clips that are no chords are let in as well, since clipDropped sorts them out.
bool RiemannianTrackComponent::isInterestedInClip (const ClipPtr&) { return true; }

void RiemannianTrackComponent::clipDragEnter (const ClipPtr& clip, juce::Point<int> position,
                                              juce::Point<float> snapped)
{
    // Feedback starts only where a drop would count, and only while the lane is empty.
    if (getNumClips() == 0 && position.x <= sourceStepWidth)
        TrackComponent::clipDragEnter (clip, position, snapped);
}

void RiemannianTrackComponent::clipDragMove (const ClipPtr& clip, juce::Point<int> position, juce::Point<float> snapped)
{
    if (getNumClips() == 0)
        TrackComponent::clipDragMove (clip, position, snapped);
}

void RiemannianTrackComponent::clipDragExit (const ClipPtr& clip, juce::Point<int> position, juce::Point<float> snapped)
{
    if (getNumClips() == 0)
        TrackComponent::clipDragExit (clip, position, snapped);
}

// On the path that writes the row, the base clipDragExit is called directly: the override forwards
// only while the lane is empty, but a chord dropped on a filled row must end its drag feedback
// too.
void RiemannianTrackComponent::clipDropped (const ClipPtr& clip, juce::Point<int> position, juce::Point<float> snapped)
{
    // The edge itself still counts: a drop at x 80 is taken, one at 81 is ignored and calls no
    // listener.
    if (position.x > sourceStepWidth)
        return;

    const auto createSections = processor.getCreateArrangementManager();
    // Taken before the row is rewritten: the dropped clip may be one of the row's own clips.
    const auto chord = clip != nullptr ? getClipChord (*clip) : nullptr;

    if (chord == nullptr || createSections == nullptr)
    {
        // A clip that is no chord lands as on any lane, but makes no row.
        TrackComponent::clipDropped (clip, position, snapped);
    }
    else if (const int row = findRow(); row >= 0)
    {
        // The row is written anew from the chord, so the dropped clip itself is not placed: a placed
        // copy would be deleted again at once and leave an undo step for a clip that is gone.
        TrackComponent::clipDragExit (clip, position, snapped);
        createSections->fillNeoRiemannianSlot (row, chord);
    }

    // Also reached when the clip was no chord or no row matched, so a listener must read the row
    // again and not assume a new source.
    if (createSections != nullptr && onRowChanged)
        onRowChanged();
}

// The box is 78 by 50, one pixel inside an 80 by 52 step. In a wide lane it stays at the left,
// where drops count. A narrower lane centres it: at width 60, left is 1 - 10 = -9 and the box runs
// to 69, around the middle at 30.
juce::Rectangle<float> RiemannianTrackComponent::getPlaceholderBounds() const
{
    const auto bounds = getLocalBounds().toFloat();
    const float left =
        bounds.getWidth() < 80.0f ? bounds.getX() + 1.0f + (bounds.getWidth() - 80.0f) / 2.0f : bounds.getX() + 1.0f;
    const float top = bounds.getY() + 1.0f + (bounds.getHeight() - 52.0f) / 2.0f;
    return {left, top, 78.0f, 50.0f};
}

void RiemannianTrackComponent::paint (juce::Graphics& g)
{
    if (getNumClips() != 0)
        return;

    const auto box = getPlaceholderBounds();
    g.setColour (Style::Colours::accentFaint);
    g.fillRoundedRectangle (box, 4.0f);

    juce::Path outline;
    outline.addRoundedRectangle (box, 4.0f);
    const float dashes[] = {3.0f, 6.0f};
    juce::Path dashed;
    // The dashed stroke comes back as the filled shape of its dashes, 3 long with gaps of 6, which
    // is why it is drawn with fillPath and not stroked again.
    juce::PathStrokeType (0.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (Style::Colours::accent);
    g.fillPath (dashed);

    g.setFont (Style::getInterRegularTypeface().withPointHeight (11.0f));
    // The two lines are 10 high and start 15 below the top, which leaves 15 of the box's 50 free
    // beneath them.
    g.drawText ("DROP", juce::Rectangle<float> (box.getX(), box.getY() + 15.0f, 78.0f, 10.0f),
                juce::Justification::centred, true);
    g.drawText ("CHORDS", juce::Rectangle<float> (box.getX(), box.getY() + 25.0f, 78.0f, 10.0f),
                juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
