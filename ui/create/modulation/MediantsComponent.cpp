/*
 * Shows four cascade rows and a collection row, and lets a selected chord clip drive them. A
 * selection is traced to its row, its chord is added to the collection and used to refill the next
 * row, and the clip's position is stored in the Create state. The ticks are painted from that
 * state, whose notification asks for the repaint. The arrangements behind the rows are looked up
 * through the processor's manager, and both the manager and an arrangement may be absent.
 */
#include "ui/create/modulation/MediantsComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/create/modulation/ClipChord.h"
#include "ui/create/modulation/ToolCaption.h"
#include "ui/style/StyleConstants.h"

#include <algorithm>

namespace Quorel::UI::Layout
{
namespace
{
// Kinds 0 to 3 are the cascade rows, so the collection takes the next number.
constexpr int collectionKind = 4;

std::shared_ptr<Core::Sequencer::Arrangement> mediantsArrangement (Plugin::PluginAudioProcessor& processor, int kind)
{
    const auto sections = processor.getCreateArrangementManager();
    return sections != nullptr ? sections->getMediantsArrangement (kind).lock() : nullptr;
}

std::shared_ptr<Core::Sequencer::Track> mediantsTrack (Plugin::PluginAudioProcessor& processor, int kind)
{
    const auto arrangement = mediantsArrangement (processor, kind);
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}
} // namespace

MediantsComponent::MediantsComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selectedClips) :
    processor (processorToUse), createObserver (this, &processorToUse.getCreate()), selection (selectedClips)
{
    for (int k = 0; k < numCascadeRows; ++k)
    {
        cascadeRows[(size_t) k] =
            std::make_unique<Base::TrackViewComponent> (processor, mediantsTrack (processor, k), selection, 0.0f, true);
        // Zones are reached by adding the row index, so the mediants zones must stay consecutive
        // and in row order.
        bindToggles[(size_t) k] =
            std::make_unique<Components::LinkToggle> (processor, Bind::Zone (Bind::firstMediantsZone + k));
    }
    collectionRow = std::make_unique<Base::TrackViewComponent> (processor, mediantsTrack (processor, collectionKind),
                                                                selection, 0.0f, true);

    Components::setUpToolCaption (*this, mainScaleCaption, "Main Scale");
    Components::setUpToolCaption (*this, lastPlayedCaption, "Last Played Chords");

    for (int k = 0; k < numCascadeRows; ++k)
    {
        addAndMakeVisible (*cascadeRows[(size_t) k]);
        cascadeRows[(size_t) k]->setShowScrollbarsOnHover (false);
        bindToggles[(size_t) k]->setTooltip ("Bind Incoming MIDI notes to the row of chords");
        addAndMakeVisible (*bindToggles[(size_t) k]);
    }

    addAndMakeVisible (*collectionRow);
    collectionRow->setScrollbarsInset (false);

    constexpr const char* clearTooltip = "Clear current selection of Mediants chords";
    clearButton.setTooltip (clearTooltip);
    addAndMakeVisible (clearButton);
    Components::setUpToolCaption (*this, clearCaption, "Clear All");
    clearCaption.setTooltip (clearTooltip);
    clearCaption.setInterceptsMouseClicks (true, false);
    clearButton.onClick = [this] { clearAll(); };

    for (int column = 0; column < State::Create::numMediantsColumns; ++column)
        chosenRows[(size_t) column] = processor.getCreate().getMediantsSelectedRow (column);

    // Without a selection object the tool still shows its rows, but no pick reaches it.
    if (selection != nullptr)
        selectionObserver.emplace (this, selection);
}

// Ends the selection callbacks before any member is destroyed, so none can reach a half-destroyed
// tool.
MediantsComponent::~MediantsComponent() { selectionObserver.reset(); }

void MediantsComponent::clearAll()
{
    if (const auto sections = processor.getCreateArrangementManager())
        sections->clearMediants();

    // The ticks are cleared even when there is no manager; -1 is the value paint takes as no tick.
    auto& create = processor.getCreate();
    for (int column = 0; column < State::Create::numMediantsColumns; ++column)
        create.setMediantsSelectedRow (column, -1);
    repaint();
}

int MediantsComponent::findCascadeRow (const Core::Sequencer::Clip& clip) const
{
    // Matching goes by arrangement uid, looked up afresh on each call, so a row whose arrangement
    // is gone just fails to match.
    const auto owner = clip.getArrangement().getUid();

    for (int k = 0; k < numCascadeRows; ++k)
        if (const auto arrangement = mediantsArrangement (processor, k);
            arrangement != nullptr && arrangement->getUid() == owner)
            return k + 1;
    return 0;
}

void MediantsComponent::onSelectionChanged (const ClipPtr& clip, bool selected)
{
    // Deselecting changes nothing: the ticks and the filled rows stay.
    if (!selected || clip == nullptr)
        return;

    // The collection row is not searched, so picking a collected chord gives 0 and does not
    // collect it again.
    const int row = findCascadeRow (*clip);
    if (row == 0 || clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent)
        return;

    const auto sections = processor.getCreateArrangementManager();
    if (sections == nullptr)
        return;

    if (const auto* sequence = clip->getNoteSequence(); sequence != nullptr && sequence->isChord())
    {
        // Held here: refilling the rows below may delete the clip's own row's neighbours.
        const auto chord = Components::getClipChord (*clip);
        if (chord == nullptr)
            return;

        // Repeated picks of one clip collect its chord once, though the next row is refilled each
        // time. Another clip in between resets this: picks of clips 7, 7, 9, 7 add three chords.
        if (clip->getUid() != lastCollectedUid)
            sections->addLastPlayedChord (chord);
        lastCollectedUid = clip->getUid();

        // The fourth row has no row below, so its chords are collected but fill nothing and get no
        // tick.
        if (row < numCascadeRows)
        {
            // Uid and track are taken before the refill. The variable row counts from 1, so for a
            // clip in row 2 its own track is index 1, while the refill gets 2, the index of the
            // third row.
            const auto clipUid = clip->getUid();
            const auto track = mediantsTrack (processor, row - 1);
            sections->fillMediantsRow (row, chord);

            if (track != nullptr)
            {
                const auto uids = track->getClipUids();
                // Here the state's column is the cascade row and its row is the clip's position in
                // it: the third clip of the first cascade row is stored as column 0, row 2.
                if (const auto found = std::find (uids.begin(), uids.end(), clipUid); found != uids.end())
                    processor.getCreate().setMediantsSelectedRow (row - 1, (int) std::distance (uids.begin(), found));
            }
        }
    }

    collectionRow->scrollToEnd();
}

void MediantsComponent::mediantsSelectedRowChanged (int column, int row)
{
    // Rejects a column that would index outside the array.
    if (column < 0 || column >= State::Create::numMediantsColumns)
        return;
    chosenRows[(size_t) column] = row;
    repaint();
}

juce::Rectangle<int> MediantsComponent::getTickBounds (int column, int row) const
{
    // Column steps down the cascade and row steps along it, against what the names suggest. Column
    // 1, row 2 without offset gives x 546 and y 183, so the 16 pixel tick crosses the line at 191.
    return {386 + 80 * row, 99 + 84 * column + topOffset, 1, 16};
}

void MediantsComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int off = topOffset;
    g.fillAll (Style::Colours::panelBackground);

    g.setColour (Style::Colours::blackAt (0.4f));
    for (const int y : {107, 191, 275, 359})
        g.fillRect (0, y + off, w, 1);

    g.setColour (Style::Colours::whiteAt (0.05f));
    for (const int y : {108, 192, 276})
        g.fillRect (0, y + off, w, 1);

    // Read from the Create state, so the ticks survive a rebuild of the tool.
    g.setColour (Style::Colours::valueText);
    for (int column = 0; column < State::Create::numMediantsColumns; ++column)
        if (const int row = processor.getCreate().getMediantsSelectedRow (column); row != -1)
            g.fillRect (getTickBounds (column, row));
}

void MediantsComponent::resized()
{
    const int t = topOffset;
    mainScaleCaption.setBounds (261, 51 + t, 83, 29);
    lastPlayedCaption.setBounds (213, 387 + t, 131, 29);

    for (int k = 0; k < numCascadeRows; ++k)
    {
        cascadeRows[(size_t) k]->setBounds (346, 40 + 84 * k + t, 647, 60);
        bindToggles[(size_t) k]->setBounds (1000, 44 + 84 * k + t, 44, 44);
    }

    // Continues the grid of the cascade: 40 + 84 * 4 = 376. A change of the row spacing must be
    // carried over here, to the lines in paint and to getTickBounds.
    collectionRow->setBounds (346, 376 + t, 647, 60);
    clearButton.setBounds (1014, 399 + t, 20, 20);
    clearCaption.setBounds (1028, 394 + t, 68, 29);
}

} // namespace Quorel::UI::Layout
