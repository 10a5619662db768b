/*
 * Shows the name of the motion attached to an arrangement's master track and lets the arrows step
 * to another one. Changes to the arrangement, the track or the observed note sequence come in
 * through observers, and most of them end in refreshMotionName(), which reads the name afresh from
 * the model. Stepping is handed to the stepMotionInPopUp callback. The arrangement is held weakly,
 * so each use locks it first and gives up if it is gone.
 */
#include "ui/create/highlight/TransformHighlightCombo.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "transforms/motion/MotionTransform.h"

namespace Quorel::UI::Components
{
using Core::Sequencer::ActionContext;
using Core::Sequencer::MotionTransform;

TransformHighlightCombo::TransformHighlightCombo (Plugin::PluginAudioProcessor& processorToUse,
                                                  std::weak_ptr<Core::Sequencer::Arrangement> arrangementToShow) :
    HighlightCombo (false, true),
    processor (processorToUse), arrangement (std::move (arrangementToShow))
{
    if (const auto shown = arrangement.lock())
    {
        arrangementObserver.emplace (this, shown.get());
        // Set before the refresh, which leaves the text alone when it finds no named motion.
        setText (defaultText);
        refreshMotionName();

        if (const auto master = shown->getMasterTrack())
        {
            trackObserver.emplace (this, master.get());

            // Only the first clip's sequence is observed, and only if it exists at construction.
            if (const auto uids = master->getClipUids(); !uids.empty())
                if (const auto clip = shown->getClip (uids.front()))
                    if (auto* sequence = clip->getNoteSequence())
                        noteSequenceObserver.emplace (this, sequence);
        }

        onPrevious = [this] { stepMotion (false); };
        onNext = [this] { stepMotion (true); };
    }

    setRepaintsOnMouseActivity (true);
    previousButton.setVisible (false);
    nextButton.setVisible (false);
}

TransformHighlightCombo::~TransformHighlightCombo()
{
    // Observation ends here, in reverse order of its start, while the label and the other members
    // that the callbacks use still exist.
    noteSequenceObserver.reset();
    trackObserver.reset();
    arrangementObserver.reset();
}

void TransformHighlightCombo::refreshMotionName()
{
    const auto shown = arrangement.lock();
    const auto master = shown != nullptr ? shown->getMasterTrack() : nullptr;

    if (master == nullptr)
        return;

    const auto& project = shown->getProject();

    // The first motion with a non-empty name wins, in clip order and then in attachment order.
    // Clips without a note sequence, transforms of other kinds and unnamed motions are passed
    // over.
    for (const auto uid : master->getClipUids())
    {
        const auto clip = shown->getClip (uid);
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        if (sequence == nullptr)
            continue;

        for (const auto attachedUid : sequence->getAttachedTransformUids())
        {
            const auto motion = std::dynamic_pointer_cast<MotionTransform> (project.getTransform (attachedUid).lock());

            if (motion == nullptr)
                continue;

            if (const auto name = motion->getPatternName(); !name.empty())
            {
                setText (name);
                return;
            }
        }
    }
}

void TransformHighlightCombo::stepMotion (bool forwards)
{
    const auto shown = arrangement.lock();
    const auto master = shown != nullptr ? shown->getMasterTrack() : nullptr;

    // There is nothing to step without a clip on the master track or a callback to do the work.
    if (master == nullptr || master->getClipUids().empty() || !stepMotionInPopUp)
        return;

    PopUpComponent::Request request;
    request.trackUid = (int) master->getUid();
    request.arrangementUid = (int) shown->getUid();
    request.highlightCombo = this;
    request.firstExtra = 0;
    request.secondExtra = -1;
    request.firstFlag = false;
    request.trackMode = true;
    stepMotionInPopUp (std::move (request), forwards);
}

bool TransformHighlightCombo::isArrowEvent (const juce::MouseEvent& event) const
{
    return event.eventComponent == &previousButton || event.eventComponent == &nextButton;
}

void TransformHighlightCombo::mouseEnter (const juce::MouseEvent& event)
{
    if (isArrowEvent (event))
        return;

    // The flag keeps repeated enter events from laying the label out again while the arrows are
    // already shown.
    if (!hovered)
    {
        previousButton.setVisible (true);
        nextButton.setVisible (true);
        label.setBounds (12, 0, std::max (getWidth() - 54, 0), std::max (getHeight() - 3, 0));
        hovered = true;
    }

    repaint();
}

void TransformHighlightCombo::mouseExit (const juce::MouseEvent& event)
{
    // The event may come from a child, so its position is converted to this combo's coordinates
    // before the bounds test.
    const auto position = event.getEventRelativeTo (this).position;

    // Moving onto an arrow keeps them shown.
    if (getLocalBounds().toFloat().contains (position))
        return;

    previousButton.setVisible (false);
    nextButton.setVisible (false);
    label.setBounds (12, 0, std::max (getWidth() - 12, 0), std::max (getHeight() - 3, 0));
    hovered = false;
    repaint();
}

void TransformHighlightCombo::onClipAttached (Core::Sequencer::Track& track, unsigned int clipUid)
{
    const auto shown = arrangement.lock();

    // A transformUid of 0 means there is no motion to carry over to the new clip.
    if (transformUid == 0 || shown == nullptr || track.getClipUids().empty())
        return;

    const auto clip = shown->getClip (clipUid);
    auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

    if (sequence == nullptr)
        return;

    const auto& project = shown->getProject();

    // A motion that is gone would leave a dangling uid on the clip.
    if (project.getTransform (transformUid).expired())
        return;

    // A copy of the list, so detaching below does not disturb the loop.
    const auto attached = sequence->getAttachedTransformUids();

    // Leaves the clip with one motion and its other transforms untouched: with motion 4 and a
    // different transform 7 attached and transformUid 9, 4 is detached, 7 stays and 9 is added.
    for (const auto uid : attached)
        if (std::dynamic_pointer_cast<MotionTransform> (project.getTransform (uid).lock()) != nullptr)
            sequence->detachTransform (uid, {});

    sequence->attachTransform (transformUid, {});
}

void TransformHighlightCombo::onClipDetached (Core::Sequencer::Track& track, unsigned int)
{
    // The motion is forgotten only when the last clip goes, so replacing one clip of several keeps
    // it.
    if (!track.getClipUids().empty())
        return;

    transformUid = 0;
    // The default has to be written here, since a refresh on an empty track would leave the old
    // name standing.
    setText (defaultText);
    refreshMotionName();
}

void TransformHighlightCombo::onTransformsChanged (Core::Sequencer::NoteSequence&) { refreshMotionName(); }

void TransformHighlightCombo::onArrangementChanged (Core::Sequencer::Arrangement&) { refreshMotionName(); }

void TransformHighlightCombo::onArrangementObjectReleased (Core::Sequencer::Arrangement&, std::shared_ptr<void> object)
{
    if (object != nullptr)
        refreshMotionName();
}

} // namespace Quorel::UI::Components
