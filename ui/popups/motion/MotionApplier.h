#pragma once

#include "processor/PluginAudioProcessor.h"
#include "sequencer/document/SerializedData.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/motion/MotionSelection.h"

#include <optional>
#include <vector>

namespace Quorel::Core::Sequencer
{
class NoteSequence;
class Track;
class Transform;
} // namespace Quorel::Core::Sequencer

namespace Quorel::UI::Layout
{

/** Applies a motion chosen in the motion browser to the target a request names (its clips, a whole
    track, a new motion track of the main arrangement, or the project's global motion), as one undo
    step named "Track::Add Motion Track". Message thread. */
class MotionApplier
{
public:
    static constexpr const char* transactionName = "Track::Add Motion Track";

    enum class Mode
    {
        global,
        clips,
        track,
        newTrack
    };

    /** What an application did. */
    struct Result
    {
        /** False when the choice ended at once and the pop-up stays open. */
        bool finished = true;
        Mode mode = Mode::global;
        /** The transform made last, 0 for none. */
        unsigned int lastCreatedTransform = 0;
        /** The motion's name, empty for chord follow and user track. */
        juce::String motionName;
        /** The track that was created in new-track mode, 0 for none. */
        unsigned int newTrackUid = 0;
    };

    explicit MotionApplier (Plugin::PluginAudioProcessor& processor);

    Result apply (const Components::PopUpComponent::Request& request, bool newTrack, bool hasClips,
                  const SelectionPath& path, const std::optional<PreviewEntry>& entry);

    /** The name of a new motion track for a path; "Track" when the path names no place. */
    juce::String getMotionTrackName (const SelectionPath& path) const;

private:
    struct Motion;
    using TransformPtr = std::shared_ptr<Core::Sequencer::Transform>;

    std::optional<Motion> resolve (const SelectionPath& path, const std::optional<PreviewEntry>& entry,
                                   bool& endsAtOnce) const;
    unsigned int createTransform (const Motion& motion, bool serialize) const;
    TransformPtr findGlobal (const Motion& motion) const;
    void configure (Core::Sequencer::Transform& transform, const Motion& motion) const;
    void applyGlobal (const Motion& motion, Result& result) const;
    unsigned int applyToNoteSequence (Core::Sequencer::NoteSequence& sequence, const Motion& motion,
                                      bool serialize) const;
    void detachMotions (Core::Sequencer::NoteSequence& sequence, unsigned int keptUid, bool globalsToo) const;
    void lowerOctave (Core::Sequencer::NoteSequence& sequence) const;
    std::optional<Core::Sequencer::SerializedData> makeFactoryDocument (const Motion& motion, bool serialize) const;
    void setFactoryDocument (Core::Sequencer::Track& track, std::optional<Core::Sequencer::SerializedData> document);
    void applyToTrack (Core::Sequencer::Track& track, const Motion& motion, bool serialize, Result& result) const;
    void populateMotionTrack (Core::Sequencer::Track& track, const Motion& motion, bool serialize,
                              Result& result) const;

    Plugin::PluginAudioProcessor& processor;
};

} // namespace Quorel::UI::Layout
