/*
 * Builds three chord rows on the master tracks of the progression arrangements and places them
 * beside a circle, with captions, connectors, bind toggles and choosers at fixed positions. The
 * constructor looks the tracks up once and hands them to the rows; the controls get the processor
 * and need no callbacks from here. The rows must exist before the first layout, because resized
 * dereferences each of them.
 */
#include "ui/create/modulation/ProgressionComponent.h"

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

// Locking keeps the arrangement alive while its master track is read. Without Create sections, or
// once the arrangement has expired, the result is null and the row is built with a null track.
std::shared_ptr<Core::Sequencer::Track> progressionTrack (Plugin::PluginAudioProcessor& processor, int kind)
{
    const auto sections = processor.getCreateArrangementManager();
    const auto arrangement = sections != nullptr ? sections->getProgressionArrangement (kind).lock() : nullptr;
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}

Components::IconImages chordPreviewImages()
{
    return {32, 32, Components::ModulationArtwork::chordPreview (true),
            Components::ModulationArtwork::chordPreview (false)};
}
} // namespace

// The pathway and destination toggles compute their zones as the first progression zone plus 1 and
// plus 2, so these three values must stay consecutive and in row order in Bind.
ProgressionComponent::ProgressionComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selection) :
    DestinationTool (processorToUse), mainTrackBind (processorToUse, Bind::firstProgressionZone),
    pageStepper (processorToUse), pathwayBind (processorToUse, Bind::Zone (Bind::firstProgressionZone + 1)),
    destinationChooser (processorToUse), destinationBind (processorToUse, Bind::Zone (Bind::firstProgressionZone + 2)),
    chordPreviewToggle (chordPreviewImages())
{
    for (int kind = 0; kind < numRows; ++kind)
        rows[(size_t) kind] = std::make_unique<Base::TrackViewComponent> (processor, progressionTrack (processor, kind),
                                                                          selection, 0.0f, kind != 0);

    // Children added later are drawn in front, so the connectors go in first and stay behind the
    // captions and rows.
    addAndMakeVisible (connectorDown);
    connectorDown.setImage (Components::ModulationArtwork::connectorDown(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (connectorElbow);
    connectorElbow.setImage (Components::ModulationArtwork::connectorElbow(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (*circle);

    Components::setUpToolCaption (*this, mainTrackCaption, "Main Track Chords");
    Components::setUpToolCaption (*this, pathwayCaption, "Modulation Pathway");
    Components::setUpToolCaption (*this, destinationCaption, "Destination Scale", Style::Colours::accent);

    mainTrackBind.setTooltip ("Bind Incoming MIDI notes to the Main Track chords");
    addAndMakeVisible (mainTrackBind);
    pageStepper.setTooltip ("Select the previous or next suggested modulation pathway");
    addAndMakeVisible (pageStepper);
    pathwayBind.setTooltip ("Bind Incoming MIDI notes to the modulation pathway chords");
    addAndMakeVisible (pathwayBind);
    destinationBind.setTooltip ("Bind Incoming MIDI notes to the destination scale chords");
    addAndMakeVisible (destinationBind);
    destinationChooser.setTooltip ("Select the modulation destination scale");
    addAndMakeVisible (destinationChooser);

    for (auto& row : rows)
    {
        row->setScrollbarsInset (false);
        addAndMakeVisible (*row);
    }

    chordPreviewToggle.setTooltip ("Enable or disable chord preview when selecting Circle of Fifths chords");
    addAndMakeVisible (chordPreviewToggle);
    chordPreviewAttachment =
        std::make_unique<ButtonAttachment> (processor.getParameterManager(), Ids::co5Sound, chordPreviewToggle);
}

// The attachment refers to the toggle and to the parameter manager, so it is released while both
// still exist.
ProgressionComponent::~ProgressionComponent() { chordPreviewAttachment.reset(); }

void ProgressionComponent::resized()
{
    // Every y below includes this offset, so the tool moves down as a block while the x positions
    // stay fixed.
    const int t = topOffset;
    // Ends at y 234, about the middle of the pathway row (203 + 30), and at x 483, short of that
    // row's left edge at 507. The elbow likewise starts below the pathway row, which ends at 263,
    // and runs down beside the destination chooser.
    connectorDown.setBounds (465, 148 + t, 18, 86);
    connectorElbow.setBounds (744, 269 + t, 48, 43);
    circle->setBounds (60, 73 + t, 306, 306);
    mainTrackCaption.setBounds (416, 39 + t, 128, 29);
    pathwayCaption.setBounds (497, 161 + t, 138, 29);
    destinationCaption.setBounds (416, 294 + t, 121, 29);
    mainTrackBind.setBounds (1081, 74 + t, 44, 44);
    pageStepper.setBounds (637, 163 + t, 86, 28);
    pathwayBind.setBounds (1081, 207 + t, 44, 44);
    destinationBind.setBounds (1081, 339 + t, 44, 44);
    destinationChooser.setBounds (536, 294 + t, 194, 31);
    rows[0]->setBounds (426, 70 + t, 647, 60);
    rows[1]->setBounds (507, 203 + t, 323, 60);
    rows[2]->setBounds (426, 335 + t, 647, 60);
    chordPreviewToggle.setBounds (80, 402 + t, 32, 32);
}

} // namespace Quorel::UI::Layout
