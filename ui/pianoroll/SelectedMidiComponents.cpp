/*
 * Shows the selected clips of one track side by side, each in its own note grid. A change of clip
 * selection leads to refresh, which picks the track, assigns clips to a pool of grids, gathers
 * their notes for the key column and starts observing the track. Later track events go through
 * clipChanged to the one grid concerned. Positions come from the track, so resized skips its work
 * until a track is set.
 */
#include "ui/pianoroll/SelectedMidiComponents.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "ui/pianoroll/MIDIKeysComponent.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Layout
{
SelectedMidiComponents::SelectedMidiComponents (Plugin::PluginAudioProcessor& owner, ClipSelection* clips,
                                                Utility::ITimeline& editorTimeline,
                                                MIDINotesComponent::NoteSelection* notes,
                                                MIDIKeysComponent& keysColumn) :
    processor (owner),
    clipSelection (clips), timeline (editorTimeline), noteSelection (notes), keys (keysColumn)
{
    if (clipSelection != nullptr)
        clipSelectionRegistration.emplace (this, clipSelection);
}

// The track observer goes first so that no track event can reach a grid being destroyed. The grids
// follow while the members they refer to still exist.
SelectedMidiComponents::~SelectedMidiComponents()
{
    trackRegistration.reset();
    grids.clear();
}

// Tests each grid's own visible flag, which marks whether it is in use, not whether it is on
// screen.
std::vector<MIDINotesComponent*> SelectedMidiComponents::getVisibleGrids() const
{
    std::vector<MIDINotesComponent*> visible;

    for (const auto& grid : grids)
        if (grid->isVisible())
            visible.push_back (grid.get());

    return visible;
}

// Changes made while this component is not on screen are skipped, so the grids keep their old
// clips until the next refresh.
void SelectedMidiComponents::onSelectionChanged (const ClipPtr&, bool)
{
    if (isShowing())
        refresh();
}

void SelectedMidiComponents::refresh()
{
    auto* main = processor.getMainArrangement();
    const auto selection = clipSelection != nullptr ? clipSelection->getSelection() : std::set<ClipPtr> {};
    std::vector<ClipPtr> shown;
    unsigned int trackUid = 0;

    if (main != nullptr)
    {
        for (const auto& clip : selection)
        {
            const auto uid = main->getTrackUidOfClip (clip->getUid());

            // A uid of 0 means the clip is on no track of the main arrangement.
            if (uid == 0)
                continue;

            // The first clip found on a track decides which track is shown. Clips on tracks 3, 5
            // and 3 give two grids, both for track 3.
            if (trackUid == 0)
                trackUid = uid;

            if (uid == trackUid)
                shown.push_back (clip);
        }
    }

    // Only a change of track drops the selected notes: a refresh of the same track keeps them.
    const bool trackChanged = trackUid != currentTrackUid;

    if (trackChanged && noteSelection != nullptr)
        noteSelection->clearSelection (false);

    currentTrackUid = trackUid;

    // Existing grids are reused by index and new ones are added only when there are too few; the
    // pool shrinks only in the destructor.
    for (size_t i = 0; i < shown.size(); ++i)
    {
        if (i < grids.size())
        {
            grids[i]->setClip (shown[i], true);
            grids[i]->setVisible (true);
        }
        else
        {
            auto grid = std::make_unique<MIDINotesComponent> (processor, &keys, timeline, clipSelection, noteSelection);
            grid->setClip (shown[i], false);
            addAndMakeVisible (*grid);
            grids.push_back (std::move (grid));
        }
    }

    // Surplus grids let go of their clip and are hidden: with three grids and one clip, the second
    // and third are emptied.
    for (size_t i = shown.size(); i < grids.size(); ++i)
    {
        grids[i]->setClip (nullptr, true);
        grids[i]->setVisible (false);
    }

    if (noteSelection != nullptr)
    {
        const auto visible = getVisibleGrids();

        // Loops over a copy because removeItem changes the selection being walked.
        for (const auto& box : std::vector<MIDINotesComponent::BoxPtr> (noteSelection->getSelection().begin(),
                                                                        noteSelection->getSelection().end()))
            if (std::none_of (visible.begin(), visible.end(), [&box] (auto* grid) { return grid->holds (box); }))
                noteSelection->removeItem (box, false);
    }

    // The key column gets the notes of all visible grids together, so the list is emptied once
    // before the loop and not per grid.
    keys.clipNotes.clear();

    for (auto* grid : getVisibleGrids())
    {
        if (auto* sequence = grid->getSequence())
        {
            // A chord sequence contributes its chord notes, any other sequence its master notes.
            const auto& notes =
                sequence->isChord() ? sequence->getTransformedChordNotes() : sequence->getMasterTransformedNotes();
            keys.clipNotes.insert (keys.clipNotes.end(), notes.begin(), notes.end());
            grid->rebuildNoteComponents();
            grid->timelineChanged (false);
        }
    }

    keys.repaint();
    // A grid built above starts with the select tool, so the current tool has to be applied again.
    setEditTool (editTool);

    // The second condition retries the lookup when the uid is unchanged but no track object was
    // found for it earlier.
    if (trackChanged || (track == nullptr && trackUid != 0))
    {
        // Unregister before replacing the pointer: the registration was given only the raw track,
        // and the assignment may drop the last reference held here.
        trackRegistration.reset();
        track = main != nullptr && trackUid != 0 ? main->getTrack (trackUid) : nullptr;

        if (track != nullptr)
            trackRegistration.emplace (this, track.get());
    }

    // Comes last because the bounds need both the clips and the track set above.
    resized();
}

// The tool is stored as well as passed on, so that refresh can give it to grids created later.
void SelectedMidiComponents::setEditTool (int tool)
{
    editTool = tool;

    for (const auto& grid : grids)
    {
        grid->setEditTool (tool);

        if (noteSelection != nullptr)
        {
            noteSelection->setLocked (tool >= MIDINotesComponent::pencilTool);
            noteSelection->clearSelection (false);
        }
    }
}

// Rounded down to a whole tick, 3840.7 becoming 3840, and never below 0; without a track it is 0.
double SelectedMidiComponents::getContentEnd() const
{
    return track != nullptr ? std::max (0.0, std::floor (track->getContentEnd())) : 0.0;
}

// Returns null for a clip that is not on display, which lets clipChanged ignore events of other
// clips on the same track.
MIDINotesComponent* SelectedMidiComponents::findGrid (unsigned int clipUid) const
{
    for (const auto& grid : grids)
        if (grid->isVisible() && grid->getClip() != nullptr && grid->getClip()->getUid() == clipUid)
            return grid.get();

    return nullptr;
}

void SelectedMidiComponents::clipChanged (unsigned int clipUid, bool rebuild)
{
    if (auto* grid = findGrid (clipUid))
    {
        // Boxes are rebuilt before timelineChanged, the same order as in refresh.
        if (rebuild)
            grid->rebuildNoteComponents();

        grid->timelineChanged (false);
        resized();
    }
}

void SelectedMidiComponents::onClipAttached (Core::Sequencer::Track&, unsigned int clipUid)
{
    clipChanged (clipUid, false);
}

void SelectedMidiComponents::onClipMoved (Core::Sequencer::Track&, unsigned int clipUid)
{
    clipChanged (clipUid, false);
}

void SelectedMidiComponents::onClipResized (Core::Sequencer::Track&, unsigned int clipUid)
{
    clipChanged (clipUid, false);
}

void SelectedMidiComponents::onClipContentOffsetChanged (Core::Sequencer::Track&, unsigned int clipUid)
{
    // Of the four track events only this one also rebuilds the boxes; the others just update the
    // layout.
    clipChanged (clipUid, true);
}

void SelectedMidiComponents::resized()
{
    for (const auto& grid : grids)
    {
        // Grids without a note sequence are passed over and keep their previous bounds.
        if (!grid->isVisible() || grid->getSequence() == nullptr || track == nullptr)
            continue;

        const auto uid = grid->getClip()->getUid();
        grid->setBounds ((int) timeline.ticksToX (track->getClipStart (uid)), 0,
                         (int) timeline.ticksToX (track->getClipLength (uid)), getHeight());
    }
}

void SelectedMidiComponents::paintOverChildren (juce::Graphics& g)
{
    if (grids.size() < 2)
        return;

    g.setColour (juce::Colours::white);

    for (auto* grid : getVisibleGrids())
    {
        // Both lines lie inside the grid: one at x 100 with width 50 gets them in columns 100 and
        // 149.
        g.fillRect (grid->getX(), 0, 1, getHeight());
        g.fillRect (grid->getRight() - 1, 0, 1, getHeight());
    }
}
} // namespace Quorel::UI::Layout
