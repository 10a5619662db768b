/*
 * Builds and lays out the seven sketch rows. The constructor looks up a row's arrangement and
 * creates the widgets around its master track; if the section manager or a master track is absent
 * the loop stops and later slots stay null, which is why resized tests the pointers. Name edits go
 * straight to the Create state, while a motion request is checked against the row's clips and then
 * handed to the showPopUp callback set from outside.
 */
#include "ui/create/sketch/SketchComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Layout
{
namespace Tooltips = Style::Tooltips::Create;

SketchComponent::SketchComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selection) :
    processor (processorToUse)
{
    // Needed by textEditorReturnKeyPressed, which moves the focus from a name editor to this
    // component.
    setWantsKeyboardFocus (true);
    const auto labels = processor.getCreate().getSketchLabels();

    for (int i = 0; i < numRows; ++i)
    {
        const auto row = (size_t) i;
        setUpNameEditor (i, i < labels.size() ? labels[i] : juce::String());

        const auto sections = processor.getCreateArrangementManager();

        if (sections == nullptr)
            break;

        const auto arrangement = sections->getSketchArrangement (i);
        motionCombos[row] = std::make_unique<Components::TransformHighlightCombo> (processor, arrangement);
        auto& combo = *motionCombos[row];
        addAndMakeVisible (combo);
        combo.setTooltip (Tooltips::sketchMotion);
        combo.onClick = [this, i] { requestMotion (i); };
        combo.stepMotionInPopUp = [this] (Components::PopUpComponent::Request request, bool forwards)
        {
            // Tested at the time of the call, because stepMotion is a public member that can be
            // set only after construction.
            if (stepMotion)
                stepMotion (std::move (request), forwards);
        };

        playToggles[row] = std::make_unique<Components::PlayToggle> (processor, true);
        const auto shown = arrangement.lock();
        const auto master = shown != nullptr ? shown->getMasterTrack() : nullptr;

        // A row whose arrangement is gone still gets a play toggle, without a track, and a bind
        // toggle, but no lane. An arrangement that exists without a master track ends the loop
        // instead.
        if (shown != nullptr)
        {
            if (master == nullptr)
                break;

            playToggles[row]->setTrack (shown->getUid(), master->getUid());
        }

        addAndMakeVisible (*playToggles[row]);
        playToggles[row]->setTooltip (Tooltips::playSketchRow);

        if (shown != nullptr)
        {
            rowViews[row] =
                std::make_unique<Components::SketchTrackViewComponent> (processor, master, selection, 0.0f, true);
            auto& view = *rowViews[row];
            view.setShowScrollbarsOnHover (false);
            view.setScrollbarsInset (false);
            view.setLaneAcceptsDropsFromOtherArrangements (true);
            // SketchTrackViewComponent::paint returns before drawing its step tiles and light bulb
            // unless the lane has this limit.
            view.setLaneLimitedToEightSteps (true);
            view.refreshLaneClips();
            addAndMakeVisible (view);
        }

        // Zones follow the row order, so row 3 binds to firstSketchZone + 3.
        linkToggles[row] =
            std::make_unique<Components::LinkToggle> (processor, (Bind::Zone) (Bind::firstSketchZone + i));
        addAndMakeVisible (*linkToggles[row]);
        linkToggles[row]->setTooltip (Tooltips::bindRow);
    }
}

SketchComponent::~SketchComponent()
{
    for (auto& editor : nameEditors)
        editor.removeListener (this);

    // The widgets go in the reverse of the order in which the constructor made them: bind toggles,
    // lanes, play toggles, motion choosers.
    for (auto& toggle : linkToggles)
        toggle.reset();
    for (auto& view : rowViews)
        view.reset();
    for (auto& toggle : playToggles)
        toggle.reset();
    for (auto& combo : motionCombos)
        combo.reset();
}

void SketchComponent::setUpNameEditor (int row, const juce::String& text)
{
    auto& editor = nameEditors[(size_t) row];
    const auto colour = Style::Colours::whiteAt (0.45f);
    const auto transparent = juce::Colour (0x00000000);

    // Set without a notification and before onTextChange is assigned, so filling the editor does
    // not write the label back to the Create state.
    editor.setText (text, juce::dontSendNotification);
    editor.setJustification (juce::Justification::centred);
    // setFont covers text entered later; applyFontToAllText restyles the text that was set just
    // above.
    editor.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    editor.applyFontToAllText (Style::getInterMediumTypeface().withHeight (12.0f));
    editor.applyColourToAllText (colour);

    editor.setColour (juce::TextEditor::backgroundColourId, transparent);
    editor.setColour (juce::TextEditor::outlineColourId, transparent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    editor.setColour (juce::TextEditor::shadowColourId, transparent);
    editor.setColour (juce::TextEditor::textColourId, colour);
    editor.setColour (juce::CaretComponent::caretColourId, colour);
    editor.setColour (juce::TextEditor::highlightColourId, Style::Colours::whiteAt (0.3f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, colour);

    editor.setPopupMenuEnabled (false);
    // A name the user clears shows its starting text as a placeholder, although the label stored
    // by onTextChange is then empty.
    editor.setTextToShowWhenEmpty (text, colour);
    editor.addListener (this);
    addAndMakeVisible (editor);

    editor.onTextChange = [this, row]
    { processor.getCreate().setSketchLabel (row, nameEditors[(size_t) row].getText()); };
}

// Asks for the motion pop-up of one row. The arrangement is looked up again and locked on each
// call, so a row whose arrangement or master track is gone is ignored, and a row without clips
// answers with the alert sound.
void SketchComponent::requestMotion (int row)
{
    const auto sections = processor.getCreateArrangementManager();
    const auto arrangement = sections != nullptr ? sections->getSketchArrangement (row).lock() : nullptr;
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (master == nullptr)
        return;

    if (master->getClipUids().empty())
    {
        getLookAndFeel().playAlertSound();
        return;
    }

    if (!showPopUp)
        return;

    Components::PopUpComponent::Request request;
    request.trackUid = (int) master->getUid();
    request.arrangementUid = (int) arrangement->getUid();
    request.highlightCombo = motionCombos[(size_t) row].get();
    // The row's motion is its track's: every chord of the row takes it, and the combo learns it.
    request.trackMode = true;
    showPopUp (motionPopUp, std::move (request));
}

void SketchComponent::setTopOffset (int offset)
{
    // The offset changes the rows but not this component's own bounds, so JUCE would not start a
    // new layout by itself.
    topOffset = offset;
    resized();
}

void SketchComponent::paint (juce::Graphics& g) { g.fillAll (Style::Colours::panelBackground); }

void SketchComponent::resized()
{
    for (int i = 0; i < numRows; ++i)
    {
        const auto row = (size_t) i;
        // Base line of the row's widgets. Row 2 at offset 52 gives 52 + 49 + 128 = 229; its lane
        // runs from 217 to 277, and the lane of row 3 starts at 281.
        const int a = topOffset + 49 + rowSpacing * i;

        nameEditors[row].setBounds (40, a - 1, 98, 29);

        if (motionCombos[row] != nullptr)
            motionCombos[row]->setBounds (139, a, 184, 31);
        if (playToggles[row] != nullptr)
            playToggles[row]->setBounds (344, a - 5, 38, 38);
        if (rowViews[row] != nullptr)
            rowViews[row]->setBounds (394, a - 12, 647, 60);
        if (linkToggles[row] != nullptr)
            linkToggles[row]->setBounds (1048, a - 8, 44, 44);
    }
}

void SketchComponent::textEditorReturnKeyPressed (juce::TextEditor&) { grabKeyboardFocus(); }

} // namespace Quorel::UI::Layout
