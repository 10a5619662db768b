/*
 * Builds seven rows of chord clips with a bind toggle and a caption each, and a radio list that
 * sets the chord size. A click on the list goes to voicingClicked, which writes the choice to the
 * parameter; the parameter listener then passes it to the Create state through
 * applyVoicingParameter. The captions take a separate path, from the Browse scale through
 * selectedScaleChanged. The constructor makes the rows first, then registers as listener and sets
 * the initial choice and captions; the destructor unregisters from both sources.
 */
#include "ui/create/modulation/ModalInterchangeComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/create/modulation/ModulationArtwork.h"
#include "ui/create/modulation/ToolCaption.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;

// The Create state counts the voicing in notes per chord: triads are 3.
constexpr int voicingNoteOffset = 3;

// Returns null when there is no arrangement manager or the mode's arrangement has expired; the
// constructor hands that null on to the row. The lock holds the arrangement alive while its master
// track is fetched.
std::shared_ptr<Core::Sequencer::Track> modeTrack (Plugin::PluginAudioProcessor& processor, int mode)
{
    const auto sections = processor.getCreateArrangementManager();
    const auto arrangement = sections != nullptr ? sections->getModalInterchangeArrangement (mode).lock() : nullptr;
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}
} // namespace

ModalInterchangeComponent::ModalInterchangeComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                      ClipSelection* selection) :
    processor (processorToUse)
{
    for (int mode = 0; mode < numModes; ++mode)
    {
        rows[(size_t) mode] =
            std::make_unique<Base::TrackViewComponent> (processor, modeTrack (processor, mode), selection, 0.0f, true);
        // Zones are computed by adding the mode to the first one, so the seven modal interchange
        // zones must stay consecutive and in row order.
        bindToggles[(size_t) mode] =
            std::make_unique<Components::LinkToggle> (processor, Bind::Zone (Bind::firstModalInterchangeZone + mode));
    }

    processor.getParameterManager().addListener (Ids::modIntVoicing, this);
    processor.getBrowse().addListener (this);

    background.setImage (Components::ModulationArtwork::voicingListBackground(),
                         juce::RectanglePlacement::stretchToFit);
    // Added before the labels and toggles, because JUCE paints later siblings on top and this
    // panel would otherwise cover them.
    addAndMakeVisible (background);

    const char* texts[numVoicings] = {"Triads", "7th", "9th", "11th", "13th"};
    constexpr const char* tooltip = "Select a chord type for Modal Interchange chords";

    for (int i = 0; i < numVoicings; ++i)
    {
        auto& label = voicingLabels[(size_t) i];
        auto& toggle = voicingToggles[(size_t) i];
        label.setText (texts[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
        label.setColour (juce::Label::textColourId, Components::toolCaptionColour (false));
        addAndMakeVisible (label);
        label.setTooltip (tooltip);
        toggle.setTooltip (tooltip);
        // Added after its label, so it lies on top where the two overlap: the label starts at x
        // 118, while the toggle covers 108 to 128.
        addAndMakeVisible (toggle);
        toggle.setRadioGroupId (voicingRadioGroup);
        // Captures i by value, as the handler runs long after the loop has ended.
        toggle.onClick = [this, i] { voicingClicked (i); };
    }

    for (int mode = 0; mode < numModes; ++mode)
    {
        rows[(size_t) mode]->setShowScrollbarsOnHover (false);
        addAndMakeVisible (*rows[(size_t) mode]);
        bindToggles[(size_t) mode]->setTooltip ("Bind Incoming MIDI notes to the row of chords");
        addAndMakeVisible (*bindToggles[(size_t) mode]);

        auto& caption = modeCaptions[(size_t) mode];
        caption.setJustificationType (juce::Justification::right);
        caption.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
        caption.setColour (juce::Label::textColourId, Components::toolCaptionColour (false));
        addAndMakeVisible (caption);
    }

    // Shows the stored choice without a notification, so that opening the tool doesn't write the
    // parameter again. A value outside 0 to 4 leaves the list with nothing chosen.
    const int voicing =
        Core::Parameters::ParameterManager::toInt (processor.getParameterManager().getValue (Ids::modIntVoicing));
    if (voicing >= 0 && voicing < numVoicings)
    {
        voicingToggles[(size_t) voicing].setToggleState (true, juce::dontSendNotification);
        voicingLabels[(size_t) voicing].setColour (juce::Label::textColourId, Components::toolCaptionColour (true));
    }

    // Fills the captions for the current scale at once instead of waiting for the next scale
    // change.
    selectedScaleChanged (processor.getBrowse().getSelectedScale());
}

ModalInterchangeComponent::~ModalInterchangeComponent()
{
    processor.getBrowse().removeListener (this);
    processor.getParameterManager().removeListener (Ids::modIntVoicing, this);
}

// Runs for the choice being left as well as for the new one, because a JUCE radio group also
// notifies the click handler of the button it switches off. Only the button that is now on writes
// the parameter; both update their caption colour.
void ModalInterchangeComponent::voicingClicked (int index)
{
    const bool on = voicingToggles[(size_t) index].getToggleState();

    if (on)
    {
        auto& parameters = processor.getParameterManager();
        parameters.beginGesture (Ids::modIntVoicing);
        parameters.setValue (Ids::modIntVoicing, Core::Parameters::AttachmentValue (index), true);
        parameters.endGesture (Ids::modIntVoicing);
    }

    voicingLabels[(size_t) index].setColour (juce::Label::textColourId, Components::toolCaptionColour (on));
}

// Turns the parameter's list index into notes per chord: index 0 (triads) gives 3, index 2 (9th)
// gives 5 and index 4 (13th) gives 7.
void ModalInterchangeComponent::applyVoicingParameter()
{
    const auto value = processor.getParameterManager().getValue (Ids::modIntVoicing);
    processor.getCreate().setSelectedModalVoicing (Core::Parameters::ParameterManager::toInt (value)
                                                   + voicingNoteOffset);
}

// Both arguments can be ignored: the listener is registered for the voicing parameter alone, and
// the value is read afresh from the manager.
void ModalInterchangeComponent::parameterChanged (const juce::String&, float) { applyVoicingParameter(); }

void ModalInterchangeComponent::selectedScaleChanged (State::Browse::ScalePtr scale)
{
    const auto names = State::Utils::getModalInterchangeScaleNames (scale);

    // With fewer names than rows, the remaining captions are emptied, so no name of the previous
    // scale stays behind.
    for (size_t mode = 0; mode < modeCaptions.size(); ++mode)
        modeCaptions[mode].setText (mode < names.size() ? names[mode] : juce::String(), juce::dontSendNotification);
}

void ModalInterchangeComponent::paint (juce::Graphics& g) { g.fillAll (Style::Colours::panelBackground); }

// Places everything at fixed positions, moved down by topOffset. setTopOffset only stores its
// value, so a caller must run this afterwards, as ModulationComponent::setTopOffset does. Rows are
// 60 high and 62 apart, leaving gaps of 2; with offset 0 the last one spans 394 to 454.
void ModalInterchangeComponent::resized()
{
    const int t = topOffset;
    background.setBounds (90, 158 + t, 96, 136);

    const int labelWidths[numVoicings] = {56, 39, 40, 44, 46};
    for (int i = 0; i < numVoicings; ++i)
    {
        voicingLabels[(size_t) i].setBounds (118, 163 + 24 * i + t, labelWidths[i], 29);
        voicingToggles[(size_t) i].setBounds (108, 170 + 24 * i + t, 20, 20);
    }

    for (int mode = 0; mode < numModes; ++mode)
    {
        rows[(size_t) mode]->setBounds (346, 22 + 62 * mode + t, 566, 60);
        bindToggles[(size_t) mode]->setBounds (919, 22 + 62 * mode + t, 44, 44);
        modeCaptions[(size_t) mode].setBounds (200, 29 + 62 * mode + t, 140, 29);
    }
}

} // namespace Quorel::UI::Layout
