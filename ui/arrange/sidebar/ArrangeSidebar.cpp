/*
 * Turns the current clip selection into a column of combos, sliders, buttons and separators.
 * setSelectedClips stores the clips and calls rebuild, which retires the old rows, builds new ones
 * from the displayed transforms' parameters and then lays them out. One clip binds its controls
 * straight to its own parameters, while several clips share multi-attachments matched by position.
 * Observer callbacks lead back into rebuild when a change affects which rows are shown. Rows are
 * collected in entries, whose order is the order on screen, so appending, layout, height and
 * painting depend on that list.
 */
#include "ui/arrange/sidebar/ArrangeSidebar.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/GlobalParamSet.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/TransformOrder.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "transforms/modifiers/Inversion.h"
#include "transforms/motion/BassFollow.h"
#include "transforms/motion/Divisi.h"
#include "transforms/motion/MotionTransform.h"
#include "ui/arrange/SidebarCombo.h"
#include "ui/controls/TextSlider.h"
#include "ui/popups/PopUpManager.h"
#include "ui/popups/motion/MotionPopUpComponent.h"
#include "ui/shell/PluginEditor.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"
#include "ui/widgets/ScrollableLabel.h"

#include <algorithm>

namespace Quorel::UI::Layout
{
namespace Seq = Core::Sequencer;
using Names = Seq::Transform::TypeNames;
using Seq::Transforms::Modifiers::Inversion;
using Seq::Transforms::Modifiers::Timing;
using ParamType = Core::Parameters::ParamData::Type;

namespace
{
// addTransformControls treats these ids apart from the rest: it may skip them, hold them back or
// place them at once, depending on the global and detached state.
bool isTimingId (const juce::String& id)
{
    return id == Timing::densityKey || id == Timing::lengthKey || id == Timing::rotateResolutionKey
           || id == Timing::rotateIncrementKey;
}

bool isKind (const Seq::Transform& transform, std::string_view typeName) { return transform.getTypeName() == typeName; }

// Reads the stored property and falls back to false, so a clip without a sequence, or a sequence
// without the property, counts as no chord and turns off allChords for a multiple selection.
bool isChordSequence (const Seq::Clip& clip)
{
    const auto* sequence = clip.getNoteSequence();
    return sequence != nullptr && sequence->getProperties().get<bool> ("isChord", false);
}

bool isDetachedSequence (const Seq::NoteSequence& sequence)
{
    return sequence.getProperties().get<bool> ("detached", false);
}

// Keeps note order and duplicate keys. The result needs no sorting here because
// computeVoiceLeading sorts its own copies.
std::vector<std::uint8_t> keysOf (const std::vector<Seq::TransformedNote>& notes)
{
    std::vector<std::uint8_t> keys;
    keys.reserve (notes.size());

    for (const auto& note : notes)
        keys.push_back (note.key);

    return keys;
}
} // namespace

//==============================================================================
void ArrangeSidebar::Separator::paint (juce::Graphics& g) { g.fillAll (juce::Colours::white.withAlpha (0.07f)); }

//==============================================================================
ArrangeSidebar::ArrangeSidebar (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    // Keyed by parameter id. An id with no entry simply gets no tooltip from
    // createControlForAttachment, but "pattern" must stay: addMotionTypeSelector reads it with
    // at(), which throws when the key is missing.
    tooltips = {
        {"pattern", "Select a Motion pattern for selected clip(s)"},
        {"stepSize", "Select an Arpeggio timing resolution for the selected clip(s)"},
        {"noteDuration", "Select an Arpeggio note length for the selected clip(s)"},
        {"octaveRange", "Increase/decrease the pitch range of the selected clip(s)"},
        {"resolution", "Select an Expression resolution/speed for the selected clip(s)"},
        {"profile", " Select a Strum Sequence profile for the selected clip(s)"},
        {"phraseStyle", "Select an Expression play style for the selected clip(s)"},
        {"phraseMode", "Select an Expression play mode for the selected clip(s)"},
        {"melodyOctave", "Select an Expression octave for the selected clip(s)"},
        {"direction", "Select a Strummed Sequence direction for the selected clip(s)"},
        {"alternative", "Select a Strum Sequence variation for the selected clip(s)"},
        {"inversion", "Invert the notes of the selected clip(s) up/down"},
        {"transpose", " Transpose the notes of the selected clip(s) up or down"},
        {"range", " Transpose the notes of the selected clip(s) up or down"},
        {"density", "Increase/decrease note density of selected clip(s)"},
        {"timingDensity", "Increase/decrease note density of selected clip(s)"},
        {"timingLength", "Increase/decrease the note length of the selected clip(s)"},
        {"timingRotateResolution", "Increase/decrease the rotate resolution for the selected clip(s)"},
        {"timingRotateIncrement",
         "Rotate the notes of the selected clip(s) forwards or backwards in accordance with the Rotate Resolution"},
        {"mode", "Select a chord voicing preset for the selected clip(s)"},
    };
}

ArrangeSidebar::~ArrangeSidebar()
{
    // The observers were built with a pointer to this sidebar, so they go before the rest of it is
    // taken down. removeAllChildren only detaches the child components; the shared pointers in the
    // row lists still own them.
    noteSequenceObserver.reset();
    transformObservers.clear();
    removeAllChildren();
}

//==============================================================================
void ArrangeSidebar::setSelectedClips (const std::set<unsigned int>& clipUids)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* main = processor.getMainArrangement();
    clips.clear();
    noteSequenceObserver.reset();

    // With nothing selected, rebuild still runs: it clears the old rows, and onRebuilt tells the
    // owner that the column is now empty.
    if (clipUids.empty() || main == nullptr)
    {
        allChords = false;
        rebuild();
        return;
    }

    // Starts true because the loop for several clips narrows it with a logical and; one clip that
    // is no chord makes it false for good.
    allChords = true;

    if (clipUids.size() == 1)
    {
        const auto clip = main->getClip (*clipUids.begin());

        if (clip == nullptr)
        {
            rebuild();
            return;
        }

        clips.insert (clip);

        if (auto* sequence = clip->getNoteSequence())
        {
            allChords = sequence->isChord();
            // The sequence observer is created for a single selected clip only; its callbacks
            // refresh the rows when transforms are attached or removed, or the detached state
            // changes.
            noteSequenceObserver =
                std::make_unique<Seq::ScopedObserver<ArrangeSidebar, Seq::NoteSequence>> (this, sequence);
            observeTransforms (*sequence);
        }
        else
        {
            allChords = false;
        }
    }
    else
    {
        // Uids that no longer resolve to a clip are skipped, so clips can end up smaller than the
        // set passed in. rebuild chooses its branch by the clips found, not by the uids requested.
        for (const auto uid : clipUids)
            if (const auto clip = main->getClip (uid))
            {
                clips.insert (clip);
                allChords = allChords && isChordSequence (*clip);
            }
    }

    rebuild();
}

// Adds up fixed row heights instead of measuring components, so it is valid before layout. resized
// uses 18 pixels at the top, 40 per control row and 21 per separator; a change to those numbers
// has to be matched in the constants used here. An empty list needs no margins either, hence 0.
int ArrangeSidebar::getRequiredHeight() const
{
    if (entries.empty())
        return 0;

    int height = topMargin + bottomMargin;

    for (const auto& entry : entries)
        height += entry.isSeparator ? separatorRowHeight : controlRowHeight;

    return height;
}

//==============================================================================
bool ArrangeSidebar::isTransformHidden (const Seq::NoteSequence& sequence, std::uint32_t uid, bool followsBass,
                                        bool hasDivisi) const
{
    // The project hands out weak references, and a transform that is already gone counts as
    // hidden, so callers get no row for it.
    const auto transform = sequence.getProject().getTransform (uid).lock();

    if (transform == nullptr)
        return true;

    // Bass follow hides voicing and pitch but leaves inversion visible; divisi hides voicing,
    // pitch and inversion. A global voicing is hidden in either case.
    if (isKind (*transform, Names::voicing))
        return transform->isGlobal() || followsBass || hasDivisi;

    if (isKind (*transform, Names::master) || isKind (*transform, Names::humanize)
        || isKind (*transform, Names::velocity))
        return true;

    if (isKind (*transform, Names::pitch))
        return followsBass || hasDivisi;

    if (isKind (*transform, Names::inversion))
        return hasDivisi;

    return false;
}

std::vector<std::uint32_t> ArrangeSidebar::getDisplayedTransformUids (const Seq::NoteSequence& sequence) const
{
    // Both flags describe the sequence as a whole, so they are worked out once and passed to
    // isTransformHidden for each uid.
    const auto& attached = sequence.getAttachedTransformUids();
    const bool followsBass = sequence.getAttachedTransformOfType (typeid (Seq::BassFollow), false).lock() != nullptr;
    const bool hasDivisi = sequence.getAttachedTransformOfType (typeid (Seq::Divisi), false).lock() != nullptr;

    std::vector<std::uint32_t> uids;

    for (const auto uid : attached)
        if (!isTransformHidden (sequence, uid, followsBass, hasDivisi))
            uids.push_back (uid);

    // Order matters beyond looks: addMultiClipRows pairs transforms of different clips by
    // position, and addTransformControls places waiting timing rows when it reaches a voicing. The
    // stable sort keeps attachment order for transforms that compare equal.
    std::stable_sort (uids.begin(), uids.end(),
                      Seq::compareTransforms (sequence.getProject(), Seq::TransformOrder::getDisplayTransformOrder()));
    return uids;
}

//==============================================================================
void ArrangeSidebar::rebuild()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The old rows live on until the message loop is back: this may run inside one of their clicks.
    for (auto* rows : {&entries, &unplacedRows})
    {
        for (auto& row : *rows)
        {
            retiredRows.retire (std::move (row.component));

            if (row.label.has_value())
                retiredRows.retire (std::move (*row.label));
        }

        rows->clear();
    }

    // Comes after the rows were handed to retiredRows. This call only detaches children from the
    // parent; it does not delete them, so a button whose click led here stays alive.
    removeAllChildren();
    lastRowIsSeparator = false;

    // A false result from addMultiClipRows means the clips cannot share one set of rows; the early
    // return then skips layout, repaint and onRebuilt.
    if (clips.size() == 1)
        addSingleClipRows (**clips.begin());
    else if (clips.size() > 1 && !addMultiClipRows())
        return;

    resized();
    repaint();

    // The callback is optional, and calling an empty std::function would throw. It runs after
    // resized, so a listener that asks for the required height sees the new rows.
    if (onRebuilt)
        onRebuilt();
}

void ArrangeSidebar::addSingleClipRows (const Seq::Clip& clip)
{
    const auto* sequence = clip.getNoteSequence();

    if (sequence == nullptr)
        return;

    auto& project = sequence->getProject();
    std::vector<TransformRows> transforms;

    for (const auto uid : getDisplayedTransformUids (*sequence))
        if (auto transform = project.getTransform (uid).lock())
        {
            // The parameter list must be copied before the next line moves the transform pointer
            // away, since the moved-from pointer can no longer be dereferenced.
            AttachmentList attachments (transform->getParameters().begin(), transform->getParameters().end());
            transforms.push_back ({std::move (transform), std::move (attachments)});
        }

    addTransformControls (transforms, sequence->isDetached());

    // The reattach button needs three things: a detached sequence, an attached motion transform,
    // and a track that exists and is not itself detached.
    if (!sequence->isDetached() || sequence->getAttachedMotionTransform (true).lock() == nullptr)
        return;

    auto& arrangement = clip.getArrangement();
    const auto trackUid = arrangement.getTrackUidOfClip (clip.getUid());

    if (const auto track = arrangement.getTrack (trackUid); track != nullptr && !track->isDetached())
        addReattachRow (clip, trackUid);
}

// Builds one set of rows that edits several clips at once, and returns false if the clips do not
// line up. The first clip with a sequence defines the groups; later clips add their parameters to
// the group at the same position.
bool ArrangeSidebar::addMultiClipRows()
{
    if (allChords)
        addVoiceLeadingRow();

    // Both flags start true and clips without a sequence do not touch them. One detached and one
    // attached clip make both false, which is the mixed case refused below, because detached clips
    // show a different set of rows.
    bool noneDetached = true, allDetached = true;

    for (const auto& clip : clips)
        if (const auto* sequence = clip->getNoteSequence())
        {
            const bool detached = isDetachedSequence (*sequence);
            noneDetached = noneDetached && !detached;
            allDetached = allDetached && detached;
        }

    if (!noneDetached && !allDetached)
        return false;

    // Holds the uid of the first clip's transform, which later supplies the type and the global
    // flag for the row, and one multi-attachment for each of its parameters, in parameter order.
    struct Group
    {
        std::uint32_t transformUid;
        std::vector<std::shared_ptr<Core::Parameters::MultiDynamicAttachment>> attachments;
    };

    std::vector<Group> groups;
    // Cleared only at the end of a pass that got past the sequence check, so leading clips without
    // a sequence do not use up the role of defining the groups.
    bool firstClip = true;

    for (const auto& clip : clips)
    {
        const auto* sequence = clip->getNoteSequence();

        if (sequence == nullptr)
            continue;

        auto& project = sequence->getProject();
        size_t index = 0;

        for (const auto uid : getDisplayedTransformUids (*sequence))
        {
            const auto transform = project.getTransform (uid).lock();

            if (transform == nullptr)
            {
                ++index;
                continue;
            }

            // Skipped without advancing index, so bypassed transforms take no position. If one
            // clip has A, bypassed B and C, and another has just A and C, then C is at index 1 in
            // both and they still merge.
            if (transform->isBypassed())
                continue;

            if (firstClip)
                groups.push_back ({uid, {}});

            // Only the first clip creates groups. A later clip with more active transforms than
            // that has nothing to pair the extra one with, so the merge is given up.
            if (index >= groups.size())
                return false;

            auto& group = groups[index];
            const auto& attachments = transform->getParameters();

            // The loop below indexes group.attachments by parameter number; a transform with more
            // parameters than the group would run past its end, so differing counts end the merge.
            if (!firstClip && group.attachments.size() != attachments.size())
                return false;

            for (size_t i = 0; i < attachments.size(); ++i)
            {
                // The first clip creates the shared attachment and also adds its own parameter to
                // it; later clips only add theirs. Each one gets the processor's undo manager.
                if (firstClip)
                    group.attachments.push_back (
                        std::make_shared<Core::Parameters::MultiDynamicAttachment> (&processor.getUndoManager()));

                group.attachments[i]->addAttachment (attachments[i]);
            }

            ++index;
        }

        firstClip = false;
    }

    auto& project = *processor.getProject();
    std::vector<TransformRows> transforms;

    // Looks the transforms up again by the uids kept from the first clip and drops a group whose
    // transform has gone. The rows get the multi-attachments in place of the transform's own
    // parameters.
    for (const auto& group : groups)
        if (auto transform = project.getTransform (group.transformUid).lock())
            transforms.push_back (
                {std::move (transform), AttachmentList (group.attachments.begin(), group.attachments.end())});

    addTransformControls (transforms, allDetached);
    return true;
}

void ArrangeSidebar::addTransformControls (const std::vector<TransformRows>& transforms, bool detachedMode)
{
    lastRowIsSeparator = false;

    // The selector for the kind of motion appears only if the selected clips agree on a follow
    // mode; see getFollowMode for the cases that have none.
    if (const auto mode = getCommonFollowMode())
    {
        addMotionTypeSelector (*mode);
        appendSeparator();
    }

    // Timing rows found on the way wait here so that they can be placed together, directly above
    // the voicing rows.
    std::vector<ComponentAndLabel> pendingTimingRows;

    for (size_t t = 0; t < transforms.size(); ++t)
    {
        const auto& transform = *transforms[t].transform;

        // Tested before the bypass check below, so a bypassed voicing still marks the spot where
        // the waiting timing rows go, even though it adds no rows of its own.
        if (isKind (transform, Names::voicing) && !pendingTimingRows.empty())
        {
            appendSeparatorUnlessLast();

            for (auto& row : pendingTimingRows)
                append (std::move (row));

            pendingTimingRows.clear();
        }

        if (transform.isBypassed())
            continue;

        const bool isGlobal = transform.getProperties().get<bool> (Seq::Transform::globalKey, false);

        for (const auto& attachment : transforms[t].attachments)
        {
            const auto id = attachment->getParamData().id;

            // These two are states of the transform rather than settings with a row. Changing
            // either one triggers a rebuild through onTransformPropertyChanged.
            if (id == Seq::Transform::bypassKey || id == Seq::Transform::detachedClipKey)
                continue;

            if (isTimingId (id))
            {
                if (isGlobal)
                    continue;

                // Detached clips show just the length parameter, placed right where it occurs.
                // Otherwise the timing parameters are queued for the next voicing. Global
                // transforms got no timing rows at all, by the check above.
                if (detachedMode)
                {
                    if (id == Timing::lengthKey)
                        append (createControlForAttachment (attachment, isGlobal, transform));
                }
                else
                {
                    pendingTimingRows.push_back (createControlForAttachment (attachment, isGlobal, transform));
                }

                continue;
            }

            append (createControlForAttachment (attachment, isGlobal, transform));

            // Sets the selector row apart from the settings that follow it. Strumming transforms
            // use "profile" as their selector, the others "pattern".
            if (id == (isKind (transform, Names::strumming) ? "profile" : "pattern"))
                appendSeparatorUnlessLast();
        }

        // Octaves and inversion rows stay joined to the transform after them, and the last
        // transform gets no trailing separator.
        const bool keepsNextClose = isKind (transform, Names::octaves) || isKind (transform, Names::inversion);

        if (!keepsNextClose && t + 1 < transforms.size())
            appendSeparatorUnlessLast();
    }

    // Timing rows with no voicing rows to sit above are built but not placed.
    std::move (pendingTimingRows.begin(), pendingTimingRows.end(), std::back_inserter (unplacedRows));
}

// Choice parameters become a combo, the others a slider. The control and its label are made
// children of the sidebar here, but the row is only returned: the caller decides whether to append
// it now or queue it, and resized positions only rows that are in entries.
ArrangeSidebar::ComponentAndLabel
ArrangeSidebar::createControlForAttachment (const std::shared_ptr<IAttachment>& attachment, bool isGlobal,
                                            const Seq::Transform& transform)
{
    const auto& description = attachment->getParamData();
    const auto id = description.id;
    const auto tooltip = tooltips.find (id.toStdString());
    const bool hasTooltip = tooltip != tooltips.end();
    std::shared_ptr<juce::Component> control;
    bool isTextSlider = false;

    if (description.type == ParamType::Choice || description.type == ParamType::UuidChoice)
    {
        std::shared_ptr<Components::SidebarCombo> combo;

        // For a global transform these two ids are bound to the plugin-wide parameter, looked up
        // by its id in the global set, instead of the attachment passed in.
        if (isGlobal && (id == "stepSize" || id == "resolution"))
        {
            const auto index = id == "stepSize" ? ::Quorel::Parameters::GlobalParamSet::motionArpTiming
                                                : ::Quorel::Parameters::GlobalParamSet::motionExpressionTiming;
            combo = std::make_shared<Components::SidebarCombo> (processor, processor.getParameterManager(),
                                                                processor.getGlobalParamSet()->getParam (index).id);
        }
        else
        {
            combo = std::make_shared<Components::SidebarCombo> (processor, attachment);

            if (hasTooltip)
                combo->setTooltip (tooltip->second);

            if (id == "pattern" || id == "profile")
                createControlForPatternAttachment (isGlobal, combo);
        }

        control = combo;
    }
    else
    {
        auto slider = std::make_shared<Components::TextSlider> (attachment);
        isTextSlider = true;

        if (hasTooltip)
            slider->setTooltip (tooltip->second);

        // A double click restores the default. The handler holds the attachment weakly, so it does
        // not prolong its life and does nothing once it is gone; the default is copied because the
        // handler outlives the local reference it is read from.
        slider->onDoubleClick = [weak = std::weak_ptr<IAttachment> (attachment), value = description.defaultValue]
        {
            if (const auto target = weak.lock())
                target->setValueAsCompleteGesture (value);
        };

        // The upper end is the larger of the stored voice and the available voice count, so a
        // stored voice stays reachable when fewer voices are available. With voice 4 stored and 3
        // available, n is 4 if highestVoice permits: the range is 1 to 4 and the drag sensitivity
        // 200. The clamp keeps n at 1 or more.
        if (const auto* divisi = dynamic_cast<const Seq::Divisi*> (&transform); divisi != nullptr && id == "divisi")
        {
            const auto voices =
                std::max (divisi->getProperties().get<int> (Seq::Divisi::voiceKey, 1), divisi->getMaxVoiceCount());
            const auto n = juce::jlimit (1, Seq::Divisi::highestVoice, voices);
            slider->setRange (1.0, (double) n, 1.0);
            slider->setMouseDragSensitivity (n * 50);
        }

        control = slider;
    }

    addRowChild (*control, true);

    ComponentAndLabel row {control, std::nullopt, false};

    // Pattern and profile selectors go without a label, which makes resized give them the full
    // width of the strip.
    if (id != "pattern" && id != "profile")
    {
        auto label = std::make_shared<Components::ScrollableLabel> (description.name);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (Style::getInterMediumTypeface().withHeight (12.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.45f));
        addRowChild (*label, true);

        // Matched by display name, not id, and replaces a tooltip set from the map above. The
        // static_cast is valid only because isTextSlider is checked first; a combo can carry the
        // same name.
        if (description.name == "Octaves" && isTextSlider)
            static_cast<Components::TextSlider&> (*control).setTooltip (octavesTooltip);

        row.label = label;
    }

    return row;
}

// Wires the arrows and the combo itself to runPatternAction: -1 for the left arrow, 1 for the
// right, 0 for a click on the combo. With no clips there is nothing to act on and no handlers are
// set.
void ArrangeSidebar::createControlForPatternAttachment (bool isGlobal,
                                                        const std::shared_ptr<Components::SidebarCombo>& combo)
{
    combo->setIsPatternSelector (true);

    if (clips.empty())
        return;

    // Makes one click handler per step. The clip set is copied when the row is built, so a click
    // acts on the clips the row was made for, and the SafePointer turns null if the sidebar is
    // deleted first.
    const auto action =
        [safe = juce::Component::SafePointer<ArrangeSidebar> (this), isGlobal, targets = clips] (int step)
    {
        return [safe, isGlobal, targets, step]
        {
            if (safe != nullptr)
                safe->runPatternAction (step, isGlobal, targets);
        };
    };

    if (auto* left = combo->getLeftArrow())
        left->onClick = action (-1);

    if (auto* right = combo->getRightArrow())
        right->onClick = action (1);

    combo->onClick = action (0);
}

// Mode is the number from getFollowMode and indexes the names: 0 is "Chord Follow", 1 "Bass
// Follow", 2 "Divisi". The clamp keeps the index inside the array. The selector always acts on the
// clips, never globally, hence the false passed below.
void ArrangeSidebar::addMotionTypeSelector (int mode)
{
    static const char* const names[] = {"Chord Follow", "Bass Follow", "Divisi"};
    auto combo = std::make_shared<Components::SidebarCombo> (processor, names[juce::jlimit (0, 2, mode)]);
    combo->setTooltip (tooltips.at ("pattern"));
    createControlForPatternAttachment (false, combo);
    addRowChild (*combo, true);
    append ({combo, std::nullopt, false});
}

void ArrangeSidebar::addReattachRow (const Seq::Clip& clip, unsigned int trackUid)
{
    auto button = std::make_shared<juce::TextButton> (reattachText);
    button->setName (Style::StyleIds::sidebarTextButton);
    button->setTooltip (reattachTooltip);
    // Captures uids instead of the clip and looks it up again on click, so a clip that has since
    // been removed or moved off this track is left alone.
    button->onClick = [this, clipUid = clip.getUid(), trackUid, arrangementUid = clip.getArrangement().getUid()]
    {
        if (const auto found = processor.getProject()->getClip (arrangementUid, trackUid, clipUid))
            if (auto* sequence = found->getNoteSequence())
                sequence->setDetached (false, Seq::ActionContext {});
    };
    addRowChild (*button, true);
    append ({button, std::nullopt, false});
}

// Offered when allChords is set; applyVoiceLeading checks the clips again at click time.
void ArrangeSidebar::addVoiceLeadingRow()
{
    auto button = std::make_shared<juce::TextButton> (autoVoiceLeadingText);
    button->setName (Style::StyleIds::sidebarTextButton);
    button->onClick = [this] { applyVoiceLeading(); };
    addRowChild (*button, true);
    append ({button, std::nullopt, false});
}

//==============================================================================
void ArrangeSidebar::addRowChild (juce::Component& component, bool listenToMouse)
{
    addAndMakeVisible (component);

    // Listening includes nested children, which is how hovering over a label reaches mouseEnter
    // and mouseExit here. Separators pass false because they have nothing to react to.
    if (listenToMouse)
        component.addMouseListener (this, true);
}

void ArrangeSidebar::append (ComponentAndLabel row)
{
    // Noted for appendSeparatorUnlessLast, so rows should go into entries through this method;
    // pushing one directly would leave the flag out of date.
    lastRowIsSeparator = row.isSeparator;
    entries.push_back (std::move (row));
}

void ArrangeSidebar::appendSeparator()
{
    auto separator = std::make_shared<Separator>();
    addRowChild (*separator, false);
    append ({separator, std::nullopt, true});
}

// Prevents double lines. If a transform's last row is its pattern selector, a separator already
// follows it, and the one between transforms is then left out.
void ArrangeSidebar::appendSeparatorUnlessLast()
{
    if (!lastRowIsSeparator)
        appendSeparator();
}

//==============================================================================
std::optional<int> ArrangeSidebar::getFollowMode (const Seq::Clip& clip)
{
    // Returns 0 when no motion is attached, 1 for bass follow and 2 for divisi. Chords, detached
    // sequences, clips without a sequence and sequences with another kind of motion have no follow
    // mode.
    const auto* sequence = clip.getNoteSequence();

    if (sequence == nullptr || sequence->isChord() || sequence->isDetached())
        return std::nullopt;

    const auto motion = sequence->getAttachedMotionTransform (true).lock();

    if (motion == nullptr)
        return 0;

    if (isKind (*motion, Names::bassFollow))
        return 1;

    if (isKind (*motion, Names::divisi))
        return 2;

    return std::nullopt;
}

// One clip without a mode, or with a different one, voids the result: modes 0, 0, 1 give nothing
// at the third clip. No clips at all give nothing too.
std::optional<int> ArrangeSidebar::getCommonFollowMode() const
{
    std::optional<int> common;

    for (const auto& clip : clips)
    {
        const auto mode = getFollowMode (*clip);

        if (!mode.has_value() || (common.has_value() && *common != *mode))
            return std::nullopt;

        common = mode;
    }

    return common;
}

//==============================================================================
PopUpManager* ArrangeSidebar::findPopUpManager() const
{
    // There is no active editor while the plugin window is closed, and the cast also gives null
    // for another editor type, so callers must handle a null result.
    if (auto* editor = dynamic_cast<Plugin::PluginEditor*> (processor.getActiveEditor()))
        return &editor->getPopUpManager();

    return nullptr;
}

// Handles the three pattern clicks: step 0 opens the motion browser, a negative step picks the
// previous motion and a positive one the next.
void ArrangeSidebar::runPatternAction (int step, bool isGlobal, const ClipSet& targets)
{
    if (targets.empty())
        return;

    const auto& first = **targets.begin();
    auto& arrangement = first.getArrangement();
    const auto arrangementUid = arrangement.getUid();
    const auto trackUid = arrangement.getTrackUidOfClip (first.getUid());

    // A clip on no track (deleted since) would read as a request for a new track.
    if (trackUid == 0)
        return;

    std::vector<int> clipUids;

    for (const auto& clip : targets)
    {
        // The request has room for one arrangement and one track only, so a selection that spans
        // several is refused as a whole before anything changes.
        if (clip->getArrangement().getUid() != arrangementUid
            || arrangement.getTrackUidOfClip (clip->getUid()) != trackUid)
            return;

        clipUids.push_back ((int) clip->getUid());
    }

    auto* popUps = findPopUpManager();

    if (popUps == nullptr)
        return;

    Components::PopUpComponent::Request request;
    request.leadingFlag = step == 0 ? 0 : 1;
    request.trackUid = (int) trackUid;
    request.arrangementUid = (int) arrangementUid;

    // A global action leaves the clip list unset; otherwise the request names the clips to change.
    if (!isGlobal)
        request.clipUids = clipUids;

    request.firstExtra = 0;
    request.secondExtra = -1;

    if (step == 0)
    {
        request.arrangeContext = true;
        // The browser finishes later, so the refresh is deferred to its callback, and the
        // SafePointer covers a sidebar that is deleted in the meantime.
        request.onDone = [safe = juce::Component::SafePointer<ArrangeSidebar> (this)]
        {
            if (safe != nullptr)
                safe->rebuild();
        };
        popUps->showPopUp (PopUpManager::motionBrowser, std::move (request));
        return;
    }

    auto& motions = popUps->getMotionBrowser();
    // Must come before the select calls, which do not say which clips are meant; that comes from
    // the request.
    motions.setRequest (request);

    if (step < 0)
        motions.selectPreviousMotion (isGlobal, false, !isGlobal);
    else
        motions.selectNextMotion (isGlobal, false, !isGlobal);

    rebuild();
}

//==============================================================================
int ArrangeSidebar::computeVoiceLeading (const std::vector<Seq::TransformedNote>& reference,
                                         const std::vector<Seq::TransformedNote>& notes)
{
    return computeVoiceLeading (keysOf (reference), keysOf (notes));
}

// Counts how many inversion steps bring the top key closest to the reference's top key; positive
// is up, negative down. The vectors are taken by value because both are sorted here. Fewer than
// two keys on either side gives 0.
int ArrangeSidebar::computeVoiceLeading (std::vector<std::uint8_t> referenceKeys, std::vector<std::uint8_t> keys)
{
    if (referenceKeys.size() < 2 || keys.size() < 2)
        return 0;

    std::sort (referenceKeys.begin(), referenceKeys.end());
    std::sort (keys.begin(), keys.end());
    const int top = referenceKeys.back();
    // The direction is fixed once, towards the reference. Equal top keys choose down, but the
    // distance is then already 0, so a first step that moves the top key ends the loop with 0
    // steps.
    const bool up = keys.back() < top;

    auto best = keys, candidate = keys;
    int steps = 0;

    for (;;)
    {
        auto next = candidate;
        Inversion::rotateOnce (next, up);
        std::sort (next.begin(), next.end());

        // A changed number of keys means the rotation did not keep the chord whole, so that step
        // is not counted.
        if (next.size() != candidate.size())
            break;

        const auto bestDistance = std::abs ((int) best.back() - top);
        const auto nextDistance = std::abs ((int) next.back() - top);

        // Stops once a step moves away. With a reference top of 72 and tops of 67, 72 and 76 in
        // turn, the distances are 5, 0 and 4: the first step is kept, the second rejected, and the
        // result is 1. An equal distance does not stop the loop and its step is counted.
        if (bestDistance < nextDistance)
            break;

        if (nextDistance < bestDistance)
            best = next;

        steps += up ? 1 : -1;
        candidate = std::move (next);
    }

    return steps;
}

void ArrangeSidebar::applyVoiceLeading()
{
    if (clips.size() < 2)
        return;

    // Checked for the whole selection before the first change, so the operation is not left half
    // done. The code below relies on it when it dereferences getNoteSequence without a null test.
    for (const auto& clip : clips)
        if (const auto* sequence = clip->getNoteSequence(); sequence == nullptr || !sequence->isChord())
            return;

    const auto& firstClip = **clips.begin();
    const Seq::ScopedTransaction transaction (firstClip.getNoteSequence()->getUndoManager(), voiceLeadingTransaction);

    auto& arrangement = firstClip.getArrangement();
    const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (firstClip.getUid()));
    // Start times come from the first clip's track. Without a track each start is 0.0, and the
    // stable sort then leaves the clips in the order of the set.
    const auto startOf = [&track] (const ClipPtr& clip)
    { return track != nullptr ? track->getClipStart (clip->getUid()) : 0.0; };

    std::vector<ClipPtr> ordered (clips.begin(), clips.end());
    std::stable_sort (ordered.begin(), ordered.end(),
                      [&startOf] (const ClipPtr& a, const ClipPtr& b) { return startOf (a) < startOf (b); });

    // The earliest clip's chord is the fixed reference for the whole run: later clips are compared
    // with it, not with their neighbour. It is read before the loop changes any inversion.
    const auto reference = ordered.front()->getNoteSequence()->getTransformedChordNotes();

    if (reference.empty())
        return;

    for (const auto& clip : ordered)
    {
        auto& sequence = *clip->getNoteSequence();
        const auto steps = computeVoiceLeading (reference, sequence.getTransformedChordNotes());

        // A clip with no inversion transform attached keeps its notes as they are.
        if (const auto inversion = sequence.getAttachedTransformOfType (typeid (Inversion), false).lock())
        {
            auto& settings = inversion->getProperties();
            const auto current = settings.get<int> (Inversion::inversionKey, 0);

            // Steps are relative to the inversion already in effect, since they were computed from
            // the transformed notes: a current value of 1 and -2 steps give -1. A result of 0
            // steps writes nothing, so no needless property change is sent.
            if (current + steps != current)
                settings.setAny (Inversion::inversionKey, std::any (current + steps), Seq::ActionContext {});
        }
    }
}

//==============================================================================
void ArrangeSidebar::observeTransforms (const Seq::NoteSequence& sequence)
{
    transformObservers.clear();

    if (clips.empty())
        return;

    auto& project = (*clips.begin())->getArrangement().getProject();

    // Covers the attached transforms, including those the sidebar hides, so changing the bypass of
    // a hidden one also causes a rebuild.
    for (const auto uid : sequence.getAttachedTransformUids())
        if (const auto transform = project.getTransform (uid).lock())
            transformObservers.push_back (
                std::make_unique<Seq::ScopedObserver<ArrangeSidebar, Seq::Transform>> (this, transform.get()));
}

// Changed notes do not alter which rows exist, so this is only passed on to the owner.
void ArrangeSidebar::onTransformedNotesChanged (Seq::NoteSequence&)
{
    if (onClipNotesChanged)
        onClipNotesChanged();
}

void ArrangeSidebar::onTransformsChanged (Seq::NoteSequence& sequence)
{
    // The set of transforms has changed, so the observers are renewed before the rows are rebuilt
    // from it.
    observeTransforms (sequence);
    rebuild();
}

void ArrangeSidebar::onNoteSequencePropertyChanged (Seq::NoteSequence&, const std::string& key, const std::any&,
                                                    const std::optional<std::any>&)
{
    // Being detached decides which timing rows appear and whether the reattach button is offered;
    // other sequence properties leave the rows in place.
    if (key == "detached")
        rebuild();
}

void ArrangeSidebar::onTransformPropertyChanged (Seq::Transform&, const std::string& key, const std::any&,
                                                 const std::optional<std::any>&)
{
    // Only the keys that affect which rows are shown cause a rebuild. Reacting to ordinary values
    // as well would replace the rows whenever a setting is edited.
    if (key == Seq::Transform::bypassKey || key == Seq::Transform::detachedClipKey)
        rebuild();
}

//==============================================================================
void ArrangeSidebar::mouseEnter (const juce::MouseEvent& event)
{
    // eventComponent is the component under the mouse, not the sidebar, so the cast picks out
    // labels and ignores the other controls.
    if (auto* label = dynamic_cast<Components::ScrollableLabel*> (event.eventComponent))
        label->scrollLabelStart();
}

void ArrangeSidebar::mouseExit (const juce::MouseEvent& event)
{
    if (auto* label = dynamic_cast<Components::ScrollableLabel*> (event.eventComponent))
        label->scrollLabelStop();
}

void ArrangeSidebar::resized()
{
    // Takes rows off the top of the area in entries order. With bounds starting at 0, the first
    // control spans 18 to 46 and the next row begins at 58. Once the area is used up, the
    // remaining rows get no height.
    const auto bounds = getLocalBounds();
    auto area = bounds;
    area.removeFromTop (2);
    area.removeFromTop (16);

    for (const auto& entry : entries)
    {
        if (entry.isSeparator)
        {
            area.removeFromTop (4);
            entry.component->setBounds (area.removeFromTop (1));
            area.removeFromTop (16);
            continue;
        }

        const auto row = area.removeFromTop (28);
        // Width is limited to 0 from below, so a sidebar narrower than its two insets does not
        // produce a negative size.
        auto strip = juce::Rectangle<int> (bounds.getX() + stripInset, row.getY(),
                                           juce::jmax (0, bounds.getWidth() - 2 * stripInset), row.getHeight());

        if (entry.label.has_value())
        {
            // removeFromRight also shrinks strip, so the control has to be placed first; the label
            // then takes what is left of it.
            entry.component->setBounds (strip.removeFromRight (juce::jmin (controlWidth, strip.getWidth())));
            (*entry.label)->setBounds (strip);
        }
        else
        {
            entry.component->setBounds (strip);
        }

        area.removeFromTop (12);
    }

    if (entries.empty())
    {
        dividerArea = {};
        return;
    }

    // Uses the bounds set in the loop above, so it must follow it. A single control row from 18 to
    // 46 gives an area from 18 to 62.
    const auto top = entries.front().component->getY();
    const auto bottom = entries.back().component->getBottom() + 16;
    dividerArea = {bounds.getX(), juce::jmin (top, bottom), bounds.getWidth(), juce::jmax (0, bottom - top)};
}

void ArrangeSidebar::paint (juce::Graphics& g)
{
    if (entries.empty())
        return;

    // Draws a dark line and a faint light one beneath it, directly under dividerArea, which ends
    // 16 pixels below the last row. In the single-row case they are at y 62 and 63.
    const auto y = dividerArea.getBottom();
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (dividerArea.getX(), y, dividerArea.getWidth(), 1);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (dividerArea.getX(), y + 1, dividerArea.getWidth(), 1);
}

} // namespace Quorel::UI::Layout
