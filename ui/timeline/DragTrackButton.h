#pragma once

#include "sequencer/model/Clip.h"
#include "ui/widgets/IconToggle.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <set>

namespace Quorel::UI::Base
{
class TrackComponent;
}

namespace Quorel::UI::Components
{

/** The drag handle of a lane: dragging it drags every clip of the lane as one external drag,
    which a lane turns into a clip of the current recording. Message thread. */
class DragTrackButton : public IconToggle
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    explicit DragTrackButton (Base::TrackComponent* lane);

    /** Starts the drag of the clips; replaceable, since a drag needs a real mouse. */
    std::function<void (const ClipPtr& anchor, const std::set<ClipPtr>& clips, const juce::ScaledImage& image)>
        startDrag;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    Base::TrackComponent* lane;
    juce::Image dragImage;
};

} // namespace Quorel::UI::Components
