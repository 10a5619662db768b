/*
 * Turns four combo box choices and a chosen file into an audio export, and shows how far it has
 * got. Each combo writes its selected id into an int member, and those ids are read only once a
 * file has been picked. The processor then reports back through two callbacks, one for progress
 * and one for the result. Both hold the page weakly, since it may be gone by the time they run.
 */
#include "ui/popups/export/ExportAudioComponent.h"

#include "ui/popups/export/ExportArtwork.h"
#include "ui/popups/export/ExportPageLayout.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Layout
{

// Paints in three layers: the teal pill, the black part for the fraction done, then the text. A
// fraction outside 0 to 1 gets no black part, so the pill stays plain teal.
void ExportAudioComponent::ProgressLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                                                 int height, double fraction,
                                                                 const juce::String& textToShow)
{
    const auto bounds = bar.getLocalBounds().toFloat();
    const float corner = (float) height / 2.0f;
    g.setColour (juce::Colour (0xff5eadb2));
    g.fillRoundedRectangle (bounds, corner);

    if (fraction >= 0.0 && fraction <= 1.0)
    {
        juce::Path track;
        track.addRoundedRectangle (bounds, corner);
        const juce::Graphics::ScopedSaveState saved (g);
        // Clips to the pill, because a narrow fill with the same corner size would not follow its
        // round left end. At a width of 400 and a fraction of 0.25 the fill is 100 wide. The saved
        // state lifts the clip again before the text is drawn.
        g.reduceClipRegion (track);
        g.setColour (juce::Colour (0xff000000));
        g.fillRoundedRectangle (bounds.withWidth ((float) width * (float) fraction), corner);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (Style::getInterSemiBoldTypeface().withPointHeight (24.0f));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

ExportAudioComponent::ExportAudioComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), backgroundImage (Style::ExportArtwork::audioBackground())
{
    addAndMakeVisible (exportButton);
    exportButton.onClick = [this] { startExport(); };

    const auto font = Style::getInterRegularTypeface().withHeight (15.0f);

    for (auto* label : {&bitDepthLabel, &sampleRateLabel, &antiClipLabel, &rangeLabel})
    {
        ExportPageLayout::styleLabel (*label, font);
        addAndMakeVisible (*label);
    }

    for (auto* combo : {&bitDepthCombo, &sampleRateCombo, &antiClipCombo, &rangeCombo})
    {
        ExportPageLayout::styleCombo (*combo);
        addAndMakeVisible (*combo);
    }

    // Added hidden; the first progress report below 1 shows it in place of the button.
    addChildComponent (progressBar);
    progressBar.setLookAndFeel (&progressLookAndFeel);
    setupCombos();
}

// The bar only points to the look and feel, which this page owns, so the link is cut before the
// members are destroyed.
ExportAudioComponent::~ExportAudioComponent() { progressBar.setLookAndFeel (nullptr); }

void ExportAudioComponent::setupCombos()
{
    // Item ids count from 1, as a combo box uses 0 for no selection. The selection is announced
    // later, when onChange is already set, and stores the same id the member starts with. The
    // references captured by onChange point to members of this page, so they last as long as the
    // combo does.
    const auto fill = [] (juce::ComboBox& combo, const juce::StringArray& items, int selected, int& store)
    {
        combo.addItemList (items, 1);
        combo.setSelectedId (selected, juce::sendNotificationAsync);
        combo.onChange = [&combo, &store] { store = combo.getSelectedId(); };
    };

    fill (bitDepthCombo, {"16-bit", "24-bit", "32-bit float"}, 2, bitDepthId);
    fill (sampleRateCombo, {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz"}, 1, sampleRateId);
    fill (antiClipCombo, {"Off", "On"}, 1, antiClipId);
    fill (rangeCombo, {"Loop", "Arrangement"}, 1, rangeId);
}

// Maps ids to values, with a fallback for an id that matches no case: 0 gives 24 bits, 44100 Hz,
// no anti-clip and the loop. Ids 3, 2, 2 and 2 give 32 bits, 48000 Hz, anti-clip and the
// arrangement.
Plugin::ExportSettings ExportAudioComponent::makeSettings (const juce::File& file) const
{
    Plugin::ExportSettings settings;
    settings.outputFile = file;
    settings.bitsPerSample = bitDepthId == 1 ? 16 : bitDepthId == 3 || bitDepthId == 4 ? 32 : 24;
    settings.sampleRate = sampleRateId == 2                        ? 48000.0
                          : sampleRateId == 3                      ? 88200.0
                          : sampleRateId == 4 || sampleRateId == 5 ? 96000.0
                                                                   : 44100.0;
    settings.antiClip = antiClipId == 2;
    settings.loopRange = rangeId != 2;
    return settings;
}

void ExportAudioComponent::startExport()
{
    juce::WeakReference<ExportAudioComponent> self (this);

    fileDialog.open (
        {"Set Save Location", {}, "*.wav", juce::FileBrowserComponent::saveMode, nullptr},
        [self] (const juce::URL& chosen)
        {
            const auto file = UI::Utility::FileDialog::fileOf (chosen);

            // An empty File means there is nothing to write to, so no export starts.
            if (self == nullptr || file == juce::File())
                return;

            const auto settings = self->makeSettings (file);
            const auto started = self->processor.startExport (
                settings,
                [self] (float fraction)
                {
                    if (self != nullptr)
                        self->setProgress (fraction);
                },
                [self] (Plugin::ExportThread::Result result)
                {
                    using Result = Plugin::ExportThread::Result;
                    // A failed export is told, not only shown as a return to idle.
                    if (self != nullptr && (result == Result::failed || result == Result::sessionChanged))
                        self->messageDialog.warn (failedTitle,
                                                  result == Result::failed ? failedMessage : sessionChangedMessage,
                                                  self->processor.getActiveEditor());
                });
            // The page hides its button while an export runs, so a refusal here is
            // a tempo the transport has not had yet.
            if (!started)
                self->messageDialog.warn (failedTitle, notStartedMessage, self->processor.getActiveEditor());
        });
}

// Swaps the bar and the button: 0.4 shows the bar, 1.0 brings the button back. The bar holds a
// reference to the progress member, so storing the value is enough to pass it on.
void ExportAudioComponent::setProgress (double fraction)
{
    progress = fraction;
    progressBar.setVisible (fraction < 1.0);
    exportButton.setVisible (fraction >= 1.0);
    progressBar.repaint();
}

void ExportAudioComponent::resized()
{
    // 180 is four times a row of 30 plus a gap of 15.
    const auto layout = ExportPageLayout::make (getLocalBounds(), 4, 180);
    exportButton.setBounds (layout.button);
    progressBar.setBounds (layout.progressBar);

    const std::pair<juce::Label*, juce::ComboBox*> rows[] = {{&bitDepthLabel, &bitDepthCombo},
                                                             {&sampleRateLabel, &sampleRateCombo},
                                                             {&antiClipLabel, &antiClipCombo},
                                                             {&rangeLabel, &rangeCombo}};

    for (size_t row = 0; row < 4; ++row)
    {
        rows[row].first->setBounds (layout.rows[row].first);
        rows[row].second->setBounds (layout.rows[row].second);
    }
}

void ExportAudioComponent::paint (juce::Graphics& g)
{
    // Keeps the image's proportions: on a page of 600 x 456 it is drawn at 512 x 456, with 44 left
    // free on each side.
    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

} // namespace Quorel::UI::Layout
