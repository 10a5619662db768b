/*
 * Shows one track as a lane of clip boxes and turns mouse gestures and drops into edits of the
 * track, grouped by ScopedTransaction. The edits come back through observer callbacks, which
 * rebuild or lay out the boxes at once or at the end of a batch. An edge drag lives in the
 * edgeDrag fields from startEdgeDragging to endEdgeDrag, and its steps work from the spans saved
 * at the start. A clip drop is described by computeDropInfo and checked by isDropAllowed, for the
 * preview and the drop alike, before a clip is touched.
 */
#include "ui/timeline/TrackComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/TimelineMath.h"
#include "ui/shell/PluginEditor.h"
#include "ui/style/Artwork.h"
#include "ui/style/Cursors.h"
#include "ui/timeline/ChordComponent.h"
#include "ui/timeline/DraggedItemInfo.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Quorel::UI::Base
{
using Components::ChordComponent;
using Components::ClipComponent;
using Core::Sequencer::ActionContext;
using Core::Sequencer::Arrangement;
using Core::Sequencer::Clip;
using Core::Sequencer::ScopedTransaction;
using Core::Sequencer::Track;

namespace
{
// Boxes start at y = 1, so a box 50 high leaves one pixel free above and below within the 52 of
// the hint.
constexpr float laneBoxHeight = 50.0f;
constexpr float laneHintHeight = 52.0f;
const juce::Colour hintFill (0xFF5EADB2);
const juce::Colour hintDash (0xFF75C8CD);

/** A plus sign in a ring for the add-clip hint, drawn once for every lane. */
juce::Image makeAddClipIcon()
{
    // Drawn at 28 by 28 but shown in a 14 by 14 square, so it has two image pixels for each unit
    // of the lane.
    return Style::Artwork::cachedImage ({Style::Artwork::ImageSet::trackLane, 0}, 28, 28,
                                        [] (juce::Graphics& g)
                                        {
                                            g.setColour (hintDash);
                                            g.drawEllipse (2.0f, 2.0f, 24.0f, 24.0f, 2.0f);
                                            g.fillRect (13.0f, 8.0f, 2.0f, 12.0f);
                                            g.fillRect (8.0f, 13.0f, 12.0f, 2.0f);
                                        });
}

bool isChordClip (const Clip& clip)
{
    // A clip without a note sequence counts as no chord.
    const auto* sequence = clip.getNoteSequence();
    return sequence != nullptr && sequence->isChord();
}

std::shared_ptr<Track> trackHolding (const Clip& clip)
{
    const auto& arrangement = clip.getArrangement();
    return arrangement.getTrack (arrangement.getTrackUidOfClip (clip.getUid()));
}

// Reads where a clip sits at this moment. A null clip gives an empty placement and a clip on no
// track gives one with a null track, so callers must test track before they use the times.
TrackComponent::ClipPlacement placementOf (const std::shared_ptr<Clip>& clip)
{
    if (clip == nullptr)
        return {};

    TrackComponent::ClipPlacement placement {clip, trackHolding (*clip)};

    if (placement.track != nullptr)
    {
        placement.start = placement.track->getClipStart (clip->getUid());
        placement.length = placement.track->getClipLength (clip->getUid());
        placement.contentOffset = placement.track->getClipContentOffset (clip->getUid());
    }

    return placement;
}

/** The dragged clips that sit on a track, by their track. */
std::map<TrackComponent::TrackPtr, std::vector<TrackComponent::ClipPlacement>>
groupPlacementsByTrack (const std::vector<TrackComponent::ClipPtr>& clips)
{
    // The map is ordered by the track pointers, so the groups come in no meaningful lane order and
    // nothing may depend on it.
    std::map<TrackComponent::TrackPtr, std::vector<TrackComponent::ClipPlacement>> groups;

    for (const auto& clip : clips)
    {
        auto placement = placementOf (clip);

        if (placement.track != nullptr)
            groups[placement.track].push_back (std::move (placement));
    }

    return groups;
}

// Clips are looked up by uid within an arrangement, so the arrangements have to match as well. Two
// different clip objects still count as the same clip when both uids agree.
bool sameClip (const Clip& a, const Clip& b)
{
    return a.getArrangement().getUid() == b.getArrangement().getUid() && a.getUid() == b.getUid();
}
} // namespace

TrackComponent::TrackComponent (Plugin::PluginAudioProcessor& processorToUse, const TrackPtr& trackToShow,
                                Utility::ITimeline& timelineToUse, ClipSelection* selection, ClipHover* hover) :
    ClipDropTarget (timelineToUse),
    processor (processorToUse), track (trackToShow), selectedClips (selection), hoveredClip (hover),
    addClipIcon (makeAddClipIcon())
{
    // The add-clip hint and the cut line in paintOverChildren depend on where the mouse is, so
    // entering, leaving and pressing must repaint the lane.
    setRepaintsOnMouseActivity (true);

    // A lane without a track stays empty and registers nowhere, which is why the destructor has to
    // ask browseListening before it removes the listener.
    if (trackToShow == nullptr)
        return;

    sections = processor.getCreateArrangementManager();

    if (sections != nullptr)
        sectionsObserver.emplace (this, sections.get());

    trackObserver.emplace (this, trackToShow.get());
    processor.getBrowse().addListener (this);
    browseListening = true;
    // Builds the first boxes without asking the timeline for a new layout, as this lane is still
    // being constructed.
    rebuildClips (false);
}

TrackComponent::~TrackComponent()
{
    // The callback queued by deferToBatchEnd captures this, so it is withdrawn before anything is
    // torn down.
    processor.getUndoManager().cancelDeferred (this);

    if (browseListening)
        processor.getBrowse().removeListener (this);

    addClipIcon = {};
    // The observers go before the transaction and the boxes, so that a model change during the
    // rest of the teardown no longer reaches this lane's callbacks.
    sectionsObserver.reset();
    trackObserver.reset();
    edgeDragOrigins.clear();
    edgeDragTransaction.reset();
    clipComponents.clear();
}

//==============================================================================
bool TrackComponent::isMasterLane() const
{
    const auto shown = getTrack();
    return shown != nullptr && shown->isMaster();
}

// Being a master track is not enough here, since other arrangements have master tracks too; both
// the arrangement's and the track's uid must match the main arrangement's.
bool TrackComponent::isMainMasterLane() const
{
    const auto shown = getTrack();
    const auto* main = processor.getMainArrangement();

    if (shown == nullptr || main == nullptr)
        return false;

    const auto master = main->getMasterTrack();
    return shown->getArrangement().getUid() == main->getUid() && master != nullptr
           && master->getUid() == shown->getUid();
}

ClipComponent* TrackComponent::findClipComponent (const ClipPtr& clip) const
{
    if (clip == nullptr)
        return nullptr;

    for (const auto& box : clipComponents)
        if (const auto shown = box->getClip(); shown != nullptr && sameClip (*shown, *clip))
            return box.get();

    return nullptr;
}

std::unique_ptr<ClipComponent> TrackComponent::createClipComponent (const ClipPtr& clip)
{
    const auto shown = getTrack();

    if (shown == nullptr || clip == nullptr)
        return {};

    // Only a chord clip on a master lane gets a ChordComponent; a chord clip on another track gets
    // a plain box. The last argument is true on a master lane other than the main arrangement's.
    if (shown->isMaster() && isChordClip (*clip))
        return std::make_unique<ChordComponent> (processor, clip, selectedClips, hoveredClip, !isMainMasterLane());

    return std::make_unique<ClipComponent> (processor, clip, selectedClips, hoveredClip, true);
}

// Brings the boxes into line with the track by difference, so that surviving boxes keep their
// state. With boxes for clips 1 and 2 and a track that holds 2 and 3, it makes a box for 3, keeps
// 2 and removes 1. Boxes are matched by clip uid alone, so a caller that replaces the clips behind
// the uids must clear the list first, as onSectionsChanged does.
void TrackComponent::rebuildClips (bool notifyTimeline)
{
    const auto shown = getTrack();

    if (shown == nullptr)
        return;

    const auto uids = shown->getClipUids();
    const std::unordered_set<unsigned int> placed (uids.begin(), uids.end());
    auto& arrangement = shown->getArrangement();
    std::unordered_set<unsigned int> boxed;

    for (const auto& box : clipComponents)
        if (const auto clip = box->getClip())
            boxed.insert (clip->getUid());

    for (const auto uid : uids)
    {
        if (boxed.count (uid) != 0)
            continue;

        if (auto box = createClipComponent (arrangement.getClip (uid)))
        {
            addAndMakeVisible (*box);
            // Listening to the box and its children brings their presses to this lane's own mouse
            // handlers. Those therefore convert positions with getEventRelativeTo and look at
            // originalComponent to learn what was hit.
            box->addMouseListener (this, true);
            clipComponents.push_back (std::move (box));
        }
    }

    const bool onMainMaster = isMainMasterLane();

    // Runs over the kept boxes too, so that a rebuild also applies settings that changed after a
    // box was made.
    for (const auto& box : clipComponents)
    {
        if (auto* chord = dynamic_cast<ChordComponent*> (box.get()))
        {
            chord->setIsOnMainMasterTrack (onMainMaster);
            chord->setDisplayOption (chordDisplayOption);
            chord->setShowCloseButtonOnHover (limitedToEightSteps);
        }
    }

    // Removing the entry destroys the box, which also takes it out of this component. A box whose
    // clip no longer exists goes the same way.
    clipComponents.remove_if (
        [&placed] (const auto& box)
        {
            const auto clip = box->getClip();
            return clip == nullptr || placed.count (clip->getUid()) == 0;
        });

    // New boxes have no bounds yet. They are laid out here because the timeline refresh below may
    // leave the lane's size as it is, and then would not lead to resized.
    resized();

    if (notifyTimeline && timeline != nullptr)
        timeline->refreshLayout();

    // Hands the current mode to the boxes created just now.
    setEditMode (editMode);
}

// Remembers the mode so that rebuildClips can pass it to later boxes. Mode 1 shows the cut cursor
// and makes mouseDown split clips, mode 2 shows the mute cursor, and any other value gives the
// normal one.
void TrackComponent::setEditMode (int mode)
{
    editMode = mode;

    if (mode == 1)
        setMouseCursor (Style::getCutCursor());
    else if (mode == 2)
        setMouseCursor (Style::getMuteCursor());
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    for (const auto& box : clipComponents)
        box->setEditMode (mode);
}

//==============================================================================
double TrackComponent::getLengthInTicks()
{
    const auto shown = getTrack();
    return shown != nullptr ? shown->getContentEnd() : 0.0;
}

// A timeline change can alter how ticks map to pixels, so the boxes are laid out again whatever
// the flag says.
void TrackComponent::timelineChanged (bool) { resized(); }

void TrackComponent::resized()
{
    const auto shown = getTrack();

    if (shown == nullptr || timeline == nullptr)
        return;

    for (const auto& box : clipComponents)
        layOutClip (*shown, *box);
}

void TrackComponent::layOutClip (const Track& shown, Components::ClipComponent& box)
{
    const auto clip = box.getClip();

    // During a batch, or while clipSetFrozen holds, a box can outlast its clip's place on the
    // track. Such a box keeps its old bounds.
    if (clip == nullptr || !shown.hasClip (clip->getUid()))
        return;

    const auto start = shown.getClipStart (clip->getUid());
    const auto length = shown.getClipLength (clip->getUid());
    // Leaves one pixel free on each side: a clip from x 100 with a width of 50 gets a box at 101
    // that is 48 wide. The limit at zero keeps very short clips from getting a negative width.
    box.setFloatBounds (
        {timeline->ticksToX (start) + 1.0f, 1.0f, std::max (timeline->ticksToX (length) - 2.0f, 0.0f), laneBoxHeight});
}

// Cuts a clip to the first eight steps of a limited lane and refuses it when less than one step
// would remain. With a step of 240 the limit is 1920: a clip at 1680 with length 480 is cut to 240
// and accepted, one at 1800 would keep 120 and is refused. The length may have been changed even
// when the answer is false.
bool TrackComponent::fitsLaneLimit (double start, double& length)
{
    if (!limitedToEightSteps || timeline == nullptr)
        return true;

    const auto step = timeline->getTicksPerStep();
    const auto limit = 8.0 * step;

    if (start >= limit)
        return false;

    if (start + length > limit)
    {
        length = limit - start;
        return length >= step;
    }

    return true;
}

//==============================================================================
void TrackComponent::updateAddClipArea (float x)
{
    const auto shown = getTrack();

    if (shown == nullptr || timeline == nullptr || shown->isMaster())
        return;

    const auto master = shown->getArrangement().getMasterTrack();

    if (master == nullptr)
        return;

    const auto t = timeline->xToTicks (x);
    // Cleared first, so that the hint vanishes unless every test below passes for the new mouse
    // position. A uid of 0 means that there is no clip at that time.
    addClipArea = {};

    if (shown->getClipUidAtTime (t) == 0)
    {
        if (const auto chordUid = master->getClipUidAtTime (t); chordUid != 0)
        {
            const auto s = master->getClipStart (chordUid);
            const auto l = master->getClipLength (chordUid);

            // The whole span of the master clip has to be free, not just the point under the
            // mouse. With a master clip from 0 to 3840 and a lane clip from 2880 to 3840, hovering
            // at 100 shows no hint.
            if (shown->getClipUidsInInterval (s, l, 1.0).empty())
                addClipArea = {timeline->ticksToX (s), 0.0f, timeline->ticksToX (l), laneHintHeight};
        }
    }
}

void TrackComponent::mouseMove (const juce::MouseEvent& event)
{
    updateAddClipArea (event.getEventRelativeTo (this).position.x);
    repaint();
}

void TrackComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto local = event.getEventRelativeTo (this).position;

    // Cutting comes first and returns, so in mode 1 a press on a box neither adds a clip nor
    // starts an edge drag.
    if (auto* box = dynamic_cast<ClipComponent*> (event.originalComponent); box != nullptr && box->getEditMode() == 1)
    {
        if (const auto clip = box->getClip())
            splitClip (clip, local.x);

        return;
    }

    if (!addClipArea.isEmpty() && addClipArea.contains (local))
    {
        addClipUnderMasterChord();
        return;
    }

    // The handle sits inside a box; its press arrives here through the nested mouse listener added
    // in rebuildClips.
    if (auto* handle = dynamic_cast<Components::EdgeResizer*> (event.originalComponent))
        startEdgeDragging (event, handle);
}

void TrackComponent::splitClip (const ClipPtr& clip, float x)
{
    const ScopedTransaction transaction (processor.getUndoManager(), "TrackComponent::splitClip");

    if (clip == nullptr || timeline == nullptr)
        return;

    // The snapped position is rounded to a whole tick before the split. The clip's track is looked
    // up afresh, and a clip that sits on no track is left alone.
    if (const auto holder = trackHolding (*clip))
        holder->splitClipAt (std::round (timeline->xToSnappedTicks (x)), ActionContext {});
}

// Makes a note clip with the same start and length as the master clip whose span the hint shows.
// The clip is created and given its transform first, then attached to the track, and finally
// becomes the only selected clip.
void TrackComponent::addClipUnderMasterChord()
{
    const ScopedTransaction transaction (processor.getUndoManager(), "TrackComponent::addClipTransaction");
    const auto shown = getTrack();

    if (shown == nullptr || shown->isMaster() || timeline == nullptr)
        return;

    auto& arrangement = shown->getArrangement();
    const auto master = arrangement.getMasterTrack();

    if (master == nullptr)
        return;

    // addClipArea holds only pixels, so the master clip is found again from the middle of the
    // area. Rounding to a tick there cannot slip over an edge into a neighbouring clip, as it
    // could near either end.
    const auto chordUid =
        master->getClipUidAtTime (std::round (timeline->xToTicks (addClipArea.getX() + addClipArea.getWidth() * 0.5f)));

    if (chordUid == 0)
        return;

    const ActionContext ctx;
    auto& project = arrangement.getProject();
    std::string name;
    unsigned int transformUid = 0;

    // A track with a transform template gives each new clip a transform of the template's kind,
    // and the clip takes that transform's name.
    if (const auto& factory = shown->getDefaultTransformFactoryDocument(); factory.has_value())
    {
        // Without a transform entry in the template, or with an empty type, no transform is
        // created: transformUid stays 0 and the attach step further down is skipped.
        const auto* prototype = factory->getOptional<Core::Sequencer::SerializedData> ("transforms");
        const auto kind = prototype != nullptr ? prototype->get<std::string> ("transformType", {}) : std::string();

        if (!kind.empty())
            transformUid = project.createTransform (kind, arrangement.shouldSerialize(), ctx);

        if (const auto transform = project.getTransform (transformUid).lock())
        {
            // The new transform takes the template's settings.
            if (const auto* settings = prototype->getOptional<Core::Sequencer::SerializedData> ("properties"))
                if (const auto link = transform->getProperties().deserialize (*settings))
                    link();

            name = transform->getProperties().get<std::string> ("name", {});
        }
    }

    const auto uid = arrangement.createNoteSequenceClip (name, false, ctx);
    const auto clip = arrangement.getClip (uid);

    if (clip == nullptr || clip->getNoteSequence() == nullptr)
        return;

    // Done before the clip goes onto the track, so that the track's observers meet a clip that
    // already has its transform.
    if (transformUid != 0)
        clip->getNoteSequence()->attachTransform (transformUid, ctx);

    shown->attachClip (uid, master->getClipStart (chordUid), master->getClipLength (chordUid), ctx);

    if (selectedClips != nullptr)
    {
        selectedClips->clearSelection (false);
        selectedClips->addItem (clip, true);
    }
}

//==============================================================================
void TrackComponent::startEdgeDragging (const juce::MouseEvent& event, Components::EdgeResizer* handle)
{
    // An edge drag resizes the selected clips, so without a selection it does not start, and
    // mouseDrag then does nothing because edgeDragging stays false.
    if (handle == nullptr || selectedClips == nullptr || selectedClips->getSelection().empty())
        return;

    // Closes a leftover transaction before the new one is built. Assignment alone would construct
    // the new one while the old was still open. The new one is kept in a member, so that all steps
    // up to endEdgeDrag fall within it.
    edgeDragTransaction.reset();
    edgeDragTransaction =
        std::make_unique<ScopedTransaction> (processor.getUndoManager(), "TrackComponent::startEdgeDragging");
    edgeDragStartX = event.getEventRelativeTo (this).position.x;
    edgeDragging = true;
    edgeDragFromLeft = handle->getEdge() == juce::ResizableEdgeComponent::leftEdge;
    edgeDragOrigins.clear();
    edgeDragHolders.clear();

    const auto& selection = selectedClips->getSelection();
    // The lookups below go through the arrangement of the first selected clip, which exists
    // because an empty selection returned above.
    auto& arrangement = (*selection.begin())->getArrangement();
    std::set<unsigned int> trackUids;

    // Each track holding a selected clip once, so a step does not look every clip's track up.
    std::unordered_map<unsigned int, TrackPtr> holderOf;

    for (const auto& each : arrangement.getTracks())
        for (const auto uid : each->getClipUids())
            holderOf.emplace (uid, each);

    for (const auto& clip : selection)
        if (const auto found = holderOf.find (clip->getUid()); found != holderOf.end())
        {
            trackUids.insert (found->second->getUid());
            edgeDragHolders.emplace (clip->getUid(), found->second);
        }

    // Saves the spans of all clips on these tracks, not only the selected ones:
    // resolveEdgeOverlaps trims the neighbours and needs their original spans to restore them when
    // the edge moves back.
    for (const auto trackUid : trackUids)
        if (const auto holder = arrangement.getTrack (trackUid))
            for (const auto uid : holder->getClipUids())
                edgeDragOrigins[uid] = {holder->getClipStart (uid), holder->getClipLength (uid)};

    // Keeps the boxes being resized above the neighbours they may run over; mouseUp takes this
    // back.
    for (const auto& box : clipComponents)
        if (const auto clip = box->getClip(); clip != nullptr && selectedClips->contains (clip))
            box->setAlwaysOnTop (true);
}

void TrackComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (edgeDragging && selectedClips != nullptr)
        resizeSelectedClips (event.getEventRelativeTo (this).position.x);
}

void TrackComponent::resizeSelectedClips (float x)
{
    if (timeline == nullptr)
        return;

    // Turned into outward movement, so that a positive value lengthens the clip at either edge.
    // Pulling a left edge from 200 to 170 gives -30, which becomes 30.
    auto d = x - edgeDragStartX;

    if (edgeDragFromLeft)
        d = -d;

    // A copy, so that changes to the selection caused by the edits cannot disturb the loop.
    const auto selection = selectedClips->getSelection();
    const bool several = selection.size() > 1;
    // The cell of the drawn grid, the one the edges snap to, so a shortest clip ends on a line.
    const auto minimum = std::max (0.01, timeline->getGridTicks());
    const ActionContext ctx;

    // The clips' notes and the track's MIDI are made again once for the step, not once per clip.
    const Core::Sequencer::UndoManager::ScopedBatch batch (processor.getUndoManager());

    for (const auto& clip : selection)
    {
        const auto held = edgeDragHolders.find (clip->getUid());
        const auto holder = held != edgeDragHolders.end() ? held->second : trackHolding (*clip);

        if (holder == nullptr || !holder->hasClip (clip->getUid()))
            continue;

        const auto uid = clip->getUid();
        const auto found = edgeDragOrigins.find (uid);
        const auto origin = found != edgeDragOrigins.end() ? found->second : ClipSpan {};
        // The new width in pixels comes from the saved length plus the whole drag so far, not from
        // the previous step, so snapping errors do not add up. A width of zero or less skips the
        // clip for this step, which leaves it as the last step made it.
        const auto w = timeline->ticksToX (origin.length) + d;

        if (w <= 0.0f)
            continue;

        if (edgeDragFromLeft)
        {
            const auto e = origin.start + origin.length;
            // The end stays fixed and the start moves. At 10 ticks a pixel, a clip from 960 to
            // 1920 pulled left by 24 pixels has w = 96 + 24 = 120, so its start goes to pixel 192
            // - 120 = 72, tick 720, before snapping. The cap keeps at least one grid cell of
            // length.
            auto n = std::min (timeline->xToSnappedTicks (timeline->ticksToX (e) - w), e - minimum);

            if (several)
            {
                // With several clips selected the edge stops at the end of the clip before it, or
                // at 0, because resolveEdgeOverlaps runs only for a single clip.
                const auto before = holder->getClipUidBefore (uid);
                n = std::max (n, before != 0 ? holder->getClipStart (before) + holder->getClipLength (before) : 0.0);
            }

            // The value passed is the new start time, not a distance from the old one. A start
            // before 0 is not applied, so the clip keeps the span of the last valid step.
            if (e - n >= 0.01 && n >= 0.0)
                holder->setClipContentOffset (uid, n, ctx);
        }
        else
        {
            // Here the start is fixed and n is the new end. With a start of 960 and a grid cell of
            // 240, the end never comes nearer than 1200 by this line, though the next clip's start
            // can still limit it when several are selected.
            auto n =
                std::max (timeline->xToSnappedTicks (timeline->ticksToX (origin.start) + w), origin.start + minimum);

            if (const auto after = several ? holder->getClipUidAfter (uid) : 0u; after != 0)
                n = std::min (n, holder->getClipStart (after));

            if (n - origin.start >= 0.01 && origin.start >= 0.0)
                holder->setClipLength (uid, n - origin.start, ctx);
        }

        // A single clip may run over its neighbours, which are then trimmed or restored to fit
        // around it.
        if (!several)
            resolveEdgeOverlaps (clip, *holder);
    }
}

// Fits the neighbours around the resized clip, which now spans a to b, judging each by its saved
// span so that moving the edge back restores it. Take a clip from 0 and a neighbour saved at 960
// to 1920: with b at 1500 the neighbour's start is cut to 1500, with b at 1920 it is covered and
// gets length 0, and with b back at 960 it regains its saved start and length. It runs with one
// clip selected, so the saved spans all belong to that clip's track.
void TrackComponent::resolveEdgeOverlaps (const ClipPtr& clip, Track& clipTrack)
{
    const ActionContext ctx;
    const auto uid = clip->getUid();
    const auto a = clipTrack.getClipStart (uid);
    const auto b = std::max (a + clipTrack.getClipLength (uid), a);
    auto& arrangement = clip->getArrangement();

    for (const auto& [otherUid, origin] : edgeDragOrigins)
    {
        if (otherUid == uid)
            continue;

        const auto s = origin.start;
        const auto e = s + origin.length;
        const auto E = std::max (e, s);

        // A neighbour covered in an earlier step may be off its track. It is put back with its
        // saved span first, so that the cases below can adjust it like the others.
        if (arrangement.getTrackUidOfClip (otherUid) == 0)
            clipTrack.attachClip (otherUid, s, origin.length, ctx);

        if (a <= s && b >= E)
        {
            clipTrack.setClipLength (otherUid, 0.0, ctx);
        }
        else if (b > s && a < E)
        {
            // The neighbour starts earlier and keeps the part before the clip: saved at 0 to 960
            // with a at 720, it becomes 0 to 720. Its start is set as well, since an earlier step
            // may have moved it.
            if (s < a && a < e)
            {
                clipTrack.setClipStart (otherUid, s, ctx);
                clipTrack.setClipLength (otherUid, a - s, ctx);
            }
            else if (s < b && b < e)
            {
                clipTrack.setClipContentOffset (otherUid, b, ctx);
            }
        }
        else
        {
            if (clipTrack.getClipStart (otherUid) != s)
                clipTrack.setClipStart (otherUid, s, ctx);

            if (clipTrack.getClipLength (otherUid) != origin.length)
                clipTrack.setClipLength (otherUid, origin.length, ctx);
        }
    }
}

void TrackComponent::mouseUp (const juce::MouseEvent& event)
{
    if (selectedClips == nullptr)
        return;

    for (const auto& box : clipComponents)
        box->setAlwaysOnTop (false);

    endEdgeDrag();

    // A click on a box or on something inside it is not a click on the empty lane. Only a plain
    // click on the empty lane, without a drag, Ctrl or Shift, clears the selection.
    const bool fromClip = dynamic_cast<ClipComponent*> (event.originalComponent) != nullptr
                          || event.originalComponent->findParentComponentOfClass<ClipComponent>() != nullptr;

    if (!fromClip && !event.mouseWasDraggedSinceMouseDown() && !event.mods.isCtrlDown() && !event.mods.isShiftDown())
        selectedClips->clearSelection (true);
}

void TrackComponent::endEdgeDrag()
{
    // Neighbours the edge passed over are off every track: delete them with the gesture, so that
    // no orphan clip stays in the arrangement.
    if (edgeDragging)
    {
        if (const auto shown = getTrack())
        {
            shown->getArrangement().cleanupUnusedClips (ActionContext {});
            shown->getArrangement().cleanupEmptyScenes (ActionContext {});
        }
    }

    edgeDragStartX = 0.0f;
    edgeDragging = false;
    edgeDragFromLeft = false;
    edgeDragOrigins.clear();
    edgeDragHolders.clear();
    // Closed last, so that the clean-up above belongs to the same transaction as the resizing.
    edgeDragTransaction.reset();
}

//==============================================================================
void TrackComponent::paintOverChildren (juce::Graphics& g)
{
    if (getTrack() == nullptr || timeline == nullptr)
        return;

    // The hint is for lanes other than a master, and it disappears while a mouse button is down,
    // so it does not cover a drag.
    if (!isMasterLane() && isMouseOverOrDragging (true) && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        const auto r = addClipArea;
        const auto area =
            juce::Rectangle<float> (r.getX() + 1.0f, r.getY() + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
                                    std::max (r.getHeight() - 2.0f, 0.0f));

        if (area.getWidth() > 0.0f)
        {
            g.setColour (hintFill.withAlpha (0.15f));
            g.fillRoundedRectangle (area, 4.0f);

            juce::Path outline, dashed;
            // Inset by half a pixel, so that the stroke, one pixel wide, falls wholly inside the
            // filled area.
            outline.addRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f,
                                         std::max (area.getWidth() - 1.0f, 0.0f),
                                         std::max (area.getHeight() - 1.0f, 0.0f), 4.0f);
            const float dashes[] = {7.0f, 4.0f};
            juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
            g.setColour (hintDash);
            g.fillPath (dashed);
            g.drawImage (addClipIcon, juce::Rectangle<float> (14.0f, 14.0f).withCentre (area.getCentre()),
                         juce::RectanglePlacement::fillDestination);
        }
    }

    // Shows the cut line only where the component under the mouse is itself a box in mode 1, the
    // same test that mouseDown applies before it splits. Starting one pixel to the left centres
    // the two-pixel line on the grid position.
    if (auto* box = dynamic_cast<ClipComponent*> (getComponentAt (getMouseXYRelative()));
        box != nullptr && box->getEditMode() == 1)
    {
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillRoundedRectangle (timeline->snapXToGrid ((float) getMouseXYRelative().x) - 1.0f, 0.0f, 2.0f,
                                laneHintHeight, 1.0f);
    }

    if (dragOver)
        paintDropPreview (g);
}

//==============================================================================
void TrackComponent::onClipAttached (Track& changed, unsigned int clipUid) { onClipChanged (changed, clipUid); }

void TrackComponent::onClipDetached (Track& changed, unsigned int clipUid) { onClipChanged (changed, clipUid); }

// Attaching and detaching both end here, since rebuildClips works out the difference itself and
// needs neither the track nor the uid. While clipSetFrozen holds, the boxes stay as they are.
void TrackComponent::onClipChanged (Track&, unsigned int)
{
    if (clipSetFrozen)
        return;

    // Within a batch of edits, an undo that changes every clip or a file of chords written at once,
    // the boxes are looked over once, at its end.
    if (processor.getUndoManager().isBatching())
    {
        // Tells the deferred callback that the set of clips changed; without the flag it only lays
        // the lane out again.
        rebuildAtBatchEnd = true;
        deferToBatchEnd();
        return;
    }

    rebuildClips (true);
}

void TrackComponent::deferToBatchEnd()
{
    // Serves both rebuilds and plain moves. When one batch attaches a clip and moves another, a
    // single rebuild covers both, because rebuildClips ends with the layout and the timeline
    // refresh. Reading the flag also clears it for the next batch, and a lane frozen in the
    // meantime is only laid out.
    processor.getUndoManager().deferToBatchEnd (this, Core::Sequencer::UndoManager::BatchStage::rendering,
                                                [this]
                                                {
                                                    if (std::exchange (rebuildAtBatchEnd, false) && !clipSetFrozen)
                                                    {
                                                        rebuildClips (true);
                                                        return;
                                                    }

                                                    if (timeline != nullptr)
                                                        timeline->refreshLayout();

                                                    resized();
                                                });
}

void TrackComponent::onClipMoved (Track& changed, unsigned int clipUid)
{
    if (timeline == nullptr)
        return;

    // Within a batch of edits the lane is laid out once, at its end.
    if (processor.getUndoManager().isBatching())
    {
        deferToBatchEnd();
        return;
    }

    // The refresh lays out every box when the lane's size changes; otherwise only this box moves.
    timeline->refreshLayout();

    for (const auto& box : clipComponents)
        if (const auto clip = box->getClip(); clip != nullptr && clip->getUid() == clipUid)
            layOutClip (changed, *box);
}

// Treated as a move, since layOutClip reads the start and the length together.
void TrackComponent::onClipResized (Track& changed, unsigned int uid) { onClipMoved (changed, uid); }

void TrackComponent::onClipContentOffsetChanged (Track& changed, unsigned int clipUid)
{
    // The box has to refresh its contents even when its start and length, and so its bounds, come
    // out the same.
    for (const auto& box : clipComponents)
        if (const auto clip = box->getClip(); clip != nullptr && clip->getUid() == clipUid)
            box->refresh();

    onClipMoved (changed, clipUid);
}

void TrackComponent::selectedScaleChanged (State::Browse::ScalePtr)
{
    // A frozen lane keeps its boxes; the section rebuild renews them.
    if (!clipSetFrozen)
        rebuildClips (false);
}

void TrackComponent::onSectionsChanged (unsigned int arrangementUid)
{
    const auto shown = getTrack();

    if (shown == nullptr || shown->getArrangement().getUid() != arrangementUid)
        return;

    // rebuildClips would keep a box whose clip uid is still placed, so all of them are dropped to
    // get fresh ones. This also happens on a frozen lane.
    clipComponents.clear();
    rebuildClips (true);
}

//==============================================================================
// Drops

bool TrackComponent::isInterestedInDragSource (const SourceDetails& details)
{
    if (ClipDropTarget::isInterestedInDragSource (details))
        return true;

    // The type is checked before fromVar reads the description.
    if (!Utility::DraggedItemInfo::isDraggedItemInfo (details.description))
        return false;

    // An external item ends in dropRecording, which puts a new note clip on the lane; master lanes
    // do not take it.
    const auto shown = getTrack();
    return Utility::DraggedItemInfo::fromVar (details.description).isExternal && shown != nullptr && !shown->isMaster();
}

bool TrackComponent::isInterestedInClip (const ClipPtr& clip)
{
    const auto shown = getTrack();
    const auto* main = processor.getMainArrangement();

    if (shown == nullptr || clip == nullptr || main == nullptr)
        return false;

    // Lanes of other arrangements take clips only when acceptsDropsFromOtherArrangements is set.
    if (shown->getArrangement().getUid() != main->getUid() && !acceptsDropsFromOtherArrangements)
        return false;

    if (clip->getNoteSequence() == nullptr)
        return false;

    const auto mainMaster = main->getMasterTrack();
    const bool onMainMasterUid = mainMaster != nullptr && mainMaster->getUid() == shown->getUid();
    // A lane with the main master track's uid takes chord clips only, and the others take only
    // clips that are not chords.
    return onMainMasterUid ? isChordClip (*clip) : !isChordClip (*clip);
}

void TrackComponent::clipDragEnter (const ClipPtr&, juce::Point<int>, juce::Point<float>)
{
    dragOver = true;
    repaint();
}

void TrackComponent::clipDragExit (const ClipPtr&, juce::Point<int>, juce::Point<float>)
{
    dragOver = false;
    repaint();
}

void TrackComponent::clipDragMove (const ClipPtr& clip, juce::Point<int> position, juce::Point<float> snapped)
{
    // Kept for paintDropPreview and clipDropped. The drop ignores its own position arguments and
    // uses these, so it lands where the last preview was worked out.
    draggedClip = clip;
    dragPosition = position.toFloat();
    snappedDragPosition = snapped;
    repaint();

    if (auto* parent = getParentComponent())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (parent->getParentComponent()))
        {
            // A juce::Viewport puts a holder between itself and its content, so it is the lane's
            // grandparent when the lane is the viewed component. Scrolling begins within 20 pixels
            // of an edge and moves at most 10 pixels at a time.
            const auto mouse = viewport->getMouseXYRelative();
            viewport->autoScroll (mouse.x, mouse.y, 20, 10);
        }
}

// What moves is the selection, whichever clip was grabbed. Without a selection object the list is
// empty, and isDropAllowed then refuses the drop.
std::vector<TrackComponent::ClipPtr> TrackComponent::getDraggedClips (const ClipPtr&) const
{
    if (selectedClips == nullptr)
        return {};

    const auto& selection = selectedClips->getSelection();
    return {selection.begin(), selection.end()};
}

ClipComponent* TrackComponent::findClipComponentAt (float x) const
{
    const auto shown = getTrack();

    if (shown == nullptr || timeline == nullptr)
        return nullptr;

    const auto uid = shown->getClipUidAtTime (std::round (timeline->xToTicks (x)));

    if (uid == 0)
        return nullptr;

    return findClipComponent (shown->getArrangement().getClip (uid));
}

// Decides between the clip under the pointer and the grid by which is nearer: the clip's middle or
// the snapped position. For a box at 100 that is 80 wide the middle is 140; a pointer at 130 that
// snaps to 120 is 10 away from both, and the tie goes to the clip.
bool TrackComponent::prefersClipOverGrid (const ClipComponent& box, float dragX, float snappedX) const
{
    const auto clip = box.getClip();

    if (getTrack() == nullptr || clip == nullptr)
        return false;

    // A selected clip is part of the drag itself, so it cannot be the target.
    if (selectedClips != nullptr && selectedClips->contains (clip))
        return false;

    const auto bounds = box.getFloatBounds();
    return std::abs (dragX - (bounds.getX() + bounds.getWidth() * 0.5f)) <= std::abs (dragX - snappedX);
}

bool TrackComponent::hasClipStartingAt (double time) const
{
    const auto shown = getTrack();

    if (shown == nullptr)
        return false;

    auto& arrangement = shown->getArrangement();

    for (const auto uid : shown->getClipUids())
    {
        const auto clip = arrangement.getClip (uid);

        // Selected clips are the ones being dragged, so their present starts must not turn the
        // drop into an insert.
        if (clip != nullptr && selectedClips != nullptr && selectedClips->contains (clip))
            continue;

        if (Core::Sequencer::approximatelyEqual (shown->getClipStart (uid), time))
            return true;
    }

    return false;
}

// Works out all that a drop depends on from the selection, the pointer and the Alt key, and
// changes nothing in the model. The preview calls it on each paint and clipDropped once more at
// the end, so a rule changed here changes both.
TrackComponent::DropInfo TrackComponent::computeDropInfo (const ClipPtr& anchor, float dragX, float snappedX) const
{
    DropInfo info;
    const auto shown = getTrack();

    if (shown == nullptr || timeline == nullptr)
        return info;

    info.anchorClip = anchor;
    info.clips = getDraggedClips (anchor);
    info.laneTrack = shown;
    info.dropTime = std::round (timeline->xToSnappedTicks (snappedX));
    info.dragX = dragX;
    info.snappedX = snappedX;
    info.targetClip = findClipComponentAt (dragX);

    const auto laneArrangement = shown->getArrangement().getUid();
    // For an empty list all_of is true and the lambda, with its front(), is not run. That is why
    // the next flag tests for emptiness itself.
    info.fromOneArrangement =
        std::all_of (info.clips.begin(), info.clips.end(),
                     [&] (const ClipPtr& clip)
                     { return clip->getArrangement().getUid() == info.clips.front()->getArrangement().getUid(); });
    info.fromThisArrangement = info.fromOneArrangement && !info.clips.empty()
                               && info.clips.front()->getArrangement().getUid() == laneArrangement;
    info.noMotionTransforms =
        std::none_of (info.clips.begin(), info.clips.end(),
                      [] (const ClipPtr& clip)
                      {
                          const auto* sequence = clip->getNoteSequence();
                          return sequence != nullptr && sequence->getAttachedMotionTransform (false).lock() != nullptr;
                      });

    std::vector<TrackPtr> tracks;

    for (const auto& clip : info.clips)
        tracks.push_back (trackHolding (*clip));

    info.fromOneTrack =
        !tracks.empty()
        && std::all_of (tracks.begin(), tracks.end(),
                        [&] (const TrackPtr& t)
                        {
                            // The null test comes first. If the first clip sits on no track, its
                            // own turn already gives false, before front() is dereferenced.
                            return t != nullptr && t->getUid() == tracks.front()->getUid()
                                   && t->getArrangement().getUid() == tracks.front()->getArrangement().getUid();
                        });
    info.sourceTrack = info.fromOneTrack ? tracks.front() : nullptr;
    info.fromThisTrack =
        info.sourceTrack != nullptr && info.fromThisArrangement && info.sourceTrack->getUid() == shown->getUid();
    // Clips from elsewhere are copied even without Alt, so their own arrangement keeps them.
    info.copy = juce::ModifierKeys::currentModifiers.isAltDown() || !info.fromThisArrangement;
    info.moveAcrossTracks = info.fromThisArrangement && !info.fromOneTrack;

    const bool near = info.targetClip != nullptr && prefersClipOverGrid (*info.targetClip, dragX, snappedX);
    const auto byGrid = hasClipStartingAt (info.dropTime) ? DropKind::Insert : DropKind::Place;

    // One clip dropped near another replaces it when it comes from another arrangement, and swaps
    // with it when it is moved within this one. Several clips, or an Alt copy within this
    // arrangement, are placed over the near clip. Away from a clip's middle the grid decides:
    // Insert where an unselected clip starts at the drop time, otherwise Place.
    if (info.clips.size() < 2 && info.copy && !info.fromThisArrangement && near)
        info.kind = DropKind::Replace;
    else if (info.clips.size() < 2 && !info.copy)
        info.kind = near ? DropKind::Swap : byGrid;
    else
        info.kind = near ? DropKind::Place : byGrid;

    return info;
}

bool TrackComponent::isDropAllowed (const DropInfo& info) const
{
    if (info.laneTrack == nullptr || info.clips.empty() || info.anchorClip == nullptr)
        return false;

    const auto& lane = *info.laneTrack;

    // All dragged clips come from one track. From another arrangement they may go only from master
    // to master; within this one the same track is always allowed.
    if (info.sourceTrack != nullptr)
    {
        const auto& source = *info.sourceTrack;

        if (!info.fromThisArrangement)
            return source.isMaster() && lane.isMaster();

        if (info.fromThisTrack)
            return true;

        // Between two normal tracks a detached lane refuses clips with an attached motion
        // transform. Moves between a master and a normal track fall through to false.
        if (!source.isMaster() && !lane.isMaster())
            return lane.isDetached() ? info.noMotionTransforms : true;

        return false;
    }

    if (info.fromThisArrangement)
        return true;

    // Clips from several sources, not all in this arrangement, are accepted only when each sits on
    // a master track and the lane is a master too. A clip on no track refuses the whole drop.
    return lane.isMaster()
           && std::all_of (info.clips.begin(), info.clips.end(),
                           [] (const ClipPtr& clip)
                           {
                               const auto holder = trackHolding (*clip);
                               return holder != nullptr && holder->isMaster();
                           });
}

void TrackComponent::clipDropped (const ClipPtr& clip, juce::Point<int>, juce::Point<float>)
{
    const ScopedTransaction transaction (processor.getUndoManager(), "TrackComponent::clipDropped");
    // Null when the clip was deleted during the drag; then nothing is edited and only the preview
    // is cleared.
    const auto dragged = draggedClip.lock();

    if (dragged != nullptr)
    {
        const auto info = computeDropInfo (dragged, dragPosition.x, snappedDragPosition.x);

        if (isDropAllowed (info))
        {
            const ActionContext ctx;

            switch (info.kind)
            {
                case DropKind::Swap:
                    if (info.targetClip != nullptr)
                        if (const auto target = info.targetClip->getClip())
                            swapClip (target, dragged);
                    break;

                case DropKind::Replace:
                    if (info.targetClip != nullptr)
                    {
                        if (const auto target = info.targetClip->getClip())
                        {
                            auto& arrangement = target->getArrangement();

                            // The dragged clip is copied into the target's arrangement first,
                            // since replaceClip is given a uid on the target's track. A failed
                            // copy, uid 0, leaves the target in place.
                            if (const auto holder = trackHolding (*target))
                                if (const auto copyUid = arrangement.copyClip (dragged, ctx); copyUid != 0)
                                    holder->replaceClip (target->getUid(), copyUid, ctx);
                        }
                    }
                    break;

                case DropKind::Insert:
                case DropKind::Place:
                    dropClips (info, info.dropTime);
                    break;
            }

            // Cleans the arrangement the clip came from after the move, still within the
            // transaction, so that an undo covers the edit and the clean-up together.
            auto& source = (clip != nullptr ? clip : dragged)->getArrangement();
            source.cleanupUnusedClips (ctx);
            source.cleanupEmptyScenes (ctx);
        }
    }

    // Reached by refused drops as well, so that no preview is left on the lane.
    dragOver = false;
    repaint();
}

// Lets two clips of one arrangement trade places, each taking over the other's start and length.
// With the target at 0 and 960 long and the dragged clip at 1920 and 480 long, the dragged clip
// ends at 0 with length 960 and the target at 1920 with length 480.
void TrackComponent::swapClip (const ClipPtr& target, const ClipPtr& dragged)
{
    if (target == nullptr || dragged == nullptr)
        return;

    const ScopedTransaction transaction (processor.getUndoManager(), "TrackComponent::swapClip");
    // Both placements are read before anything is detached, because they come from the tracks that
    // hold the clips.
    const auto t = placementOf (target);
    const auto d = placementOf (dragged);

    if (t.track == nullptr || d.track == nullptr
        || target->getArrangement().getUid() != dragged->getArrangement().getUid())
        return;

    const ActionContext ctx;
    // Both clips leave their tracks before either is attached, so that neither arrives in a span
    // the other still occupies.
    t.track->detachClip (target->getUid(), ctx);
    d.track->detachClip (dragged->getUid(), ctx);
    t.track->attachClip (dragged->getUid(), t.start, t.length, ctx);
    d.track->attachClip (target->getUid(), d.start, d.length, ctx);
}

// Opens a gap for an insert that moves clips on several tracks. With clips covering 0 to 1920
// dropped at 960, delta is 960, the last end becomes 2880 and the gap is 2880 - 960 = 1920. The
// placements in groups were read before the shift, so the later steps still work from the old
// starts.
void TrackComponent::makeRoomForInsert (const DropInfo& info,
                                        const std::map<TrackPtr, std::vector<ClipPlacement>>& groups, double delta,
                                        double dropTime, const ActionContext& ctx)
{
    double maxEnd = 0.0;

    for (const auto& [source, placements] : groups)
        for (const auto& p : placements)
            maxEnd = std::max (maxEnd, delta + p.start + p.length);

    // Every track is shifted, including those without a dragged clip, so that the tracks stay
    // aligned in time.
    if (const auto room = std::max (maxEnd - dropTime, 0.0); room > 0.0)
        for (const auto& each : info.anchorClip->getArrangement().getTracks())
            each->shiftClipsFrom (dropTime, room, ctx);
}

unsigned int TrackComponent::copyDroppedClip (const DropInfo& info, const Track& destination, const ClipPtr& clip,
                                              const ActionContext& ctx)
{
    auto& laneArrangement = info.laneTrack->getArrangement();
    const auto copyUid = laneArrangement.copyClip (clip, ctx);
    const auto copied = laneArrangement.getClip (copyUid);

    if (copyUid == 0 || copied == nullptr)
        return 0;

    // dropClips has emptied the selection before copying, so the copies end up as the selected
    // clips.
    if (selectedClips != nullptr)
        selectedClips->addItem (copied, false);

    // A copy brought into the main arrangement from elsewhere takes the project's default velocity.
    const auto* main = processor.getMainArrangement();

    if (auto* sequence = copied->getNoteSequence(); sequence != nullptr && main != nullptr
                                                    && destination.getArrangement().getUid() == main->getUid()
                                                    && !info.fromThisArrangement)
    {
        // The default velocity is a fraction that is scaled to the MIDI range: 0.8 gives 101.6,
        // which rounds to 102. The limit keeps the cast to a byte within 0 to 127.
        const auto velocity = (int) std::lround (processor.getProject()->getDefaultVelocity() * 127.0f);
        sequence->setVelocity (sequence->getSortedNotes(), (std::uint8_t) juce::jlimit (0, 127, velocity), ctx);
    }

    return copyUid;
}

// Works out the final span of each clip and copies or detaches it, but attaches nothing;
// attachDroppedClips does that once the room is cleared. A clip that does not fit is skipped
// before it is detached, so a moved clip then keeps its old place.
TrackComponent::DroppedSpans TrackComponent::placeDroppedClips (const DropInfo& info, const Track& destination,
                                                                std::vector<ClipPlacement>& placements, double delta,
                                                                double barTicks, DropOutcome& outcome,
                                                                const ActionContext& ctx)
{
    // Must come first, because the one-bar rule below lines the clips up in the order of their
    // starts.
    std::sort (placements.begin(), placements.end(),
               [] (const ClipPlacement& a, const ClipPlacement& b) { return a.start < b.start; });
    DroppedSpans spans;
    const bool oneBarEach = !info.fromThisArrangement && !info.moveAcrossTracks && !limitedToEightSteps;
    std::optional<double> previousEnd;

    for (const auto& p : placements)
    {
        auto start = delta + p.start;
        auto length = p.length;

        // Clips from elsewhere are laid end to end, one bar each, whatever their length and gaps.
        // In 4/4, three clips dropped at 0 start at 0, 3840 and 7680.
        if (oneBarEach)
        {
            if (previousEnd.has_value())
                start = *previousEnd;

            length = barTicks;
            previousEnd = start + length;
        }

        // Nothing may start before 0. A clip at -480 with length 960 is cut to 0 to 480, while one
        // at -960 with that length has nothing left and is skipped, and deselected if it was being
        // moved.
        if (start < 0.0)
        {
            if (start + length <= 0.0)
            {
                if (!info.copy)
                    outcome.toDeselect.push_back (p.clip);

                continue;
            }

            length = start + length;
            start = 0.0;
        }

        if (!fitsLaneLimit (start, length))
            continue;

        unsigned int uid = 0;

        if (info.copy)
        {
            uid = copyDroppedClip (info, destination, p.clip, ctx);

            if (uid == 0)
                continue;
        }
        else
        {
            p.track->detachClip (p.clip->getUid(), ctx);
            uid = p.clip->getUid();
            outcome.placedClips.push_back (p.clip);
        }

        spans.placed[uid] = {start, length, p.contentOffset};
        // placed is looked up by uid, so the order of placing is kept separately for
        // attachDroppedClips.
        spans.order.push_back (uid);
    }

    return spans;
}

void TrackComponent::attachDroppedClips (const DropInfo& info, Track& destination, DroppedSpans& spans, double dropTime,
                                         const ActionContext& ctx)
{
    // Within one lane, insertClipsAt gets all the spans at once. An insert across tracks skips
    // this, because makeRoomForInsert has already shifted the tracks.
    if (info.kind == DropKind::Insert && !info.moveAcrossTracks)
    {
        destination.insertClipsAt (spans.placed, dropTime, false, ctx);
        return;
    }

    // All spans are cleared before any clip is attached; done in one loop, clearing for a later
    // clip could cut into one attached just before.
    for (const auto uid : spans.order)
    {
        const auto& span = spans.placed[uid];

        if (info.kind == DropKind::Place || span.start < dropTime)
            destination.clearInterval (span.start, span.length, {}, 1.0, ctx);
    }

    for (const auto uid : spans.order)
        destination.attachClip (uid, spans.placed[uid], ctx);
}

void TrackComponent::selectDroppedClips (const DropInfo& info, const std::vector<ClipPtr>& toDeselect)
{
    if (selectedClips == nullptr)
        return;

    if (info.moveAcrossTracks)
    {
        selectedClips->clearSelection (false);

        // Selects the moved clips again on all their tracks, leaving out any that the arrangement
        // no longer knows.
        for (const auto& clip : info.clips)
            if (clip->getArrangement().getClip (clip->getUid()) != nullptr)
                selectedClips->addItem (clip, false);
    }

    // Comes last, so that a clip which fell wholly before 0 is not left selected by the loop
    // above.
    for (const auto& clip : toDeselect)
        selectedClips->removeItem (clip, false);
}

// Carries out the Insert and Place drops. All clips move by the same delta, which keeps their
// spacing except where the one-bar rule applies, and each source track's group is then placed and
// attached in turn.
void TrackComponent::dropClips (const DropInfo& info, double dropTime)
{
    if (!isDropAllowed (info) || timeline == nullptr)
        return;

    const ActionContext ctx;

    // Clears the way for copyDroppedClip to select the copies. info.clips is a list of its own, so
    // the dragged clips are not lost with the selection.
    if (info.copy && selectedClips != nullptr)
        selectedClips->clearSelection (false);

    const auto signature = processor.getTransport().getTimeSignature();
    // Counts 960 ticks to a quarter note: 4/4 gives 3840 and 6/8 gives 6 * 960 * 4 / 8 = 2880. The
    // lower bound of 1 avoids a division by zero.
    const auto barTicks = signature.numerator * 960.0 * 4.0 / std::max (signature.denominator, 1);
    auto groups = groupPlacementsByTrack (info.clips);

    if (groups.empty())
        return;

    std::optional<double> earliest;

    for (const auto& [source, placements] : groups)
        for (const auto& p : placements)
            earliest = std::min (earliest.value_or (p.start), p.start);

    // The earliest clip lands on the drop time and the others follow it. Clips at 1920 and 2880
    // dropped at 0 get a delta of -1920 and land at 0 and 960.
    const auto delta = dropTime - *earliest;

    // Has to run before the groups are placed; afterwards the shift would move the newly attached
    // clips too.
    if (info.kind == DropKind::Insert && info.moveAcrossTracks)
        makeRoomForInsert (info, groups, delta, dropTime, ctx);

    DropOutcome outcome;

    for (auto& [source, placements] : groups)
    {
        // A drag from several tracks only moves in time, each group staying on its own track
        // whichever lane it is dropped on. Otherwise everything lands in this lane.
        auto& destination = info.moveAcrossTracks ? *source : *info.laneTrack;
        auto spans = placeDroppedClips (info, destination, placements, delta, barTicks, outcome, ctx);

        if (spans.placed.empty())
            continue;

        attachDroppedClips (info, destination, spans, dropTime, ctx);

        if (!info.copy && selectedClips != nullptr)
            for (const auto& clip : outcome.placedClips)
                selectedClips->addItem (clip, false);
    }

    selectDroppedClips (info, outcome.toDeselect);
}

void TrackComponent::itemDropped (const SourceDetails& details)
{
    // The base class deals with the drop first; the rest applies only to an external item, which
    // is turned into a clip from the recording.
    ClipDropTarget::itemDropped (details);

    const ScopedTransaction transaction (processor.getUndoManager(), "TrackComponent::itemDropped");
    const auto info = Utility::DraggedItemInfo::fromVar (details.description);

    if (info.isExternal && getTrack() != nullptr)
    {
        dropRecording();

        if (findParentComponentOfClass<Plugin::PluginEditor>() != nullptr)
            processor.getMidiCapture().requestClear();
    }
}

void TrackComponent::dropRecording()
{
    const auto shown = getTrack();
    const auto recording = processor.getRecording();

    if (shown == nullptr || recording == nullptr)
        return;

    const ActionContext ctx;
    auto& arrangement = shown->getArrangement();
    const auto uid = arrangement.createNoteSequenceClip ("imported", false, ctx);
    const auto clip = arrangement.getClip (uid);

    if (clip == nullptr || clip->getNoteSequence() == nullptr)
        return;

    auto& sequence = *clip->getNoteSequence();
    sequence.setDetached (true, ctx);
    double end = 0.0;

    for (int i = 0; i < recording->getNumEvents(); ++i)
    {
        const auto* event = recording->getEventPointer (i);

        // Only a note-on with a matched note-off becomes a note. Other events, open notes and
        // notes without length are left out.
        if (!event->message.isNoteOn() || event->noteOffObject == nullptr)
            continue;

        // Time stamps go in as start and length without conversion, so the recording must already
        // count in the clip's ticks.
        const auto t0 = event->message.getTimeStamp();
        const auto t1 = event->noteOffObject->message.getTimeStamp();

        if (t1 - t0 <= 0.0)
            continue;

        sequence.createNote ({(std::uint8_t) event->message.getNoteNumber(), event->message.getVelocity(), t0, t1 - t0},
                             ctx);
        end = std::max (end, t1);
    }

    // Nothing usable was recorded, so the clip created above is deleted again and not left in the
    // arrangement without a track.
    if (recording->getNumEvents() == 0 || end <= 0.0)
    {
        arrangement.deleteClip (uid, ctx);
        return;
    }

    const auto uids = shown->getClipUids();
    // Finds the latest end on the lane, so the new clip goes behind the others: at 3840 if that is
    // where the last one ends, at 0 on an empty lane. Its length runs from 0 to the last note's
    // end, so a pause before the first note is kept.
    double start = 0.0;

    for (const auto existing : uids)
        if (existing != uid)
            start = std::max (start, shown->getClipStart (existing) + shown->getClipLength (existing));

    shown->attachClip (uid, start, end, ctx);
}

// Follows the sorting and the one-bar rule of placeDroppedClips without changing the model. A
// change to either rule has to be made in both places, or the preview no longer shows what the
// drop does.
std::vector<TrackComponent::ClipPlacement> TrackComponent::previewPlacements (const DropInfo& info) const
{
    std::vector<ClipPlacement> placements;

    for (const auto& clip : info.clips)
    {
        auto p = placementOf (clip);

        if (p.track == nullptr)
            continue;

        // In a drag across tracks each clip stays on its own track, so this lane previews only the
        // clips that are its own.
        if (info.moveAcrossTracks && info.laneTrack != nullptr && p.track->getUid() != info.laneTrack->getUid())
            continue;

        placements.push_back (std::move (p));
    }

    std::sort (placements.begin(), placements.end(),
               [] (const ClipPlacement& a, const ClipPlacement& b) { return a.start < b.start; });

    if (!info.fromThisArrangement && !info.moveAcrossTracks && !limitedToEightSteps && !placements.empty())
    {
        const auto signature = processor.getTransport().getTimeSignature();
        const auto barTicks = signature.numerator * 960.0 * 4.0 / std::max (signature.denominator, 1);
        auto start = placements.front().start;

        for (auto& p : placements)
        {
            p.start = start;
            p.length = barTicks;
            start += barTicks;
        }
    }

    return placements;
}

void TrackComponent::paintDropPreview (juce::Graphics& g)
{
    const auto dragged = draggedClip.lock();

    if (dragged == nullptr || timeline == nullptr)
        return;

    const auto info = computeDropInfo (dragged, dragPosition.x, snappedDragPosition.x);

    // A refused drop shows no mark, and clipDropped makes the same check before it edits.
    if (!isDropAllowed (info))
        return;

    g.setColour (juce::Colours::white.withAlpha (0.9f));
    const auto x = info.snappedX;

    switch (info.kind)
    {
        case DropKind::Swap:
        case DropKind::Replace:
            if (info.targetClip != nullptr)
                g.drawRoundedRectangle (info.targetClip->getFloatBounds(), 4.0f, 1.0f);
            break;

        case DropKind::Insert:
        {
            g.fillRoundedRectangle (x, 0.0f, 2.0f, laneHintHeight, 1.0f);
            juce::Path arrow;
            arrow.startNewSubPath (x + 4.0f, 20.0f);
            arrow.lineTo (x + 10.0f, 26.0f);
            arrow.lineTo (x + 4.0f, 32.0f);
            g.strokePath (arrow, juce::PathStrokeType (2.0f));
            break;
        }

        case DropKind::Place:
        {
            const auto placements = previewPlacements (info);

            if (placements.empty())
                break;

            // Distances are drawn from the first clip, which sits at the snapped x. Clips at 1920
            // and 3840 appear at x and at x plus the width of 1920 ticks.
            const auto origin = placements.front().start;
            std::vector<juce::Rectangle<float>> rectangles;
            std::optional<double> previousEnd;

            for (const auto& p : placements)
            {
                // Clips that touch are drawn as one outline: 0 to 960 and 960 to 1920 merge, while
                // a gap starts a new rectangle.
                if (previousEnd.has_value() && Core::Sequencer::approximatelyEqual (p.start, *previousEnd)
                    && !rectangles.empty())
                    rectangles.back().setWidth (rectangles.back().getWidth() + timeline->ticksToX (p.length));
                else
                    rectangles.emplace_back (timeline->ticksToX (p.start - origin) + x, 0.0f,
                                             timeline->ticksToX (p.length), laneHintHeight);

                previousEnd = p.start + p.length;
            }

            g.setOpacity (0.5f);

            for (const auto& r : rectangles)
                g.drawRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
                                        std::max (r.getHeight() - 2.0f, 0.0f), 4.0f, 1.0f);
            break;
        }
    }
}

} // namespace Quorel::UI::Base
