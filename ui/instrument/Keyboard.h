#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/bind/Model.h"
#include "state/keys/KeyboardStateManager.h"
#include "state/selection/MultiSelectedItem.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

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
    The piano keyboard of the instrument panel. Keys go into the processor's keyboard state, so they
    sound and are detected like played notes. Each key is coloured from its key-state word, read on the
    20 Hz timer into a copy that drawing uses. While the Create page shows the circle of fifths, a click
    also adds or removes a note of the selected chord clip, or sets its velocity by the click's height.
    Message thread.
*/
class Keyboard : public juce::MidiKeyboardComponent,
                 public Core::Parameters::ParameterManager::Listener,
                 public Core::Sequencer::Arrangement::Observer,
                 public Bind::Model::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;

    static constexpr int designWidth = 1292;
    static constexpr int visibleKeyCount = 48;
    static constexpr int firstKeyswitchKey = 36;
    static constexpr const char* editTransactionName = "Keyboard::mouseDownOnKey";

    Keyboard (Plugin::PluginAudioProcessor& processor, juce::MidiKeyboardState& state, ClipSelection* selection);
    ~Keyboard() override;

    void parameterChanged (const juce::String& id, float value) override;
    void onBoundKeysChanged (const Bind::Model::Keys& keys) override;
    void onClipRemoved (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Clip> clip) override;

    /** Edit marks, keyswitch marks and the active keyswitch from the parameters. */
    void refreshKeyStates();
    /** The keyswitch keys of the Create tool on screen. */
    int getKeyswitchCount() const;

    bool isEditMode() const noexcept { return editMode; }
    bool isNotesMode() const noexcept { return notesMode; }

    void handleNoteEdit (const ClipPtr& clip, int note, const juce::MouseEvent& event);
    void toggleChordNote (Core::Sequencer::NoteSequence& sequence, int note);
    void editNoteVelocity (Core::Sequencer::NoteSequence& sequence, int note, const juce::MouseEvent& event);

    void drawUpDownButton (juce::Graphics&, int, int, bool, bool, bool) override {}
    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    bool mouseDownOnKey (int note, const juce::MouseEvent& event) override;
    juce::String getWhiteNoteText (int note) override;

    void resized() override;
    void timerCallback() override;

private:
    /** Reads the edit mode from the page parameters and marks the keys again. */
    void readEditMode();

    std::uint32_t keyWord (int note) const noexcept;
    float span (int first, int last) const;

    Plugin::PluginAudioProcessor& processor;
    KeyboardStateManager* keyStates;
    KeyboardStateManager::KeyStates shownStates {};
    ClipSelection* selection;
    Core::Sequencer::ScopedObserver<Keyboard, Bind::Model> bindObserver;
    Core::Sequencer::ScopedObserver<Keyboard, Core::Sequencer::Arrangement> mainObserver;
    bool editMode = false;
    bool notesMode = true;
    bool alertShown = false;
    int preferredLowestKey = 36;
    bool inResized = false;
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
};

} // namespace Quorel::UI::Components
