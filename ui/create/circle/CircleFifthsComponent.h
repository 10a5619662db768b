#pragma once

#include "processor/parameters/ButtonAttachment.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/controls/SearchTextEditor.h"
#include "ui/create/TwoOptionsToggle.h"
#include "ui/create/circle/CircleFifthsTrackViewComponent.h"
#include "ui/create/circle/CircleOfFifths.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/TextPillButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <set>

namespace Quorel::UI::Layout
{

/** The circle-of-fifths section of the Create page: the circle, whose keys choose the section's
    scale; lanes of suggestions for the selected Main Track chord, of the scale's chords and of a
    chord search; steppers that invert and transpose the one selected chord; the note or velocity
    display of that chord on the keyboard; a clear button and the chord-preview switch. */
class CircleFifthsComponent : public juce::Component,
                              public juce::TextEditor::Listener,
                              public juce::Timer,
                              public UI::Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                              public Core::Sequencer::NoteSequence::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = UI::Utility::MultiSelectedItem<ClipPtr>;
    using ChordPtr = Core::MusicTheory::ChordPtr;

    enum Modifier
    {
        inversion = 0,
        semitones,
        octaves,
        numModifiers
    };

    static constexpr int searchDelayMs = 300;
    static constexpr unsigned int maxSearchResults = 50;
    static constexpr int searchOctave = 2;

    CircleFifthsComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~CircleFifthsComponent() override;

    /** Added to every y of the layout. */
    void setTopOffset (int offset);
    int getTopOffset() const noexcept { return topOffset; }

    void paint (juce::Graphics&) override;
    void resized() override;

    void onSelectionChanged (const ClipPtr& clip, bool selected) override;

    /** Rebuilds the steppers for a selection of exactly one note-sequence clip; with observe the
        section then watches that clip's sequence. */
    void linkChordModifiers (std::set<ClipPtr> selectionCopy, bool observe);

    /** Marks the edited chord on the keyboard and sets the inversion range and the suggestions,
        or refuses the edit while voice grouping is on. */
    void handleChordEdit (const ClipPtr& clip);

    void setChordModifiersEnabled (bool on);
    void clearSelectedChordNotes();

    /** The detected chord of a note-sequence clip; empty for any other clip. */
    static ChordPtr getClipChord (const ClipPtr& clip);

    void textEditorTextChanged (juce::TextEditor&) override;
    void timerCallback() override;

    void onTransformsChanged (Core::Sequencer::NoteSequence&) override;
    void onTransformedNotesChanged (Core::Sequencer::NoteSequence&) override;
    void onTransformedChordChanged (Core::Sequencer::NoteSequence&) override;

    Components::CircleOfFifths& getCircle() noexcept { return circle; }
    Components::IconToggle& getSoundToggle() noexcept { return soundToggle; }
    Components::ArrowComboComponent* getStepper (Modifier modifier) const { return steppers[(size_t) modifier].get(); }
    Components::CircleFifthsTrackViewComponent& getLane (int kind);
    Components::SearchTextEditor& getSearchField() noexcept { return searchField; }
    Components::TwoOptionsToggle& getKeyboardSwitch() noexcept { return keyboardSwitch; }
    Components::TextPillButton& getClearButton() noexcept { return clearButton; }
    const juce::String& getSearchText() const noexcept { return searchText; }
    bool wasAlertShown() const noexcept { return alertShown; }

private:
    void onKeyClicked (const std::shared_ptr<Core::MusicTheory::Note>& note, bool isMinor, bool useFlatName);
    bool isSoundOn() const;
    bool isSectionShown() const;
    void clearChordMarks();

    Plugin::PluginAudioProcessor& processor;
    ClipSelection* selection;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    std::weak_ptr<Core::Sequencer::Clip> lastEditedClip;
    std::weak_ptr<Core::MusicTheory::Chord> lastSuggestedChord;
    Components::CircleOfFifths circle;
    Components::IconToggle soundToggle;
    std::unique_ptr<ButtonAttachment> soundAttachment;
    bool updating = false;
    bool alertShown = false;
    std::array<juce::Label, numModifiers> modifierLabels;
    std::array<std::unique_ptr<Components::ArrowComboComponent>, numModifiers> steppers;
    std::optional<
        Core::Sequencer::ScopedObserver<Core::Sequencer::NoteSequence::Observer, Core::Sequencer::NoteSequence>>
        sequenceObserver;
    juce::Label suggestionsCaption;
    Components::CircleFifthsTrackViewComponent suggestionsLane;
    juce::Label chordsCaption;
    Components::CircleFifthsTrackViewComponent chordsLane;
    Components::SearchTextEditor searchField {"Search chord ..."};
    Components::CircleFifthsTrackViewComponent searchLane;
    juce::Label keyboardCaption;
    Components::TwoOptionsToggle keyboardSwitch;
    Components::TextPillButton clearButton {"Clear Notes"};
    juce::String searchText;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleFifthsComponent)
};

} // namespace Quorel::UI::Layout
