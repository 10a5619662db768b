#pragma once

#include "theory/content/ChordPositionLibrary.h"
#include "ui/instrument/GuitarChordPositionSelector.h"
#include "ui/widgets/ScrollableLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Quorel::UI::Components
{

/**
    One guitar chord chart: the chord's name in a pill coloured by how well it fits the scale, the
    string and fret grid with the nut or the first fret's number, finger dots, barres and the open and
    muted string marks. The selector under it steps through the chord's positions.
*/
class GuitarChordComponent : public juce::Component
{
public:
    using InstrumentPtr = std::shared_ptr<const Core::Data::InstrumentData>;
    using Positions = std::vector<Core::Data::ChordPositionPtr>;

    GuitarChordComponent (InstrumentPtr instrument, Positions positions, const juce::String& chordName, int chordIndex);

    /** Told the new position index and the chord index after each step. */
    std::function<void (int positionIndex, int chordIndex)> onPositionChanged;

    /** An index outside the positions shows no fingering. */
    void setPositionIndex (int index);
    /** 0 every note in the scale, 1 one outside, 2 more. */
    void setScaleFit (int level);

    int getPositionIndex() const noexcept { return positionIndex; }
    const Positions& getPositions() const noexcept { return positions; }
    int getChordIndex() const noexcept { return chordIndex; }
    GuitarChordPositionSelector& getSelector() noexcept { return selector; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int stepPosition();
    juce::Colour pillColour() const;

    InstrumentPtr instrument;
    Positions positions;
    juce::String chordName;
    ScrollableLabel label;
    juce::Rectangle<int> pill;
    int scaleFit = 0;
    int positionIndex = 0;
    GuitarChordPositionSelector selector;
    int chordIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarChordComponent)
};

} // namespace Quorel::UI::Components
