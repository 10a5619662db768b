/*
 * Builds one row component per usable string of a tuning, turns mouse points into pitches, and
 * keeps the marks on the positions in step with the mouse, the keyboard state, the scale and edit
 * mode. Mouse events and timer polling meet in updateNoteUnderMouse, which moves the hover mark
 * and sends note-ons and note-offs. The keyboard callbacks just raise an atomic flag, and the 20
 * Hz timer later turns it into sounding marks. positionsByNote stores indices into strings, so
 * setTuning rebuilds the two together and then reapplies label mode, scale and bounds to the new
 * positions.
 */
#include "ui/instrument/Fretboard.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"
#include "ui/instrument/Keyboard.h"
#include "ui/instrument/SelectedChordEdit.h"

#include <algorithm>

namespace Quorel::UI::Components
{
using Core::Sequencer::ActionContext;

namespace
{
namespace Ids = Plugin::ParameterIds;
const char* const listenedIds[] = {Ids::mainTabs, Ids::createMode, Ids::noteEditMode};
constexpr int initialSources = 32;
// Last key, itself included, that the timer's key loops visit. Higher pitches on the board still
// get their chord and sounding marks from the timer's loop over positionsByNote.
constexpr int highestRefreshedKey = 115;
constexpr ActionContext allFlags {};

int tuningIdOf (const juce::Uuid& uuid)
{
    // An unknown uuid becomes id 0, which setTuning then looks up like any other id.
    const auto found = Core::Data::instrumentTuningIdsByUuid.find (uuid);
    return found != Core::Data::instrumentTuningIdsByUuid.end() ? found->second : 0;
}
} // namespace

Fretboard::Fretboard (Plugin::PluginAudioProcessor& owner, juce::MidiKeyboardState& state, ClipSelection* clips) :
    processor (owner), keyboardState (state), selection (clips)
{
    for (const auto* id : listenedIds)
        processor.getParameterManager().addListener (id, this);

    // Both lists are indexed by mouse source, so several pointers can hover and play at once; -1
    // means no note. They hold pitches rather than positions, so a held note can still be released
    // after the strings are rebuilt.
    noteUnderMouse.assign (initialSources, -1);
    noteHeld.assign (initialSources, -1);

    keyboardState.addListener (this);
    processor.getBrowse().addListener (this);
    startTimerHz (20);

    auto& model = processor.getFretboardModel();
    // Must be read before setTuning, because each string takes its handedness when it is
    // constructed.
    leftHanded = model.isLeftHanded();
    setTuning (tuningIdOf (model.getFretboardTuningUuid()));
    selectedScaleChanged (processor.getBrowse().getSelectedScale());
    modelObserver = std::make_unique<Core::Sequencer::ScopedObserver<Fretboard, State::FretboardModel>> (this, &model);
}

Fretboard::~Fretboard()
{
    // Callbacks are unhooked before the strings go, since the scale and parameter handlers walk
    // the strings.
    keyboardState.removeListener (this);
    processor.getBrowse().removeListener (this);
    for (const auto* id : listenedIds)
        processor.getParameterManager().removeListener (id, this);
    modelObserver.reset();
    stopTimer();
    strings.clear();
}

void Fretboard::setTuning (int tuningId)
{
    const auto found = Core::Data::instrumentTuningsById.find (tuningId);
    tuning = found != Core::Data::instrumentTuningsById.end() ? found->second : Core::Data::TuningData {};
    currentTuningId = tuningId;

    strings.clear();
    positionsByNote.clear();

    // Reversed in a copy, so the top row takes the last pitch in the table. A tuning with fewer
    // than six pitches builds no strings; from a longer one the last six are used.
    auto pitches = tuning.openStringMIDIPitchs;
    std::reverse (pitches.begin(), pitches.end());

    if (pitches.size() >= (size_t) numStrings)
    {
        auto& notes = Core::MusicTheory::NotesData::loadBuiltIn();
        for (int i = 0; i < numStrings; ++i)
        {
            const auto pitch = pitches[(size_t) i];
            // A negative pitch gives no row and the later strings close up. After a skipped i = 0,
            // the string with i = 1 sits at index 0 of strings, which is why positionsByNote
            // records index and not i.
            if (pitch < 0)
                continue;

            auto string =
                std::make_unique<FretboardString> (notes.getNoteByPitchClass (pitch % 12), pitch, i, leftHanded);
            const auto index = (int) strings.size();
            // One pitch can sit on several strings: with open strings 64 and 59, pitch 64 is filed
            // at fret 0 of the first and fret 5 of the second.
            for (int fret = 0; fret < FretboardString::numPositions; ++fret)
                positionsByNote[string->getPosition (fret).getPitch()].push_back ({index, fret});
            addAndMakeVisible (*string);
            strings.push_back (std::move (string));
        }
    }

    // New positions start in label mode 1 and without a scale, so both have to be applied again
    // after a rebuild.
    const auto mode = (int) processor.getFretboardModel().getFretboardViewId();
    for (auto& string : strings)
        string->setLabelMode (mode);

    selectedScaleChanged (processor.getBrowse().getSelectedScale());
    // Called directly because the fretboard's own size has not changed, so JUCE would not lay out
    // the new rows by itself.
    resized();
}

std::vector<Fretboard::Position> Fretboard::getPositions (int note) const
{
    const auto found = positionsByNote.find (note);
    return found != positionsByNote.end() ? found->second : std::vector<Position> {};
}

void Fretboard::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Rows start one pixel above the top and leave room for the marker strip. At height 100 each
    // row is 96 / 6 = 16 high, and the sixth spans 79 to 95, where the strip begins.
    const auto rowHeight = juce::jmax (h - 4, 0) / numStrings;
    auto y = -1;
    for (auto& string : strings)
    {
        const auto height = juce::jmax (0, juce::jmin (rowHeight, h - y));
        string->setBounds (0, y, w, height);
        y += rowHeight;
    }
}

int Fretboard::getNoteAtPosition (juce::Point<float> point) const
{
    const auto px = juce::roundToInt (point.x), py = juce::roundToInt (point.y);
    const auto w = getWidth(), h = getHeight();
    // A height below six would make h / numStrings zero and the row division below invalid.
    if (px < 0 || py < 0 || px > w || py > h || h < numStrings)
        return -1;

    const auto row = juce::jlimit (0, numStrings - 1, py / (h / numStrings));
    const auto fretWidth = (w - nutOffset) / numFrets;
    if (fretWidth <= 0)
        return -1;

    // At width 323 a fret is (323 - 23) / 15 = 20 wide, so x = 43 gives 20 / 20 + 1 = fret 2.
    // Between openWidth and nutOffset the small negative difference truncates to zero, which
    // counts as fret 1. Left-handed boards measure the same distances from the right edge.
    int fret = 0;
    if (!leftHanded)
        fret = px < FretboardString::openWidth ? 0 : juce::jlimit (0, numFrets, (px - nutOffset) / fretWidth + 1);
    else
        fret =
            px > w - FretboardString::openWidth ? 0 : juce::jlimit (0, numFrets, (w - px - nutOffset) / fretWidth + 1);

    // With fewer than six strings built, the lower rows hold no note.
    if (row >= (int) strings.size())
        return -1;
    return strings[(size_t) row]->getPosition (fret).getPitch();
}

void Fretboard::ensureSource (int sourceIndex)
{
    if (sourceIndex >= (int) noteUnderMouse.size())
    {
        // The two lists grow together, because callers use one index for both.
        noteUnderMouse.resize ((size_t) sourceIndex + 1, -1);
        noteHeld.resize ((size_t) sourceIndex + 1, -1);
    }
}

bool Fretboard::isHeldByAnySource (int note) const
{
    // Ask with a real pitch: -1 would match each idle slot.
    return std::find (noteHeld.begin(), noteHeld.end(), note) != noteHeld.end();
}

bool Fretboard::isUnderAnySource (int note) const
{
    return std::find (noteUnderMouse.begin(), noteUnderMouse.end(), note) != noteUnderMouse.end();
}

void Fretboard::releaseHeld (int sourceIndex)
{
    const auto held = noteHeld[(size_t) sourceIndex];
    // Cleared before the search, or this source would find its own entry and the note-off would
    // not be sent.
    noteHeld[(size_t) sourceIndex] = -1;
    if (!isHeldByAnySource (held))
        keyboardState.noteOff (midiChannel, held, 1.0f);
}

void Fretboard::updateNoteUnderMouse (juce::Point<float> point, bool isDown, int sourceIndex)
{
    if (sourceIndex < 0)
        return;
    ensureSource (sourceIndex);

    const auto note = getNoteAtPosition (point);
    const auto s = (size_t) sourceIndex;
    if (noteUnderMouse[s] != note)
    {
        const auto old = noteUnderMouse[s];
        noteUnderMouse[s] = note;
        // updateHover searches noteUnderMouse, so the new note must already be stored; otherwise
        // the old pitch would still count as hovered.
        updateHover (old, note);
        refreshNoteDown (old);
        refreshNoteDown (note);
    }

    if (isDown)
    {
        // Further drag events inside the same pitch end here, so the note is not struck again.
        // Sliding from 60 to 62 releases 60 and then starts 62; sliding off the board gives -1 and
        // just releases.
        if (note == noteHeld[s])
            return;
        if (noteHeld[s] >= 0)
            releaseHeld (sourceIndex);
        // A pitch another source already holds is neither sent again nor recorded for this one.
        if (note < 0 || isHeldByAnySource (note))
            return;
        // The pitch may be sounding from elsewhere on this channel; ending it first lets the press
        // start it afresh.
        if (keyboardState.isNoteOn (midiChannel, note))
            keyboardState.noteOff (midiChannel, note, 1.0f);
        keyboardState.noteOn (midiChannel, note, 1.0f);
        noteHeld[s] = note;
    }
    else if (noteHeld[s] >= 0)
        releaseHeld (sourceIndex);
}

void Fretboard::updateHover (int oldNote, int newNote)
{
    for (const auto note : {oldNote, newNote})
    {
        if (note < 12 || note > 127)
            continue;
        // The old pitch keeps its mark while another source is still over it.
        const auto over = isUnderAnySource (note);
        for (const auto& p : getPositions (note))
            positionAt (p).setMouseOver (over);
    }
}

void Fretboard::refreshNoteDown (int note)
{
    if (note < 0 || note > 127)
        return;
    const auto on = keyboardState.isNoteOn (midiChannel, note);
    // Repaints just the positions whose mark changed, so calling this for unchanged keys costs no
    // drawing.
    for (const auto& p : getPositions (note))
        if (positionAt (p).setSounding (on))
            positionAt (p).repaint();
}

void Fretboard::handleMouse (const juce::MouseEvent& event, bool isDown)
{
    updateNoteUnderMouse (event.getEventRelativeTo (this).position, isDown, event.source.getIndex());
}

void Fretboard::mouseDown (const juce::MouseEvent& event)
{
    const auto note = getNoteAtPosition (event.getEventRelativeTo (this).position);
    // mouseDownOnNote makes any chord edit first and returns true on each path, so a press in edit
    // mode also plays its note.
    if (note < 0 || !mouseDownOnNote (note, event))
        return;
    handleMouse (event, true);
    mousePolling = true;
    repaint();
}

void Fretboard::mouseDrag (const juce::MouseEvent& event)
{
    // In edit mode a real drag is dropped here, while the tiny movements of a click still pass.
    if (editMode && event.mouseWasDraggedSinceMouseDown())
        return;
    handleMouse (event, true);
}

void Fretboard::mouseUp (const juce::MouseEvent& event)
{
    handleMouse (event, false);
    mousePolling = false;
}

void Fretboard::mouseMove (const juce::MouseEvent& event)
{
    handleMouse (event, false);
    mousePolling = false;
}

void Fretboard::mouseEnter (const juce::MouseEvent& event) { handleMouse (event, false); }

void Fretboard::mouseExit (const juce::MouseEvent& event) { handleMouse (event, false); }

bool Fretboard::mouseDownOnNote (int note, const juce::MouseEvent& event)
{
    if (!editMode || selection == nullptr)
        return true;

    // No clip to edit means the press simply plays.
    if (const auto clip = SelectedChordEdit::clipToEdit (processor, *selection, note))
        handleNoteEdit (clip, note, event);
    return true;
}

void Fretboard::handleNoteEdit (const ClipPtr& clip, int note, const juce::MouseEvent&)
{
    auto* sequence = clip->getNoteSequence();
    if (clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent || sequence == nullptr
        || !sequence->isChord())
        return;

    // With no scale selected in Browse, the sequence is given C major, if the table has it, before
    // any note is toggled.
    if (processor.getBrowse().getSelectedScale() == nullptr)
        if (auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale"))
            sequence->setScale (scale->getScaleId(), false);

    notesMode = (int) processor.getParameterManager().getValue (Ids::noteEditMode) == 0;
    if (notesMode)
        toggleChordNote (*sequence, note);
}

void Fretboard::toggleChordNote (Core::Sequencer::NoteSequence& sequence, int note)
{
    // Lives until whichever return is taken, so the edit below falls inside one transaction.
    const Core::Sequencer::ScopedTransaction scope (processor.getUndoManager(), Keyboard::editTransactionName);

    // The edit mark decides the direction: a marked key is removed, an unmarked one added. A
    // marked key with no matching chord note changes nothing.
    if (processor.getKeyboardStateManager().isKeySelectedForEdit (note))
    {
        for (const auto& shown : sequence.getTransformedChordNotes())
            if ((int) shown.key == note)
            {
                sequence.deleteNotes ({shown}, allFlags);
                return;
            }
        return;
    }

    // A note lasting to the end of the chord clip; a zero length would make it silent.
    sequence.createNote ({(std::uint8_t) note, 127, 0.0, -1.0}, allFlags);
}

void Fretboard::leftHandedChanged (bool shouldBeLeftHanded)
{
    leftHanded = shouldBeLeftHanded;
    // Handedness is fixed when a string is built, so the same tuning is built again.
    setTuning (currentTuningId);
    repaint();
}

void Fretboard::fretboardTuningChanged (juce::Uuid uuid) { setTuning (tuningIdOf (uuid)); }

void Fretboard::fretboardViewIdChanged (State::FretboardModel::FretboardDisplayMode mode)
{
    for (auto& string : strings)
        string->setLabelMode ((int) mode);
}

void Fretboard::selectedScaleChanged (State::Browse::ScalePtr scale)
{
    // Without a scale the marks of the previous one stay.
    if (scale == nullptr)
        return;

    // A table by pitch class makes each position one lookup: pitch 64 reads entry 64 % 12 = 4.
    // Positions without a note have pitch -1 and are tested first, as -1 % 12 is no valid index.
    std::array<bool, 12> inScale {};
    for (const auto& note : scale->getNotes())
        if (note != nullptr && juce::isPositiveAndBelow (note->pitchClass, 12))
            inScale[(size_t) note->pitchClass] = true;

    for (auto& string : strings)
        for (int fret = 0; fret < FretboardString::numPositions; ++fret)
        {
            auto& position = string->getPosition (fret);
            position.setScale (scale);
            position.setInScale (position.getPitch() >= 0 && inScale[(size_t) (position.getPitch() % 12)]);
        }
    repaint();
}

void Fretboard::parameterChanged (const juce::String&, float) { readEditMode(); }

void Fretboard::readEditMode()
{
    editMode = processor.isCreateTabFirstMode();
    refreshEditMarks();
}

void Fretboard::refreshEditMarks()
{
    auto& keyStates = processor.getKeyboardStateManager();
    if (editMode)
        notesMode = (int) processor.getParameterManager().getValue (Ids::noteEditMode) == 0;

    // Outside edit mode the table stays empty, so the loop below clears the marks. The timer
    // touches them only in edit mode and could not do this.
    std::array<bool, 128> selected {};
    if (editMode)
        for (const auto key : keyStates.getKeysWithState (KeyboardStateManager::noteEditOwner, true))
            if (juce::isPositiveAndBelow (key, 128))
                selected[(size_t) key] = true;

    for (auto& string : strings)
        for (int fret = 0; fret < FretboardString::numPositions; ++fret)
        {
            auto& position = string->getPosition (fret);
            position.setSelectedForEdit (position.getPitch() >= 0 && selected[(size_t) position.getPitch()]);
        }
    repaint();
}

// JUCE may call this from the thread that processes MIDI, so it touches no component and leaves
// the marks to the timer.
void Fretboard::handleNoteOn (juce::MidiKeyboardState*, int, int, float) { keyboardStateChanged.store (true); }

void Fretboard::handleNoteOff (juce::MidiKeyboardState*, int, int, float) { keyboardStateChanged.store (true); }

void Fretboard::timerCallback()
{
    // The flag is left set while hidden, so the first tick after showing catches up.
    if (!isShowing())
        return;

    // Cleared before the keys are read: a change arriving during the loop raises it again for the
    // next tick.
    if (keyboardStateChanged.exchange (false))
        for (int key = 0; key <= highestRefreshedKey; ++key)
            refreshNoteDown (key);

    // Between a press and the next mouseUp or mouseMove the pointer is also sampled here, not just
    // through events.
    if (mousePolling)
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            auto* under = source.getComponentUnderMouse();
            if (under == this || isParentOf (under))
                updateNoteUnderMouse (getLocalPoint (nullptr, source.getScreenPosition()), source.isDragging(),
                                      source.getIndex());
        }

    auto& keyStates = processor.getKeyboardStateManager();
    // A highlighted key lights its class in all octaves: key 60 sets entry 0, so pitches 48 and 72
    // get the class mark, while the chord mark goes to pitch 60 alone.
    std::array<bool, 12> classLit {};
    for (int key = 0; key <= highestRefreshedKey; ++key)
        if (keyStates.isKeyHighlighted (key))
            classLit[(size_t) (key % 12)] = true;

    bool changed = false;
    for (auto& [pitch, positions] : positionsByNote)
    {
        if (pitch < 0)
            continue;
        const auto lit = keyStates.isKeyHighlighted (pitch), sounding = keyStates.isKeySounding (pitch),
                   editSelected = keyStates.isKeySelectedForEdit (pitch);
        for (const auto& p : positions)
        {
            auto& position = positionAt (p);
            // The |= form runs each setter even when changed is already true; || would skip the
            // later ones. setSelectedForEdit repaints by itself and needs no part in this.
            changed |= position.setClassLit (classLit[(size_t) (pitch % 12)]);
            changed |= position.setChordLit (lit);
            changed |= position.setSounding (sounding);
            if (editMode)
                position.setSelectedForEdit (editSelected);
        }
    }
    if (changed)
        repaint();
}

void Fretboard::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto strip = juce::jmin (h, 5);
    g.setColour (juce::Colour (0xFF353535));
    g.fillRect (0, h - strip, w, strip);

    const auto lineTop = 1, lineHeight = juce::jmax (h - strip - 2, 0);
    const auto x0 = leftHanded ? w : 0, step = leftHanded ? -1 : 1;
    const auto fretWidth = (w - nutOffset) / numFrets;
    const auto halfFret = (w - nutOffset) / (2 * numFrets);

    g.setColour (juce::Colours::white.withAlpha (0.2f));
    std::array<int, numFrets + 2> lines {};
    for (int i = 0; i <= numFrets + 1; ++i)
    {
        lines[(size_t) i] = i == 0 ? x0 : i == 1 ? x0 + step * nutOffset : lines[(size_t) i - 1] + step * fretWidth;
        const auto thickness = i == 1 ? 3 : 1;
        g.fillRect (leftHanded ? lines[(size_t) i] - thickness : lines[(size_t) i], lineTop, thickness, lineHeight);
    }

    g.setColour (juce::Colour (0xFF999999).withAlpha (0.7f));
    const auto markerTop = (float) (h - strip) + (float) strip * 0.5f - 1.25f;
    for (const int fret : {3, 5, 7, 9, 12, 15})
    {
        const auto centre = (float) (lines[(size_t) fret] + step * halfFret);
        if (fret == 12)
        {
            g.fillEllipse (centre - 2.5f, markerTop, 2.5f, 2.5f);
            g.fillEllipse (centre + 2.5f, markerTop, 2.5f, 2.5f);
        }
        else
            g.fillEllipse (centre - 1.25f, markerTop, 2.5f, 2.5f);
    }
}

} // namespace Quorel::UI::Components
