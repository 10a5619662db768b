/*
 * Builds a column of track headers and turns a track drag over it into a reorder of the main
 * arrangement. setTracks recreates the headers and resized stacks them. During a drag,
 * trackDragEnter and trackDragMove reduce the pointer position to the uid of the track after which
 * the dragged one would land, paintOverChildren marks that place with a bar, and trackDropped
 * passes the same uid to reorderTrack.
 */
#include "ui/arrange/TrackHeaderList.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/ScopedTransaction.h"

namespace Quorel::UI::Layout
{

TrackHeaderList::TrackHeaderList (Plugin::PluginAudioProcessor& processorToUse, const std::list<TrackPtr>& tracks,
                                  Utility::SelectedItem<TrackPtr>* selected, Utility::HoveredItem<TrackPtr>* hovered,
                                  TrackHeader::ClipSelection* clips) :
    processor (processorToUse),
    selectedTrack (selected), hoveredTrack (hovered), selectedClips (clips)
{
    setTracks (tracks);
}

TrackHeaderList::~TrackHeaderList()
{
    removeAllChildren();
    headers.clear();
}

void TrackHeaderList::setTracks (const std::list<TrackPtr>& tracks)
{
    // The headers are detached from this component before the list that owns them is cleared.
    removeAllChildren();
    headers.clear();

    for (const auto& track : tracks)
    {
        auto header = std::make_unique<TrackHeader> (processor, track, selectedTrack, hoveredTrack, selectedClips);
        addAndMakeVisible (*header);
        headers.push_back (std::move (header));
    }

    resized();
}

void TrackHeaderList::resized()
{
    int y = 0;

    for (const auto& header : headers)
    {
        // A header takes its wanted height or whatever is left: with 120 pixels and three 55-pixel
        // headers the heights are 55, 55 and 10, and later ones get zero.
        const auto height = std::min (getHeight() - y, header->isMasterTrack() ? 68 : 55);
        header->setBounds (0, y, getWidth(), std::max (0, height));
        y += std::max (0, height);
    }
}

bool TrackHeaderList::targetIsMaster() const
{
    const auto* main = processor.getMainArrangement();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;
    return master != nullptr && master->getUid() == dropTargetUid;
}

void TrackHeaderList::paintOverChildren (juce::Graphics& g)
{
    if (!isTrackDragActive || !hasDropTarget)
        return;

    g.setColour (juce::Colour (0xFF5EADB2));

    if (targetIsMaster())
    {
        g.fillRect (0, -2, getWidth(), 4);
        return;
    }

    for (const auto& header : headers)
        if (const auto& shown = header->getItem(); shown != nullptr && shown->getUid() == dropTargetUid)
            g.fillRect (0, header->getBottom() - 2, getWidth(), 4);
}

bool TrackHeaderList::isInterestedInTrack (const TrackPtr& track)
{
    const auto* main = processor.getMainArrangement();
    return track != nullptr && !track->isMaster() && main != nullptr
           && track->getArrangement().getUid() == main->getUid();
}

std::shared_ptr<Core::Sequencer::Arrangement> TrackHeaderList::getArrangement (std::uint32_t uid)
{
    return processor.getProject()->getArrangement (uid);
}

void TrackHeaderList::trackDragEnter (const TrackPtr& track, juce::Point<int> position)
{
    isTrackDragActive = true;
    draggedTrack = track;
    trackDragMove (track, position);
}

void TrackHeaderList::trackDragMove (const TrackPtr&, juce::Point<int> position)
{
    TrackPtr target;

    for (const auto& header : headers)
    {
        const auto top = header->getY();

        // A header becomes the target once the pointer is a fifth of its height, at most 15
        // pixels, below its top. With 55-pixel headers at 0 and 55 the limits are 11 and 66, so y
        // = 60 picks the first, y = 70 the second and y = 5 neither.
        if ((float) top + std::min (15.0f, 0.2f * (float) header->getHeight()) > (float) position.y)
            break;

        target = header->getItem();
    }

    // Above the first limit, or with no headers, the drop goes directly after the master.
    if (target == nullptr)
        if (const auto* main = processor.getMainArrangement())
            target = main->getMasterTrack();

    const auto uid = target != nullptr ? target->getUid() : 0u;

    // clearDragState leaves dropTargetUid as it was, so hasDropTarget is compared as well;
    // otherwise re-entering at the same target would not repaint.
    if (uid != dropTargetUid || hasDropTarget != (target != nullptr))
    {
        dropTargetUid = uid;
        hasDropTarget = target != nullptr;
        repaint();
    }
}

void TrackHeaderList::trackDragExit (const TrackPtr&, juce::Point<int>)
{
    clearDragState();
    repaint();
}

void TrackHeaderList::clearDragState()
{
    isTrackDragActive = false;
    hasDropTarget = false;
    draggedTrack.reset();
}

void TrackHeaderList::trackDropped (const TrackPtr& track, juce::Point<int>)
{
    if (track == nullptr || !hasDropTarget)
        return;

    // A track dropped on itself keeps its place, and no transaction is opened.
    if (dropTargetUid != track->getUid())
    {
        auto* main = processor.getMainArrangement();
        const Core::Sequencer::ScopedTransaction transaction (processor.getUndoManager(), "Reorder Track");

        if (main != nullptr)
            main->reorderTrack (track, dropTargetUid, Core::Sequencer::ActionContext {});
    }

    clearDragState();
    repaint();
}

} // namespace Quorel::UI::Layout
