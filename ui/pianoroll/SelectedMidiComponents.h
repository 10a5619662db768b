/*
 * Declares a view that follows two sources: a clip selection, and the track kept in the track
 * member. Selection changes arrive through onSelectionChanged; changes to single clips arrive
 * through the four track callbacks, which name the clip by its uid. The grids are owned here, and
 * callers get references or plain pointers to them. Each of the two registrations sits in an
 * optional, so either can be absent while the component lives.
 */
#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/pianoroll/MIDINotesComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Layout
{
class MIDIKeysComponent;

/** The piano roll's canvas: one note grid per selected clip of one track, each over its clip's
    span on the track. Grids are kept, hidden, when fewer clips are shown. Message thread. */
class SelectedMidiComponents : public juce::Component,
                               public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                               public Core::Sequencer::Track::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;

    SelectedMidiComponents (Plugin::PluginAudioProcessor& processor, ClipSelection* clipSelection,
                            Utility::ITimeline& timeline, MIDINotesComponent::NoteSelection* noteSelection,
                            MIDIKeysComponent& keys);
    ~SelectedMidiComponents() override;

    void refresh();
    void setEditTool (int tool);
    int getEditTool() const noexcept { return editTool; }
    /** The content end of the shown clips' track in whole ticks, at least 0. */
    double getContentEnd() const;

    // Hands out the owning list by reference, hidden grids included; use getVisibleGrids for the
    // shown ones.
    const std::vector<std::unique_ptr<MIDINotesComponent>>& getGrids() const noexcept { return grids; }
    // The pointers do not own their grids, so none may be kept longer than its entry in grids.
    std::vector<MIDINotesComponent*> getVisibleGrids() const;
    // Empty until a track is set. Copy the pointer to keep the track alive, since the reference
    // follows later changes of the member.
    const std::shared_ptr<Core::Sequencer::Track>& getTrack() const noexcept { return track; }

    void onSelectionChanged (const ClipPtr&, bool) override;

    void onClipAttached (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipMoved (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipResized (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipContentOffsetChanged (Core::Sequencer::Track&, unsigned int clipUid) override;

    void resized() override;
    // JUCE calls this after the children have painted, so what it draws lies over the grids.
    void paintOverChildren (juce::Graphics&) override;

private:
    MIDINotesComponent* findGrid (unsigned int clipUid) const;
    void clipChanged (unsigned int clipUid, bool rebuild);

    Plugin::PluginAudioProcessor& processor;
    ClipSelection* clipSelection;
    Utility::ITimeline& timeline;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipSelectionRegistration;
    MIDINotesComponent::NoteSelection* noteSelection;
    MIDIKeysComponent& keys;
    std::vector<std::unique_ptr<MIDINotesComponent>> grids;
    int editTool = 0;
    unsigned int currentTrackUid = 0;
    // Declared before its registration: members are destroyed in reverse order, so the
    // registration goes while this pointer still holds the track.
    std::shared_ptr<Core::Sequencer::Track> track;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
        trackRegistration;
};
} // namespace Quorel::UI::Layout
