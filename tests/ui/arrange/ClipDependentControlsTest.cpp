#include "ui/arrange/ArrangeComponent.h"

#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/modifiers/Velocity.h"
#include "transforms/motion/Arpeggio.h"
#include "ui/arrange/EditorMixerWrapper.h"
#include "ui/controls/HorizontalSlider.h"
#include "ui/controls/PopUpComboBox.h"
#include "ui/controls/SmallTextSlider.h"
#include "ui/pianoroll/SelectedMidiComponents.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
using Core::Parameters::AttachmentValue;
using Core::Parameters::IAttachment;
using Core::Sequencer::ActionContext;
using Core::Sequencer::NoteSequence;
using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
using HumanizeTransform = Core::Sequencer::Humanize::Transform;
using VelocityTransform = Core::Sequencer::Transforms::Modifiers::Velocity;
using BoxPtr = std::shared_ptr<Components::NoteComponent>;

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

/** The Arrange page in editor mode at the editor's size, with helpers that make note clips with
    transforms attached. Nothing set up here is in the undo history. */
struct ControlsFixture : Testing::ArrangeFixture
{
    ControlsFixture()
    {
        parameters().setValue (Ids::arrangeEditorMixerY, AttachmentValue (272.0f), false);
        parameters().setValue (Ids::arrangeSelectedTrack, AttachmentValue (0.0f), false);
        parameters().setValue (Ids::arrangeEditMode, AttachmentValue (0.0f), false);
        parameters().setValue (Ids::keyFretMode, AttachmentValue (0.0f), false);
        page = std::make_unique<ArrangeComponent> (processor());
        page->restoring = true;
        page->load();
        page->restoring = false;
        page->setBounds (0, 0, 1292, 700);
    }

    ~ControlsFixture()
    {
        clips().clearSelection (true);
        page->unload();
        page.reset();
        settle();
    }

    Core::Parameters::ParameterManager& parameters() { return processor().getParameterManager(); }
    Core::Sequencer::Project& project() { return *processor().getProject(); }
    EditorMixerWrapper& panel() { return *page->getEditorMixer(); }

    /** A note clip on the keys track, one note a beat, of the given keys and velocities. */
    ClipPtr noteClip (double start, std::initializer_list<std::pair<int, int>> notes)
    {
        const auto uid =
            main().createClip ({Core::Sequencer::Clip::noteSequenceContent, "notes"}, {false, false}, quiet);
        auto clip = main().getClip (uid);
        double noteStart = 0.0;

        for (const auto& [key, velocity] : notes)
        {
            clip->getNoteSequence()->createNote ({(std::uint8_t) key, (std::uint8_t) velocity, noteStart, 960.0},
                                                 {.undoable = false, .newTransaction = false});
            noteStart += 960.0;
        }

        keys()->attachClip (uid, start, 3840.0, ActionContext::notifyOnly());
        undo().clearUndoHistory();
        return clip;
    }

    /** Attaches a new transform of the kind. */
    template <typename Kind>
    std::shared_ptr<Kind> attach (const ClipPtr& clip)
    {
        const auto uid = project().createTransform<Kind> (true, quiet);
        clip->getNoteSequence()->attachTransform (uid, quiet);
        undo().clearUndoHistory();
        return project().getTransformAs<Kind> (uid).lock();
    }

    /** The clip's first transform of the kind: a track gives its clips a velocity transform, and a
        humanize transform unless it is the master track. */
    template <typename Kind>
    static std::shared_ptr<Kind> transformOf (const ClipPtr& clip)
    {
        return std::dynamic_pointer_cast<Kind> (
            clip->getNoteSequence()->getAttachedTransformOfType (typeid (Kind), false).lock());
    }

    template <typename Kind>
    void detachAll (const ClipPtr& clip)
    {
        while (const auto transform = transformOf<Kind> (clip))
            clip->getNoteSequence()->detachTransform (transform->getUid(), quiet);

        undo().clearUndoHistory();
    }

    /** A chord on the master track under the first bars, for the clips of the keys to follow. */
    void chordUnderneath() { addChord (main(), *master(), 0.0, 8 * 3840.0, {60, 64, 67}); }

    /** The boxes of the clips shown in the piano roll. */
    std::vector<BoxPtr> boxes()
    {
        std::vector<BoxPtr> all;

        for (auto* grid : panel().getContent().getMidiEditor().getCanvas().getVisibleGrids())
            for (const auto& box : grid->getVisibleNoteComponents())
                all.push_back (box);

        return all;
    }

    /** Selects the clip and lets the piano roll show it, as the editor does when it is showing. */
    void selectAndShow (const ClipPtr& clip)
    {
        clips().addItem (clip, true);
        panel().getContent().getMidiEditor().getCanvas().refresh();
    }

    void selectAllNotes()
    {
        for (const auto& box : boxes())
            panel().getSelectedNotes().addItem (box, true);
    }

    static const Core::Parameters::ParamData& recordOf (const Core::Sequencer::Transform& transform, const char* id)
    {
        for (const auto& record : transform.getParameterRecords())
            if (record->id == id)
                return *record;

        ADD_FAILURE() << "no parameter " << id;
        static const Core::Parameters::ParamData none;
        return none;
    }

    static float valueOf (Core::Sequencer::Transform& transform, const char* id)
    {
        for (const auto& parameter : transform.getParameters())
            if (parameter->getParamData().id == id)
                return parameter->getParamData().currentValue;

        ADD_FAILURE() << "no parameter " << id;
        return 0.0f;
    }

    /** The velocities the clip plays, after its transforms, in time order. */
    static std::vector<int> shownVelocities (const ClipPtr& clip)
    {
        std::vector<int> result;

        for (const auto& note : clip->getNoteSequence()->getSortedTransformedNotes())
            result.push_back (note.velocity);

        return result;
    }

    /** The velocities of the clip's own notes, in time order. */
    static std::vector<int> velocities (const ClipPtr& clip)
    {
        std::vector<std::pair<double, int>> notes;

        for (const auto& [uid, note] : clip->getNoteSequence()->getNotes())
            notes.emplace_back (note->start, note->velocity);

        std::sort (notes.begin(), notes.end());
        std::vector<int> result;

        for (const auto& note : notes)
            result.push_back (note.second);

        return result;
    }

    /** A clip on the keys track whose content is no note sequence. */
    ClipPtr emptyClip (double start)
    {
        const auto uid = main().createClip ({Core::Sequencer::Clip::emptyContent, "empty"}, {false, false}, quiet);
        keys()->attachClip (uid, start, 3840.0, ActionContext::notifyOnly());
        undo().clearUndoHistory();
        return main().getClip (uid);
    }

    /** The two clips in the order of the selection set. */
    static std::pair<ClipPtr, ClipPtr> inSetOrder (ClipPtr a, ClipPtr b)
    {
        return std::less<ClipPtr>() (a, b) ? std::pair {a, b} : std::pair {b, a};
    }

    static constexpr ActionContext quiet = ActionContext::notifyOnly();
    std::unique_ptr<ArrangeComponent> page;
};

/** A drag on a slider as its value is set programmatically: the drag start and end reach its
    listeners around the values. */
void dragSliderThrough (juce::Slider& slider, std::initializer_list<double> values)
{
    const juce::Slider::ScopedDragNotification drag (slider);

    for (const auto value : values)
        slider.setValue (value, juce::sendNotificationSync);
}

//==============================================================================
// One note clip gets controls bound to its own transforms: the humanize group and the velocity
// scale, with their tooltips and look; no transform, no control.
TEST (ClipDependentControlsTest, OneClipBindsItsOwnTransforms)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    const auto clip = fixture.noteClip (0.0, {{60, 100}});
    const auto bare = fixture.noteClip (3840.0, {{62, 100}});
    const auto humanize = ControlsFixture::transformOf<HumanizeTransform> (clip);
    const auto velocity = ControlsFixture::transformOf<VelocityTransform> (clip);
    ASSERT_NE (humanize, nullptr);
    ASSERT_NE (velocity, nullptr);
    fixture.detachAll<HumanizeTransform> (bare);
    fixture.detachAll<VelocityTransform> (bare);

    fixture.clips().addItem (clip, true);
    ASSERT_NE (panel.getHumanizeModeCombo(), nullptr);
    ASSERT_NE (panel.getHumanizeResolutionCombo(), nullptr);
    ASSERT_NE (panel.getHumanizeDepthSlider(), nullptr);
    ASSERT_NE (panel.getVelocityControl(), nullptr);
    EXPECT_FALSE (panel.isNoteVelocitySlider());

    EXPECT_EQ (panel.getHumanizeModeCombo()->getTooltip(), "Select a humanisation type/profile for the MIDI notes");
    EXPECT_EQ (panel.getHumanizeResolutionCombo()->getTooltip(),
               "Select a humanise/qunatize division setting for MIDI notes");
    EXPECT_EQ (panel.getHumanizeDepthSlider()->getTooltip(), "Select a humanize/quantize amount for MIDI notes");
    EXPECT_EQ (panel.getVelocityControl()->getTooltip(), "Scale up or down velocity of all or selected MIDI notes");
    EXPECT_EQ (panel.getVelocityControl()->findColour (juce::Slider::trackColourId), juce::Colour (0xFF377CD9));
    EXPECT_TRUE (panel.getVelocityControl()->isVisible());
    EXPECT_EQ (panel.getVelocityControl()->getBounds(), juce::Rectangle<int> (747, 18, 72, 14));
    EXPECT_EQ (panel.getVelocityControl()->getParentComponent(), &panel);

    const auto boundTo = [] (juce::Component* control)
    { return control->getProperties()[IAttachment::attachedParamIdProperty].toString(); };
    EXPECT_EQ (boundTo (panel.getVelocityControl()), VelocityTransform::scaleKey);
    EXPECT_EQ (boundTo (panel.getHumanizeModeCombo()), HumanizeTransform::modeKey);
    EXPECT_EQ (boundTo (panel.getHumanizeResolutionCombo()), HumanizeTransform::resolutionKey);
    EXPECT_EQ (boundTo (panel.getHumanizeDepthSlider()), HumanizeTransform::depthKey);

    // The controls edit the clip's transforms, each edit one undo step.
    dragSliderThrough (*panel.getVelocityControl(), {1.5});
    EXPECT_FLOAT_EQ (ControlsFixture::valueOf (*velocity, VelocityTransform::scaleKey), 1.5f);
    panel.getHumanizeModeCombo()->applyMenuResult (HumanizeTransform::modeSwing + 1,
                                                   ControlsFixture::recordOf (*humanize, HumanizeTransform::modeKey));
    EXPECT_EQ (humanize->getProperties().get<int> (HumanizeTransform::modeKey, -1), HumanizeTransform::modeSwing);
    fixture.undo().undo();
    fixture.undo().undo();
    EXPECT_EQ (humanize->getProperties().get<int> (HumanizeTransform::modeKey, -1), HumanizeTransform::modeOff);
    EXPECT_FLOAT_EQ (velocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 1.0f);

    // A clip without transforms has no control; switching the selection drops the old ones.
    fixture.clips().clearSelection (false);
    fixture.clips().addItem (bare, true);
    EXPECT_EQ (panel.getHumanizeModeCombo(), nullptr);
    EXPECT_EQ (panel.getVelocityControl(), nullptr);
    EXPECT_FALSE (panel.getHumanizeLabel().isVisible());
}

// With several clips one control edits the parameter of every clip, as one undo step; the
// controls come from the set's first clip: a kind only a later clip has gets none.
TEST (ClipDependentControlsTest, SeveralClipsShareControlsMadeByTheFirstClip)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    const auto [first, second] =
        ControlsFixture::inSetOrder (fixture.noteClip (0.0, {{60, 100}}), fixture.noteClip (3840.0, {{62, 100}}));
    const auto firstHumanize = ControlsFixture::transformOf<HumanizeTransform> (first);
    const auto firstVelocity = ControlsFixture::transformOf<VelocityTransform> (first);
    const auto secondHumanize = ControlsFixture::transformOf<HumanizeTransform> (second);
    const auto secondVelocity = ControlsFixture::transformOf<VelocityTransform> (second);
    ASSERT_TRUE (firstHumanize && firstVelocity && secondHumanize && secondVelocity);

    fixture.clips().addItem (first, false);
    fixture.clips().addItem (second, true);
    ASSERT_NE (panel.getVelocityControl(), nullptr);
    ASSERT_NE (panel.getHumanizeDepthSlider(), nullptr);
    EXPECT_FALSE (panel.isNoteVelocitySlider());

    dragSliderThrough (*panel.getVelocityControl(), {0.5});
    EXPECT_FLOAT_EQ (firstVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ (secondVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 0.5f);
    EXPECT_EQ (ControlsFixture::shownVelocities (first), std::vector<int> {50});
    EXPECT_EQ (ControlsFixture::shownVelocities (second), std::vector<int> {50});

    fixture.undo().undo();
    EXPECT_FLOAT_EQ (firstVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ (secondVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 1.0f);
    EXPECT_FALSE (fixture.undo().canUndo()) << "the edit of both clips was one step";
    fixture.undo().redo();
    EXPECT_FLOAT_EQ (secondVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 0.5f);

    // The humanize depth edits both clips too.
    panel.getHumanizeDepthSlider()->setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (ControlsFixture::valueOf (*firstHumanize, HumanizeTransform::depthKey), 0.25f);
    EXPECT_FLOAT_EQ (ControlsFixture::valueOf (*secondHumanize, HumanizeTransform::depthKey), 0.25f);
}

// A mouse drag on a bound control is one undo step however many values it passes, for one clip's
// own attachment and for the group that edits several clips; undo gives back the value before
// the drag, and a click is one step too.
TEST (ClipDependentControlsTest, AMouseDragOnABoundControlIsOneUndoStep)
{
    struct Case
    {
        const char* name;
        const char* key;
        bool humanize, twoClips;
    };

    const Case cases[] = {
        {"velocity scale of one clip", VelocityTransform::scaleKey, false, false},
        {"velocity scale of two clips", VelocityTransform::scaleKey, false, true},
        {"humanize depth of one clip", HumanizeTransform::depthKey, true, false},
        {"humanize depth of two clips", HumanizeTransform::depthKey, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControlsFixture fixture;
        auto& panel = fixture.panel();
        std::vector<ClipPtr> clips;
        clips.reserve (2);
        clips.push_back (fixture.noteClip (0.0, {{60, 100}}));
        if (c.twoClips)
            clips.push_back (fixture.noteClip (3840.0, {{62, 100}}));

        for (const auto& clip : clips)
            fixture.clips().addItem (clip, clip == clips.back());

        juce::Slider* control = c.humanize ? static_cast<juce::Slider*> (panel.getHumanizeDepthSlider())
                                           : static_cast<juce::Slider*> (panel.getVelocityControl());
        ASSERT_NE (control, nullptr);
        const auto valueOf = [&c] (const ClipPtr& clip)
        {
            const auto transform = c.humanize ? std::static_pointer_cast<Core::Sequencer::Transform> (
                                       ControlsFixture::transformOf<HumanizeTransform> (clip))
                                              : ControlsFixture::transformOf<VelocityTransform> (clip);
            return ControlsFixture::valueOf (*transform, c.key);
        };
        const auto before = valueOf (clips.front());

        // Press, drag right and down a few pixels at a time (the fader follows x, the depth control
        // the vertical distance, from its top value down), release.
        const auto left = control->getWidth() / 4.0f, y = control->getHeight() / 2.0f;
        const auto flags = juce::ModifierKeys::leftButtonModifier;
        const auto at = [&] (int step) { return juce::Point<float> (left + 4.0f * step, y + 8.0f * step); };
        control->mouseDown (Testing::mouseEvent (*control, at (0), flags, at (0), false));
        for (int step = 1; step <= 5; ++step)
            control->mouseDrag (Testing::mouseEvent (*control, at (step), flags, at (0), true));
        control->mouseUp (Testing::mouseEvent (*control, at (5), 0, at (0), true));

        const auto dragged = valueOf (clips.front());
        ASSERT_NE (dragged, before) << "the drag moved the value";
        for (const auto& clip : clips)
            EXPECT_FLOAT_EQ (valueOf (clip), dragged);
        EXPECT_FALSE (fixture.undo().getOpenTransaction().has_value()) << "the release closes the step";

        fixture.undo().undo();
        for (const auto& clip : clips)
            EXPECT_FLOAT_EQ (valueOf (clip), before);
        EXPECT_FALSE (fixture.undo().canUndo()) << "the whole drag was one step";
        fixture.undo().redo();
        EXPECT_FLOAT_EQ (valueOf (clips.back()), dragged);

        // A click without a move (the fader jumps to it) is at most one step.
        fixture.undo().clearUndoHistory();
        const juce::Point<float> right (control->getWidth() * 0.75f, y);
        control->mouseDown (Testing::mouseEvent (*control, right, flags, right, false));
        control->mouseUp (Testing::mouseEvent (*control, right, 0, right, false));
        fixture.undo().undo();
        EXPECT_FLOAT_EQ (valueOf (clips.front()), dragged);
        EXPECT_FALSE (fixture.undo().canUndo());
    }
}

// Which controls a selection gets: only note clips count, global transforms get none, and the
// set's first clip decides.
TEST (ClipDependentControlsTest, ControlsFollowTheKindsOfTheSelectedClips)
{
    enum Setup
    {
        firstHumanizeOnly,
        secondVelocityOnly,
        globalHumanize,
        emptyClipAlone,
        emptyClipFirst,
        emptyClipAfterANoteClip,
    };

    const struct
    {
        const char* name;
        Setup setup;
        bool humanize, velocity;
    } rows[] = {
        {"the first clip has a humanize transform, the second none", firstHumanizeOnly, true, true},
        {"only the second clip has a velocity transform", secondVelocityOnly, true, false},
        {"a global humanize transform", globalHumanize, false, true},
        {"a clip without notes alone", emptyClipAlone, false, false},
        {"a clip without notes first in the set, then a note clip", emptyClipFirst, false, false},
        {"a note clip first in the set, then a clip without notes", emptyClipAfterANoteClip, true, true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ControlsFixture fixture;
        auto& panel = fixture.panel();
        const auto [first, second] =
            ControlsFixture::inSetOrder (fixture.noteClip (0.0, {{60, 100}}), fixture.noteClip (3840.0, {{62, 90}}));
        std::vector<ClipPtr> selection {first, second};
        std::shared_ptr<HumanizeTransform> edited, untouched;

        switch (row.setup)
        {
            case firstHumanizeOnly:
                edited = ControlsFixture::transformOf<HumanizeTransform> (first);
                fixture.detachAll<HumanizeTransform> (second);
                break;
            case secondVelocityOnly:
                fixture.detachAll<VelocityTransform> (first);
                break;
            case globalHumanize:
            {
                const auto uid = fixture.project().createGlobalTransform<HumanizeTransform> (ControlsFixture::quiet);
                const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 0.0, 3840.0, {60, 64, 67});
                chord->getNoteSequence()->attachTransform (uid, ControlsFixture::quiet);
                ASSERT_TRUE (chord->getNoteSequence()->isTransformAttached (uid));
                ASSERT_NE (ControlsFixture::transformOf<VelocityTransform> (chord), nullptr);
                selection = {chord};
                break;
            }
            case emptyClipAlone:
                selection = {fixture.emptyClip (7680.0)};
                break;
            case emptyClipFirst:
            case emptyClipAfterANoteClip:
            {
                // The set orders by address: make a few of each and take a pair in the wanted order.
                const bool noteClipFirst = row.setup == emptyClipAfterANoteClip;
                std::vector<ClipPtr> empties, noteClips;

                for (int i = 0; i < 4; ++i)
                {
                    empties.push_back (fixture.emptyClip (3840.0 * (8 + 2 * i)));
                    noteClips.push_back (fixture.noteClip (3840.0 * (9 + 2 * i), {{64, 100}}));
                }

                for (const auto& empty : empties)
                    for (const auto& noteClip : noteClips)
                        if (selection.front() == first && std::less<ClipPtr>() (noteClip, empty) == noteClipFirst)
                            selection = {empty, noteClip};

                ASSERT_EQ (std::less<ClipPtr>() (selection.back(), selection.front()), noteClipFirst);
                break;
            }
        }

        for (const auto& clip : selection)
            fixture.clips().addItem (clip, true);

        EXPECT_EQ (panel.getHumanizeModeCombo() != nullptr, row.humanize);
        EXPECT_EQ (panel.getHumanizeDepthSlider() != nullptr, row.humanize);
        EXPECT_EQ (panel.getVelocityControl() != nullptr, row.velocity);

        if (edited != nullptr && panel.getHumanizeDepthSlider() != nullptr)
        {
            panel.getHumanizeDepthSlider()->setValue (0.5, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (ControlsFixture::valueOf (*edited, HumanizeTransform::depthKey), 0.5f);
        }
    }
}

//==============================================================================
// Resolution and depth show only for swing and quantize; the whole group only in editor mode.
TEST (ClipDependentControlsTest, HumanizeModeDecidesWhatTheGroupShows)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    const auto clip = fixture.noteClip (0.0, {{60, 100}});
    const auto humanize = ControlsFixture::transformOf<HumanizeTransform> (clip);
    fixture.clips().addItem (clip, true);
    auto* mode = panel.getHumanizeModeCombo();
    ASSERT_NE (mode, nullptr);

    const struct
    {
        int mode;
        bool more;
    } rows[] = {
        {HumanizeTransform::modeOff, false},    {HumanizeTransform::modeVelocity, false},
        {HumanizeTransform::modeTiming, false}, {HumanizeTransform::modeBoth, false},
        {HumanizeTransform::modeSwing, true},   {HumanizeTransform::modeQuantize, true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.mode);
        mode->applyMenuResult (row.mode + 1, ControlsFixture::recordOf (*humanize, HumanizeTransform::modeKey));
        ASSERT_EQ (humanize->getProperties().get<int> (HumanizeTransform::modeKey, -1), row.mode);
        ASSERT_EQ (panel.getHumanizeModeCombo(), mode);
        EXPECT_TRUE (mode->isVisible());
        EXPECT_TRUE (panel.getHumanizeLabel().isVisible());
        EXPECT_EQ (panel.getHumanizeResolutionCombo()->isVisible(), row.more);
        EXPECT_EQ (panel.getHumanizeDepthSlider()->isVisible(), row.more);
        EXPECT_EQ (panel.getResolutionLabel().isVisible(), row.more);
        EXPECT_EQ (panel.getDepthLabel().isVisible(), row.more);
    }

    // The mixer hides the whole group, quantize or not.
    fixture.parameters().setValue (Ids::arrangeEditMode, AttachmentValue (1.0f), true);
    EXPECT_FALSE (mode->isVisible());
    EXPECT_FALSE (panel.getHumanizeLabel().isVisible());
    EXPECT_FALSE (panel.getHumanizeDepthSlider()->isVisible());
    EXPECT_FALSE (panel.getDepthLabel().isVisible());
}

// The group is laid out from x = 865, each part shrinking to what is left of the width.
TEST (ClipDependentControlsTest, HumanizeGroupFitsTheWidthLeft)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    const auto clip = fixture.noteClip (0.0, {{60, 100}});
    fixture.clips().addItem (clip, true);
    ASSERT_NE (panel.getHumanizeModeCombo(), nullptr);

    using R = juce::Rectangle<int>;
    const struct
    {
        int width;
        R modeLabel, mode, resolutionLabel, resolution, depthLabel, depth;
    } rows[] = {
        {1292, R (865, 14, 70, 19), R (930, 9, 70, 29), R (1010, 14, 70, 19), R (1075, 9, 32, 29), R (1117, 14, 50, 19),
         R (1162, 9, 32, 29)},
        {900, R (865, 14, 35, 19), R (895, 9, 10, 29), R (900, 14, 0, 19), R (895, 9, 10, 29), R (900, 14, 0, 19),
         R (895, 9, 10, 29)},
        {800, R (865, 14, 0, 19), R (860, 9, 10, 29), R (865, 14, 0, 19), R (860, 9, 10, 29), R (865, 14, 0, 19),
         R (860, 9, 10, 29)},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        panel.setSize (row.width, panel.getHeight());
        EXPECT_EQ (panel.getHumanizeLabel().getBounds(), row.modeLabel);
        EXPECT_EQ (panel.getHumanizeModeCombo()->getBounds(), row.mode);
        EXPECT_EQ (panel.getResolutionLabel().getBounds(), row.resolutionLabel);
        EXPECT_EQ (panel.getHumanizeResolutionCombo()->getBounds(), row.resolution);
        EXPECT_EQ (panel.getDepthLabel().getBounds(), row.depthLabel);
        EXPECT_EQ (panel.getHumanizeDepthSlider()->getBounds(), row.depth);
    }
}

//==============================================================================
// The title names the selection: a label per clip, "*" when they differ, "Chords" for several
// chords, and the selected track's kind when no clip is selected.
TEST (ClipDependentControlsTest, TitleNamesWhatIsSelected)
{
    enum Pick
    {
        chord,
        secondChord,
        follow,
        detached,
        arpeggiated,
        bypassedArpeggio,
        onUserTrack,
        empty
    };

    const struct
    {
        const char* title;
        std::vector<Pick> clips;
        bool userTrackSelected;
    } rows[] = {
        {"Chord", {chord}, false},
        {"Chords", {chord, secondChord}, false},
        {"*", {chord, follow}, false},
        {"Chord Follow", {follow}, false},
        {"Detached", {detached}, false},
        {"Arpeggio", {arpeggiated}, false},
        {"Chord Follow", {bypassedArpeggio}, false},
        {"User Track", {onUserTrack}, false},
        {"", {empty}, false},
        {"", {}, false},
        {"User Track", {}, true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("\"") + row.title + "\" for " + juce::String ((int) row.clips.size()) + " clips");
        ControlsFixture fixture;
        const auto master = fixture.master();
        std::map<Pick, ClipPtr> made;
        made[chord] = fixture.addChord (fixture.main(), *master, 0.0, 3840.0, {60, 64, 67});
        made[secondChord] = fixture.addChord (fixture.main(), *master, 3840.0, 3840.0, {62, 65, 69});
        made[follow] = fixture.noteClip (0.0, {{60, 100}});
        made[detached] = fixture.noteClip (3840.0, {{62, 100}});
        made[detached]->getNoteSequence()->setDetached (true, ControlsFixture::quiet);
        made[arpeggiated] = fixture.noteClip (7680.0, {{64, 100}});
        fixture.attach<Core::Sequencer::Arpeggio::Transform> (made[arpeggiated]);
        made[bypassedArpeggio] = fixture.noteClip (11520.0, {{65, 100}});
        fixture.attach<Core::Sequencer::Arpeggio::Transform> (made[bypassedArpeggio])
            ->getProperties()
            .set<bool> (Core::Sequencer::Transform::bypassKey, true, ControlsFixture::quiet);

        const auto user = fixture.main().getTrack (
            fixture.main().createTrack ({false, "Guitar", {}, true}, ActionContext::notifyOnly()));
        made[onUserTrack] = fixture.addClip (fixture.main(), *user, 0.0, 3840.0);
        const auto emptyUid = fixture.main().createClip ({Core::Sequencer::Clip::emptyContent, "empty"}, {false, false},
                                                         ControlsFixture::quiet);
        fixture.keys()->attachClip (emptyUid, 15360.0, 3840.0, ActionContext::notifyOnly());
        made[empty] = fixture.main().getClip (emptyUid);

        fixture.page->getSelectedTrack().setSelectedItem (row.userTrackSelected ? user : fixture.keys());

        for (const auto pick : row.clips)
            fixture.clips().addItem (made[pick], true);

        EXPECT_EQ (fixture.panel().getTitleLabel().getText(), row.title);
    }
}

//==============================================================================
// The relative slider of the selected notes: a drag moves each selected note from its velocity at
// the slider's making, up to 127 at most, and is one undo step.
TEST (ClipDependentControlsTest, NoteVelocityDragIsOneStepOnTheSelectedNotes)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    fixture.chordUnderneath();
    const auto clip = fixture.noteClip (0.0, {{60, 120}, {64, 50}, {67, 90}});
    clip->getNoteSequence()->setDetached (true, ControlsFixture::quiet);
    fixture.undo().clearUndoHistory();
    fixture.selectAndShow (clip);
    ASSERT_FALSE (panel.isNoteVelocitySlider()) << "no note selected: the velocity scale";

    const auto shown = fixture.boxes();
    ASSERT_EQ (shown.size(), 3u);

    for (const auto& box : shown)
        if (box->note.velocity != 90)
            panel.getSelectedNotes().addItem (box, true);

    ASSERT_TRUE (panel.isNoteVelocitySlider());
    auto& slider = *panel.getVelocityControl();
    EXPECT_EQ (slider.getMinimum(), -127.0);
    EXPECT_EQ (slider.getMaximum(), 127.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (0xFFD42D09));
    EXPECT_TRUE (slider.isVisible());
    ASSERT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {120, 50, 90}));

    dragSliderThrough (slider, {7.0, 13.6, 20.0});
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {127, 70, 90}));
    EXPECT_EQ (fixture.undo().getUndoDescription(), EditorMixerWrapper::velocityDragTransactionName);
    EXPECT_FALSE (fixture.undo().getOpenTransaction().has_value());

    fixture.undo().undo();
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {120, 50, 90}));
    EXPECT_FALSE (fixture.undo().canUndo()) << "the whole drag was one step";
    fixture.undo().redo();
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {127, 70, 90}));

    // A value set outside a drag edits the notes in the model's own steps.
    slider.setValue (-10.0, juce::sendNotificationSync);
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {110, 40, 90}));
    EXPECT_NE (fixture.undo().getUndoDescription(), EditorMixerWrapper::velocityDragTransactionName);
}

// On a clip that follows its track's chords the first change detaches the clip, within the drag's
// step; a chord clip is edited as it is.
TEST (ClipDependentControlsTest, NoteVelocityDragDetachesAFollowingClipFirst)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    fixture.chordUnderneath();
    const auto clip = fixture.noteClip (0.0, {{60, 120}, {64, 50}});
    fixture.selectAndShow (clip);
    fixture.selectAllNotes();
    ASSERT_TRUE (panel.isNoteVelocitySlider());
    ASSERT_FALSE (clip->getNoteSequence()->isDetached());
    ASSERT_EQ (ControlsFixture::shownVelocities (clip), (std::vector<int> {120, 50}));

    dragSliderThrough (*panel.getVelocityControl(), {20.0});
    EXPECT_TRUE (clip->getNoteSequence()->isDetached());
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {127, 70}));
    EXPECT_EQ (fixture.undo().getUndoDescription(), EditorMixerWrapper::velocityDragTransactionName);

    // The clip has just become detached: the next rebuild makes no velocity control, the one after
    // it the relative slider again.
    auto& notes = panel.getSelectedNotes();
    const auto box = *notes.getSelection().begin();
    notes.removeItem (box, true);
    EXPECT_EQ (panel.getVelocityControl(), nullptr);
    notes.addItem (box, true);
    EXPECT_TRUE (panel.isNoteVelocitySlider());

    fixture.undo().undo();
    EXPECT_FALSE (clip->getNoteSequence()->isDetached());
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {120, 50})) << "the clip's own notes come back";
    EXPECT_EQ (ControlsFixture::shownVelocities (clip), (std::vector<int> {120, 50}));
    EXPECT_FALSE (fixture.undo().canUndo()) << "detaching joined the drag's step";
    fixture.undo().redo();
    EXPECT_TRUE (clip->getNoteSequence()->isDetached());
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {127, 70}));
    fixture.undo().undo();

    fixture.clips().clearSelection (true);
    const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 0.0, 3840.0, {60, 64, 67});
    fixture.selectAndShow (chord);
    fixture.selectAllNotes();
    ASSERT_TRUE (panel.isNoteVelocitySlider());
    dragSliderThrough (*panel.getVelocityControl(), {-30.0});
    EXPECT_FALSE (chord->getNoteSequence()->isDetached());
    EXPECT_EQ (ControlsFixture::velocities (chord), (std::vector<int> {70, 70, 70}));
}

// A chord clip lying on two master chords shows each of its notes twice; a drag edits each note once.
TEST (ClipDependentControlsTest, NoteVelocityDragEditsANoteShownTwiceOnce)
{
    struct Edits : Core::Sequencer::NoteSequence::Observer
    {
        void onNoteSequenceChanged (Core::Sequencer::NoteSequence&) override { ++count; }
        int count = 0;
    };

    ControlsFixture fixture;
    auto& panel = fixture.panel();
    fixture.chordUnderneath();
    const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 0.0, 3840.0, {60, 64, 67});
    fixture.selectAndShow (chord);
    fixture.selectAllNotes();
    ASSERT_TRUE (panel.isNoteVelocitySlider());
    std::set<std::uint32_t> shownNotes;
    for (const auto& box : fixture.boxes())
        shownNotes.insert (box->note.sourceUid);
    ASSERT_EQ (fixture.boxes().size(), 6u);
    ASSERT_EQ (shownNotes.size(), 3u);

    Edits edits;
    const Core::Sequencer::ScopedObserver<Edits, Core::Sequencer::NoteSequence> watching (&edits,
                                                                                          chord->getNoteSequence());
    dragSliderThrough (*panel.getVelocityControl(), {-30.0});
    EXPECT_EQ (ControlsFixture::velocities (chord), (std::vector<int> {70, 70, 70}));
    EXPECT_EQ (edits.count, 3) << "one edit per note, not one per box";
}

// Going down clamps at 0, and an Alt-click puts every note back to where the slider found it.
TEST (ClipDependentControlsTest, NoteVelocitySliderClampsAndResets)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    fixture.chordUnderneath();
    const auto clip = fixture.noteClip (0.0, {{60, 120}, {64, 50}});
    clip->getNoteSequence()->setDetached (true, ControlsFixture::quiet);
    fixture.undo().clearUndoHistory();
    fixture.selectAndShow (clip);
    fixture.selectAllNotes();
    ASSERT_TRUE (panel.isNoteVelocitySlider());
    auto& slider = *panel.getVelocityControl();

    // The sequence keeps every velocity at 1 or more.
    dragSliderThrough (slider, {-60.0});
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {60, 1}));

    slider.mouseDown (Testing::mouseEvent (
        slider, {30, 7}, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, {30, 7}, false));
    EXPECT_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {120, 50}));
}

//==============================================================================
// A selection change during a gesture on a bound control leaves the control alone until the
// gesture ends; the rebuild then runs from the asynchronous update.
TEST (ClipDependentControlsTest, RebuildWaitsForTheGestureToEnd)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    const auto [first, second] =
        ControlsFixture::inSetOrder (fixture.noteClip (0.0, {{60, 100}}), fixture.noteClip (3840.0, {{62, 100}}));
    const auto firstVelocity = ControlsFixture::transformOf<VelocityTransform> (first);
    const auto secondVelocity = ControlsFixture::transformOf<VelocityTransform> (second);
    fixture.clips().addItem (first, true);

    const juce::Component::SafePointer<juce::Component> dragged (panel.getVelocityControl());
    ASSERT_NE (dragged.getComponent(), nullptr);
    {
        const juce::Slider::ScopedDragNotification drag (*panel.getVelocityControl());
        panel.getVelocityControl()->setValue (1.5, juce::sendNotificationSync);
        fixture.clips().addItem (second, true);
        EXPECT_EQ (panel.getVelocityControl(), dragged.getComponent()) << "kept while the gesture runs";
        panel.getVelocityControl()->setValue (1.25, juce::sendNotificationSync);
    }

    EXPECT_EQ (panel.getVelocityControl(), dragged.getComponent()) << "the rebuild is posted, not run in the callback";
    EXPECT_FLOAT_EQ (firstVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 1.25f);
    EXPECT_FLOAT_EQ (secondVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 1.0f);

    settle();
    ASSERT_NE (panel.getVelocityControl(), nullptr);
    EXPECT_EQ (dragged.getComponent(), nullptr) << "the old control is freed";
    dragSliderThrough (*panel.getVelocityControl(), {0.5});
    EXPECT_FLOAT_EQ (firstVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ (secondVelocity->getProperties().get<float> (VelocityTransform::scaleKey, -1.0f), 0.5f);
}

/** Asks the panel for a rebuild whenever the attachment's value changes, as a view that reacts
    to the new value by changing the selection would. */
struct RebuildOnValueChange : IAttachment::Observer
{
    explicit RebuildOnValueChange (EditorMixerWrapper& panelToUse) : panel (panelToUse) {}
    void onAttachmentParameterChanged (IAttachment&, float, bool) override
    {
        if (!armed)
            return;

        ++calls;
        panel.rebuildClipDependentControls();
    }

    EditorMixerWrapper& panel;
    bool armed = false;
    int calls = 0;
};

// A rebuild asked for while a bound value is being set runs later, once, from the asynchronous
// update; the control that set the value is not deleted under it.
TEST (ClipDependentControlsTest, RebuildAskedForDuringAValueChangeIsPosted)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    const auto clip = fixture.noteClip (0.0, {{60, 100}});
    const auto velocity = ControlsFixture::transformOf<VelocityTransform> (clip);
    fixture.clips().addItem (clip, true);
    const auto parameters = velocity->getParameters();
    const auto found = std::find_if (parameters.begin(), parameters.end(),
                                     [] (const auto& parameter)
                                     { return parameter->getParamData().id == VelocityTransform::scaleKey; });
    ASSERT_NE (found, parameters.end());
    auto& attachment = **found;

    RebuildOnValueChange rebuilder (panel);
    const Core::Sequencer::ScopedObserver<IAttachment::Observer, IAttachment> registration (&rebuilder, &attachment);
    const juce::Component::SafePointer<juce::Component> before (panel.getVelocityControl());

    rebuilder.armed = true;
    panel.getVelocityControl()->setValue (1.5, juce::sendNotificationSync);
    panel.getVelocityControl()->setValue (1.75, juce::sendNotificationSync);
    rebuilder.armed = false;
    EXPECT_GE (rebuilder.calls, 2);
    EXPECT_EQ (panel.getVelocityControl(), before.getComponent());

    settle();
    EXPECT_EQ (before.getComponent(), nullptr);
    ASSERT_NE (panel.getVelocityControl(), nullptr);
    EXPECT_DOUBLE_EQ (panel.getVelocityControl()->getValue(), 1.75);
}

/** Takes the note selection apart and puts it back whenever the notes change, as an editor that
    rebuilds its note boxes does: each change of the selection rebuilds the panel's controls. */
struct ReselectOnNotesChange : NoteSequence::Observer
{
    explicit ReselectOnNotesChange (EditorMixerWrapper::NoteSelection& selectionToUse) : selection (selectionToUse) {}

    void onNoteSequenceChanged (NoteSequence&) override
    {
        const auto boxes = selection.getSelection();
        ++rebuilds;

        for (const auto& box : boxes)
            selection.removeItem (box, false);

        for (const auto& box : boxes)
            selection.addItem (box, false);
    }

    EditorMixerWrapper::NoteSelection& selection;
    int rebuilds = 0;
};

// The controls are deleted and built again from inside the note-velocity slider's own drag
// callback: the dragged slider lives on until its handler has returned, the rest of its drag edits
// nothing, and the drag's undo step is closed, not left open for later edits.
TEST (ClipDependentControlsTest, ControlsRebuiltDuringADragAreFreedSafely)
{
    ControlsFixture fixture;
    auto& panel = fixture.panel();
    fixture.chordUnderneath();
    const auto clip = fixture.noteClip (0.0, {{60, 100}, {64, 40}});
    clip->getNoteSequence()->setDetached (true, ControlsFixture::quiet);
    fixture.undo().clearUndoHistory();
    fixture.selectAndShow (clip);
    fixture.selectAllNotes();
    ASSERT_TRUE (panel.isNoteVelocitySlider());

    ReselectOnNotesChange editor (panel.getSelectedNotes());
    const Core::Sequencer::ScopedObserver<NoteSequence::Observer, NoteSequence> registration (&editor,
                                                                                              clip->getNoteSequence());

    const juce::Component::SafePointer<Components::HorizontalSlider> dragged (panel.getVelocityControl());
    const auto left = (float) dragged->getWidth() / 2.0f;
    const auto press = juce::Point<float> (left, 7.0f);
    const auto button = juce::ModifierKeys::leftButtonModifier;
    const Testing::ScopedModifiers held (button);

    dragged->mouseDown (Testing::mouseEvent (*dragged, press, button, press, false));

    for (int step = 1; step <= 4 && dragged != nullptr; ++step)
    {
        const auto at = press + juce::Point<float> (4.0f * (float) step, 0.0f);
        dragged->mouseDrag (Testing::mouseEvent (*dragged, at, button, press, true));
    }

    ASSERT_GT (editor.rebuilds, 0) << "the drag edited the notes";
    ASSERT_NE (dragged.getComponent(), nullptr) << "kept alive while the drag's handler may run";
    EXPECT_NE (panel.getVelocityControl(), dragged.getComponent()) << "a new slider took its place";
    EXPECT_TRUE (panel.isNoteVelocitySlider());
    EXPECT_FALSE (fixture.undo().getOpenTransaction().has_value()) << "the replaced drag's step is closed";

    const auto afterRebuild = ControlsFixture::velocities (clip);
    dragged->mouseDrag (Testing::mouseEvent (*dragged, press + juce::Point<float> (30.0f, 0.0f), button, press, true));
    dragged->mouseUp (Testing::mouseEvent (*dragged, press + juce::Point<float> (30.0f, 0.0f), 0, press, true));
    EXPECT_EQ (ControlsFixture::velocities (clip), afterRebuild) << "the replaced slider edits nothing";

    settle();
    EXPECT_EQ (dragged.getComponent(), nullptr);
    ASSERT_NE (panel.getVelocityControl(), nullptr);
    EXPECT_EQ (panel.getVelocityControl()->getValue(), 0.0);

    // The edits made before the rebuild undo as one step.
    ASSERT_TRUE (fixture.undo().canUndo());
    EXPECT_EQ (fixture.undo().getUndoDescription(), EditorMixerWrapper::velocityDragTransactionName);
    fixture.undo().undo();
    EXPECT_EQ (ControlsFixture::velocities (clip), (std::vector<int> {100, 40}));
}

} // namespace
} // namespace Quorel::UI::Layout
