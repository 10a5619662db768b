/*
 * Turns the chord clips of the main track into a row of guitar charts and rebuilds the whole row
 * whenever the track, its arrangement or the selected scale reports a change. Each chart is built
 * from the clip's chord and the position library, while the user's picks live in a map keyed by
 * clip uid, so they outlast the charts themselves. Showing the pop-up rebuilds the row and
 * attaches the observers to the arrangement that is current by then.
 */
#include "ui/popups/guitarchords/GuitarChordsPopUpComponent.h"

#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/ChordsData.h"

namespace Quorel::UI::Layout
{
namespace
{
using Positions = Components::GuitarChordComponent::Positions;

/** The chord's positions, else those of the major or minor triad on its root. */
Positions positionsFor (const Core::Data::ChordPositionLibrary& library, const Core::Sequencer::Chord& chord)
{
    const auto root = chord.getRoot();
    const auto type = chord.getChordType();

    if (root == nullptr || type == nullptr)
        return {};

    auto positions = library.getPositions (root->uuid, type->uuid);

    // The fallback keeps the root and looks at the type's minor flag alone: a minor type on C
    // without positions of its own gets those of the C minor triad. If the triad has none either,
    // the result stays empty.
    if (positions.empty())
        if (const auto triad = Core::MusicTheory::ChordsData::getInstance()->getChordByName (
                root->name, type->isMinor ? "min" : "maj"))
            if (const auto triadType = triad->getType())
                positions = library.getPositions (root->uuid, triadType->uuid);

    return positions;
}
} // namespace

GuitarChordsPopUpComponent::GuitarChordsPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse)
{
    setPassThroughOutside (true);
    setPanelSize (1114, 281);
    setTitle ("Chord Charts");

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);

    processor.getBrowse().addListener (this);
    observeMainTrack();
    rebuild (true);
}

GuitarChordsPopUpComponent::~GuitarChordsPopUpComponent()
{
    // Callbacks lead to rebuild, so they are cut off before the charts are taken down.
    processor.getBrowse().removeListener (this);
    trackObserver.reset();
    arrangementObserver.reset();
    viewport.setViewedComponent (nullptr, false);
    chordComponents.clear();
}

void GuitarChordsPopUpComponent::observeMainTrack()
{
    // Both observers are dropped before the arrangement is checked, so none stays on an earlier
    // arrangement when there is no current one.
    trackObserver.reset();
    arrangementObserver.reset();

    auto* arrangement = processor.getMainArrangement();

    if (arrangement == nullptr)
        return;

    if (const auto master = arrangement->getMasterTrack())
        trackObserver.emplace (this, master.get());

    arrangementObserver.emplace (this, arrangement);
}

int GuitarChordsPopUpComponent::getChosenPosition (unsigned int clipUid) const
{
    const auto found = positionByClip.find (clipUid);
    return found == positionByClip.end() ? -1 : found->second;
}

void GuitarChordsPopUpComponent::rebuild (bool forgetPositions)
{
    auto* arrangement = processor.getMainArrangement();
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (master == nullptr)
        return;

    const auto clipUids = master->getClipUids();

    if (forgetPositions)
    {
        positionByClip.clear();
        content.removeAllChildren();
    }

    // A juce::Component leaves its parent when destroyed, so this also empties the content of old
    // charts.
    chordComponents.clear();

    const auto& library = processor.getDataLibrary().chordPositions;

    for (const auto clipUid : clipUids)
    {
        const auto clip = arrangement->getClip (clipUid);
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        // The chord is an optional holding a pointer; both layers are checked before the double
        // dereference below.
        if (sequence == nullptr || !sequence->isChord() || !sequence->getChord().has_value()
            || *sequence->getChord() == nullptr)
            continue;

        const auto& chord = **sequence->getChord();
        auto chart = std::make_unique<Components::GuitarChordComponent> (
            library.getInstrument(), positionsFor (library, chord), chord.getName(), (int) clipUid);

        // The fit value stops at 2: one note outside the scale gives 1, while two or five give 2.
        chart->setScaleFit (juce::jmin (2, chord.countNotesOutsideScale()));

        // The remembered position is restored before the callback is assigned, so restoring does
        // not write to the map.
        if (const auto chosen = positionByClip.find (clipUid); chosen != positionByClip.end())
            chart->setPositionIndex (chosen->second);

        // The clip uid was handed to the chart as an int and is cast back here. The handler just
        // records the pick; a rebuild at this point would destroy the chart that is calling.
        chart->onPositionChanged = [this] (int positionIndex, int chordIndex)
        { positionByClip[(unsigned int) chordIndex] = positionIndex; };

        content.addAndMakeVisible (*chart);
        chordComponents.push_back (std::move (chart));
    }

    layOutCharts();
}

void GuitarChordsPopUpComponent::onClipRemoved (Arrangement&, std::shared_ptr<Core::Sequencer::Clip> clip)
{
    if (clip != nullptr)
        rebuild (false);
}

void GuitarChordsPopUpComponent::onTrackDeleted (Arrangement&, std::shared_ptr<Track> track)
{
    if (track != nullptr)
        rebuild (false);
}

void GuitarChordsPopUpComponent::visibilityChanged()
{
    if (!isVisible())
        return;

    // Hiding returns above, so the work is done on showing, and the observers stay attached while
    // hidden.
    rebuild (false);
    observeMainTrack();
}

void GuitarChordsPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto area = getContentBounds().toNearestInt();
    viewport.setBounds (area.getX() + 5, area.getY() + 24, juce::jmax (0, area.getWidth() - 10),
                        juce::jmax (0, area.getHeight() - 30));
    layOutCharts();
}

void GuitarChordsPopUpComponent::layOutCharts()
{
    const int count = (int) chordComponents.size();

    if (count == 0)
        return;

    // The gap after the last chart is left out: three charts need 90 * 3 - 8 = 262, and the third
    // spans 180 to 262.
    content.setBounds (0, 24, chartPitch * count - (chartPitch - chartWidth), chartHeight);

    for (int i = 0; i < count; ++i)
        chordComponents[(size_t) i]->setBounds (chartPitch * i, 0, chartWidth, chartHeight);
}

} // namespace Quorel::UI::Layout
