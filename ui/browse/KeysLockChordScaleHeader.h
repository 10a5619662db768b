#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/keys/KeysLock.h"
#include "theory/scales/Scale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** A violet row above the scale list showing the scale the keys lock follows in its chord-scale
    mode, in the list's five columns. Shown only while that mode is active and a scale is known;
    a click offers the scale for selection. Message thread. */
class KeysLockChordScaleHeader : public juce::Component, public ::Quorel::Playback::KeysLock::Observer
{
public:
    explicit KeysLockChordScaleHeader (Plugin::PluginAudioProcessor& processor);

    void onChordScaleChanged (std::shared_ptr<Core::MusicTheory::Scale> scale) override;
    void onKeysLockStateChanged() override;

    const std::shared_ptr<Core::MusicTheory::Scale>& getChordScale() const noexcept { return chordScale; }
    int getNotesInScale() const noexcept { return notesInScale; }
    int getRecordedNotes() const noexcept { return recordedNotes; }
    int getFittingChords() const noexcept { return fittingChords; }
    int getChordsCounted() const noexcept { return chordsCounted; }
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (std::shared_ptr<Core::MusicTheory::Scale>)> onScaleClicked;

    static constexpr int height = 48;

private:
    using KeysLockObserver = Core::Sequencer::ScopedObserver<KeysLockChordScaleHeader, ::Quorel::Playback::KeysLock>;

    /** Takes the counts of the first analysis result for the same scale, or zeros. */
    void updateMatchCounts();
    void updateVisibility();
    void layOutParent();

    Plugin::PluginAudioProcessor& processor;
    ::Quorel::Playback::KeysLock& keysLock;
    KeysLockObserver keysLockObserver;
    std::shared_ptr<Core::MusicTheory::Scale> chordScale;
    bool hovered = false;
    int notesInScale = 0, recordedNotes = 0, fittingChords = 0, chordsCounted = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeysLockChordScaleHeader)
};

} // namespace Quorel::UI::Components
