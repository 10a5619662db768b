/*
 * Builds the rows of colour controls and keeps them in step with the Create state. The constructor
 * makes the combos and link toggles first, then fills in each row's play toggle, octave stepper
 * and track view as far as the arrangement manager can supply them. A press on a combo or stepper
 * looks the row's arrangement up again through lockRow and writes through the manager. New combo
 * texts arrive through colourSettingsChanged, while setRowOctave updates the stepper itself. Rows
 * and separators are both measured from topOffset, so their numbers must be changed together.
 */
#include "ui/create/colours/ColoursComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Layout
{
namespace Tooltips = Style::Tooltips::Create;

namespace
{
// Offsets from topOffset, each falling in the gap between two rows: the view of row 0 ends at 54 +
// 60 = 114 and that of row 1 starts at 88 + 54 = 142, with the line at 123 between them.
constexpr std::array<int, 4> separatorYs {123, 212, 299, 387};
} // namespace

ColoursComponent::ColoursComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selection) :
    processor (processorToUse), createObserver (this, &processorToUse.getCreate())
{
    for (auto& caption : captions)
    {
        caption.setText ("Oct", juce::dontSendNotification);
        caption.setJustificationType (juce::Justification (juce::Justification::centred));
        caption.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
        caption.setColour (juce::Label::textColourId, Style::Colours::whiteAt (0.45f));
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    // These are made before the early return below because resized() and colourSettingsChanged()
    // dereference them without a null check.
    for (int r = 0; r < numRows; ++r)
    {
        combos[(size_t) r] = std::make_unique<Components::HighlightCombo> (false, true);
        linkToggles[(size_t) r] =
            std::make_unique<Components::LinkToggle> (processor, (Bind::Zone) (Bind::firstColoursZone + r));
    }

    const auto sections = processor.getCreateArrangementManager();

    // Without the manager the combos and toggles exist but are never made visible or given
    // callbacks, and the other row controls stay null.
    if (sections == nullptr)
        return;

    auto& create = processor.getCreate();

    for (int r = 0; r < numRows; ++r)
    {
        auto& combo = *combos[(size_t) r];
        addAndMakeVisible (combo);
        combo.setTooltip (Tooltips::rowVoicing);
        combo.setText (create.getColourSettingsName (r));
        installComboCallbacks (r);
        addAndMakeVisible (*linkToggles[(size_t) r]);
        linkToggles[(size_t) r]->setTooltip (Tooltips::bindRow);
    }

    for (int r = 0; r < numRows; ++r)
    {
        auto& play = playToggles[(size_t) r];
        auto& stepper = octaveSteppers[(size_t) r];
        play = std::make_unique<Components::PlayToggle> (processor, true);
        stepper = std::make_unique<Components::ArrowComboComponent> (processor.getParameterManager(), juce::String());
        stepper->setRange (minimumOctave, maximumOctave, 1.0);
        addAndMakeVisible (*play);
        play->setTooltip (Tooltips::playColoursRow);

        const auto arrangement = sections->getColorsArrangement (r).lock();

        // A row without an arrangement keeps its play toggle with no track set; its stepper exists
        // but is not shown, and later rows are still built.
        if (arrangement == nullptr)
            continue;

        const auto master = arrangement->getMasterTrack();

        // Later rows stay unbuilt, as a row without its track cannot be laid out.
        if (master == nullptr)
            break;

        auto& view = trackViews[(size_t) r];
        view = std::make_unique<Components::ColoursTrackViewComponent> (processor, master, selection, 0.0f, true);
        // Eight clips just fill the slots, so scrollbars start with the ninth. The same test runs
        // again in the view's onClipAttached.
        view->setShowScrollbarsOnHover (master->getClipUids().size()
                                        > (size_t) Components::ColoursTrackViewComponent::numSlots);
        view->setScrollbarsInset (false);
        addAndMakeVisible (*view);

        play->setTrack (arrangement->getUid(), master->getUid());
        stepper->setValue (create.getColoursOctave (r), juce::sendNotificationAsync);
        installOctaveCallbacks (r);
        addAndMakeVisible (*stepper);
        stepper->setTooltip (Tooltips::rowOctave);
    }
}

// Takes the controls down by kind, track views first and combos last. A JUCE component removes
// itself from its parent when it is deleted, so no separate removal is needed.
ColoursComponent::~ColoursComponent()
{
    for (auto& view : trackViews)
        view.reset();
    for (auto& stepper : octaveSteppers)
        stepper.reset();
    for (auto& play : playToggles)
        play.reset();
    for (int r = numRows - 1; r >= 0; --r)
    {
        linkToggles[(size_t) r].reset();
        combos[(size_t) r].reset();
    }
}

// Returns a shared pointer so that the arrangement stays alive while the caller uses it. The
// result is null when the manager is missing or the row's arrangement has gone, and callers must
// test for that.
std::shared_ptr<Core::Sequencer::Arrangement> ColoursComponent::lockRow (int row) const
{
    const auto sections = processor.getCreateArrangementManager();
    return sections != nullptr ? sections->getColorsArrangement (row).lock() : nullptr;
}

// The callbacks capture the row number rather than the arrangement, so they neither keep it alive
// nor act on one that has been replaced.
void ColoursComponent::installComboCallbacks (int row)
{
    auto& combo = *combos[(size_t) row];

    combo.onClick = [this, row]
    {
        const auto arrangement = lockRow (row);

        // showPopUp is empty until the owner sets it, and calling an empty std::function would
        // throw.
        if (arrangement == nullptr || !showPopUp)
            return;

        Components::PopUpComponent::Request request;
        request.trackUid = 0;
        request.arrangementUid = (int) arrangement->getUid();
        request.secondExtra = -1;
        showPopUp (coloursPopUp, std::move (request));
    };

    // Shared by both arrows. It starts from the setting held in the Create state, not from the
    // combo's text, and leaves that text to colourSettingsChanged.
    const auto step = [this, row] (bool forwards)
    {
        const auto arrangement = lockRow (row);
        const auto sections = processor.getCreateArrangementManager();

        if (arrangement == nullptr || sections == nullptr)
            return;

        const auto current = processor.getCreate().getColourSettings (row);
        sections->setColourSettingsForArrangement (arrangement->getUid(),
                                                   forwards ? current.next() : current.previous());
    };

    combo.onPrevious = [step] { step (false); };
    combo.onNext = [step] { step (true); };
}

// Writes the octave through the manager first and then shows it; if the row or the manager is
// missing, neither changes. The range is not checked here, so callers must pass an octave from
// minimumOctave to maximumOctave.
void ColoursComponent::setRowOctave (int row, int octave, juce::NotificationType notification)
{
    const auto arrangement = lockRow (row);
    const auto sections = processor.getCreateArrangementManager();

    if (arrangement == nullptr || sections == nullptr)
        return;

    sections->setArrangementOctave (arrangement->getUid(), octave);
    octaveSteppers[(size_t) row]->setValue (octave, notification);
}

void ColoursComponent::installOctaveCallbacks (int row)
{
    auto& stepper = *octaveSteppers[(size_t) row];

    stepper.onPrevious = [this, row]
    {
        // The step starts from the stored octave and stops at the end of the range instead of
        // wrapping: at 0 the result is -1, so nothing happens.
        if (const int octave = processor.getCreate().getColoursOctave (row) - 1; octave >= minimumOctave)
            setRowOctave (row, octave, juce::sendNotificationAsync);
    };
    stepper.onNext = [this, row]
    {
        if (const int octave = processor.getCreate().getColoursOctave (row) + 1; octave <= maximumOctave)
            setRowOctave (row, octave, juce::sendNotificationAsync);
    };
    // Goes back to octave 2 without notifying the stepper's listeners, unlike the arrows, which
    // notify asynchronously.
    stepper.onDoubleClick = [this, row]
    {
        if (lockRow (row) == nullptr)
            return;

        octaveSteppers[(size_t) row]->setValue (defaultOctave, juce::dontSendNotification);
        setRowOctave (row, defaultOctave, juce::dontSendNotification);
    };
}

void ColoursComponent::setTopOffset (int offset)
{
    topOffset = offset;
    // A new offset leaves the component's own size alone, so JUCE would not call resized() by
    // itself.
    resized();
}

void ColoursComponent::colourSettingsChanged (int row, std::string label)
{
    // The row comes from the notifier, so it is checked before it is used as an index.
    if (row >= 0 && row < numRows)
        combos[(size_t) row]->setText (label);
}

void ColoursComponent::paint (juce::Graphics& g)
{
    g.fillAll (Style::Colours::panelBackground);
    const auto width = (float) getWidth();

    // Each separator is a dark line with a faint light line one pixel below it, which reads as a
    // groove. With topOffset 52 the first pair lies at 175 and 176.
    g.setColour (Style::Colours::blackAt (0.4f));
    for (const int y : separatorYs)
        g.fillRect (0.0f, (float) (topOffset + y), width, 1.0f);

    g.setColour (Style::Colours::whiteAt (0.05f));
    for (const int y : separatorYs)
        g.fillRect (0.0f, (float) (topOffset + y + 1), width, 1.0f);
}

void ColoursComponent::resized()
{
    for (int r = 0; r < numRows; ++r)
    {
        // For row 2 with topOffset 0, y is 176, so its track view covers 230 to 290, between the
        // separators at 212 and 299.
        const int y = topOffset + rowSpacing * r;
        const auto index = (size_t) r;

        captions[index].setBounds (236, y + 65, 41, 29);
        combos[index]->setBounds (41, y + 66, 184, 31);
        linkToggles[index]->setBounds (1125, y + 58, 44, 44);

        // The constructor may have left these three null for a row, and resized() can run in that
        // state.
        if (trackViews[index] != nullptr)
            trackViews[index]->setBounds (427, y + 54, 690, 60);
        if (octaveSteppers[index] != nullptr)
            octaveSteppers[index]->setBounds (277, y + 64, 90, 32);
        if (playToggles[index] != nullptr)
            playToggles[index]->setBounds (377, y + 61, 38, 38);
    }
}

} // namespace Quorel::UI::Layout
