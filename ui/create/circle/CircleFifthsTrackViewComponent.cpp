/*
 * Shows the master track of one circle-of-fifths arrangement as a lane of clips and paints the
 * slots behind them. The arrangement is looked up by kind at construction and held weakly, so the
 * lane does not keep it alive and paints nothing once its track is gone.
 */
#include "ui/create/circle/CircleFifthsTrackViewComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

// Static because it runs while the base class is being initialised, before this object's own
// members exist.
std::shared_ptr<Core::Sequencer::Track>
CircleFifthsTrackViewComponent::masterTrackOf (Plugin::PluginAudioProcessor& processor, int kind)
{
    if (const auto manager = processor.getCreateArrangementManager())
        if (const auto arrangement = manager->getCircleOfFifthsArrangement (kind).lock())
            return arrangement->getMasterTrack();
    return {};
}

CircleFifthsTrackViewComponent::CircleFifthsTrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                                int kindToShow, ClipSelection* selection) :
    TrackViewComponent (processorToUse, masterTrackOf (processorToUse, kindToShow), selection, 0.0f, true),
    processor (processorToUse), kind (kindToShow)
{
    if (const auto manager = processor.getCreateArrangementManager())
        arrangement = manager->getCircleOfFifthsArrangement (kind);
    if (const auto shown = arrangement.lock())
        track = shown->getMasterTrack();
    getTrackComponent()->setClipSetFrozen (true);
}

void CircleFifthsTrackViewComponent::paint (juce::Graphics& g)
{
    const auto shownTrack = track.lock();
    const auto manager = processor.getCreateArrangementManager();
    if (shownTrack == nullptr || manager == nullptr)
        return;
    // Paints only while every arrangement of the section exists, not just the one shown here.
    for (int k = 0; k < State::CreateArrangementManager::numCircleOfFifths; ++k)
        if (manager->getCircleOfFifthsArrangement (k).expired())
            return;

    const auto bounds = getLocalBounds().toFloat();
    const float step = ticksToX (getTicksPerStep());
    if (bounds.getWidth() > 0.0f && step > 0.0f)
    {
        g.setColour (Style::Colours::whiteAt (0.05f));
        // Each slot leaves a 1 pixel margin on both sides: a step of 100 puts slots at x = 1 and
        // 101, each 98 wide. Steps under 2 pixels are clamped to zero width.
        for (int k = 0; k < numSlots && (float) k * step < bounds.getWidth(); ++k)
            g.fillRoundedRectangle ((float) k * step + 1.0f, bounds.getY() + 1.0f, juce::jmax (step - 2.0f, 0.0f),
                                    50.0f, 4.0f);
    }

    if (kind == suggestionsKind && shownTrack->getClipUids().empty())
    {
        g.setColour (Style::Colours::whiteAt (0.45f));
        g.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
        g.drawText ("Select notes on keyboard", bounds, juce::Justification::centred, true);
    }
}

} // namespace Quorel::UI::Components
