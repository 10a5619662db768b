/*
 * Lays out and paints the sound panel and rebuilds its controls for whichever engine it is given.
 * A fixed table describes each control; setEngine creates the controls from it and resized places
 * them by the same index, so the table order links the two. The section captions exist from the
 * start but carry text only while an engine is set. Captions, controls and value labels are
 * positioned relative to the content's top-left corner.
 */
#include "ui/popups/sound/PianoSettingsPopUpComponent.h"

#include "ui/controls/RotarySlider.h"
#include "ui/controls/VerticalSlider.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Layout
{
namespace
{
// Paired by index with sectionBounds and with the section labels, so the three must keep the same
// order and length.
const char* const sectionNames[] = {"AMP", "FILTER", "REVERB", "DELAY"};
// Neighbouring sections leave one pixel between them: the first covers 0 to 234 and the second
// starts at 236.
const juce::Rectangle<int> sectionBounds[] = {{0, 0, 235, 42}, {236, 0, 140, 42}, {377, 0, 140, 42}, {518, 0, 140, 42}};

/** The controls in order: caption, engine parameter, fader or knob, and where it and its value sit. */
struct ControlLayout
{
    const char* caption;
    const char* parameterId;
    bool vertical;
    // Both are relative to the content's corner, not to each other.
    juce::Rectangle<int> slider, value;
};

// Each value box is centred under its control. For "A" the fader's middle is 51 + 16 / 2 = 59 and
// the box's is 31 + 56 / 2 = 59, so moving one means moving the other.
const ControlLayout controlLayouts[] = {
    {"A", "inst_attack_id", true, {51, 63, 16, 102}, {31, 169, 56, 12}},
    {"D", "inst_decay_id", true, {90, 63, 16, 102}, {70, 169, 56, 12}},
    {"S", "inst_sustain_id", true, {129, 63, 16, 102}, {109, 169, 56, 12}},
    {"R", "inst_release_id", true, {168, 63, 16, 102}, {148, 169, 56, 12}},
    {"Cutoff", "inst_cutoff_id", false, {287, 101, 38, 38}, {267, 150, 78, 12}},
    {"Amount", "inst_reverb_id", false, {428, 101, 38, 38}, {418, 150, 58, 12}},
    {"Delay", "inst_delay_id", false, {569, 101, 38, 38}, {549, 150, 78, 12}},
};
} // namespace

PianoSettingsPopUpComponent::PianoSettingsPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse)
{
    for (auto& label : sectionLabels)
        addAndMakeVisible (label);

    setPanelSize (690, 293);
    setTitle ("Sound Settings");
    setPassThroughOutside (true);
}

PianoSettingsPopUpComponent::~PianoSettingsPopUpComponent() { controls.clear(); }

void PianoSettingsPopUpComponent::setEngine (::Quorel::Playback::PlaybackEngine* engine)
{
    // The old controls go first, whichever engine comes next. Within a Control the value label is
    // declared after the slider, so it is destroyed before the slider it was made from.
    controls.clear();

    // Without an engine the frame shows nothing, not even the captions of a track opened before.
    for (auto& label : sectionLabels)
        label.setText ({}, juce::dontSendNotification);

    if (engine != nullptr)
    {
        for (size_t section = 0; section < sectionLabels.size(); ++section)
        {
            auto& label = sectionLabels[section];
            label.setText (sectionNames[section], juce::dontSendNotification);
            label.setJustificationType (juce::Justification::centred);
            label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
            label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
            label.setInterceptsMouseClicks (false, false);
        }

        // Creates exactly one control per table entry and skips none; resized relies on this when
        // it uses one index for both lists.
        for (const auto& layout : controlLayouts)
        {
            auto attachment = engine->getParameterAttachment (layout.parameterId);
            Control control;

            if (layout.vertical)
                control.slider = std::make_unique<Components::VerticalSlider> (attachment, layout.caption);
            else
                control.slider = std::make_unique<Components::RotarySlider> (attachment, layout.caption,
                                                                             Components::RotarySlider::arcFromStart);

            addAndMakeVisible (*control.slider);
            // Made from the finished slider, so the slider has to exist first.
            control.valueLabel = std::make_unique<Components::SliderAttachedLabel> (*control.slider);
            addAndMakeVisible (*control.valueLabel);

            // The faders' labels show the value from the start.
            if (layout.vertical)
                control.slider->valueChanged();

            controls.push_back (std::move (control));
        }
    }

    // Called by hand because new controls have no bounds yet and the panel's own size has not
    // changed.
    resized();
}

void PianoSettingsPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto origin = getContentBounds().getTopLeft().toInt();

    for (size_t section = 0; section < sectionLabels.size(); ++section)
        sectionLabels[section].setBounds (sectionBounds[section] + origin);

    // Runs over the controls rather than the table, so nothing is placed while no engine is set.
    for (size_t index = 0; index < controls.size(); ++index)
    {
        controls[index].slider->setBounds (controlLayouts[index].slider + origin);
        controls[index].valueLabel->setBounds (controlLayouts[index].value + origin);
    }
}

void PianoSettingsPopUpComponent::paint (juce::Graphics& g)
{
    PopUpComponent::paint (g);

    const auto content = getContentBounds();
    const float x = content.getX() + 1.0f, y = content.getY() + 1.0f;
    // Kept at zero or above, so that a very small panel does not produce shapes of negative size.
    const float w = juce::jmax (content.getWidth() - 2.0f, 0.0f), h = juce::jmax (content.getHeight() - 2.0f, 0.0f);

    juce::Path strip;
    // Only the upper two corners are rounded; the lower edge is straight where the strip meets the
    // area with the controls.
    strip.addRoundedRectangle (x, y, w, (float) stripHeight, 12.0f, 12.0f, true, true, false, false);
    g.setColour (juce::Colour (0xff626262));
    g.fillPath (strip);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // Falls on the strip's last row, while the vertical lines below run the full height of the
    // content.
    g.drawHorizontalLine ((int) (y + stripHeight - 1.0f), x, x + w);
    for (const int column : {235, 376, 517})
        g.drawVerticalLine ((int) x + column, y, y + h);

    g.setColour (juce::Colours::black.withAlpha (0.25f));
    // The half-pixel inset puts the middle of the one-pixel stroke inside the edge, so the outline
    // stays within the content.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 12.0f, 1.0f);
}

} // namespace Quorel::UI::Layout
