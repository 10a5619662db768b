#pragma once

#include "sequencer/notes/TransformedNote.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/pianoroll/CustomConstrainer.h"
#include "ui/timeline/EdgeResizer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{
class MIDINotesComponent;
}

namespace Quorel::UI::Components
{
/** The box of one note in a note grid: draws the note with its velocity and selected state, offers
    a resize zone at each end and hands every mouse gesture to the grid. Boxes that receive mouse
    events are always owned by a std::shared_ptr. Message thread. */
class NoteComponent : public juce::Component,
                      public std::enable_shared_from_this<NoteComponent>,
                      public Utility::MultiSelectedItem<std::shared_ptr<NoteComponent>>::Observer
{
public:
    using NoteSelection = Utility::MultiSelectedItem<std::shared_ptr<NoteComponent>>;

    /** The shown note; baseVelocity belongs to the velocity slider, the grid only copies it along. */
    class Note : public Core::Sequencer::TransformedNote
    {
    public:
        Note() = default;
        explicit Note (const Core::Sequencer::TransformedNote& source) : Core::Sequencer::TransformedNote (source) {}

        std::uint8_t baseVelocity = 0;
    };

    static constexpr juce::uint32 followingColour = 0xFF377CD9;
    static constexpr juce::uint32 detachedColour = 0xFFD42D09;

    NoteComponent (Layout::MIDINotesComponent& ownerGrid, const Core::Sequencer::TransformedNote& noteToShow,
                   NoteSelection* selection);
    ~NoteComponent() override;

    Note note;
    /** The note as it was when the current drag began. */
    std::optional<Note> dragStartNote;

    void setDetachedLook (bool detached) noexcept { isDetachedLook = detached; }
    bool hasDetachedLook() const noexcept { return isDetachedLook; }
    bool isShownSelected() const noexcept { return isSelected; }

    /** The edge zones, for the grid's layout and for tests. */
    EdgeResizer& getLeftEdge() noexcept { return leftEdge; }
    EdgeResizer& getRightEdge() noexcept { return rightEdge; }
    Utility::CustomConstrainer& getConstrainer() noexcept { return constrainer; }

    void onSelectionChanged (const std::shared_ptr<NoteComponent>& item, bool selected) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    Layout::MIDINotesComponent& owner;
    bool isDetachedLook = false;
    bool isSelected = false;
    Utility::CustomConstrainer constrainer;
    EdgeResizer leftEdge;
    EdgeResizer rightEdge;
    std::optional<Core::Sequencer::ScopedObserver<NoteSelection::Observer, NoteSelection>> selectionRegistration;
};
} // namespace Quorel::UI::Components
