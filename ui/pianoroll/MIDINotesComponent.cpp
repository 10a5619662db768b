/*
 * Shows the notes of one clip as child boxes on a key-by-time grid and turns mouse and key input
 * into edits of the clip's note sequence. The sequence is the model: its change callback rebuilds
 * the boxes from the transformed notes and lays them out again. Moving notes shifts just the boxes
 * until the release, while drawing and edge drags write to the sequence as the pointer moves. A
 * sequence that is not a chord is detached before its notes are edited. A transaction opened at
 * the press spans such a gesture and has to be closed at its end.
 */
#include "ui/pianoroll/MIDINotesComponent.h"

#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/TimelineMath.h"
#include "sequencer/model/Track.h"
#include "ui/pianoroll/MIDIKeysComponent.h"
#include "ui/style/Cursors.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Layout
{
using Core::Sequencer::approximatelyEqual;
using Core::Sequencer::ScopedTransaction;
using Core::Sequencer::TransformedNote;
using Utility::roundToMultiple;

namespace
{
constexpr juce::uint32 backgroundColour = 0xFF121212;
constexpr juce::uint32 whiteRowColour = 0xFF212121;
constexpr juce::uint32 blackRowColour = 0xFF191919;
constexpr juce::uint32 chordNoteColour = 0xFF5592E3;
constexpr juce::uint32 barLineColour = 0xFF343A41;
/** A note without a length of its own (a chord note) sounds one beat when previewed. */
constexpr double previewFallbackTicks = 960.0;

// Replaces a box's note with fresh model data but carries baseVelocity across, because building a
// new Note would otherwise overwrite the value the box already holds.
void takeNote (Components::NoteComponent& box, const TransformedNote& note)
{
    const auto base = box.note.baseVelocity;
    box.note = Components::NoteComponent::Note (note);
    box.note.baseVelocity = base;
}
} // namespace

// The keys column and both selections may be null, and the methods below test for that before
// using them. They are held as plain pointers and not owned here. The parameter listener added in
// the body is paired with the removal in the destructor.
MIDINotesComponent::MIDINotesComponent (Plugin::PluginAudioProcessor& owner, MIDIKeysComponent* keysColumn,
                                        Utility::ITimeline& editorTimeline, ClipSelection* clips,
                                        NoteSelection* notes) :
    Utility::ITimelineItem (editorTimeline),
    processor (owner), keys (keysColumn), clipSelection (clips), noteSelection (notes)
{
    if (clipSelection != nullptr)
        clipSelectionRegistration.emplace (this, clipSelection);

    if (noteSelection != nullptr)
        noteSelectionRegistration.emplace (this, noteSelection);

    processor.getParameterManager().addListener (Plugin::ParameterIds::displayChordNotes, this);
    setWantsKeyboardFocus (true);
    rebuildNoteComponents();
    layoutNotes();
}

MIDINotesComponent::~MIDINotesComponent()
{
    // The listener goes first, so that no parameter change can queue another update after
    // cancelPendingUpdate has dropped the pending one. An unfinished gesture's transaction is then
    // ended while the processor's undo manager can still be reached.
    processor.getParameterManager().removeListener (Plugin::ParameterIds::displayChordNotes, this);
    cancelPendingUpdate();
    dragTransaction.reset();

    // The selection outlives the grid: it must not keep boxes whose owner is gone.
    if (noteSelection != nullptr)
        for (const auto& box : noteComponents)
            noteSelection->removeItem (box, false);
}

//==============================================================================
Core::Sequencer::NoteSequence* MIDINotesComponent::getSequence() const
{
    // A null result covers both no clip and a clip with other content, so callers test this one
    // pointer before they edit or draw.
    return isNoteClip() ? clip->getNoteSequence() : nullptr;
}

bool MIDINotesComponent::isNoteClip() const
{
    return clip != nullptr && clip->getContentType() == Core::Sequencer::Clip::noteSequenceContent
           && clip->getNoteSequence() != nullptr;
}

// Switches the grid to another clip. With refresh false the old boxes are gone but no new ones are
// built here; they appear at the next rebuild, for example from resized() or a sequence change.
void MIDINotesComponent::setClip (const ClipPtr& clipToShow, bool refresh)
{
    if (clipToShow != clip)
    {
        if (noteSelection != nullptr)
            noteSelection->clearSelection (false);

        dropAllBoxes();
        // Source uids belong to one sequence, so the first rebuild for the new clip must not take
        // the path that matches boxes by uid. Clearing the flag rules that path out.
        wasDetached = false;
    }

    clip = clipToShow;

    if (isNoteClip())
    {
        // Emplacing ends the registration on the previous sequence before the new one is made, so
        // the grid listens to one sequence at a time.
        sequenceRegistration.emplace (this, clip->getNoteSequence());
        copyChordNotesToKeys (refresh);
    }
    else
    {
        if (noteSelection != nullptr)
            noteSelection->clearSelection (false);

        // A clip without notes is not kept: from here on the grid acts as if it had no clip, and
        // getSequence() returns null.
        clip.reset();
        sequenceRegistration.reset();
    }

    if (refresh)
    {
        rebuildNoteComponents();
        layoutNotes();
    }
}

// Hands the current chordNotes to the keys column. The list itself is filled in resized(), which
// also rebuilds and lays out the boxes when resize is true.
void MIDINotesComponent::copyChordNotesToKeys (bool resize)
{
    if (keys != nullptr)
    {
        keys->clipNotes = chordNotes;
        keys->repaint();
    }

    if (resize)
        resized();
}

// Returns how far into the sequence the visible content begins, in ticks. Drawing subtracts it and
// mouse input adds it: with an offset of 960, a note starting at 1920 is drawn at timeline tick
// 960, and a click at tick 960 means sequence tick 1920. Both directions must stay in step, or
// drawn notes land away from the pointer.
double MIDINotesComponent::getContentOffset() const
{
    auto* main = processor.getMainArrangement();

    if (clip == nullptr || main == nullptr)
        return 0.0;

    const auto track = main->getTrack (main->getTrackUidOfClip (clip->getUid()));
    return track != nullptr ? track->getClipContentOffset (clip->getUid()) : 0.0;
}

// Maps a height in the grid to the key of the row under it. Half a row is taken off first so that
// rounding picks the row holding y: with rows 10 high, y 25 gives (25 - 5) / 10 = 2, the third
// row, which is topKey - 2. The clamp keeps a pointer dragged outside the grid within keys 24 to
// 108.
int MIDINotesComponent::keyForY (float y) const
{
    // Before the first layout the rows can have no height, and the division below would have no
    // usable result.
    if (rowHeight <= 0.0f)
        return 108;

    const int key = topKey - (int) std::lroundf ((y - 0.5f * rowHeight) / rowHeight);
    return std::clamp (key, 24, 108);
}

// Returns a new list, so callers can go on iterating while their edits rebuild noteComponents.
std::vector<MIDINotesComponent::BoxPtr> MIDINotesComponent::getVisibleNoteComponents() const
{
    std::vector<BoxPtr> visible;

    for (const auto& box : noteComponents)
        if (box->isVisible())
            visible.push_back (box);

    return visible;
}

// The note selection can contain boxes that this grid does not own or has already retired. Methods
// that change notes use this test to leave those alone. The search is linear in the number of
// boxes.
bool MIDINotesComponent::holds (const BoxPtr& box) const
{
    return std::find (noteComponents.begin(), noteComponents.end(), box) != noteComponents.end();
}

//==============================================================================
juce::MouseCursor MIDINotesComponent::getToolCursor() const { return Style::getCursorForMidiEditorTool (editTool); }

// Over a box the pencil gives way to the normal cursor, since pressing there moves the existing
// note and does not draw a new one. New boxes get the same rule in createNoteComponent, so the two
// must agree.
void MIDINotesComponent::applyCursors()
{
    const auto toolCursor = getToolCursor();
    setMouseCursor (toolCursor);

    for (const auto& box : noteComponents)
        box->setMouseCursor (editTool == pencilTool ? juce::MouseCursor::NormalCursor : toolCursor);
}

void MIDINotesComponent::setEditTool (int tool)
{
    editTool = tool;
    applyCursors();
}

//==============================================================================
void MIDINotesComponent::rebuildNoteComponents()
{
    auto* sequence = getSequence();

    // Without a sequence the boxes are hidden but kept; a later rebuild shows those it can reuse
    // again.
    if (sequence == nullptr)
    {
        for (const auto& box : noteComponents)
            box->setVisible (false);

        return;
    }

    auto notes =
        sequence->isChord() ? sequence->getSortedTransformedChordNotes() : sequence->getSortedTransformedNotes();

    // Notes that begin before the visible content get no box, even when they sound into it: with
    // an offset of 960, a note from 480 to 1440 is left out.
    if (const auto offset = getContentOffset(); offset > 0.0)
        notes.erase (std::remove_if (notes.begin(), notes.end(), [offset] (const auto& n) { return n.start < offset; }),
                     notes.end());

    // How boxes are matched depends on the change in detached state since the last rebuild. Source
    // uids are used for matching when the sequence was detached both then and now. At the moment
    // of detaching, position in the sorted list is used instead, so selected or dragged boxes
    // survive the switch. Chords and following sequences match by key and start.
    const bool detached = sequence->isDetached();

    if (sequence->isChord())
    {
        syncNoteComponents (notes);
    }
    else if (detached && wasDetached)
    {
        reuseBoxesBySourceUid (notes);
    }
    else if (detached)
    {
        reuseBoxesInOrder (notes);
    }
    else if (wasDetached)
    {
        // Going back from detached to following starts afresh: the selection, the boxes and the
        // preview memory referred to the detached notes.
        if (noteSelection != nullptr)
            noteSelection->clearSelection (false);

        dropAllBoxes();
        lastPreviewed.reset();

        for (const auto& note : notes)
            createNoteComponent (note);
    }
    else
    {
        syncNoteComponents (notes);
    }

    // Stored after the branches, which need the state of the previous rebuild.
    wasDetached = detached;
    applyCursors();
}

/** A sequence that stays detached: each note takes the box of its source uid; boxes left over are retired. */
void MIDINotesComponent::reuseBoxesBySourceUid (const std::vector<TransformedNote>& notes)
{
    // The new uid map is built beside the old one, because the loop still looks up boxes in
    // componentsByUid.
    std::unordered_map<std::uint32_t, std::weak_ptr<NoteComponent>> byUid;
    std::vector<BoxPtr> kept;

    for (const auto& note : notes)
    {
        BoxPtr box;

        if (auto found = componentsByUid.find (note.sourceUid); found != componentsByUid.end())
            box = found->second.lock();

        // The weak pointer may still lock for a box that was retired and not yet freed. The
        // holds() test stops such a box from coming back into use.
        if (box != nullptr && holds (box))
        {
            takeNote (*box, note);
            box->setVisible (true);
        }
        else
        {
            box = createNoteComponent (note);
            // createNoteComponent appends to noteComponents, which here has to go on listing just
            // the old boxes until the final move. The new box is carried in kept.
            noteComponents.pop_back();
        }

        byUid[note.sourceUid] = box;
        kept.push_back (box);
    }

    // Anything not kept has lost its note. The loop runs over a copy so that it does not depend on
    // the member list while selection and listeners are changed.
    for (const auto& box : std::vector<BoxPtr> (noteComponents))
        if (std::find (kept.begin(), kept.end(), box) == kept.end())
            retire (box);

    noteComponents = std::move (kept);
    componentsByUid = std::move (byUid);
}

/** A sequence detached just now: the boxes are taken in order, the rest retired. */
void MIDINotesComponent::reuseBoxesInOrder (const std::vector<TransformedNote>& notes)
{
    // Uids recorded during an earlier detached period say nothing about the present notes, so the
    // map is filled anew below.
    componentsByUid.clear();
    std::vector<BoxPtr> kept;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        BoxPtr box;

        if (i < noteComponents.size())
        {
            // Box i takes note i, which relies on both lists being in the same sorted order. With
            // 3 boxes and 2 notes, boxes 0 and 1 are reused and box 2 is retired after the loop.
            box = noteComponents[i];
            takeNote (*box, notes[i]);
            box->setVisible (true);
        }
        else
        {
            box = createNoteComponent (notes[i]);
            noteComponents.pop_back();
        }

        componentsByUid[notes[i].sourceUid] = box;
        kept.push_back (box);
    }

    for (size_t i = notes.size(); i < noteComponents.size(); ++i)
        retire (noteComponents[i]);

    noteComponents = std::move (kept);
}

// Matches notes to old boxes by equal key and start, so an untouched note keeps its box and its
// selection, while a note whose box shows another key or start gets a new one. Each note scans the
// old boxes, so the cost grows with notes times boxes.
void MIDINotesComponent::syncNoteComponents (const std::vector<TransformedNote>& notes)
{
    std::vector<BoxPtr> old;
    old.swap (noteComponents);
    std::vector<bool> used (old.size(), false);
    std::vector<BoxPtr> result;
    result.reserve (notes.size());

    for (const auto& note : notes)
    {
        BoxPtr match;

        for (size_t i = 0; i < old.size(); ++i)
        {
            // The used flag lets two notes with the same key and start take two different boxes;
            // without it both would share the first match. The starts are compared exactly, which
            // works because an unchanged note returns the same value.
            if (!used[i] && old[i]->note.key == note.key && old[i]->note.start == note.start)
            {
                used[i] = true;
                match = old[i];
                break;
            }
        }

        if (match != nullptr)
        {
            takeNote (*match, note);
            match->setVisible (true);
        }
        else
        {
            match = createNoteComponent (note);
            // noteComponents was emptied by the swap, so this drops just the box that
            // createNoteComponent appended a moment ago; result carries it on.
            noteComponents.clear();
        }

        result.push_back (match);
    }

    for (size_t i = 0; i < old.size(); ++i)
        if (!used[i])
            retire (old[i]);

    noteComponents = std::move (result);
}

// Makes a visible box, wires it up and appends it to noteComponents. The rebuild methods that keep
// their own list take it off again. Boxes are held by shared_ptr because the selection shares them
// and beginEdgeDrag calls shared_from_this on them.
MIDINotesComponent::BoxPtr MIDINotesComponent::createNoteComponent (const TransformedNote& note)
{
    auto box = std::make_shared<NoteComponent> (*this, note, noteSelection);
    addAndMakeVisible (*box);
    // This makes the grid receive the box's mouse events as well, which is why mouseDown,
    // mouseDrag and mouseUp compare eventComponent with this.
    box->addMouseListener (this, false);
    box->setMouseCursor (editTool == pencilTool ? juce::MouseCursor::NormalCursor : getToolCursor());
    noteComponents.push_back (box);
    return box;
}

void MIDINotesComponent::retire (const BoxPtr& box)
{
    if (noteSelection != nullptr)
        noteSelection->removeItem (box, false);

    box->removeMouseListener (this);

    // The box may be the one whose mouse handler is running: free it once the handler has returned.
    retiredComponents.retire (box);
}

void MIDINotesComponent::dropAllBoxes()
{
    for (const auto& box : std::vector<BoxPtr> (noteComponents))
        retire (box);

    noteComponents.clear();
    componentsByUid.clear();
}

//==============================================================================
void MIDINotesComponent::timelineChanged (bool) { layoutNotes(); }

// Places boxes and ghosts from their own notes without reading the model, so a drag can change
// box->note and call this to show the result.
void MIDINotesComponent::layoutNotes()
{
    if (auto* sequence = getSequence())
    {
        const bool chord = sequence->isChord();
        const bool detachedLook = sequence->isDetached();

        for (const auto& box : noteComponents)
        {
            setNoteBounds (box->note, *box, chord);
            box->setDetachedLook (detachedLook);
        }

        for (const auto& ghost : ghostComponents)
        {
            setNoteBounds (ghost->note, *ghost, chord);
            ghost->setDetachedLook (detachedLook);
        }
    }

    // This also runs without a sequence, when getLengthInTicks() reports 0.
    if (timeline != nullptr)
        timeline->refreshLayout();
}

// Puts a box where its note belongs. Chord notes have no place in time, so their boxes fill the
// whole width of the row, while other notes use start and length. A note that is not a chord note
// and has no positive length leaves the box as it was.
void MIDINotesComponent::setNoteBounds (const Note& note, NoteComponent& box, bool chord)
{
    if (!chord && note.length <= 0.0)
        return;

    // layoutNotes passes the box's own note by reference, in which case there is nothing to copy.
    if (&note != &box.note)
        box.note = note;

    // The length test is for exactly zero because chord notes are created with length -1 and must
    // still get their row. The empty bounds keep the box from being seen or clicked.
    if (note.length == 0.0 || note.start < 0.0 || timeline == nullptr)
    {
        box.setBounds (0, 0, 0, 0);
        return;
    }

    const int y = (int) ((float) (topKey - note.key) * rowHeight);
    const int height = (int) rowHeight;

    if (chord)
    {
        box.setBounds (0, y, getWidth(), height);
        return;
    }

    box.setBounds (timeline->ticksToXRounded (note.start - getContentOffset()), y,
                   timeline->ticksToXRounded (note.length), height);
}

// Reports the end of the latest note in sequence ticks, with the content offset not taken off. An
// empty sequence gives 0.
double MIDINotesComponent::getLengthInTicks()
{
    double end = 0.0;

    if (auto* sequence = getSequence())
        for (const auto& note : sequence->getTransformedNotes())
            end = std::max (end, note.start + note.length);

    return end;
}

// Serves as the full refresh as well as the size handler: it recomputes the row height, the chord
// notes and their background bars, then rebuilds and places the boxes. The row height has to come
// first because the later steps derive pixel positions from it.
void MIDINotesComponent::resized()
{
    rowHeight = (float) getHeight() / (float) numRows;
    chordNotes.clear();
    chordNoteRects.clear();

    if (auto* sequence = getSequence())
    {
        chordNotes = sequence->isChord() ? sequence->getTransformedChordNotes() : sequence->getMasterTransformedNotes();

        if (!sequence->isChord() && timeline != nullptr
            && processor.getParameterManager().getValue (Plugin::ParameterIds::displayChordNotes) > 0.5f)
            for (const auto& note : chordNotes)
                chordNoteRects.emplace_back (timeline->ticksToXRounded (note.start),
                                             (int) ((float) (topKey - note.key) * rowHeight),
                                             timeline->ticksToXRounded (note.length), (int) rowHeight);
    }

    rebuildNoteComponents();
    layoutNotes();
}

//==============================================================================
void MIDINotesComponent::onNoteSequenceChanged (Core::Sequencer::NoteSequence&)
{
    rebuildNoteComponents();

    if (!suppressRelayout)
        layoutNotes();

    copyChordNotesToKeys (false);
    resized();
    repaint();
}

void MIDINotesComponent::onNoteSequencePropertyChanged (Core::Sequencer::NoteSequence&, const std::string& key,
                                                        const std::any&, const std::optional<std::any>&)
{
    // Detaching changes how the boxes look, which layoutNotes passes on through setDetachedLook.
    if (key == "detached")
        layoutNotes();
}

void MIDINotesComponent::onSelectionChanged (const BoxPtr&, bool) { repaint(); }

// juce::AsyncUpdater merges several triggers into one handleAsyncUpdate call on the message
// thread, where components may be changed.
void MIDINotesComponent::parameterChanged (const juce::String&, float) { triggerAsyncUpdate(); }

void MIDINotesComponent::handleAsyncUpdate()
{
    resized();
    repaint();
}

//==============================================================================
void MIDINotesComponent::ensureDetached()
{
    auto* sequence = getSequence();

    // Chord sequences are edited without detaching, and a detached one needs nothing more, so
    // callers can use this before an edit without testing first.
    if (sequence == nullptr || sequence->isDetached() || sequence->isChord())
        return;

    // The former value is put back instead of false, so a nested call does not end the suppression
    // of an outer one.
    const bool wasSuppressed = suppressRelayout;
    suppressRelayout = true;
    sequence->setDetached (true, {});
    suppressRelayout = wasSuppressed;
}

std::vector<TransformedNote> MIDINotesComponent::getSelectedNotes() const
{
    // Only this grid's boxes: uids are per sequence, so another clip's notes must not reach ours.
    std::vector<TransformedNote> notes;

    if (noteSelection != nullptr)
        for (const auto& box : noteSelection->getSelection())
            if (holds (box))
                notes.push_back (box->note);

    return notes;
}

// Moves the selected boxes and sends the same change to the sequence. The two deltas passed as
// int8 must lie between -128 and 127.
void MIDINotesComponent::applyDeltaToSelection (int keyDelta, int velocityDelta, double startDelta, double lengthDelta)
{
    auto* sequence = getSequence();

    if (sequence == nullptr || noteSelection == nullptr)
        return;

    // Chord notes have no start or length to edit, so just key and velocity go through.
    if (sequence->isChord())
        startDelta = lengthDelta = 0.0;

    // The notes are copied before the boxes change, so the sequence receives the old values
    // together with the delta and not notes that have already moved.
    const auto notes = getSelectedNotes();

    for (const auto& box : noteSelection->getSelection())
    {
        if (!holds (box))
            continue;

        box->note.key = (std::uint8_t) (box->note.key + keyDelta);
        box->note.velocity = (std::uint8_t) (box->note.velocity + velocityDelta);
        box->note.start += startDelta;
        box->note.length += lengthDelta;
    }

    sequence->changeDelta (notes, (std::int8_t) keyDelta, (std::int8_t) velocityDelta, startDelta, lengthDelta, {});
}

void MIDINotesComponent::applyDeltaToNote (NoteComponent& box, int keyDelta, int velocityDelta, double startDelta,
                                           double lengthDelta)
{
    auto* sequence = getSequence();

    if (sequence == nullptr)
        return;

    box.note.key = (std::uint8_t) (box.note.key + keyDelta);
    box.note.velocity = (std::uint8_t) (box.note.velocity + velocityDelta);
    box.note.start += startDelta;
    box.note.length += lengthDelta;
    sequence->changeDelta (std::vector<TransformedNote> {box.note}, (std::int8_t) keyDelta, (std::int8_t) velocityDelta,
                           startDelta, lengthDelta, {});
}

// Ends a gesture: it forgets the drag start values and empties the selection. The lock test
// compares tool numbers, so it depends on the pencil and the tools after it having the higher
// values.
void MIDINotesComponent::clearNoteSelection()
{
    if (noteSelection == nullptr)
        return;

    for (const auto& box : noteSelection->getSelection())
        box->dragStartNote.reset();

    noteSelection->setLocked (editTool >= pencilTool);
    noteSelection->clearSelection (true);
}

void MIDINotesComponent::openTransaction (const char* name)
{
    // The old transaction has to end before the new one begins. A plain assignment would construct
    // the new one while the old one was still open.
    dragTransaction.reset();
    dragTransaction = std::make_unique<ScopedTransaction> (processor.getUndoManager(), name);
}

void MIDINotesComponent::closeTransaction() { dragTransaction.reset(); }

bool MIDINotesComponent::isLeftButtonOnly (const juce::ModifierKeys& mods)
{
    return mods.isLeftButtonDown() && !mods.isMiddleButtonDown() && !mods.isRightButtonDown();
}

//==============================================================================
void MIDINotesComponent::createNoteAt (float x, float y)
{
    auto* sequence = getSequence();

    if (sequence == nullptr || timeline == nullptr)
        return;

    ensureDetached();
    const bool chord = sequence->isChord();
    const auto* project = processor.getProject();
    // The default velocity is a fraction that is scaled to the MIDI range and truncated: the
    // fallback 0.8 gives 101.6 and so 101.
    const int velocity = (int) ((project != nullptr ? project->getDefaultVelocity() : 0.8f) * 127.0f);
    // Start and end of a drawn note snap on the same grid of sequence ticks.
    const double start = chord ? 0.0 : roundToMultiple (timeline->xToTicks (x) + getContentOffset(), snapTicks);
    // A chord note starts at 0 and carries -1 as its length, which setNoteBounds and previewNote
    // treat as having no length of its own.
    const double length = chord ? -1.0 : (double) defaultNoteLength;

    drawnNote = sequence->createNote ({(std::uint8_t) keyForY (y), (std::uint8_t) velocity, start, length}, {});

    if (drawnNote == nullptr)
        return;

    // The preview needs the new note's box, found by its source uid. If no box has it, because
    // none was built for the note, the note is created without a sound.
    for (const auto& box : noteComponents)
        if (box->note.sourceUid == drawnNote->getId())
        {
            previewNote (box);
            break;
        }
}

// Queues a short sound of the note in the playback engine of the track that holds the first
// selected clip. It does nothing when the preview parameter is off or when no clip is selected.
void MIDINotesComponent::previewNote (const BoxPtr& box)
{
    if (box == nullptr || clipSelection == nullptr || clipSelection->getSelection().empty())
        return;

    if (processor.getParameterManager().getValue (Plugin::ParameterIds::midiNotePreview) <= 0.5f)
        return;

    auto* main = processor.getMainArrangement();
    const auto engines = processor.getPlaybackEngineManager();

    if (main == nullptr || engines == nullptr)
        return;

    const auto& first = *clipSelection->getSelection().begin();
    auto* engine = engines->getEngineForTrack (main->getTrackUidOfClip (first->getUid()));
    const double sampleRate = processor.getCurrentSampleRate();
    const double bpm = processor.getTransport().getBpm();

    // A missing rate or tempo would make the note-off time below meaningless or divide by zero.
    if (engine == nullptr || sampleRate <= 1.0 || bpm <= 0.0)
        return;

    const auto key = box->note.key;
    juce::MidiBuffer buffer;

    // A box dragged to another key may still be sounding the old one. Its note-off goes in at
    // sample 0, ahead of the new note-on at sample 1.
    if (lastPreviewed.lock() == box && key != lastPreviewKey)
        buffer.addEvent (juce::MidiMessage::noteOff (1, lastPreviewKey, 1.0f), 0);

    buffer.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) box->note.velocity), 1);

    // A note without a length of its own still ends after its note-on, never at or before it.
    const double ticks = box->note.length > 0.0 ? box->note.length : previewFallbackTicks;
    // Ticks become samples at 960 ticks per beat: at 48000 Hz and 120 bpm, a note of 960 ticks
    // lasts 48000 * 1 * 60 / 120 = 24000 samples. The minimum of 2 keeps the note-off behind the
    // note-on at sample 1.
    const int offSample = std::max (2, (int) (sampleRate * (ticks / 960.0) * 60.0 / bpm));
    buffer.addEvent (juce::MidiMessage::noteOff (1, key, 1.0f), offSample);

    engine->queueMidi (buffer);
    lastPreviewed = box;
    lastPreviewKey = key;
}

//==============================================================================
void MIDINotesComponent::mouseDownNoteComponent (const juce::MouseEvent& event, BoxPtr box)
{
    if (!isLeftButtonOnly (event.mods) || noteSelection == nullptr)
        return;

    previewNote (box);

    if (editTool == pencilTool)
    {
        // The second press of a double click leads to deletion in mouseDoubleClickNoteComponent,
        // so no drag is prepared for it.
        if (event.getNumberOfClicks() > 1)
            return;

        noteSelection->setLocked (false);
        noteSelection->clearSelection (false);
    }

    openTransaction ("MIDINotesComponent::draggingNotes");

    // Pressing an unselected box makes it the whole selection, while pressing one that is already
    // selected keeps the group so that it can be dragged together.
    if (!noteSelection->contains (box))
    {
        noteSelection->clearSelection (false);
        noteSelection->addItem (box, true);
    }

    // The selection is saved before the tool branches narrow it to one box;
    // restoreSavedSelectionLater puts back those boxes that still exist.
    savedSelection = noteSelection->getSelection();

    for (const auto& selected : noteSelection->getSelection())
        selected->dragStartNote = selected->note;

    auto* sequence = getSequence();

    if (sequence == nullptr || timeline == nullptr)
        return;

    if (editTool == eraseTool)
    {
        noteSelection->clearSelection (false);
        noteSelection->addItem (box, true);
        // Detaching can give the boxes other notes through a rebuild, so the notes to delete are
        // collected after it.
        ensureDetached();
        sequence->deleteNotes (getSelectedNotes(), {});
    }
    else if (editTool == scissorsTool)
    {
        const auto local = event.getEventRelativeTo (this);
        const double t = roundToMultiple (timeline->xToTicks (local.position.x) + getContentOffset(), snapTicks);
        const double start = box->note.start;
        const double end = start + box->note.length;

        // A cut on or outside the note's ends does nothing, which avoids a piece without length.
        // For a note from 0 to 1920 cut at 960, the new note takes 960 to 1920 and the old one is
        // changed by 960 - 1920 = -960.
        if (start < t && t < end)
        {
            ensureDetached();
            sequence->createNote ({box->note.key, box->note.velocity, t, end - t}, {});
            applyDeltaToNote (*box, 0, 0, 0.0, t - end);
        }

        noteSelection->clearSelection (false);
        noteSelection->addItem (box, true);
    }
    else if (editTool == glueTool)
    {
        ensureDetached();
        const double end = box->note.start + box->note.length;
        std::optional<TransformedNote> next;

        // Finds a note of the same key that begins where this one ends. A gap or an overlap beyond
        // the tolerance of approximatelyEqual is not glued, and one press joins one neighbour.
        for (const auto& note : sequence->getTransformedNotes())
            if (note.key == box->note.key && note.sourceUid != box->note.sourceUid
                && approximatelyEqual (note.start, end))
            {
                next = note;
                break;
            }

        if (next.has_value())
        {
            sequence->deleteNotes ({*next}, {});
            // Extends this note to the end of the removed one: with this note ending at 960 and
            // the next running from 960 to 1440, the change is 960 + 480 - 960 = 480.
            applyDeltaToNote (*box, 0, 0, 0.0, next->start + next->length - end);
        }

        noteSelection->clearSelection (false);
        noteSelection->addItem (box, true);
    }
}

// Copies the selected boxes as they stand, so it must run before the drag moves them. Ghosts start
// hidden, have no selection and let clicks through, so the dragged box keeps getting the mouse.
void MIDINotesComponent::makeGhosts()
{
    if (noteSelection == nullptr)
        return;

    for (const auto& box : noteSelection->getSelection())
    {
        if (!holds (box))
            continue;

        auto ghost = std::make_unique<NoteComponent> (*this, box->note, nullptr);
        ghost->setInterceptsMouseClicks (false, false);
        addChildComponent (*ghost);
        ghost->setBounds (box->getBounds());
        ghost->setDetachedLook (box->hasDetachedLook());
        ghostComponents.push_back (std::move (ghost));
    }
}

void MIDINotesComponent::destroyGhosts() { ghostComponents.clear(); }

void MIDINotesComponent::updateHighlightedKeys()
{
    if (keys == nullptr || noteSelection == nullptr)
        return;

    keys->highlightedKeys.clear();

    for (const auto& box : noteSelection->getSelection())
        keys->highlightedKeys.insert (box->note.key);

    keys->repaint();
}

// Moves the selected boxes along with the pointer. Apart from detaching, the sequence stays
// unchanged until finishNoteDrag, so the steps in between are not recorded as edits.
void MIDINotesComponent::mouseDragNoteComponent (const juce::MouseEvent& event, BoxPtr box)
{
    if (!isLeftButtonOnly (event.mods) || noteSelection == nullptr || noteSelection->getSelection().empty())
        return;

    if (editTool != selectTool && editTool != pencilTool)
        return;

    auto* sequence = getSequence();

    if (sequence == nullptr || timeline == nullptr)
        return;

    const auto local = event.getEventRelativeTo (this);

    if (!isDraggingNotes)
    {
        isDraggingNotes = true;
        dragStartBounds = box->getBounds();
        // The distance from the box's centre to the point of the press is remembered, so the box
        // does not jump to the pointer when the drag begins.
        grabOffset = local.getMouseDownPosition().toInt() - dragStartBounds.getCentre();
        destroyGhosts();
        dragStartRects.clear();

        for (const auto& selected : noteSelection->getSelection())
            dragStartRects.push_back (selected->getBounds());

        // A following sequence gets its ghosts further down, once a real move has detached it and
        // before the boxes are shifted.
        if (sequence->isDetached() || sequence->isChord())
            makeGhosts();
    }
    else if (editTool != pencilTool)
    {
        // Pressing or releasing Alt during the drag shows or hides the originals that a release
        // with Alt would leave behind.
        for (const auto& ghost : ghostComponents)
            ghost->setVisible (event.mods.isAltDown());
    }

    // Gives the left edge the box should have. For a box at 100 with width 40 pressed at 110,
    // grabOffset.x is -10; with the pointer at 130, x is 130 + 10 - 20 = 120, the same 20 pixels
    // as the pointer moved.
    const int x = local.getPosition().x - grabOffset.x - dragStartBounds.getWidth() / 2;
    // The delta is measured from the box's present start, not from the start of the drag, because
    // the notes are shifted again at each step. For the key, the row under the pointer decides
    // directly.
    const double startDelta =
        roundToMultiple (timeline->xToTicks (x), snapTicks) + getContentOffset() - box->note.start;
    const int newKey = keyForY (local.position.y);

    if (!approximatelyEqual (startDelta, 0.0) || newKey != box->note.key)
    {
        if (!sequence->isDetached() && !sequence->isChord())
        {
            ensureDetached();

            if (ghostComponents.empty())
                makeGhosts();
        }

        const int keyDelta = newKey - box->note.key;

        for (const auto& selected : noteSelection->getSelection())
        {
            if (!holds (selected))
                continue;

            selected->note.key = (std::uint8_t) (selected->note.key + keyDelta);
            selected->note.start += startDelta;
        }

        layoutNotes();

        // A sound is wanted when the pitch changes; moving in time alone stays silent.
        if (keyDelta != 0)
            previewNote (box);

        repaint();
    }

    updateHighlightedKeys();
}

void MIDINotesComponent::mouseUpNoteComponent (const juce::MouseEvent& event, BoxPtr)
{
    if (!isLeftButtonOnly (event.mods) || noteSelection == nullptr)
        return;

    if (editTool == pencilTool && event.getNumberOfClicks() > 1)
    {
        clearNoteSelection();
        closeTransaction();
        return;
    }

    auto* sequence = getSequence();

    // The order matters: the move is written first, then ghosts become copies, and after that they
    // can be destroyed. The transaction closes last, so the move and the copies fall within it.
    if (isDraggingNotes)
        finishNoteDrag (sequence != nullptr);

    if (event.mods.isAltDown() && sequence != nullptr)
        copyGhostsInto (*sequence);

    destroyGhosts();

    restoreSavedSelectionLater();

    if (editTool == pencilTool)
        clearNoteSelection();

    closeTransaction();
    repaint();
}

void MIDINotesComponent::finishNoteDrag (bool hasSequence)
{
    isDraggingNotes = false;
    dragStartBounds = {};
    grabOffset = {};
    dragStartRects.clear();

    if (keys != nullptr)
    {
        keys->highlightedKeys.clear();
        keys->repaint();
    }

    // mouseUpNoteComponent has already tested noteSelection for null, which this method relies on.
    if (!hasSequence || noteSelection->getSelection().empty())
        return;

    applyDragToSelection();

    for (const auto& selected : noteSelection->getSelection())
        selected->dragStartNote.reset();
}

/** Applies the first selected box's move, from where its drag started, to the selection's notes. */
void MIDINotesComponent::applyDragToSelection()
{
    BoxPtr first;

    for (const auto& selected : noteSelection->getSelection())
        if (holds (selected))
        {
            first = selected;
            break;
        }

    if (first != nullptr && first->dragStartNote.has_value())
    {
        // One box supplies the delta for the group, since the drag shifted the held boxes by equal
        // amounts. Going from key 60 at 0 to key 62 at 480 gives +2 and +480. The box returns to
        // 60 and 0 before applyDeltaToSelection adds these; otherwise it would end at 64 and 960.
        const auto& from = *first->dragStartNote;
        const int keyDelta = first->note.key - from.key;
        const int velocityDelta = first->note.velocity - from.velocity;
        const double startDelta = first->note.start - from.start;
        const double lengthDelta = first->note.length - from.length;

        if (keyDelta != 0 || velocityDelta != 0 || !approximatelyEqual (startDelta, 0.0)
            || !approximatelyEqual (lengthDelta, 0.0))
        {
            // The boxes go back to the model's values, so the delta is applied once.
            for (const auto& selected : noteSelection->getSelection())
                if (holds (selected) && selected->dragStartNote.has_value())
                {
                    selected->note.key = selected->dragStartNote->key;
                    selected->note.velocity = selected->dragStartNote->velocity;
                    selected->note.start = selected->dragStartNote->start;
                    selected->note.length = selected->dragStartNote->length;
                }

            applyDeltaToSelection (keyDelta, velocityDelta, startDelta, lengthDelta);
        }
    }
}

/** Alt held at the release keeps a copy of the dragged notes where they started. */
void MIDINotesComponent::copyGhostsInto (Core::Sequencer::NoteSequence& sequence)
{
    // The note data is gathered first, because creating a note can rebuild and lay out the grid,
    // which also touches the ghosts.
    std::vector<Core::Sequencer::NoteData> copies;

    for (const auto& ghost : ghostComponents)
        copies.push_back ({ghost->note.key, ghost->note.velocity, ghost->note.start, ghost->note.length});

    for (const auto& copy : copies)
        sequence.createNote (copy, {});
}

/** Puts the saved selection back once the release has been handled. */
void MIDINotesComponent::restoreSavedSelectionLater()
{
    // The callback can run after the grid has been deleted; the SafePointer then yields null and
    // nothing happens.
    juce::Component::SafePointer<MIDINotesComponent> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            auto* grid = safe.getComponent();

            if (grid == nullptr || grid->noteSelection == nullptr)
                return;

            grid->noteSelection->clearSelection (false);

            // Boxes retired in the meantime, such as an erased note's, are not selected again.
            for (const auto& saved : grid->savedSelection)
                if (grid->holds (saved))
                    grid->noteSelection->addItem (saved, false);

            grid->noteSelection->finishSelectionGesture();
            grid->savedSelection.clear();
        });
}

void MIDINotesComponent::mouseDoubleClickNoteComponent (const juce::MouseEvent&, BoxPtr box)
{
    auto* sequence = getSequence();

    if (editTool != pencilTool || sequence == nullptr)
        return;

    // The drag transaction is ended before the scoped one below begins, so the deletion is not
    // nested in it.
    closeTransaction();
    // A scope of its own: a double click ends after its release, so nothing would close a kept one.
    const ScopedTransaction transaction (processor.getUndoManager(), "MIDIEditor::deleteNote");
    ensureDetached();
    sequence->deleteNotes ({box->note}, {});
}

//==============================================================================
void MIDINotesComponent::beginEdgeDrag (NoteComponent& box)
{
    openTransaction ("MIDINotesComponent::edgeDragNotes");
    // This requires a box owned by a shared_ptr, as createNoteComponent makes them. Ghosts are
    // held by unique_ptr and would fail here, but they take no clicks.
    const auto shared = box.shared_from_this();

    if (noteSelection != nullptr && !noteSelection->contains (shared))
    {
        noteSelection->clearSelection (false);
        noteSelection->addItem (shared, true);
    }
}

// Turns the box bounds proposed during an edge drag into snapped note times, writes the change to
// the sequence straight away and returns the bounds that match it. Vertical position and height
// pass through unchanged, so resizing does not alter the key.
juce::Rectangle<int> MIDINotesComponent::constrainEdgeDrag (juce::Rectangle<int> bounds, juce::Rectangle<int>,
                                                            bool leftEdge, bool rightEdge, NoteComponent& box)
{
    if (timeline == nullptr)
        return bounds;

    const double offset = getContentOffset();
    double s = timeline->xToTicks (bounds.getX()) + offset;
    double e = timeline->xToTicks (bounds.getRight()) + offset;
    const double noteStart = box.note.start;
    const double noteEnd = box.note.start + box.note.length;

    // The moving edge stops one snap step short of the opposite edge, so a note cannot be shrunk
    // to nothing or turned around.
    if (leftEdge)
        s = std::min (s, noteEnd - snapTicks);

    if (rightEdge)
        e = std::max (e, noteStart + snapTicks);

    const double snappedStart = roundToMultiple (s, snapTicks);
    const double snappedEnd = roundToMultiple (e, snapTicks);

    if (getSequence() != nullptr)
    {
        const double startDelta = snappedStart - noteStart;
        // With a snap of 240 and a note from 0 to 960, pulling the left edge to 480 gives a start
        // delta of 480 and a length delta of 480 - 960 = -480, so the end stays at 960.
        const double lengthDelta = std::max (snapTicks, snappedEnd - snappedStart) - box.note.length;

        if (!approximatelyEqual (startDelta, 0.0) || !approximatelyEqual (lengthDelta, 0.0))
        {
            ensureDetached();
            // Holding a shared pointer keeps the box alive if the change below makes a rebuild
            // retire it, since box is still read afterwards.
            const auto self = box.shared_from_this();
            applyDeltaToNote (box, 0, 0, startDelta, lengthDelta);

            if (!approximatelyEqual (lengthDelta, 0.0))
                defaultNoteLength = (float) box.note.length;

            if (noteSelection != nullptr)
                for (const auto& other :
                     std::vector<BoxPtr> (noteSelection->getSelection().begin(), noteSelection->getSelection().end()))
                    if (other != self && holds (other))
                        applyDeltaToNote (*other, 0, 0, startDelta,
                                          std::max ((double) defaultNoteLength - other->note.length, lengthDelta));
        }
    }

    const float x1 = timeline->ticksToX (snappedStart - offset);
    const float x2 = timeline->ticksToX (snappedEnd - offset);
    const int width = snappedEnd < snappedStart ? 0 : juce::roundToInt (std::abs (x2 - x1));
    return {juce::roundToInt (std::min (x1, x2)), bounds.getY(), width, bounds.getHeight()};
}

void MIDINotesComponent::endEdgeDrag() { closeTransaction(); }

//==============================================================================
void MIDINotesComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || !isLeftButtonOnly (event.mods))
        return;

    if (noteSelection != nullptr)
        noteSelection->clearSelection (true);

    if (editTool != pencilTool)
        return;

    // Stays open through mouseDrag until mouseUp, so that drawing a note and stretching it share
    // one transaction.
    openTransaction ("MIDINotesComponent::drawnNote");
    createNoteAt (event.position.x, event.position.y);
}

void MIDINotesComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || !isLeftButtonOnly (event.mods))
        return;

    auto* sequence = getSequence();

    if (editTool == pencilTool)
    {
        // The distance test ignores the small jitter of a plain click, which leaves the new note
        // at its default length.
        if (drawnNote != nullptr && sequence != nullptr && timeline != nullptr && event.mouseWasDraggedSinceMouseDown())
        {
            const double t = roundToMultiple (timeline->xToTicks (event.position.x) + getContentOffset(), snapTicks);

            // A pointer at or before the start leaves the length alone. For a note at 0 with
            // length 960 and the pointer snapped to 1920, the delta is 1920 - 960 = 960.
            if (t > drawnNote->start)
            {
                const double lengthDelta = t - (drawnNote->start + drawnNote->length);

                if (!approximatelyEqual (lengthDelta, 0.0))
                {
                    sequence->changeDelta (Core::Sequencer::NoteSequence::NoteList {drawnNote}, 0, 0, 0.0, lengthDelta,
                                           {});
                    defaultNoteLength = (float) drawnNote->length;
                }
            }
        }

        repaint();
    }
    else if (editTool == selectTool)
    {
        updateLasso (event);
    }
    else if (editTool == eraseTool && sequence != nullptr)
    {
        eraseUnder (event.getPosition());
    }
}

void MIDINotesComponent::updateLasso (const juce::MouseEvent& event)
{
    lassoActive = true;
    // JUCE orders the two corners itself, so the lasso may be pulled in whichever direction.
    lassoRect = juce::Rectangle<float> (event.mouseDownPosition, event.position);

    if (noteSelection != nullptr)
    {
        for (const auto& box : getVisibleNoteComponents())
        {
            // Boxes outside are removed as well as those inside added, so shrinking the lasso
            // deselects again. A lasso without width or height has an empty intersection and
            // selects nothing.
            if (!lassoRect.getIntersection (box->getBounds().toFloat()).isEmpty())
                noteSelection->addItem (box, false);
            else
                noteSelection->removeItem (box, false);
        }

        noteSelection->finishSelectionGesture();
    }

    repaint();
}

// Deletes the first visible box under the pointer and stops. During an erase drag each deleted
// note gets its own transaction.
void MIDINotesComponent::eraseUnder (juce::Point<int> position)
{
    for (const auto& box : getVisibleNoteComponents())
    {
        if (!box->getBounds().contains (position))
            continue;

        const ScopedTransaction transaction (processor.getUndoManager(), "MIDIEditor::deleteNotes");
        ensureDetached();

        if (auto* sequence = getSequence())
            sequence->deleteNotes ({box->note}, {});

        return;
    }
}

void MIDINotesComponent::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || !isLeftButtonOnly (event.mods))
        return;

    drawnNote.reset();
    lassoActive = false;
    closeTransaction();
    repaint();
}

// Delete, backspace and the up and down arrows count as handled even without a sequence; other
// keys return false and can be handled elsewhere.
bool MIDINotesComponent::keyPressed (const juce::KeyPress& key)
{
    const ScopedTransaction transaction (processor.getUndoManager(), "MIDINotesComponent::keyPressed");
    auto* sequence = getSequence();

    if (key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey)
    {
        if (sequence != nullptr)
        {
            // As with the erase tool, detaching comes before the selected notes are read.
            ensureDetached();
            sequence->deleteNotes (getSelectedNotes(), {});

            if (noteSelection != nullptr)
                noteSelection->clearSelection (true);
        }

        return true;
    }

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (sequence != nullptr)
        {
            ensureDetached();
            applyDeltaToSelection (code == juce::KeyPress::upKey ? 1 : -1, 0, 0.0, 0.0);
        }

        return true;
    }

    return false;
}

//==============================================================================
void MIDINotesComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    const float width = (float) getWidth();
    const float height = (float) getHeight();

    for (int row = 0; row < numRows; ++row)
    {
        const int key = topKey - row;
        // Each row is inset so that the background shows as a thin line between rows: with a
        // height of 10, row 1 is filled from 10 to 19. The first row also leaves a pixel free at
        // the top.
        const float top = (float) row * rowHeight + (row == 0 ? 1.0f : 0.0f);
        const float bottom = (float) (row + 1) * rowHeight - 1.0f;

        if (top >= height)
            break;

        g.setColour (juce::Colour (MIDIKeysComponent::isBlackKey (key) ? blackRowColour : whiteRowColour));
        g.fillRect (0.0f, top, width, std::max (0.0f, bottom - top));
    }

    g.setColour (juce::Colour (chordNoteColour).withAlpha (0.2f));

    for (const auto& rect : chordNoteRects)
        g.fillRect (rect);

    if (isDraggingNotes)
    {
        if (keys != nullptr)
        {
            g.setColour (juce::Colours::white.withAlpha (0.15f));

            for (const auto key : keys->highlightedKeys)
                g.fillRect (0.0f, (float) (int) ((float) (topKey - key) * rowHeight), width, rowHeight);
        }

        const bool detached = getSequence() != nullptr && getSequence()->isDetached();
        g.setColour (
            juce::Colour (detached ? NoteComponent::detachedColour : NoteComponent::followingColour).withAlpha (0.5f));

        // Marks where the dragged boxes were when the drag began, in the colour of the sequence's
        // present state.
        for (const auto& rect : dragStartRects)
            g.fillRect (rect);
    }

    if (timeline == nullptr)
        return;

    const double barTicks = timeline->getTicksPerStep();

    if (barTicks <= 0.0)
        return;

    // Rounding up includes a bar that is partly visible: 10000 visible ticks with bars of 3840
    // give 2.6 and so 3 bars. The test above keeps this division from having a zero divisor.
    const int bars = (int) std::ceil (timeline->xToTicks (width) / barTicks);
    const int numerator = std::max (1, timeline->getNumerator());
    const double beatTicks = barTicks / numerator;
    const auto lineColour = juce::Colour (barLineColour);

    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = bar * barTicks;
        g.setColour (lineColour);
        g.fillRect ((float) juce::roundToInt (timeline->ticksToX (barStart)), 0.0f, 1.0f, height);
        g.setColour (lineColour.withAlpha (0.5f));

        // Beat 0 is the bar line drawn above, so the fainter lines begin at beat 1. With 4 beats
        // in 3840 ticks they stand 960 ticks apart.
        for (int beat = 1; beat < numerator; ++beat)
            g.fillRect ((float) juce::roundToInt (timeline->ticksToX (barStart + beat * beatTicks)), 0.0f, 1.0f,
                        height);
    }
}

// The lasso is drawn here and not in paint() so that it lies over the note boxes, which are child
// components.
void MIDINotesComponent::paintOverChildren (juce::Graphics& g)
{
    if (!lassoActive)
        return;

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRoundedRectangle (lassoRect, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawRoundedRectangle (lassoRect, 1.0f, 1.0f);
}
} // namespace Quorel::UI::Layout
