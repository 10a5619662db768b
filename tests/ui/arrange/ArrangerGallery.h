#pragma once

#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Testing
{

/** The arranger of a small session: three scenes (the second selected), the master track with a
    chord a bar and two user tracks with clips, a looped area and the playhead inside it. For
    looking at, for comparing renderings and for the benchmarks, which can fill it further. */
class ArrangerGallery
{
public:
    static constexpr int width = 1290;
    static constexpr int height = 400;

    ArrangerGallery();
    ~ArrangerGallery();

    /** Adds user tracks until there are the given number, and gives each track that many clips. */
    void fill (int numTracks, int clipsPerTrack);

    /** Adds chords after the master track's until its state is over the live-sync frame limit, then
        leads live sync from the master header's menu, and waits until the header says the track is
        too large to share. */
    void leadWithATrackTooLargeToShare();

    Layout::ArrangerTrackViewComponent& getView() noexcept { return *view; }
    Plugin::PluginAudioProcessor& getProcessor() noexcept { return *preview.processor; }
    juce::Image renderImage();

private:
    void buildView();
    /** Attaches with the context: told to the observers by default. */
    void addClip (Core::Sequencer::Track& track, double start, std::initializer_list<int> keys, bool chord,
                  const Core::Sequencer::ActionContext& attach = Core::Sequencer::ActionContext::notifyOnly());

    PreviewProcessor preview;
    Utility::SelectedItem<std::shared_ptr<Core::Sequencer::Track>> selectedTrack;
    Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Scene>> selectedScenes;
    std::unique_ptr<Layout::ArrangerTrackViewComponent> view;
};

} // namespace Quorel::UI::Testing
