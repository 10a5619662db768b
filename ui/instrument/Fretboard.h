#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/Browse.h"
#include "state/fretboard/FretboardModel.h"
#include "state/selection/MultiSelectedItem.h"
#include "theory/content/InstrumentTunings.h"
#include "ui/instrument/FretboardString.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::Core::Sequencer
{
class Clip;
class NoteSequence;
} // namespace Quorel::Core::Sequencer

namespace Quorel::UI::Components
{

/**
    The guitar view of the instrument panel: up to six strings of the chosen tuning, each with an open
    position and 15 frets labelled by note name, scale degree or formula degree. A note's marks (scale,
    sounding, highlighted chord, edited chord) show on every position of its pitch. Pressing a position
    plays its note through the processor's keyboard state; while the Create page shows the circle of
    fifths a press also adds or removes the note in the selected chord clip. Message thread, except the
    keyboard-state callbacks.
*/
class Fretboard : public juce::Component,
                  public juce::MidiKeyboardState::Listener,
                  private juce::Timer,
                  public State::Browse::Listener,
                  public State::FretboardModel::Observer,
                  public Core::Parameters::ParameterManager::Listener
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;

    /** A position: the index of its string among the built ones, and its fret 0..15. */
    struct Position
    {
        int string = 0;
        int fret = 0;
        bool operator== (const Position&) const = default;
    };

    static constexpr int midiChannel = 1;
    static constexpr int numStrings = 6;
    static constexpr int nutOffset = 23;
    static constexpr int numFrets = 15;

    Fretboard (Plugin::PluginAudioProcessor& processor, juce::MidiKeyboardState& state, ClipSelection* selection);
    ~Fretboard() override;

    /** Rebuilds the strings for a tuning of the tuning table; an unknown id builds none. */
    void setTuning (int tuningId);

    /** The pitch under a point, or -1. */
    int getNoteAtPosition (juce::Point<float> point) const;

    void updateNoteUnderMouse (juce::Point<float> point, bool isDown, int sourceIndex);
    void handleMouse (const juce::MouseEvent& event, bool isDown);
    void updateHover (int oldNote, int newNote);
    void refreshNoteDown (int note);
    void refreshEditMarks();

    bool mouseDownOnNote (int note, const juce::MouseEvent& event);
    void handleNoteEdit (const ClipPtr& clip, int note, const juce::MouseEvent& event);
    void toggleChordNote (Core::Sequencer::NoteSequence& sequence, int note);

    void leftHandedChanged (bool leftHanded) override;
    void fretboardTuningChanged (juce::Uuid uuid) override;
    void fretboardViewIdChanged (State::FretboardModel::FretboardDisplayMode mode) override;
    void selectedScaleChanged (State::Browse::ScalePtr scale) override;

    void parameterChanged (const juce::String& id, float value) override;
    void timerCallback() override;
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    int getNumStrings() const noexcept { return (int) strings.size(); }
    FretboardString& getString (int index) { return *strings[(size_t) index]; }
    /** The positions of a pitch; empty when none. */
    std::vector<Position> getPositions (int note) const;
    bool isEditMode() const noexcept { return editMode; }
    bool isLeftHanded() const noexcept { return leftHanded; }

private:
    void readEditMode();
    FretboardNote& positionAt (const Position& p) { return strings[(size_t) p.string]->getPosition (p.fret); }
    bool isHeldByAnySource (int note) const;
    bool isUnderAnySource (int note) const;
    void releaseHeld (int sourceIndex);
    void ensureSource (int sourceIndex);

    Plugin::PluginAudioProcessor& processor;
    juce::MidiKeyboardState& keyboardState;
    ClipSelection* selection;
    Core::Data::TuningData tuning;
    std::vector<std::unique_ptr<FretboardString>> strings;
    std::map<int, std::vector<Position>> positionsByNote;
    std::vector<int> noteUnderMouse, noteHeld;
    bool mousePolling = false;
    std::atomic<bool> keyboardStateChanged {false};
    bool leftHanded = false;
    bool editMode = false;
    bool notesMode = true;
    int currentTuningId = 0;
    std::unique_ptr<Core::Sequencer::ScopedObserver<Fretboard, State::FretboardModel>> modelObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fretboard)
};

} // namespace Quorel::UI::Components
