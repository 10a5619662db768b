/*
 * Declares the piano-roll editor, whose parts share one time mapping and one view position led by
 * the notes viewport. The layout turns the zoom factors into sizes for ruler, keys and canvas, and
 * the timer turns the transport position into playhead bounds. Members are destroyed in reverse
 * order, so each viewport goes before the content it shows. The clip selection may be null;
 * selection changes then do not reach the editor and playback does not scroll it.
 */
#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/pianoroll/MIDIKeysComponent.h"
#include "ui/pianoroll/MIDITimelineComponent.h"
#include "ui/pianoroll/SelectedMidiComponents.h"
#include "ui/timeline/ITimeline.h"
#include "ui/timeline/PlayheadComponent.h"
#include "ui/timeline/WheelAccumulator.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{
/** The piano-roll editor: a bar ruler, a keys column and the canvas of note grids in three
    viewports kept in step, with the editor's own time mapping, horizontal and vertical zoom and a
    playhead that follows playback. Message thread. */
class MIDIEditorComponent : public juce::Component,
                            public Utility::ITimeline,
                            public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                            private juce::Timer
{
public:
    using ClipSelection = SelectedMidiComponents::ClipSelection;
    using NoteSelection = MIDINotesComponent::NoteSelection;

    static constexpr int rulerHeight = 17;
    static constexpr int keysWidth = 36;
    // Height of keys and canvas at vertical zoom 1; the zoom multiplies it.
    static constexpr float unzoomedContentHeight = 865.0f;
    static constexpr float defaultVerticalZoom = 1.3f;

    MIDIEditorComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* clipSelection,
                         NoteSelection* noteSelection);
    ~MIDIEditorComponent() override;

    void setEditTool (int tool);

    // ITimeline
    double getLengthInTicks() override;
    void timelineChanged (bool) override;
    void refreshLayout() override;

    void onSelectionChanged (const std::shared_ptr<Core::Sequencer::Clip>&, bool) override;
    /** Fits the span of the shown clips to the view and centres their notes vertically. */
    void zoomToSelection();

    // The proportion is the share of the content that should be visible, so a smaller value zooms
    // in. With keepFarEdge the right or bottom edge of the view holds its place, else the left or
    // top one.
    void handleZoomRequest (float proportion, bool keepFarEdge, bool horizontal);
    void handleZoomReset (bool vertical);

    float getVerticalZoom() const noexcept { return verticalZoom; }
    SelectedMidiComponents& getCanvas() noexcept { return canvas; }
    MIDIKeysComponent& getKeys() noexcept { return keys; }
    MIDITimelineComponent& getRuler() noexcept { return ruler; }
    Components::PlayheadComponent& getPlayhead() noexcept { return playhead; }
    Components::ViewportWithScrollbar& getNotesViewport() noexcept { return notesViewport; }
    Components::ViewportWithScrollbar& getRulerViewport() noexcept { return rulerViewport; }
    Components::ViewportWithScrollbar& getKeysViewport() noexcept { return keysViewport; }

    void visibilityChanged() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;
    void timerCallback() override;

private:
    // In editor coordinates, and empty while there is no content or layout to place it on.
    juce::Rectangle<int> getPlayheadBounds (double positionInQuarters);
    bool isInsideNotesView (const juce::Rectangle<int>& playheadBounds) const;

    Plugin::PluginAudioProcessor& processor;
    MIDITimelineComponent ruler;
    Components::ViewportWithScrollbar rulerViewport {false, true};
    Components::PlayheadComponent playhead;
    /** -1 until the first tick, so a transport parked anywhere is placed. */
    double lastPlayheadPosition = -1.0;
    // The play state at the previous tick, which tells a fresh start from playback that goes on.
    bool wasPlaying = false;
    // The last loop end that caused a layout, so that the same value does not cause one on each
    // tick.
    double lastLoopEnd = 0.0;
    // Set by resized; while it is 0 no playhead is placed.
    int contentWidth = 0;
    // Must stay declared before the canvas, whose constructor takes a reference to it.
    MIDIKeysComponent keys;
    Components::ViewportWithScrollbar keysViewport {true, false};
    SelectedMidiComponents canvas;
    Components::ViewportWithScrollbar notesViewport {true, true};
    ClipSelection* clipSelection;
    // Empty without a clip selection. Declared after the canvas, so the observer is gone before
    // the canvas is destroyed.
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipSelectionRegistration;
    float verticalZoom = defaultVerticalZoom;
    Utility::WheelAccumulator wheelAccumulator;
    bool refreshingLayout = false;
};
} // namespace Quorel::UI::Layout
