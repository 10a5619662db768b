/*
 * Turns the track view into a lane of eight equal steps that can fill itself. mouseDown tests a
 * click against the area computed in resized and calls suggestChords, which takes chords from a
 * random Explore set or from the suggest model and passes them to fillWithSuggestions.
 * onClipAttached brings arriving clips to the one-step, eight-clip form. The track is held weakly,
 * so the other methods lock or test it and do nothing once it is gone.
 */
#include "ui/create/sketch/SketchTrackViewComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "state/create/CreateArrangementManager.h"
#include "state/suggest/Model.h"
#include "theory/content/DataLibrary.h"
#include "ui/create/sketch/SketchArtwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

SketchTrackViewComponent::SketchTrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                    const std::shared_ptr<Core::Sequencer::Track>& trackToShow,
                                                    ClipSelection* selection, float extra, bool byDivision) :
    TrackViewComponent (processorToUse, trackToShow, selection, extra, byDivision),
    shownTrack (trackToShow), lightBulb (Style::SketchArtwork::lightBulb())
{
}

SketchTrackViewComponent::~SketchTrackViewComponent() = default;

// Yields null for a track that is gone or is not a master, so the suggestion methods leave such a
// track unchanged.
std::shared_ptr<Core::Sequencer::Track> SketchTrackViewComponent::getMasterTrack() const
{
    const auto shown = shownTrack.lock();
    return shown != nullptr && shown->isMaster() ? shown : nullptr;
}

float SketchTrackViewComponent::getScrollX() { return (float) getViewport()->getViewPositionX(); }

void SketchTrackViewComponent::fillWithSuggestions (const ChordList& chords)
{
    const auto shown = getMasterTrack();

    if (shown == nullptr || chords.empty())
        return;

    const Core::Sequencer::ScopedTransaction transaction (processor.getUndoManager(),
                                                          "SketchTrackViewComponent::fillWithSuggestions");
    auto& arrangement = shown->getArrangement();
    const auto step = getTicksPerStep();

    for (const auto& chord : chords)
    {
        // A null chord leaves no gap, since the next start is taken from the end of the row and
        // not from the position in the list.
        if (chord == nullptr)
            continue;

        // Read again on each pass because the clip just attached moves the end of the row. The
        // last uid is taken as the clip that ends it.
        const auto uids = shown->getClipUids();
        const auto start = uids.empty() ? 0.0 : shown->getClipStart (uids.back()) + shown->getClipLength (uids.back());

        // Checked before a clip is created, so none is made without a place. If the row ends at
        // step 6, two chords go to steps 6 and 7, and a third would start at step 8 and ends the
        // loop.
        if (start >= numSteps * step)
            break;

        const auto uid = arrangement.createChordClip (chord, {});
        shown->attachClip (uid, start, step, {});
    }
}

void SketchTrackViewComponent::suggestChords()
{
    const auto shown = getMasterTrack();

    if (shown == nullptr)
        return;

    auto& arrangement = shown->getArrangement();
    const auto uids = shown->getClipUids();

    if (uids.empty())
    {
        const auto& sets = processor.getDataLibrary().exploreSets;

        if (sets.empty())
            return;

        // nextInt gives 0 to size - 1 and needs a positive size, which the check for an empty list
        // ensures.
        const auto& set = sets[(size_t) random->nextInt ((int) sets.size())];

        if (set == nullptr)
            return;

        fillWithSuggestions (set->createChords (explorePickOctave));

        // The new clips must be in the row before its arrangement is locked to the scale. The
        // project lookup by uid turns the reference into the shared pointer used for the call.
        if (const auto sections = processor.getCreateArrangementManager())
            if (const auto shared = arrangement.getProject().getArrangement (arrangement.getUid()))
                sections->lockArrangementToScale (shared);

        return;
    }

    const auto clip = arrangement.getClip (uids.back());
    const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

    // The tests run from the outside in, as the optional must hold a pointer before that pointer
    // can be compared with null. A row that does not end with a chord stays as it is.
    if (sequence == nullptr || !sequence->isChord() || !sequence->getChord().has_value()
        || *sequence->getChord() == nullptr)
        return;

    const auto chord = (*sequence->getChord())->getChord (true);
    auto* model = processor.getSuggestModel();

    if (chord == nullptr || model == nullptr)
        return;

    fillWithSuggestions (model->getSuggestionsForChord (chord));
}

void SketchTrackViewComponent::resized()
{
    TrackViewComponent::resized();

    const auto shown = shownTrack.lock();

    if (shown == nullptr)
        return;

    const auto uids = shown->getClipUids();
    const auto end = uids.empty() ? 0.0 : shown->getClipStart (uids.back()) + shown->getClipLength (uids.back());
    // One step wide and directly after the last clip, so at step 3 after three one-step clips. It
    // is stored without the scroll, which mouseDown and paint subtract when they use it.
    suggestionArea = {ticksToX (end), (float) getLocalBounds().getY(), ticksToX (getTicksPerStep()),
                      suggestionAreaHeight};
}

void SketchTrackViewComponent::mouseDown (const juce::MouseEvent& event)
{
    if (shownTrack.expired())
        return;

    const auto position = event.getEventRelativeTo (this).position;

    // With the area starting at x = 300 and the view scrolled by 100, the hit test starts at 200.
    if (suggestionArea.translated (-getScrollX(), 0.0f).contains (position))
        suggestChords();
}

void SketchTrackViewComponent::paint (juce::Graphics& g)
{
    const auto shown = shownTrack.lock();

    if (shown == nullptr || !getTrackComponent()->isLimitedToEightSteps())
        return;

    const auto step = ticksToX (getTicksPerStep());
    const auto scroll = getScrollX();
    const auto top = (float) getLocalBounds().getY();
    g.setColour (Style::Colours::blackAt (0.05f));

    for (int k = 0; k < numSteps && step > 0.0f && (float) k * step - scroll < (float) getWidth(); ++k)
        g.fillRoundedRectangle ((float) k * step - scroll + 1.0f, top + 1.0f, std::max (step - 2.0f, 0.0f), 50.0f,
                                4.0f);

    // Eight clips leave no free step, so the light bulb is not drawn.
    if (shown->getClipUids().size() >= (size_t) numSteps)
        return;

    const auto area = suggestionArea.translated (-scroll, 0.0f);
    // For an area 80 wide and 52 high the bulb starts (78 - 20) / 2 = 29 pixels from its left and
    // 1 + (50 - 16) / 2 = 18 from its top.
    const auto x = area.getX() + (std::max (area.getWidth() - 2.0f, 0.0f) - 20.0f) / 2.0f;
    const auto y = area.getY() + 1.0f + (std::max (area.getHeight() - 2.0f, 0.0f) - 16.0f) / 2.0f;
    // drawImage uses the current opacity, which the faint tile colour had lowered.
    g.setOpacity (1.0f);
    g.drawImage (lightBulb, {x, y, 20.0f, 16.0f}, juce::RectanglePlacement::stretchToFit);
}

// Applies the lane's rules in order: length, start, then count. A clip that starts at step 8 or
// later is deleted at once; otherwise, if the row now has nine clips, the one at index 8 goes,
// which need not be the clip that was just attached.
void SketchTrackViewComponent::onClipAttached (Core::Sequencer::Track& changed, unsigned int clipUid)
{
    if (!changed.hasClip (clipUid))
        return;

    const auto step = getTicksPerStep();

    // Written only when it differs, so a clip that already fits causes no further change to the
    // track.
    if (changed.getClipLength (clipUid) != step)
        changed.setClipLength (clipUid, step, {});

    auto& arrangement = changed.getArrangement();

    if (changed.getClipStart (clipUid) >= numSteps * step)
    {
        arrangement.deleteClip (clipUid, {});
        return;
    }

    if (const auto uids = changed.getClipUids(); uids.size() > (size_t) numSteps)
        arrangement.deleteClip (uids[(size_t) numSteps], {});
}

} // namespace Quorel::UI::Components
