#pragma once

#include "ui/timeline/TrackViewComponent.h"
#include "ui/timeline/WheelAccumulator.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The lane view of the main-track panel: the master track's clips, a box after the last clip
    that opens the chord-suggestion pop-up, the hint "Drag Chord Here" on an empty track, and
    Ctrl + wheel zoom between 0.4 and 2.5. Message thread. */
class MainTrackViewComponent : public Base::TrackViewComponent
{
public:
    static constexpr float minimumZoom = 0.4f;
    static constexpr float maximumZoom = 2.5f;
    static constexpr int suggestPopUpKind = 10;

    MainTrackViewComponent (Plugin::PluginAudioProcessor& processor,
                            const std::shared_ptr<Core::Sequencer::Track>& track, ClipSelection* selectedClips);
    ~MainTrackViewComponent() override;

    /** The zoom or layout changed. */
    std::function<void()> onLayoutChanged;
    /** Asks the editor for a pop-up of that kind; the panel's owner wires it. */
    std::function<void (int kind)> showPopUp;

    /** The box after the content, in the lane's coordinates. */
    juce::Rectangle<float> getDropBox() const noexcept { return dropBox; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void refreshLayout() override;
    void onLoopPointsChanged (::Quorel::Playback::Transport::LoopRange) override { repaint(); }
    void onLoopingChanged (bool) override { repaint(); }

private:
    bool isOnMainArrangement();
    /** The box in this view's coordinates, as drawn. */
    juce::Rectangle<float> getShownBox();

    juce::Image addImage, hintImage;
    juce::Rectangle<float> dropBox;
    Utility::WheelAccumulator wheelAccumulator;
};

} // namespace Quorel::UI::Components
