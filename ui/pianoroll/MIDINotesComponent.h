/*
 * Declares the grid that stands between one clip's note sequence and the boxes drawn for it.
 * SelectedMidiComponents hands it a clip with setClip, then has it rebuild and lay out its boxes.
 * Each NoteComponent forwards its mouse events and edge resizes here, so the state of a gesture
 * (start bounds, ghosts, open transaction) lives in the grid and not in the box. Boxes are shared
 * pointers because the note selection holds them as well as the grid. The clip and note selections
 * are raw pointers the grid does not own, and sibling grids are given the same two.
 */
#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Note.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/common/RetiredComponents.h"
#include "ui/pianoroll/NoteComponent.h"
#include "ui/timeline/ITimelineItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Layout
{
class MIDIKeysComponent;

/** The note grid of one clip in the piano roll: 97 key rows from key 120 (top) to key 24, x = 0 at
    the clip's start on its track. Shows the clip's notes as boxes and edits them with five tools
    (0 select, 1 erase, 2 pencil, 3 scissors, 4 glue), each gesture one named undo step. Only
    note-sequence clips are edited. Message thread. */
class MIDINotesComponent : public juce::Component,
                           public Utility::ITimelineItem,
                           public Core::Sequencer::NoteSequence::Observer,
                           public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                           public Components::NoteComponent::NoteSelection::Observer,
                           public Core::Parameters::ParameterManager::Listener,
                           public juce::AsyncUpdater
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;
    using NoteComponent = Components::NoteComponent;
    using NoteSelection = NoteComponent::NoteSelection;
    using BoxPtr = std::shared_ptr<NoteComponent>;

    // The lowest row follows from both constants: 120 - 97 + 1 = 24. Changing one without the
    // other moves the bottom key.
    static constexpr int numRows = 97;
    static constexpr int topKey = 120;
    static constexpr double snapTicks = 240.0;

    // The numeric order matters: SelectedMidiComponents locks the note selection for values from
    // pencilTool up, so 0 and 1 leave it unlocked while 2, 3 and 4 lock it. A new tool has to be
    // placed on the right side of that limit.
    enum Tool
    {
        selectTool = 0,
        eraseTool = 1,
        pencilTool = 2,
        scissorsTool = 3,
        glueTool = 4
    };

    MIDINotesComponent (Plugin::PluginAudioProcessor& processor, MIDIKeysComponent* keys, Utility::ITimeline& timeline,
                        ClipSelection* clipSelection, NoteSelection* noteSelection);
    ~MIDINotesComponent() override;

    // A null clip empties the grid; the parent passes it for grids it hides and keeps for reuse.
    // The parent sets refresh to true for a grid taken from its pool and to false for one it has
    // just built.
    void setClip (const ClipPtr& clipToShow, bool refresh);
    const ClipPtr& getClip() const noexcept { return clip; }
    /** The clip's sequence when it is a note-sequence clip, else null. */
    Core::Sequencer::NoteSequence* getSequence() const;

    void setEditTool (int tool);
    int getEditTool() const noexcept { return editTool; }

    void copyChordNotesToKeys (bool resize);
    /** The content offset of the clip on its track in the main arrangement; 0 off a track. */
    double getContentOffset() const;
    int keyForY (float y) const;

    // This refers to the live list, so copy it before doing anything that may rebuild the boxes
    // during a loop.
    const std::vector<BoxPtr>& getNoteComponents() const noexcept { return noteComponents; }
    /** The boxes that show notes now: those of the uid map on a detached sequence. */
    std::vector<BoxPtr> getVisibleNoteComponents() const;
    const std::vector<juce::Rectangle<int>>& getChordNoteRects() const noexcept { return chordNoteRects; }
    const std::vector<std::unique_ptr<NoteComponent>>& getGhostComponents() const noexcept { return ghostComponents; }
    float getDefaultNoteLength() const noexcept { return defaultNoteLength; }
    // Tells which grid a selected box belongs to, as one note selection serves several grids. The
    // parent deselects boxes that no visible grid holds.
    bool holds (const BoxPtr& box) const;

    // The parent calls this before timelineChanged, so that the new boxes exist when the layout is
    // brought up to date.
    void rebuildNoteComponents();
    void clearNoteSelection();

    // ITimelineItem
    double getLengthInTicks() override;
    void timelineChanged (bool) override;

    // NoteSequence::Observer
    void onNoteSequenceChanged (Core::Sequencer::NoteSequence&) override;
    void onNoteSequencePropertyChanged (Core::Sequencer::NoteSequence&, const std::string& key, const std::any&,
                                        const std::optional<std::any>&) override;

    // Empty because the grid does not pick its own clip: SelectedMidiComponents hears the same
    // change and calls setClip.
    void onSelectionChanged (const ClipPtr&, bool) override {}
    void onSelectionChanged (const BoxPtr&, bool) override;

    void parameterChanged (const juce::String& id, float value) override;
    // JUCE runs this on the message thread, and several triggers that arrive before it runs are
    // merged into one call.
    void handleAsyncUpdate() override;

    // Called by the note boxes.
    void mouseDownNoteComponent (const juce::MouseEvent&, BoxPtr box);
    // Also called while the mouse rests, since the box turns on JUCE's drag auto-repeat, so the
    // same position can arrive many times in a row.
    void mouseDragNoteComponent (const juce::MouseEvent&, BoxPtr box);
    void mouseUpNoteComponent (const juce::MouseEvent&, BoxPtr box);
    void mouseDoubleClickNoteComponent (const juce::MouseEvent&, BoxPtr box);
    // First of three calls made by the box's constrainer: this one when a resize starts,
    // constrainEdgeDrag for each proposed size, endEdgeDrag when it ends.
    void beginEdgeDrag (NoteComponent& box);
    juce::Rectangle<int> constrainEdgeDrag (juce::Rectangle<int> bounds, juce::Rectangle<int> previous, bool leftEdge,
                                            bool rightEdge, NoteComponent& box);
    void endEdgeDrag();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    using Note = NoteComponent::Note;

    bool isNoteClip() const;
    juce::MouseCursor getToolCursor() const;
    void applyCursors();
    void layoutNotes();
    void setNoteBounds (const Note& note, NoteComponent& box, bool chord);
    void syncNoteComponents (const std::vector<Core::Sequencer::TransformedNote>& notes);
    void reuseBoxesBySourceUid (const std::vector<Core::Sequencer::TransformedNote>& notes);
    void reuseBoxesInOrder (const std::vector<Core::Sequencer::TransformedNote>& notes);
    void finishNoteDrag (bool hasSequence);
    void applyDragToSelection();
    void copyGhostsInto (Core::Sequencer::NoteSequence& sequence);
    void restoreSavedSelectionLater();
    BoxPtr createNoteComponent (const Core::Sequencer::TransformedNote& note);
    void retire (const BoxPtr& box);
    void dropAllBoxes();
    void ensureDetached();
    std::vector<Core::Sequencer::TransformedNote> getSelectedNotes() const;
    void applyDeltaToSelection (int keyDelta, int velocityDelta, double startDelta, double lengthDelta);
    void applyDeltaToNote (NoteComponent& box, int keyDelta, int velocityDelta, double startDelta, double lengthDelta);
    void createNoteAt (float x, float y);
    void previewNote (const BoxPtr& box);
    void openTransaction (const char* name);
    void closeTransaction();
    void destroyGhosts();
    void makeGhosts();
    void updateHighlightedKeys();
    void updateLasso (const juce::MouseEvent&);
    void eraseUnder (juce::Point<int> position);
    static bool isLeftButtonOnly (const juce::ModifierKeys& mods);

    Plugin::PluginAudioProcessor& processor;
    MIDIKeysComponent* keys;
    // Owns the boxes together with the selection; componentsByUid holds weak pointers only, so an
    // entry there can expire and must be locked before use.
    std::vector<BoxPtr> noteComponents;
    std::unordered_map<std::uint32_t, std::weak_ptr<NoteComponent>> componentsByUid;
    ClipSelection* clipSelection;
    std::vector<Core::Sequencer::TransformedNote> chordNotes;
    std::vector<juce::Rectangle<int>> chordNoteRects;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipSelectionRegistration;
    std::optional<Core::Sequencer::ScopedObserver<NoteSelection::Observer, NoteSelection>> noteSelectionRegistration;
    NoteSelection* noteSelection;
    ClipPtr clip;
    // Declared after clip, so it is destroyed first and the observer is released while the clip
    // pointer is still held.
    std::optional<
        Core::Sequencer::ScopedObserver<Core::Sequencer::NoteSequence::Observer, Core::Sequencer::NoteSequence>>
        sequenceRegistration;
    float defaultNoteLength = 480.0f;
    float rowHeight = 0.0f;
    // Held as a member because a drag spans several mouse events; a local scoped object would end
    // when the first handler returns.
    std::unique_ptr<Core::Sequencer::ScopedTransaction> dragTransaction;
    std::weak_ptr<NoteComponent> lastPreviewed;
    std::uint8_t lastPreviewKey = 0;
    bool wasDetached = false;
    bool lassoActive = false;
    bool isDraggingNotes = false;
    bool suppressRelayout = false;
    juce::Rectangle<int> dragStartBounds;
    juce::Point<int> grabOffset;
    // Held by unique_ptr, so these boxes must not receive mouse events: the handlers of
    // NoteComponent call shared_from_this, which throws when no shared_ptr owns the object.
    std::vector<std::unique_ptr<NoteComponent>> ghostComponents;
    // Holds strong references, so these boxes stay alive even after noteComponents has dropped
    // them.
    std::set<BoxPtr> savedSelection;
    std::shared_ptr<Core::Sequencer::Note> drawnNote;
    juce::Rectangle<float> lassoRect;
    std::vector<juce::Rectangle<int>> dragStartRects;
    int editTool = selectTool;
    /** Boxes dropped by a rebuild, kept alive until the handler that may still run on them returns. */
    Components::RetiredComponents retiredComponents;
};
} // namespace Quorel::UI::Layout
