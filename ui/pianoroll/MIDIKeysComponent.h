#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/notes/TransformedNote.h"
#include "state/Browse.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>
#include <set>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Layout
{
/** The keys column of the piano roll: 97 rows from key 120 down to key 24, coloured by the
    "fold_keys" mode, with the keys of dragged notes highlighted. Message thread. */
class MIDIKeysComponent : public juce::Component,
                          public State::Browse::Listener,
                          public Core::Parameters::ParameterManager::Listener,
                          public juce::AsyncUpdater
{
public:
    static constexpr int numRows = 97;
    static constexpr int topKey = 120;
    static constexpr float keyWidth = 36.0f;

    explicit MIDIKeysComponent (Plugin::PluginAudioProcessor& processor);
    ~MIDIKeysComponent() override;

    /** The chord notes of the shown clips; written by the grids. */
    std::vector<Core::Sequencer::TransformedNote> clipNotes;
    /** The keys of the notes being dragged; written by the grids. */
    std::set<std::uint8_t> highlightedKeys;

    float getRowHeight() const noexcept { return rowHeight; }
    /** The colour of a key in the current fold mode. */
    juce::Colour getKeyColour (int key) const;

    void selectedScaleChanged (State::Browse::ScalePtr) override;
    void parameterChanged (const juce::String& id, float value) override;
    void handleAsyncUpdate() override;
    void resized() override;
    void paint (juce::Graphics&) override;

    static bool isBlackKey (int key) noexcept;

private:
    Plugin::PluginAudioProcessor& processor;
    State::Browse& browse;
    float rowHeight = 0.0f;
};
} // namespace Quorel::UI::Layout
