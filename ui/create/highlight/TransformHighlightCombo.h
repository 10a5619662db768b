#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/create/highlight/HighlightCombo.h"
#include "ui/popups/PopUpComponent.h"

#include <functional>
#include <memory>
#include <optional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/**
    The highlight combo of one arrangement's motion: it names the first named motion transform on
    the master track's clips, steps the motion through the motion pop-up with arrows that show only
    while the mouse is over it, and gives every clip later placed on the master track the motion the
    pop-up last created for it. Message thread.
*/
class TransformHighlightCombo : public HighlightCombo,
                                public Core::Sequencer::Arrangement::Observer,
                                public Core::Sequencer::Track::Observer,
                                public Core::Sequencer::NoteSequence::Observer
{
public:
    /** Steps the motion pop-up's list (forwards or backwards) for the request; set by whoever owns
        the pop-ups. */
    using MotionStepper = std::function<void (PopUpComponent::Request request, bool forwards)>;

    static constexpr const char* defaultText = "Motion";

    TransformHighlightCombo (Plugin::PluginAudioProcessor& processor,
                             std::weak_ptr<Core::Sequencer::Arrangement> arrangement);
    ~TransformHighlightCombo() override;

    /** The motion transform the next placed clips get; 0 for none. */
    void setTransformUid (unsigned int uid) noexcept { transformUid = uid; }
    unsigned int getTransformUid() const noexcept { return transformUid; }

    /** Shows the name of the first named motion on the master track; keeps the text without one. */
    void refreshMotionName();

    /** Asks the motion pop-up for the neighbouring motion; nothing while the master track is empty. */
    void stepMotion (bool forwards);

    bool isHovered() const noexcept { return hovered; }

    MotionStepper stepMotionInPopUp;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void onClipAttached (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipDetached (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onTransformsChanged (Core::Sequencer::NoteSequence&) override;
    void onArrangementChanged (Core::Sequencer::Arrangement&) override;
    void onArrangementObjectReleased (Core::Sequencer::Arrangement&, std::shared_ptr<void>) override;

private:
    bool isArrowEvent (const juce::MouseEvent&) const;

    Plugin::PluginAudioProcessor& processor;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Arrangement::Observer, Core::Sequencer::Arrangement>>
        arrangementObserver;
    std::weak_ptr<Core::Sequencer::Arrangement> arrangement;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
        trackObserver;
    std::optional<
        Core::Sequencer::ScopedObserver<Core::Sequencer::NoteSequence::Observer, Core::Sequencer::NoteSequence>>
        noteSequenceObserver;
    unsigned int transformUid = 0;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformHighlightCombo)
};

} // namespace Quorel::UI::Components
