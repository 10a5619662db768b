/*
 * Exports the main arrangement as a MIDI file with the chosen range and track format. The combo
 * boxes keep their selected ids in two members, which become settings only after a file has been
 * picked. The processor is then called once, with no progress shown.
 */
#include "ui/popups/export/ExportMidiComponent.h"

#include "ui/popups/export/ExportArtwork.h"
#include "ui/popups/export/ExportPageLayout.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Layout
{

ExportMidiComponent::ExportMidiComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), backgroundImage (Style::ExportArtwork::midiBackground())
{
    addAndMakeVisible (exportButton);
    exportButton.onClick = [this] { startExport(); };

    const auto font = Style::getInterRegularTypeface().withHeight (15.0f);

    for (auto* label : {&rangeLabel, &trackFormatLabel})
    {
        ExportPageLayout::styleLabel (*label, font);
        addAndMakeVisible (*label);
    }

    for (auto* combo : {&rangeCombo, &trackFormatCombo})
    {
        ExportPageLayout::styleCombo (*combo);
        addAndMakeVisible (*combo);
    }

    setupCombos();
}

ExportMidiComponent::~ExportMidiComponent() = default;

// Ids start at 1 in list order, and makeSettings relies on that order. The first selection is
// announced later and stores 1, the value both members already hold.
void ExportMidiComponent::setupCombos()
{
    rangeCombo.addItemList ({"Loop", "Arrangement"}, 1);
    rangeCombo.setSelectedId (1, juce::sendNotificationAsync);
    rangeCombo.onChange = [this] { rangeId = rangeCombo.getSelectedId(); };

    trackFormatCombo.addItemList ({"Single Track", "Multi Track"}, 1);
    trackFormatCombo.setSelectedId (1, juce::sendNotificationAsync);
    trackFormatCombo.onChange = [this] { trackFormatId = trackFormatCombo.getSelectedId(); };
}

Plugin::MidiExportSettings ExportMidiComponent::makeSettings (const juce::File& file) const
{
    // The values are matched by position, so their order must follow the struct. Loop with Single
    // Track gives true, true; Arrangement with Multi Track gives false, false.
    return {file, rangeId != 2, trackFormatId == 1};
}

void ExportMidiComponent::startExport()
{
    // Held weakly, as the page may be destroyed while the dialog is open.
    juce::WeakReference<ExportMidiComponent> self (this);

    fileDialog.open ({"Save MIDI location:", {}, "*.mid", juce::FileBrowserComponent::saveMode, nullptr},
                     [self] (const juce::URL& chosen)
                     {
                         const auto file = UI::Utility::FileDialog::fileOf (chosen);

                         if (self != nullptr && file != juce::File())
                             self->processor.exportMidiFile (self->makeSettings (file));
                     });
}

void ExportMidiComponent::resized()
{
    // 90 counts two rows of 30, each with a gap of 15. On a page 460 high the rows start at y 155
    // and 200.
    const auto layout = ExportPageLayout::make (getLocalBounds(), 2, 90);
    exportButton.setBounds (layout.button);
    rangeLabel.setBounds (layout.rows[0].first);
    rangeCombo.setBounds (layout.rows[0].second);
    trackFormatLabel.setBounds (layout.rows[1].first);
    trackFormatCombo.setBounds (layout.rows[1].second);
}

void ExportMidiComponent::paint (juce::Graphics& g)
{
    // Scaled to fit with its proportions kept, so a page of another shape shows free space on two
    // sides.
    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

} // namespace Quorel::UI::Layout
