/*
 * Shows a pathway row and a destination row, plus two one-chord rows that slide sideways to the
 * chosen index. The index lives in Create: the arrow buttons write it there, and the change comes
 * back through selectedSecScaleIndexChanged, which stores a copy and lays the component out again.
 * A voicing change takes another path, through parameterChanged to refreshRows, which sets the
 * current destination in Create once more. The tracks are looked up once, in the constructor, and
 * the listener added there is removed in the destructor.
 */
#include "ui/create/modulation/SecondaryScaleComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/create/modulation/ModulationArtwork.h"
#include "ui/create/modulation/ToolCaption.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
using Components::ModulationArtwork;

// The arrangement kinds of the Create sections, by row.
constexpr int sectionKinds[SecondaryScaleComponent::numRows] = {2, 1, 0, 3};

// Each link may be missing: without Create sections, or with an expired arrangement, the result is
// null and the row is built with a null track. The kind is the sections' own number, not the row
// index.
std::shared_ptr<Core::Sequencer::Track> secondaryTrack (Plugin::PluginAudioProcessor& processor, int kind)
{
    const auto sections = processor.getCreateArrangementManager();
    const auto arrangement = sections != nullptr ? sections->getSecondaryScaleArrangement (kind).lock() : nullptr;
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}

Components::IconImages chordStepImages (bool pointsLeft)
{
    return {44, 44, ModulationArtwork::chordStep (pointsLeft, true), ModulationArtwork::chordStep (pointsLeft, false)};
}

Components::IconImages chordPreviewImages()
{
    return {32, 32, ModulationArtwork::chordPreview (true), ModulationArtwork::chordPreview (false)};
}
} // namespace

// The destination toggle's zone is computed as the first secondary scale zone plus 1, so the two
// values must stay consecutive in Bind.
SecondaryScaleComponent::SecondaryScaleComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                  ClipSelection* selection) :
    DestinationTool (processorToUse),
    createObserver (this, &processorToUse.getCreate()), pageStepper (processorToUse),
    pathwayBind (processorToUse, Bind::firstSecondaryScaleZone), destinationChooser (processorToUse),
    destinationBind (processorToUse, Bind::Zone (Bind::firstSecondaryScaleZone + 1)),
    previousChordButton (chordStepImages (true)), nextChordButton (chordStepImages (false)),
    chordPreviewToggle (chordPreviewImages()),
    voicingChooser (processorToUse, processorToUse.getParameterManager(), Ids::secScaleVoicing)
{
    // Rows and kinds are numbered differently, so the table translates: row 0 shows kind 2 and row
    // 2 shows kind 0. Reordering the row constants means reordering the table as well.
    for (int row = 0; row < numRows; ++row)
        rows[(size_t) row] = std::make_unique<Base::TrackViewComponent> (
            processor, secondaryTrack (processor, sectionKinds[row]), selection, 0.0f, true);

    // The manager gets a plain pointer to this component, so the destructor must remove it under
    // the same id.
    processor.getParameterManager().addListener (Ids::secScaleVoicing, this);

    // The connectors are added first so that the children added later are drawn in front of them.
    addAndMakeVisible (connectorDown);
    connectorDown.setImage (ModulationArtwork::connectorDown(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (connectorElbow);
    connectorElbow.setImage (ModulationArtwork::connectorElbow(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (*circle);

    Components::setUpToolCaption (*this, chordsCaption, "Chords");
    Components::setUpToolCaption (*this, pathwayCaption, "Modulation Pathway");
    Components::setUpToolCaption (*this, destinationCaption, "Destination Scale", Style::Colours::accent);
    addAndMakeVisible (voicingChooser);

    pageStepper.setTooltip ("Select the previous or next suggested modulation pathway");
    addAndMakeVisible (pageStepper);
    pathwayBind.setTooltip ("Bind Incoming MIDI notes to the modulation pathway chords");
    addAndMakeVisible (pathwayBind);
    destinationChooser.setTooltip ("Select the modulation destination scale");
    addAndMakeVisible (destinationChooser);
    destinationBind.setTooltip ("Bind Incoming MIDI notes to the destination scale chords");
    addAndMakeVisible (destinationBind);

    Components::setUpToolCaption (*this, secondaryCaption, "II Secondary V");
    addAndMakeVisible (previousChordButton);
    // Capturing this is fine for the button's lifetime, since the button is a member. The handler
    // only changes Create; nothing is moved here directly.
    previousChordButton.onClick = [this] { stepChosenIndex (-1); };
    addAndMakeVisible (nextChordButton);
    nextChordButton.onClick = [this] { stepChosenIndex (1); };

    for (const auto row : {preDominantRow, dominantRow})
    {
        rows[row]->setShowScrollbarsOnHover (false);
        rows[row]->setScrollbarsInset (false);
        // A one-chord row never scrolls: its bar would only cover the bottom of its chord.
        rows[row]->getViewport()->setScrollbarsAutoHide (true);
    }
    for (const auto row : {pathwayRow, destinationRow})
        rows[row]->setScrollbarsInset (false);
    for (auto& row : rows)
        addAndMakeVisible (*row);

    // Reads the starting index, because the observer call only reports later changes. Without this
    // the first layout would not follow an index chosen before the component was built.
    chosenIndex = processor.getCreate().getSelectedSecScaleIndex();

    chordPreviewToggle.setTooltip ("Enable or disable chord preview when selecting Circle of Fifths chords");
    addAndMakeVisible (chordPreviewToggle);
    chordPreviewAttachment =
        std::make_unique<ButtonAttachment> (processor.getParameterManager(), Ids::co5Sound, chordPreviewToggle);

    // The main track is observed only if the main arrangement has a master track; otherwise the
    // observer stays empty, and resetting it in the destructor does nothing.
    if (const auto master = processor.getMainArrangement()->getMasterTrack())
        mainTrackObserver.emplace (this, master.get());
}

// Listener, track observer and attachment are let go before any member is destroyed, so a late
// change cannot reach a half-destroyed component through them.
SecondaryScaleComponent::~SecondaryScaleComponent()
{
    processor.getParameterManager().removeListener (Ids::secScaleVoicing, this);
    mainTrackObserver.reset();
    chordPreviewAttachment.reset();
}

// The index stops at the ends and does not wrap: stepping right from 6 gives 7, limited to 6, and
// stepping left from 0 stays at 0.
void SecondaryScaleComponent::stepChosenIndex (int step)
{
    auto& create = processor.getCreate();
    create.setSelectedSecScaleIndex (juce::jlimit (0, 6, create.getSelectedSecScaleIndex() + step));
}

// Only the index matters here, so both scales are ignored. The copy must be stored before resized,
// which takes the position of the one-chord rows from it.
void SecondaryScaleComponent::selectedSecScaleIndexChanged (State::Create::ScalePtr, State::Create::ScalePtr, int index)
{
    chosenIndex = index;
    resized();
}

void SecondaryScaleComponent::refreshRows()
{
    // Tests this component's own visible flag, not whether its parents are showing.
    if (!isVisible())
        return;

    auto& create = processor.getCreate();
    // Hands Create the destination it already has instead of changing the rows here. With no
    // destination chosen, nothing is set.
    if (const auto destination = create.getSelectedDestinationScale())
        create.setSelectedCO5DestinationScale (destination->getScaleId());
}

// Neither the id nor the value is needed, since refreshRows starts from the state held in Create.
void SecondaryScaleComponent::parameterChanged (const juce::String&, float) { refreshRows(); }

void SecondaryScaleComponent::resized()
{
    const int t = topOffset;
    connectorDown.setBounds (465, 40 + t, 18, 62);
    connectorElbow.setBounds (743, 138 + t, 48, 43);
    circle->setBounds (60, 73 + t, 306, 306);
    chordsCaption.setBounds (127, 403 + t, 62, 29);
    voicingChooser.setBounds (190, 412 + t, 42, 9);
    pathwayCaption.setBounds (497, 32 + t, 138, 29);
    destinationCaption.setBounds (416, 164 + t, 121, 29);
    pageStepper.setBounds (635, 31 + t, 90, 32);
    pathwayBind.setBounds (838, 77 + t, 44, 44);
    destinationChooser.setBounds (536, 165 + t, 194, 31);
    destinationBind.setBounds (1081, 354 + t, 44, 44);

    // One index step is 80 pixels, counted from the left edge of the destination row at 426. Index
    // 3 puts both one-chord rows at 426 + 240 = 666; index 6, the last one the arrows reach, puts
    // them at 906.
    const int i = chosenIndex;
    rows[preDominantRow]->setBounds (426 + 80 * i, 227 + t, 80, 52);
    rows[dominantRow]->setBounds (426 + 80 * i, 287 + t, 80, 52);
    // The caption and arrows are placed from these bounds, so the row must be set first. With the
    // row at 666 to 746, the caption spans 656 to 756, the left arrow 622 to 666 and the right
    // arrow 746 to 790. Half the row's height less 22 centres the 44-pixel arrows on it.
    const auto pre = rows[preDominantRow]->getBounds();
    secondaryCaption.setBounds (pre.getX() - 10, 200 + t, 100, 29);
    previousChordButton.setBounds (pre.getX() - 44, pre.getY() + pre.getHeight() / 2 - 22, 44, 44);
    nextChordButton.setBounds (pre.getRight(), pre.getY() + pre.getHeight() / 2 - 22, 44, 44);

    rows[pathwayRow]->setBounds (507, 70 + t, 323, 60);
    rows[destinationRow]->setBounds (426, 348 + t, 647, 60);
    chordPreviewToggle.setBounds (80, 402 + t, 32, 32);
}

} // namespace Quorel::UI::Layout
