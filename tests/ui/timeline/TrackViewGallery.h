#pragma once

#include "ui/timeline/PlayheadComponent.h"
#include "ui/timeline/TrackViewComponent.h"
#include "ui/timeline/TrackViewTimeline.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Testing
{

/** A single-track view of the main master track as the main-track panel shows it: eight chord
    clips, the bar ruler above them with a looped area, and the playhead inside the loop. For
    looking at, for comparing renderings and for the scrolling benchmark. */
class TrackViewGallery : public juce::Component
{
public:
    TrackViewGallery();
    ~TrackViewGallery() override;

    static constexpr int width = 1290;
    static constexpr int rulerHeight = 30;
    static constexpr int viewHeight = 60;
    static constexpr int numChords = 8;

    /** Appends further one-bar chords until the track holds the given number of clips. */
    void fillTrack (int numClips);

    Base::TrackViewComponent& getView() noexcept { return *view; }
    juce::Image renderImage();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void addChord (std::initializer_list<int> keys);

    PreviewProcessor preview;
    std::unique_ptr<Base::TrackViewComponent> view;
    std::unique_ptr<Components::TrackViewTimeline> ruler;
    std::unique_ptr<Components::PlayheadComponent> playhead;
    double nextStart = 0.0;
};

} // namespace Quorel::UI::Testing
