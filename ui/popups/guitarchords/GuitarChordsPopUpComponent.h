#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/Browse.h"
#include "ui/instrument/GuitarChordComponent.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::UI::Layout
{

/** "Chord Charts": a guitar chord chart for every chord clip of the main track, in playing order,
    in a row that scrolls horizontally. It follows the main track and remembers, per clip, the
    position the user picked until the Browse page's scale changes. Message thread. */
class GuitarChordsPopUpComponent : public Components::PopUpComponent,
                                   public Core::Sequencer::Track::Observer,
                                   public Core::Sequencer::Arrangement::Observer,
                                   public State::Browse::Listener
{
public:
    static constexpr int chartWidth = 82;
    static constexpr int chartHeight = 151;
    static constexpr int chartPitch = 90;

    explicit GuitarChordsPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~GuitarChordsPopUpComponent() override;

    /** Builds the charts again from the main track; forgetPositions also drops the chosen positions. */
    void rebuild (bool forgetPositions);

    const std::vector<std::unique_ptr<Components::GuitarChordComponent>>& getCharts() const noexcept
    {
        return chordComponents;
    }
    /** The position chosen for a clip's chart, or -1. */
    int getChosenPosition (unsigned int clipUid) const;
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }

    void visibilityChanged() override;
    void resized() override;

private:
    using Track = Core::Sequencer::Track;
    using Arrangement = Core::Sequencer::Arrangement;

    void observeMainTrack();
    void layOutCharts();

    void onClipAttached (Track&, unsigned int) override { rebuild (false); }
    void onClipDetached (Track&, unsigned int) override { rebuild (false); }
    void onClipAdded (Arrangement&, unsigned int) override { rebuild (false); }
    void onTrackAdded (Arrangement&, unsigned int) override { rebuild (false); }
    void onArrangementDeserialized (Arrangement&) override { rebuild (false); }
    void onClipRemoved (Arrangement&, std::shared_ptr<Core::Sequencer::Clip> clip) override;
    void onTrackDeleted (Arrangement&, std::shared_ptr<Track> track) override;
    void selectedScaleChanged (State::Browse::ScalePtr) override { rebuild (true); }

    Components::ViewportWithScrollbar viewport {false, true, {}};
    juce::Component content;
    std::vector<std::unique_ptr<Components::GuitarChordComponent>> chordComponents;
    std::map<unsigned int, int> positionByClip;
    std::optional<Core::Sequencer::ScopedObserver<GuitarChordsPopUpComponent, Track>> trackObserver;
    std::optional<Core::Sequencer::ScopedObserver<GuitarChordsPopUpComponent, Arrangement>> arrangementObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarChordsPopUpComponent)
};

} // namespace Quorel::UI::Layout
