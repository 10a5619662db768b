#pragma once

#include "theory/core/Chord.h"
#include "theory/core/Note.h"
#include "ui/create/circle/CO5Button.h"
#include "ui/create/circle/CO5MultiToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The twelve major keys (outer ring) and twelve minor keys (inner ring) in circle-of-fifths order,
    with a centre button that switches the key names between sharps, flats and natural. A press on a
    key is reported through onKeyClicked; the owner selects the scale and calls refresh. The widget
    follows the Create page's circle-of-fifths scale, or in destination mode the destination scale,
    and then also marks the key of the Browse page's scale. Message thread. */
class CircleOfFifths : public juce::Component, public juce::SettableTooltipClient
{
public:
    using NotePtr = std::shared_ptr<Core::MusicTheory::Note>;

    /** Naming modes. */
    static constexpr unsigned int sharpNames = 2;
    static constexpr unsigned int flatNames = 3;
    static constexpr unsigned int naturalNames = 4;

    static constexpr int numKeys = 12;

    std::function<void (NotePtr note, bool isMinor, bool useFlatName)> onKeyClicked;

    CircleOfFifths (Plugin::PluginAudioProcessor& processor, bool destinationMode);
    ~CircleOfFifths() override;

    /** The name of a key in a naming mode; natural names use flats for A# and D# only. */
    static juce::String keyLabel (const Core::MusicTheory::Note& note, unsigned int mode);

    /** Marks the selected key (and in destination mode the Browse key) from the state, then
        repaints; a missing scale leaves the marks as they are. */
    void refresh();

    /** Previews the major or minor triad of the note in octave 2. */
    void playKeyChord (const NotePtr& note, bool isMinor);

    /** Replaces the one preview clip by the chord and plays it, while "co5_sound" is on. */
    void playChord (const Core::MusicTheory::ChordPtr& chord);

    /** Stops the preview clip, when there is exactly one. */
    void stopPreview();

    unsigned int getNamingMode() const noexcept { return namingMode; }
    CO5Button& getMajorKey (int pitchClass) { return *majorKeys[(size_t) pitchClass]; }
    CO5Button& getMinorKey (int pitchClass) { return *minorKeys[(size_t) pitchClass]; }
    CO5MultiToggleButton& getCentreButton() noexcept { return centreButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildKeyButtons();
    void updateKeyLabels();

    Plugin::PluginAudioProcessor& processor;
    unsigned int namingMode = naturalNames;
    std::array<std::unique_ptr<CO5Button>, numKeys> majorKeys;
    std::array<std::unique_ptr<CO5Button>, numKeys> minorKeys;
    CO5MultiToggleButton centreButton;
    const int outerRadius = 132;
    const int innerRadius = 84;
    const int minorKeySize = 36;
    const int majorKeySize = 40;
    const bool destinationMode;

    // The dashed rings and spokes, rebuilt when the size changes.
    juce::Path guides;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleOfFifths)
};

} // namespace Quorel::UI::Components
