/*
 * Lets the user pick the current scale, its chord colour and its octave, and switch voice grouping
 * and white-key mapping. Colour and octave changes go to the create-arrangement manager, addressed
 * by the uid of the scale chords' arrangement, which is looked up anew for each change. The two
 * switches are bound to global parameters instead, and their click handlers mainly keep the
 * labels' brightness in step. The constructor fills in the stored octave before it attaches the
 * slider's handlers.
 */
#include "ui/browse/CurrentScaleComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/GlobalParamSet.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/browse/BrowseArtwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Layout
{
namespace
{
// The header's link toggle binds the scale chords' zone.
constexpr int scaleSetBindZone = 3;
constexpr const char* octaveTooltip = "Drag up/down to change octave of current scale chords";
// "Scale White Keys", the keys-lock type the white-keys switch selects.
constexpr int scaleWhiteKeysType = 2;

// White at about 45 percent opacity for on and 20 percent for off.
const juce::Colour toggleLabelOn {0x73ffffff};
const juce::Colour toggleLabelOff {0x33ffffff};

// Used while the members are being initialised and without a null test, so the processor's global
// parameter set must exist before this component is built.
juce::String globalParameterId (Plugin::PluginAudioProcessor& processor, int index)
{
    return processor.getGlobalParamSet()->getParam (index).id;
}
} // namespace

CurrentScaleComponent::CurrentScaleComponent (Plugin::PluginAudioProcessor& processorToUse, bool showScaleComboIcon) :
    HeaderComponent (processorToUse, scaleSetBindZone), processor (processorToUse), scaleCombo (processorToUse),
    coloursCombo (processorToUse), octaveSlider (processorToUse, processorToUse.getParameterManager(), {}),
    whiteKeysToggle (processorToUse.getParameterManager(),
                     globalParameterId (processorToUse, Parameters::GlobalParamSet::keysLockPower)),
    voiceGroupingToggle (processorToUse.getParameterManager(),
                         globalParameterId (processorToUse, Parameters::GlobalParamSet::voiceGroupingPower))
{
    processor.getBrowse().addListener (this);

    setStyle (1);
    setIcon (Style::BrowseArtwork::currentScaleIcon());
    setTitle ("Current Scale");

    semiLabel.setText ("Oct", juce::dontSendNotification);
    semiLabel.setTooltip (octaveTooltip);
    semiLabel.setInterceptsMouseClicks (true, false);
    semiLabel.setVisible (false);

    addAndMakeVisible (scaleCombo);
    scaleCombo.setTooltip ("Search the list of scales");
    scaleCombo.setOption (showScaleComboIcon);

    // The combo only asks. Its text follows the Browse state, so a step that the manager does not
    // carry out leaves the name unchanged.
    coloursCombo.onNext = [this] { stepColour (true); };
    coloursCombo.onPrevious = [this] { stepColour (false); };
    coloursCombo.onClick = [this] { openColoursPopUp(); };
    coloursCombo.setTooltip ("Name of current scale chord voicing - click to open Colors window");
    addAndMakeVisible (coloursCombo);

    octaveSlider.setTooltip (octaveTooltip);
    const int octave = processor.getBrowse().getMainScaleOctave();
    // No handler is attached yet and no notification is sent, so taking over the stored octave
    // does not write it back.
    octaveSlider.setValue (octave, juce::dontSendNotification);
    octaveSlider.onValueChange = [this] { octaveChanged(); };
    octaveSlider.onDoubleClick = [this]
    {
        // Set silently and then passed on by hand, so the manager is told once. This also sends
        // the default octave when the slider already stands on it.
        octaveSlider.setValue (defaultOctave, juce::dontSendNotification);
        octaveChanged();
    };
    // The drag distance for the whole range: with 0 to 6 set below, one octave takes about 42
    // pixels.
    octaveSlider.setMouseDragSensitivity (250);
    octaveSlider.setValue (octave, juce::sendNotificationAsync);
    octaveSlider.setRange (0.0, 6.0, 0.0);
    addAndMakeVisible (octaveSlider);

    const auto* scaleTrack = processor.getScaleChordSetArrangement();
    const auto masterTrack = scaleTrack != nullptr ? scaleTrack->getMasterTrack() : nullptr;
    // Without a master track the two switches and their labels are not shown and get no handlers;
    // the combos and the octave slider above still work.
    if (masterTrack == nullptr)
        return;

    setUpToggleLabel (*this, voiceGroupingLabel, "Voice Grouping", voiceGroupingToggle.getToggleState());
    voiceGroupingToggle.setTooltip ("Enable a wider chord voicing");
    voiceGroupingToggle.onClick = [this]
    { colourToggleLabel (voiceGroupingLabel, voiceGroupingToggle.getToggleState()); };
    addAndMakeVisible (voiceGroupingToggle);

    setUpToggleLabel (*this, whiteKeysLabel, "Scale White Keys", whiteKeysToggle.getToggleState());
    whiteKeysToggle.setTooltip ("Map white keys to notes of selected scale");
    whiteKeysToggle.onClick = [this]
    {
        const bool on = whiteKeysToggle.getToggleState();
        // Switching on also selects the lock type, because the power parameter alone does not say
        // which kind of lock applies. Switching off leaves the type as it is.
        if (on)
            processor.getParameterManager().setValue (
                globalParameterId (processor, Parameters::GlobalParamSet::keysLockType),
                Core::Parameters::AttachmentValue (scaleWhiteKeysType), true);
        colourToggleLabel (whiteKeysLabel, on);
    };
    addAndMakeVisible (whiteKeysToggle);

    playToggle.setTrack (scaleTrack->getUid(), masterTrack->getUid());
    playToggle.setTooltip ("Play/preview diatonic chords of current scale");
    linkToggle.setTooltip ("Bind chords from current scale to MIDI trigger notes");
}

CurrentScaleComponent::~CurrentScaleComponent() { processor.getBrowse().removeListener (this); }

// Returns 0 when there is no arrangement, and callers pass that on unchecked.
unsigned int CurrentScaleComponent::scaleTrackUid() const
{
    const auto* scaleTrack = processor.getScaleChordSetArrangement();
    return scaleTrack != nullptr ? scaleTrack->getUid() : 0;
}

// Starts from the colour Browse holds now, not from a copy kept here, so a change made elsewhere
// is stepped on from correctly. Without a manager the click does nothing.
void CurrentScaleComponent::stepColour (bool forward)
{
    const auto manager = processor.getCreateArrangementManager();
    if (manager == nullptr)
        return;
    const auto colour = processor.getBrowse().getColourSettings();
    manager->setColourSettingsForArrangement (scaleTrackUid(), forward ? colour.next() : colour.previous());
}

void CurrentScaleComponent::openColoursPopUp()
{
    // The callback may be unset, and calling an empty std::function would throw.
    if (!showPopUp)
        return;
    Components::PopUpComponent::Request request;
    request.leadingFlag = 1;
    request.trackUid = 0;
    // The request names the arrangement and leaves the track uid at 0. The cast is needed because
    // scaleTrackUid is unsigned.
    request.arrangementUid = (int) scaleTrackUid();
    request.firstExtra = 0;
    request.secondExtra = -1;
    request.firstFlag = true;
    request.arrangeContext = false;
    request.trackMode = false;
    showPopUp (coloursPopUp, std::move (request));
}

void CurrentScaleComponent::octaveChanged()
{
    // The slider moves without steps and the cast cuts the fraction: 3.9 gives octave 3, and 6 is
    // reached only at the very top of the range.
    if (const auto manager = processor.getCreateArrangementManager())
        manager->setArrangementOctave (scaleTrackUid(), (int) octaveSlider.getValue());
}

void CurrentScaleComponent::setUpToggleLabel (juce::Component& parent, juce::Label& label, const juce::String& text,
                                              bool on)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    colourToggleLabel (label, on);
    // Clicks on the text pass through to whatever lies beneath, so the label does not block a
    // switch it overlaps.
    label.setInterceptsMouseClicks (false, false);
    // Keeps the letters at full width: a text too long for its label is cut short instead of
    // squeezed.
    label.setMinimumHorizontalScale (1.0f);
    parent.addAndMakeVisible (label);
}

void CurrentScaleComponent::colourToggleLabel (juce::Label& label, bool on)
{
    label.setColour (juce::Label::textColourId, on ? toggleLabelOn : toggleLabelOff);
}

void CurrentScaleComponent::resized()
{
    HeaderComponent::resized();
    const int width = getWidth();
    semiLabel.setBounds (width - 130, 28, 31, 19);
    scaleCombo.setBounds (184, 22, 180, 34);
    // Follows the right edge, while the slider and the switches below keep fixed positions: from a
    // width of 1501 on, the combo starts at or beyond the slider's end at 1219. Its own width of
    // 140 has to hold the arrows, which ColorsCombo places up to x 138.
    coloursCombo.setBounds (width - 282, 22, 140, 34);
    octaveSlider.setBounds (1193, 26, 26, 23);
    whiteKeysToggle.setBoundsWithPadding ({1061, 21, 10, 10}, 10);
    whiteKeysLabel.setBounds (1078, 17, 120, 17);
    voiceGroupingToggle.setBoundsWithPadding ({1061, 45, 10, 10}, 10);
    voiceGroupingLabel.setBounds (1078, 41, 108, 17);
}

} // namespace Quorel::UI::Layout
