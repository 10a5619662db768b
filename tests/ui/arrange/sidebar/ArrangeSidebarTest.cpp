/*
 * Checks the sidebar that lists the transform controls of the selected clips. A test builds clips
 * with transform chains, selects them by uid and reads the rows back as text, so one list of
 * strings covers order, labels and separators. Edits go through controls found by that text, and
 * their result is read from the transforms, the undo history and serialized documents. A change of
 * the chain rebuilds the rows, so pointers to rows and controls must be fetched again afterwards.
 * Further fixtures put the sidebar next to an open editor with its motion pop-up and inside the
 * lower panel.
 */
#include "ui/arrange/sidebar/ArrangeSidebar.h"

#include "sequencer/document/JsonArchive.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/UndoManager.h"
#include "transforms/modifiers/Inversion.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/modifiers/Pitch.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/Divisi.h"
#include "transforms/voicing/VoicingTransform.h"
#include "ui/arrange/EditorMixerWrapper.h"
#include "ui/arrange/SidebarCombo.h"
#include "ui/controls/TextSlider.h"
#include "ui/popups/PopUpManager.h"
#include "ui/popups/motion/MotionPopUpComponent.h"
#include "ui/shell/PluginEditor.h"
#include "ui/widgets/ScrollableLabel.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/transforms/PatternFixture.h"
#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorel::UI::Layout
{
namespace
{
namespace Seq = Core::Sequencer;
using Seq::ActionContext;
using ClipPtr = std::shared_ptr<Seq::Clip>;
using TransformPtr = std::shared_ptr<Seq::Transform>;
using Rows = std::vector<std::string>;
using Names = Seq::Transform::TypeNames;

constexpr double bar = 3840.0;
/** Set-up edits: the observers hear them, the history does not. */
constexpr ActionContext setUp {.undoable = false, .newTransaction = false};

/** A row as the user reads it: the label, "[text]" for a combo without label, "<text>" for a
    button, "|" for a separator. */
std::string describe (const ArrangeSidebar::ComponentAndLabel& row)
{
    // A separator has a component too, so it is told apart before the component is looked at.
    if (row.isSeparator)
        return "|";

    // A combo or button that has a label reads as that label; the bracketed forms below are
    // reached when there is none.
    if (row.label.has_value())
        return dynamic_cast<juce::Label&> (**row.label).getText().toStdString();

    if (const auto* combo = dynamic_cast<Components::SidebarCombo*> (row.component.get()))
        return ("[" + combo->getShownText() + "]").toStdString();

    if (const auto* button = dynamic_cast<juce::Button*> (row.component.get()))
        return ("<" + button->getButtonText() + ">").toStdString();

    // A row of another kind still takes a place in the list, so a comparison shows it instead of
    // losing it.
    return "?";
}

Rows describe (const ArrangeSidebar& sidebar)
{
    Rows rows;

    for (const auto& entry : sidebar.getEntries())
        rows.push_back (describe (entry));

    return rows;
}

/** The first line where two project documents differ, empty when they are equal. */
juce::String firstDifference (const Seq::SerializedData& expected, const Seq::SerializedData& actual)
{
    if (expected == actual)
        return {};

    const auto lines = [] (const Seq::SerializedData& document)
    {
        // The text is broken after its commas so that a difference can be reported as one short
        // line. A document that cannot be written counts as empty text.
        return juce::StringArray::fromLines (
            juce::String (Seq::JsonArchive::write (document).value_or (std::string())).replace (",", ",\n"));
    };
    const auto a = lines (expected), b = lines (actual);

    // The shorter document needs no range check: a StringArray gives an empty string for an index
    // past its end.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "line " + juce::String (i) + ": expected " + a[i] + " but was " + b[i];

    // Reached when the data differ but their text does not, so unequal documents still give a
    // result that is not empty.
    return "the documents differ";
}

/** The row shown as the text; fails the test when there is none. */
const ArrangeSidebar::ComponentAndLabel* findRow (const ArrangeSidebar& sidebar, const std::string& text)
{
    // The first match wins, and the pointer leads into the sidebar's own list, so it must not be
    // kept across a rebuild.
    for (const auto& entry : sidebar.getEntries())
        if (describe (entry) == text)
            return &entry;

    ADD_FAILURE() << "no row " << text;
    return nullptr;
}

template <typename T>
T* controlOf (const ArrangeSidebar& sidebar, const std::string& text)
{
    // The result is null both for a missing row, which has already failed the test, and for a
    // control of another type, so callers check it where the type matters.
    const auto* row = findRow (sidebar, text);
    return row != nullptr ? dynamic_cast<T*> (row->component.get()) : nullptr;
}

/** The processor with the Arrange fixture's tracks, helpers for clips with real transform chains
    and a sidebar 187 px wide. */
class ArrangeSidebarTest : public Testing::ArrangeFixture, public ::testing::Test
{
protected:
    ArrangeSidebarTest()
    {
        sidebar.setBounds (0, 0, 187, 600);
        // Counts the rebuilds the sidebar reports; tests compare the count before and after an
        // action.
        sidebar.onRebuilt = [this] { ++rebuilds; };
    }

    Seq::Project& project() { return *processor().getProject(); }

    /** A note clip on the user track: the track gives it its master, inversion, pitch, octaves,
        voicing, humanize and velocity transforms. */
    ClipPtr noteClip (double start = 0.0) { return addClip (main(), *keys(), start, bar, {60, 64, 67}); }

    /** A chord clip on the master track, with the master track's chain. */
    ClipPtr chordClip (double start, std::initializer_list<int> pitches)
    {
        return addChord (main(), *master(), start, bar, pitches);
    }

    TransformPtr attach (const ClipPtr& clip, std::string_view kind)
    {
        // The transform is created in the project first and then attached by its uid; the returned
        // pointer lets a test go on to change its properties.
        const auto uid = project().createTransform (kind, true, ActionContext::allClear());
        clip->getNoteSequence()->attachTransform (uid, setUp);
        return project().getTransform (uid).lock();
    }

    TransformPtr transformOf (const ClipPtr& clip, const std::type_info& kind)
    {
        return clip->getNoteSequence()->getAttachedTransformOfType (kind, false).lock();
    }

    static void setProperty (const TransformPtr& transform, const std::string& key, std::any value)
    {
        // std::any keeps the exact type it is given, so a value has to be passed in the type it is
        // read with, for instance an int for the octave key.
        transform->getProperties().setAny (key, std::move (value), setUp);
    }

    void select (std::initializer_list<ClipPtr> chosen)
    {
        // A set sorts the uids, so the order in which a test names its clips does not reach the
        // sidebar.
        std::set<unsigned int> uids;

        for (const auto& clip : chosen)
            uids.insert (clip->getUid());

        sidebar.setSelectedClips (uids);
    }

    Rows rows() const { return describe (sidebar); }

    std::string kindsOf (const std::vector<std::uint32_t>& uids)
    {
        juce::StringArray kinds;

        // A uid without a transform is skipped and the order of the list is kept, so comparing the
        // text also tests the sorting.
        for (const auto uid : uids)
            if (const auto transform = project().getTransform (uid).lock())
                kinds.add (juce::String (std::string (transform->getTypeName())));

        return kinds.joinIntoString (" ").toStdString();
    }

    // The sidebar is a member here while the processor comes from the base class, so the sidebar
    // is built after it and destroyed before it.
    ArrangeSidebar sidebar {processor()};
    int rebuilds = 0;
};

// Octaves and Inversion stand for one transform each, while the pitch transform gives Transpose,
// Range and the separator after them.
const Rows plainNoteRows {"[Chord Follow]", "|", "Octaves", "Inversion", "Transpose", "Range", "|", "Voicing"};

//==============================================================================
TEST_F (ArrangeSidebarTest, AnEmptyOrUnknownSelectionHasNoRows)
{
    const auto clip = noteClip();
    const std::set<unsigned int> unknown {987654u}, none {};

    for (const auto* uids : {&none, &unknown})
    {
        SCOPED_TRACE (uids->empty() ? "empty" : "unknown uid");
        // Selects a real clip first, so that both passes have rows to lose.
        select ({clip});
        ASSERT_FALSE (sidebar.getEntries().empty());
        const auto before = rebuilds;

        sidebar.setSelectedClips (*uids);
        EXPECT_TRUE (sidebar.getEntries().empty());
        EXPECT_EQ (sidebar.getNumChildComponents(), 0);
        EXPECT_EQ (sidebar.getRequiredHeight(), 0);
        EXPECT_TRUE (sidebar.getClips().empty());
        // Emptying the sidebar this way reports one rebuild, unlike a selection whose clips cannot
        // share rows.
        EXPECT_EQ (rebuilds, before + 1);
    }
}

TEST_F (ArrangeSidebarTest, ShownTransformsFollowTheHideAndSortRules)
{
    struct Case
    {
        const char* name;
        std::function<ClipPtr()> make;
        std::string shown;
    };

    const Case cases[] = {
        {"master, humanize and velocity are never shown", [&] { return noteClip(); },
         "octaveModifierTransform inversionTransform pitchModifierTransform voiceGroupingTransform"},
        {"bass follow hides voicing and pitch",
         [&]
         {
             auto clip = noteClip();
             // The note clip already carries a voicing and a pitch transform, so their absence
             // from the expected list is the work of the bass follow.
             attach (clip, Names::bassFollow);
             return clip;
         },
         "bassFollowTransform octaveModifierTransform inversionTransform"},
        {"divisi hides voicing, pitch and inversion",
         [&]
         {
             auto clip = noteClip();
             attach (clip, Names::divisi);
             return clip;
         },
         "divisiTransform octaveModifierTransform"},
        {"a global voicing is never shown",
         [&]
         {
             auto clip = noteClip();
             // The voicing stays attached; the flag alone takes it out of the shown list.
             setProperty (transformOf (clip, typeid (Seq::Voicing::Transform)), "global", true);
             return clip;
         },
         "octaveModifierTransform inversionTransform pitchModifierTransform"},
        {"motion and timing come first",
         [&]
         {
             auto clip = noteClip();
             // Timing is attached before the arpeggio but expected after it: the place follows the
             // kind of transform, not the order of attaching.
             attach (clip, Names::timing);
             attach (clip, Names::arpeggio);
             return clip;
         },
         "arpeggioTransform timingModifierTransform octaveModifierTransform inversionTransform "
         "pitchModifierTransform voiceGroupingTransform"},
        {"the master track's chain",
         [&] {
             return chordClip (0.0, {60, 64, 67});
         },
         "octaveModifierTransform inversionTransform semitonesModifierTransform chordDensityTransform "
         "voiceGroupingTransform"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto clip = c.make();
        const auto& sequence = *clip->getNoteSequence();
        // The list is computed from the sequence passed in, so no clip has to be selected.
        EXPECT_EQ (kindsOf (sidebar.getDisplayedTransformUids (sequence)), c.shown);
    }

    // The plain clip does carry the kinds that are never shown.
    const auto attached = noteClip()->getNoteSequence()->getAttachedTransformUids();
    const auto all = kindsOf ({attached.begin(), attached.end()});

    // If the track stopped giving clips these transforms, the cases above would pass without
    // testing that they are hidden.
    for (const auto kind : {Names::master, Names::humanize, Names::velocity})
        EXPECT_NE (all.find (kind), std::string::npos) << kind;
}

TEST_F (ArrangeSidebarTest, RowsOfOneClipFollowItsTransformChain)
{
    struct Case
    {
        const char* name;
        std::function<ClipPtr()> make;
        Rows rows;
    };

    const auto detachedArpeggio = [&] (bool detachedTrack)
    {
        auto clip = noteClip();
        // The motion is attached before the clip is detached, which leaves the clip something to
        // be re-attached to; the last case below has no motion.
        attach (clip, Names::arpeggio);
        clip->getNoteSequence()->setDetached (true, setUp);

        if (detachedTrack)
            keys()->getProperties().set<bool> ("detached", true, ActionContext::allClear());

        return clip;
    };

    const Case cases[] = {
        {"a note clip following the chords", [&] { return noteClip(); }, plainNoteRows},
        {"a chord clip",
         [&] {
             return chordClip (0.0, {60, 64, 67});
         },
         {"Octaves", "Inversion", "Semitones", "|", "Density", "|", "Voicing"}},
        {"an arpeggio: its timing rows sit just above the voicing",
         [&]
         {
             auto clip = noteClip();
             attach (clip, Names::arpeggio);
             return clip;
         },
         {"[Up]", "|", "Timing", "Note Length", "Octave Range", "|", "Octaves", "Inversion", "Transpose", "Range", "|",
          "Density", "Length", "Rotate resolution", "Rotate increment", "Voicing"}},
        {"bass follow: no voicing, so no timing rows",
         [&]
         {
             auto clip = noteClip();
             attach (clip, Names::bassFollow);
             return clip;
         },
         {"[Bass Follow]", "|", "Length", "|", "Octaves", "Inversion"}},
        {"divisi",
         [&]
         {
             auto clip = noteClip();
             attach (clip, Names::divisi);
             return clip;
         },
         {"[Divisi]", "|", "Divisi", "Length", "|", "Octaves"}},
        {"a detached clip with its motion: only the timing length, and Re-attach",
         [&] { return detachedArpeggio (false); },
         {"Length", "|", "Octaves", "Semitones", "|", "<Re-attach>"}},
        {"a detached clip on a detached track cannot be re-attached",
         [&] { return detachedArpeggio (true); },
         {"Length", "|", "Octaves", "Semitones", "|"}},
        {"a detached clip without motion cannot be re-attached",
         [&]
         {
             auto clip = noteClip();
             clip->getNoteSequence()->setDetached (true, setUp);
             return clip;
         },
         {"Length", "|", "Octaves", "Semitones", "|"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears the flag that one case sets on the shared track. Otherwise the last case would go
        // without its Re-attach button because of the track and not because the clip has no
        // motion.
        keys()->getProperties().set<bool> ("detached", false, ActionContext::allClear());
        select ({c.make()});
        EXPECT_EQ (rows(), c.rows);
    }
}

TEST_F (ArrangeSidebarTest, RowsAreLaidOutForThePanelWidth)
{
    select ({noteClip()});
    ASSERT_EQ (rows(), plainNoteRows);
    const auto& entries = sidebar.getEntries();

    // The pattern selector fills the strip; a labelled control takes its right 86 px.
    EXPECT_EQ (entries[0].component->getBounds(), juce::Rectangle<int> (20, 18, 147, 28));
    // The first row takes 40 pixels, 28 of height and a gap of 12, so the separator's band starts
    // at 58. The line sits 4 pixels into the band, whose 21 pixels put the next row at 79.
    EXPECT_EQ (entries[1].component->getBounds(), juce::Rectangle<int> (0, 62, 187, 1));
    // The strip keeps 20 pixels free on both sides and ends at 167, so a control 86 wide starts at
    // 81 and leaves 61 for the label.
    EXPECT_EQ (entries[2].component->getBounds(), juce::Rectangle<int> (81, 79, 86, 28));
    EXPECT_EQ ((*entries[2].label)->getBounds(), juce::Rectangle<int> (20, 79, 61, 28));
    EXPECT_EQ (entries[3].component->getY(), 119);

    // Six controls and two separators.
    EXPECT_EQ (sidebar.getRequiredHeight(), 18 + 6 * 40 + 2 * 21 + 18);
    // The last row ends at 288; the gap of 12 and the margin of 18 below it give 318, the same as
    // the sum above.
    const auto lastBottom = entries.back().component->getBottom();
    EXPECT_EQ (sidebar.getRequiredHeight(), lastBottom + 12 + 18);
    // The area runs from 18 down to 304, so the two lines checked below lie just under its bottom
    // edge.
    EXPECT_EQ (sidebar.getDividerArea(), juce::Rectangle<int> (0, 18, 187, lastBottom + 16 - 18));

    // The divider: a dark line 16 px below the last row, a faint one under it.
    const auto image = sidebar.createComponentSnapshot ({0, 0, 187, sidebar.getRequiredHeight()}, true, 1.0f);
    EXPECT_EQ (image.getPixelAt (100, lastBottom + 16), juce::Colours::black.withAlpha (0.6f));
    // The image holds alpha in eight bits, hence the tolerance.
    EXPECT_NEAR (image.getPixelAt (100, lastBottom + 17).getFloatAlpha(), 0.07f, 0.01f);
    EXPECT_EQ (image.getPixelAt (100, lastBottom + 15).getAlpha(), 0);
}

TEST_F (ArrangeSidebarTest, TheDivisiSliderReachesTheLargestChordItMet)
{
    struct Case
    {
        int divisi;
        double maximum;
    };

    double start = 0.0;

    // The maximum is the larger of the chord's four notes and the stored value, capped at 20: 1
    // gives 4, 6 gives 6 and 25 gives 20.
    for (const auto& c : {Case {1, 4.0}, Case {6, 6.0}, Case {25, 20.0}})
    {
        SCOPED_TRACE (c.divisi);
        // A four-note chord is the largest the divisi meets.
        const auto clip = chordClip (start, {60, 64, 67, 71});
        // Moves on by a bar so that the clips of the three cases do not overlap.
        start += bar;
        const auto divisi = std::dynamic_pointer_cast<Seq::Divisi> (attach (clip, Names::divisi));
        setProperty (divisi, Seq::Divisi::voiceKey, c.divisi);
        // Recomputed before the voice count is read and the rows are built, because both depend on
        // the notes the divisi has met.
        clip->getNoteSequence()->recompute (setUp);
        ASSERT_EQ (divisi->getMaxVoiceCount(), 4);

        select ({clip});
        auto* slider = controlOf<Components::TextSlider> (sidebar, "Divisi");
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getMinimum(), 1.0);
        EXPECT_EQ (slider->getMaximum(), c.maximum);
        EXPECT_EQ (slider->getInterval(), 1.0);
        // The drag distance grows with the range, 50 for each unit of the maximum: 200, 300 and
        // 1000 in the three cases.
        EXPECT_EQ (slider->getMouseDragSensitivity(), (int) c.maximum * 50);
    }
}

TEST_F (ArrangeSidebarTest, TooltipsOfTheRows)
{
    const auto clip = noteClip();
    attach (clip, Names::arpeggio);
    select ({clip});

    const std::pair<std::string, juce::String> cases[] = {
        {"[Up]", "Select a Motion pattern for selected clip(s)"},
        {"Timing", "Select an Arpeggio timing resolution for the selected clip(s)"},
        {"Note Length", "Select an Arpeggio note length for the selected clip(s)"},
        {"Octave Range", "Increase/decrease the pitch range of the selected clip(s)"},
        {"Octaves", "Move the selected clip(s) up or down keyboard in octaves"},
        {"Inversion", "Invert the notes of the selected clip(s) up/down"},
        {"Transpose", " Transpose the notes of the selected clip(s) up or down"},
        {"Range", " Transpose the notes of the selected clip(s) up or down"},
        {"Density", "Increase/decrease note density of selected clip(s)"},
        {"Length", "Increase/decrease the note length of the selected clip(s)"},
        {"Rotate resolution", "Increase/decrease the rotate resolution for the selected clip(s)"},
        {"Rotate increment",
         "Rotate the notes of the selected clip(s) forwards or backwards in accordance with the Rotate Resolution"},
        {"Voicing", "Select a chord voicing preset for the selected clip(s)"},
    };

    for (const auto& [text, tooltip] : cases)
    {
        SCOPED_TRACE (text);
        // The tooltip belongs to a second base class of the controls, so the cast goes across to
        // that type and one loop serves combos and sliders alike.
        auto* client = controlOf<juce::SettableTooltipClient> (sidebar, text);
        ASSERT_NE (client, nullptr);
        EXPECT_EQ (client->getTooltip(), tooltip);
    }

    // The motion type selector carries the pattern text; Re-attach its own, Auto Voice Leading none.
    select ({noteClip()});
    EXPECT_EQ (controlOf<juce::SettableTooltipClient> (sidebar, "[Chord Follow]")->getTooltip(),
               "Select a Motion pattern for selected clip(s)");
    // Detaching leaves the arpeggio with the clip, so the Re-attach button appears once the clip
    // is selected again.
    clip->getNoteSequence()->setDetached (true, setUp);
    select ({clip});
    EXPECT_EQ (controlOf<juce::SettableTooltipClient> (sidebar, "<Re-attach>")->getTooltip(),
               "Revert detached MIDI clip back to a Motion clip");
    select ({chordClip (0.0, {60, 64, 67}), chordClip (bar, {60, 65, 69})});
    EXPECT_EQ (controlOf<juce::SettableTooltipClient> (sidebar, "<Auto Voice Leading>")->getTooltip(), "");
}

TEST_F (ArrangeSidebarTest, AGlobalMotionsTimingIsTheGlobalParameter)
{
    const auto clip = chordClip (0.0, {60, 64, 67});
    const auto uid = project().createTransform (Names::arpeggio, true, ActionContext::allClear());
    const auto arpeggio = project().getTransform (uid).lock();
    // Set before attaching, so the clip's chain holds a global motion from the start.
    setProperty (arpeggio, "global", true);
    clip->getNoteSequence()->attachTransform (uid, setUp);

    select ({clip});
    // The global motion brings its pattern, Timing, Note Length and Octave Range rows, but not the
    // Length and rotate rows that a clip's own arpeggio adds above Voicing.
    EXPECT_EQ (rows(), (Rows {"[Up]", "|", "Timing", "Note Length", "Octave Range", "|", "Octaves", "Inversion",
                              "Semitones", "|", "Density", "|", "Voicing"}));

    auto* timing = controlOf<Components::SidebarCombo> (sidebar, "Timing");
    ASSERT_NE (timing, nullptr);
    ASSERT_NE (timing->getAttachment(), nullptr);
    EXPECT_EQ (timing->getAttachment()->getParamData().id, "global_motion_arp_timing");
    EXPECT_EQ (timing->getTooltip(), "");

    auto* noteLength = controlOf<Components::SidebarCombo> (sidebar, "Note Length");
    ASSERT_NE (noteLength, nullptr);
    // Of these two combos the timing alone is tied to the global parameter; the note length keeps
    // its own id.
    EXPECT_EQ (noteLength->getAttachment()->getParamData().id, "noteDuration");
}

//==============================================================================
TEST_F (ArrangeSidebarTest, SeveralClipsEditTheSameParameterOfEveryClip)
{
    const auto first = noteClip(), second = noteClip (bar);
    // The fallback 99 is a value no step here sets, so a missing property cannot pass for an
    // octave of 0.
    const auto octavesOf = [&] (const ClipPtr& clip)
    {
        return transformOf (clip, typeid (Seq::Transforms::Modifiers::Octaves))
            ->getProperties()
            .get<int> (Seq::Transforms::Modifiers::Octaves::octaveKey, 99);
    };
    setProperty (transformOf (first, typeid (Seq::Transforms::Modifiers::Octaves)),
                 Seq::Transforms::Modifiers::Octaves::octaveKey, 1);

    select ({first, second});
    EXPECT_EQ (rows(), plainNoteRows);
    EXPECT_FALSE (sidebar.areAllChords());

    auto* slider = controlOf<Components::TextSlider> (sidebar, "Octaves");
    ASSERT_NE (slider, nullptr);
    // The clips hold 1 and 0, and the slider shows a star for values that differ.
    EXPECT_EQ (slider->getDisplayText(), "*");

    // Taken once the rows are up, because building them can itself write to the transforms, and
    // that would count as a difference after the undo.
    const auto before = project().serialize();
    // With the synchronous notification the edit has run on both clips when setValue() returns.
    slider->setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (octavesOf (first), 2);
    EXPECT_EQ (octavesOf (second), 2);
    const auto after = project().serialize();

    undo().undo();
    // One undo gives the clips their own former values back, 1 and 0, and not a common one.
    EXPECT_EQ (octavesOf (first), 1);
    EXPECT_EQ (octavesOf (second), 0);
    EXPECT_EQ (firstDifference (before, project().serialize()), "");
    undo().redo();
    EXPECT_EQ (firstDifference (after, project().serialize()), "");

    // A double-click puts every clip back to the default, as one step.
    slider->mouseDoubleClick (Testing::mouse (*slider, {10, 10}));
    EXPECT_EQ (octavesOf (first), 0);
    EXPECT_EQ (octavesOf (second), 0);
    undo().undo();
    EXPECT_EQ (firstDifference (after, project().serialize()), "");
}

TEST_F (ArrangeSidebarTest, SelectionsThatCannotShareRows)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<ClipPtr>()> make;
        Rows rows;
        bool completes;
    };

    const auto detached = [&] (double start)
    {
        auto clip = noteClip (start);
        clip->getNoteSequence()->setDetached (true, setUp);
        return clip;
    };

    const Case cases[] = {
        {"two chord clips offer voice leading",
         [&] {
             return std::vector {chordClip (0.0, {60, 64, 67}), chordClip (bar, {60, 65, 69})};
         },
         {"<Auto Voice Leading>", "Octaves", "Inversion", "Semitones", "|", "Density", "|", "Voicing"},
         true},
        {"two detached clips share the detached rows",
         [&] {
             return std::vector {detached (0.0), detached (bar)};
         },
         {"Length", "|", "Octaves", "Semitones"},
         true},
        {"a detached and an attached clip show no rows",
         [&] {
             return std::vector {detached (0.0), noteClip (bar)};
         },
         {},
         false},
        {"a chord and a note clip: chains that do not line up, and no voice leading",
         [&] {
             return std::vector {chordClip (0.0, {60, 64, 67}), noteClip (bar)};
         },
         {},
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto clips = c.make();
        std::set<unsigned int> uids;

        for (const auto& clip : clips)
            uids.insert (clip->getUid());

        // Counted after the clips are made, so that changes heard while making them do not mix
        // with the effect of the selection.
        const auto before = rebuilds;
        sidebar.setSelectedClips (uids);
        EXPECT_EQ (rows(), c.rows);
        // A selection without common rows clears the list but reports no rebuild.
        EXPECT_EQ (rebuilds, before + (c.completes ? 1 : 0));
    }
}

//==============================================================================
TEST_F (ArrangeSidebarTest, NotificationsRebuildTheRows)
{
    const auto clip = noteClip();
    int notesChanged = 0;
    sidebar.onClipNotesChanged = [&] { ++notesChanged; };
    select ({clip});
    ASSERT_EQ (rows(), plainNoteRows);

    // Bypassing a shown transform drops its rows, separator included, at once; undoing it brings
    // them back.
    const auto pitch = transformOf (clip, typeid (Seq::Transforms::Modifiers::Pitch));
    // Uses a default context and not setUp, so the edit enters the history and the undo below has
    // a step to take back.
    pitch->getProperties().set<bool> (Seq::Transform::bypassKey, true, ActionContext {});
    EXPECT_EQ (rows(), (Rows {"[Chord Follow]", "|", "Octaves", "Inversion", "Voicing"}));
    undo().undo();
    EXPECT_EQ (rows(), plainNoteRows);

    // A new transform gets rows, and is observed from then on.
    const auto density = attach (clip, Names::chordDensity);
    EXPECT_EQ (rows(), (Rows {"[Chord Follow]", "|", "Octaves", "Inversion", "Density", "|", "Transpose", "Range", "|",
                              "Voicing"}));
    // Counted after the attaching, so a rise of one shows that the bypass of the new transform was
    // heard.
    const auto count = rebuilds;
    density->getProperties().set<bool> (Seq::Transform::bypassKey, true, setUp);
    EXPECT_EQ (rebuilds, count + 1);
    EXPECT_EQ (rows(), plainNoteRows);

    // A value edit changes the notes, not the rows.
    const auto rebuildsBefore = rebuilds, notesBefore = notesChanged;
    controlOf<Components::TextSlider> (sidebar, "Octaves")->setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (rebuilds, rebuildsBefore);
    // One edit may announce changed notes more than once, so a rise is asked for and not an exact
    // number.
    EXPECT_GT (notesChanged, notesBefore);
}

TEST_F (ArrangeSidebarTest, ReattachGivesTheClipBackToTheMasterTrack)
{
    const auto clip = noteClip();
    attach (clip, Names::arpeggio);
    auto& sequence = *clip->getNoteSequence();
    sequence.setDetached (true, setUp);
    // Starts from an empty history, so the undo further down takes back the re-attach and nothing
    // from the preparation.
    undo().clearUndoHistory();
    select ({clip});

    auto* button = controlOf<juce::TextButton> (sidebar, "<Re-attach>");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "sidebar-text-button");
    // A SafePointer turns null when its component is deleted, which makes the moment of deletion
    // visible.
    const juce::Component::SafePointer<juce::Component> clicked (button);
    const auto detachedRows = rows();
    const auto detached = clip->serialize();

    Testing::click (*button);
    EXPECT_FALSE (sequence.isDetached());
    EXPECT_EQ (undo().getUndoDescription(), "NoteSequence::reattachClip");
    const auto attachedRows = rows();
    EXPECT_EQ (attachedRows.front(), "[Up]");
    // The rebuild ran inside the button's click; the button lives until the message loop is back.
    EXPECT_NE (clicked.getComponent(), nullptr);
    // The old button was replaced but its deletion put off; running the loop carries it out.
    Testing::drainMessages();
    EXPECT_EQ (clicked.getComponent(), nullptr);

    // Showing the rows writes the transforms' unset defaults, so the clip is compared, not the project.
    const auto attached = clip->serialize();
    undo().undo();
    EXPECT_TRUE (sequence.isDetached());
    EXPECT_EQ (firstDifference (detached, clip->serialize()), "");
    // Undo and redo have to rebuild the rows as well, without a new selection.
    EXPECT_EQ (rows(), detachedRows);
    undo().redo();
    EXPECT_EQ (firstDifference (attached, clip->serialize()), "");
    EXPECT_EQ (rows(), attachedRows);
}

//==============================================================================
TEST (ArrangeSidebarVoiceLeadingTest, StepsTowardsTheReferencesTopNote)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> reference, keys;
        int steps;
    };

    // A step up puts the lowest key above the rest: 60 64 67 becomes 64 67 72. A step down puts
    // the highest below. Steps go on while the top gets no further from the reference's top: with
    // 57 63 against 66, the tops 63 and 69 are both 3 away, so the step is taken. With 110 120
    // against 127, one step gives 120 122; the next would need 132, past the MIDI limit of 127.
    const Case cases[] = {
        {"matching tops", {60, 64, 67}, {55, 60, 67}, 0},
        {"one step up", {64, 67, 72}, {60, 64, 67}, 1},
        {"one step down", {60, 64, 67}, {64, 67, 72}, -1},
        {"unsorted input", {67, 60, 64}, {72, 64, 67}, -1},
        {"a tie still counts as a step", {60, 66}, {57, 63}, 1},
        {"two steps up", {125, 127}, {100, 115}, 2},
        {"a key leaving the range ends the steps", {120, 127}, {110, 120}, 1},
        {"a single reference note", {60}, {64, 67}, 0},
        {"a single note", {60, 64}, {67}, 0},
        {"no notes", {}, {}, 0},
    };

    // Both lists need at least two notes. Against a single 60, the keys 64 67 could come nearer by
    // a step down, yet the result is 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ArrangeSidebar::computeVoiceLeading (c.reference, c.keys), c.steps);
    }
}

TEST_F (ArrangeSidebarTest, AutoVoiceLeadingLeadsEveryChordTowardsTheEarliest)
{
    // Made out of time order: the reference is the earliest clip, not the first made.
    const auto second = chordClip (bar, {65, 69, 72});
    const auto third = chordClip (2 * bar, {55, 59, 62});
    const auto reference = chordClip (0.0, {60, 64, 67});
    const auto inversionOf = [&] (const ClipPtr& clip)
    {
        return transformOf (clip, typeid (Seq::Transforms::Modifiers::Inversion))
            ->getProperties()
            .get<int> (Seq::Transforms::Modifiers::Inversion::inversionKey, 99);
    };

    select ({second, third, reference});
    ASSERT_TRUE (sidebar.areAllChords());
    const auto before = project().serialize();
    Testing::click (*controlOf<juce::TextButton> (sidebar, "<Auto Voice Leading>"));

    // The reference is what the others are led to, so its own inversion stays at 0.
    EXPECT_EQ (inversionOf (reference), 0);
    EXPECT_EQ (inversionOf (second), -2); // 60 65 69 and 57 60 65 are as near; the tie steps on
    // 55 59 62 becomes 59 62 67, whose top is the reference's 67.
    EXPECT_EQ (inversionOf (third), 1);
    EXPECT_EQ (undo().getUndoDescription(), ArrangeSidebar::voiceLeadingTransaction);

    const auto after = project().serialize();
    undo().undo();
    EXPECT_EQ (firstDifference (before, project().serialize()), "");
    // Nothing is left to undo, so the inversions of both chords were written as a single step.
    EXPECT_FALSE (undo().canUndo());
    undo().redo();
    EXPECT_EQ (firstDifference (after, project().serialize()), "");
}

TEST_F (ArrangeSidebarTest, AutoVoiceLeadingOnMatchingTopsChangesNothing)
{
    // The three chords share the top note 67, so the step count is 0 for both chords that would
    // follow.
    select ({chordClip (0.0, {60, 64, 67}), chordClip (bar, {55, 60, 67}), chordClip (2 * bar, {48, 64, 67})});
    const auto before = project().serialize();
    Testing::click (*controlOf<juce::TextButton> (sidebar, "<Auto Voice Leading>"));
    EXPECT_EQ (firstDifference (before, project().serialize()), "");
    // A click that changes nothing must not leave an empty step in the history.
    EXPECT_FALSE (undo().canUndo());
}

//==============================================================================
TEST_F (ArrangeSidebarTest, LabelsScrollWhileTheMouseIsOverThem)
{
    const auto clip = noteClip();
    attach (clip, Names::arpeggio);
    select ({clip});
    const auto* row = findRow (sidebar, "Rotate increment");
    ASSERT_NE (row, nullptr);
    auto& label = dynamic_cast<Components::ScrollableLabel&> (**row->label);
    // A text that fits would have no reason to move, so the test depends on this label being too
    // long for its space.
    ASSERT_TRUE (label.needsScrolling());

    // What the framework hands the sidebar as the mouse listener of every row; the label starts
    // moving after its delay.
    sidebar.mouseEnter (Testing::mouse (label, {5, 5}));
    // The loop has to run past the start delay; the extra 200 milliseconds give the label time to
    // move.
    Testing::drainMessages (Components::ScrollableLabel::startDelay + 200);
    EXPECT_TRUE (label.isScrolling());
    EXPECT_GT (label.getProgress(), 0.0f);
    sidebar.mouseExit (Testing::mouse (label, {5, 5}));
    EXPECT_FALSE (label.isScrolling());
    EXPECT_EQ (label.getProgress(), 0.0f);

    // Other components are left alone.
    sidebar.mouseEnter (Testing::mouse (*row->component, {5, 5}));
    sidebar.mouseEnter (Testing::mouse (sidebar, {5, 5}));
    Testing::drainMessages (Components::ScrollableLabel::startDelay + 200);
    // Progress is still 0 after the same wait, so neither a control nor the sidebar itself set the
    // label going.
    EXPECT_EQ (label.getProgress(), 0.0f);
}

TEST_F (ArrangeSidebarTest, TheRowsForwardTheMouseToTheSidebar)
{
    const auto clip = noteClip();
    attach (clip, Names::arpeggio);
    select ({clip});
    auto& label = dynamic_cast<Components::ScrollableLabel&> (**findRow (sidebar, "Rotate increment")->label);

    // Real mouse moves over the sidebar on the display: entering the label reaches the sidebar.
    sidebar.addToDesktop (0);
    sidebar.setVisible (true);
    auto* peer = sidebar.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto move = [peer] (juce::Point<int> position)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    };

    // Starts in the free margin, as the rows begin at x 20 and y 18, so the next move is a true
    // entry into the label.
    move ({2, 2});
    // The sidebar is the window itself, so the label's bounds within it serve as positions for the
    // peer.
    move (label.getBounds().getCentre());
    Testing::drainMessages (Components::ScrollableLabel::startDelay + 200);
    EXPECT_GT (label.getProgress(), 0.0f);
    move ({2, 2});
    EXPECT_EQ (label.getProgress(), 0.0f);
    sidebar.removeFromDesktop();
}

//==============================================================================
/** A processor with an open editor, whose motion pop-up offers the fixture's pattern library, and
    a sidebar on it. */
class ArrangeSidebarPatternTest : public ::testing::Test
{
protected:
    ArrangeSidebarPatternTest()
    {
        // The library goes in before the editor is created, as the editor's pop-up is to offer
        // these patterns.
        processor.getPatternLibrary() = Seq::Testing::PatternFixture::load();
        editor.reset (dynamic_cast<Plugin::PluginEditor*> (processor.createEditorIfNeeded()));
        trackUid = main().createTrack ({false, "Keys"}, ActionContext::notifyOnly());
        sidebar = std::make_unique<ArrangeSidebar> (processor);
        sidebar->setBounds (0, 0, 187, 600);
        sidebar->onRebuilt = [this] { ++rebuilds; };
    }

    ~ArrangeSidebarPatternTest() override
    {
        // The order matters: the sidebar works on the processor, and an editor has to be gone
        // before its processor is. The loop then carries out deletions still waiting while the
        // processor is alive.
        sidebar.reset();
        editor.reset();
        Testing::drainMessages();
    }

    Seq::Arrangement& main() { return *processor.getMainArrangement(); }
    Seq::Project& project() { return *processor.getProject(); }

    /** A clip with an arpeggio of the pattern on the user track. */
    ClipPtr arpeggioClip (double start, int pattern, unsigned int onTrack = 0)
    {
        const auto uid =
            main().createClip ({Seq::Clip::noteSequenceContent, "clip"}, {false, false}, ActionContext::allClear());
        auto clip = main().getClip (uid);
        clip->getNoteSequence()->createNote ({60, 100, 0.0, 960.0}, setUp);
        // An onTrack of 0 means the fixture's own track.
        main().getTrack (onTrack != 0 ? onTrack : trackUid)->attachClip (uid, start, bar, setUp);
        const auto arpeggio = project().createTransform (Names::arpeggio, true, ActionContext::allClear());
        project().getTransform (arpeggio).lock()->getProperties().set<int> (Seq::Arpeggio::Transform::patternKey,
                                                                            pattern, ActionContext::allClear());
        clip->getNoteSequence()->attachTransform (arpeggio, setUp);
        // Drops what the preparation may have recorded, so the first undo in a test takes back the
        // tested action.
        processor.getUndoManager().clearUndoHistory();
        return clip;
    }

    static std::string patternOf (const ClipPtr& clip)
    {
        const auto motion = clip->getNoteSequence()->getAttachedMotionTransform (true).lock();
        // A clip without a motion gives a null pointer here and an empty name as the result.
        const auto* named = dynamic_cast<const Seq::MotionTransform*> (motion.get());
        return named != nullptr ? named->getPatternName() : "";
    }

    void select (std::initializer_list<ClipPtr> chosen)
    {
        std::set<unsigned int> uids;

        for (const auto& clip : chosen)
            uids.insert (clip->getUid());

        sidebar->setSelectedClips (uids);
    }

    Components::SidebarCombo& patternSelector()
    {
        // The motion selector is the first row, so a selection with rows has to be in place. A
        // step rebuilds the rows, and the selector is therefore asked for anew after a click.
        auto* combo = dynamic_cast<Components::SidebarCombo*> (sidebar->getEntries().front().component.get());
        EXPECT_NE (combo, nullptr);
        EXPECT_TRUE (combo->isPatternSelectorMode());
        return *combo;
    }

    MotionPopUpComponent& motionPopUp() { return editor->getPopUpManager().getMotionBrowser(); }

    // Declared before the processor, so the data root is in place when the processor is built and
    // stays until it is destroyed.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi(), [] (Plugin::PluginAudioProcessor& owner)
                                            { return new Plugin::PluginEditor (owner); }};
    std::unique_ptr<Plugin::PluginEditor> editor;
    unsigned int trackUid = 0;
    std::unique_ptr<ArrangeSidebar> sidebar;
    int rebuilds = 0;
};

TEST_F (ArrangeSidebarPatternTest, ArrowsStepTheSelectedClipsMotion)
{
    ASSERT_NE (editor, nullptr);
    const auto& patterns = Seq::Arpeggio::Transform::getPatternNames();
    const auto first = arpeggioClip (0.0, 0), second = arpeggioClip (bar, 0);
    select ({first, second});
    auto& undo = processor.getUndoManager();
    const auto before = project().serialize();

    auto* right = patternSelector().getRightArrow();
    ASSERT_NE (right, nullptr);
    const juce::Component::SafePointer<juce::Component> clicked (right);
    const auto count = rebuilds;
    // Both clips are at pattern 0, so one step to the right has to give pattern 1 in both.
    Testing::click (*right);

    EXPECT_EQ (patternOf (first), patterns[1].toStdString());
    EXPECT_EQ (patternOf (second), patterns[1].toStdString());
    EXPECT_EQ (patternSelector().getShownText(), patterns[1]);
    // Two clips change, which may rebuild the rows more than once, so the test asks for a rise
    // alone.
    EXPECT_GT (rebuilds, count);
    // The clicked arrow belongs to the replaced rows and has to outlive its own click; it goes
    // when the message loop runs.
    EXPECT_NE (clicked.getComponent(), nullptr);
    Testing::drainMessages();
    EXPECT_EQ (clicked.getComponent(), nullptr);

    // The step took the clips, not the global motion, and is one undo step.
    const auto& request = motionPopUp().getRequest();
    EXPECT_EQ (request.trackUid, (int) trackUid);
    EXPECT_EQ (request.arrangementUid, (int) main().getUid());
    EXPECT_EQ (request.clipUids.size(), 2u);
    const auto after = project().serialize();
    undo.undo();
    EXPECT_EQ (firstDifference (before, project().serialize()), "");
    undo.redo();
    EXPECT_EQ (firstDifference (after, project().serialize()), "");

    Testing::click (*patternSelector().getLeftArrow());
    EXPECT_EQ (patternOf (first), patterns[0].toStdString());
    EXPECT_EQ (patternSelector().getShownText(), patterns[0]);
}

TEST_F (ArrangeSidebarPatternTest, TheSelectorOpensTheMotionPopUpForTheClips)
{
    const auto clip = arpeggioClip (0.0, 2);
    select ({clip});
    auto& selector = patternSelector();
    selector.mouseDown (Testing::mouse (selector, {10, 10}));

    auto& popUp = motionPopUp();
    EXPECT_TRUE (popUp.isVisible());
    const auto& request = popUp.getRequest();
    EXPECT_EQ (request.leadingFlag, 0);
    EXPECT_EQ (request.trackUid, (int) trackUid);
    EXPECT_EQ (request.arrangementUid, (int) main().getUid());
    EXPECT_EQ (request.clipUids, std::vector<int> {(int) clip->getUid()});
    EXPECT_EQ (request.secondExtra, -1);
    EXPECT_TRUE (request.arrangeContext);
    EXPECT_FALSE (request.firstFlag);
    EXPECT_FALSE (request.trackMode);

    // The pop-up rebuilds the sidebar when it has applied a motion.
    ASSERT_TRUE (request.onDone != nullptr);
    const auto count = rebuilds;
    request.onDone();
    EXPECT_EQ (rebuilds, count + 1);
}

TEST_F (ArrangeSidebarPatternTest, ClipsOnSeveralTracksOrOnNoneAreNotStepped)
{
    const auto otherTrack = main().createTrack ({false, "Pads"}, ActionContext::notifyOnly());
    // The shared pointer keeps the clip usable after the arrangement has deleted it. It starts one
    // bar in, clear of the clips the first case makes at 0.
    const auto deleted = arpeggioClip (bar, 0);

    const std::pair<const char*, std::function<void()>> cases[] = {
        {"clips on two tracks",
         [&] {
             select ({arpeggioClip (0.0, 0), arpeggioClip (0.0, 0, otherTrack)});
         }},
        // A clip on no track would read as a request for a new track.
        {"a clip deleted while shown",
         [&]
         {
             select ({deleted});
             // Deleted after the selection, so its rows are still up and there is a selector to
             // click.
             main().deleteClip (deleted->getUid(), ActionContext::allClear());
         }},
    };

    for (const auto& [name, prepare] : cases)
    {
        SCOPED_TRACE (name);
        prepare();
        // Taken after the preparation, so the comparison covers the clicks alone.
        const auto before = project().serialize();
        const auto tracks = main().getTracks().size();

        Testing::click (*patternSelector().getRightArrow());
        Testing::click (*patternSelector().getLeftArrow());
        auto& selector = patternSelector();
        selector.mouseDown (Testing::mouse (selector, {10, 10}));

        EXPECT_EQ (firstDifference (before, project().serialize()), "");
        EXPECT_EQ (main().getTracks().size(), tracks);
        EXPECT_FALSE (motionPopUp().isVisible());
    }
}

//==============================================================================
/** The sidebar as the Arrange page's lower panel mounts it. */
class ArrangeSidebarPanelTest : public ArrangeSidebarTest
{
protected:
    ArrangeSidebarPanelTest() { panel.setBounds (0, 272, 1292, 428); }

    // A second sidebar, mounted in the panel and fed by the shared clip selection; the base
    // class's own one plays no part here. As a member of the derived class, the panel is destroyed
    // before the processor and the selections it is given.
    EditorMixerWrapper panel {processor(), &selectedTrack, &clips()};
    ArrangeSidebar& panelSidebar() { return panel.getContent().getSidebar(); }
};

TEST_F (ArrangeSidebarPanelTest, ThePanelShowsTheSelectedClipsAndSizesTheSidebar)
{
    const auto clip = noteClip();
    clips().addItem (clip, true);
    EXPECT_EQ (describe (panelSidebar()), plainNoteRows);
    EXPECT_EQ (panelSidebar().getBounds(), juce::Rectangle<int> (0, 0, 187, panelSidebar().getRequiredHeight()));

    // A rebuild from the model lays the panel out again.
    transformOf (clip, typeid (Seq::Transforms::Modifiers::Pitch))
        ->getProperties()
        .set<bool> (Seq::Transform::bypassKey, true, setUp);
    EXPECT_EQ (panelSidebar().getHeight(), panelSidebar().getRequiredHeight());
    // Transpose, Range and their separator are gone, which leaves four controls and one separator:
    // 217 pixels instead of 318.
    EXPECT_EQ (panelSidebar().getHeight(), 18 + 4 * 40 + 1 * 21 + 18);

    // A clip of another arrangement empties the sidebar.
    auto& other = *processor().getChordSetArrangement();
    const auto foreign = addClip (other, *other.getTracks().front(), 0.0, bar);
    clips().addItem (foreign, true);
    EXPECT_TRUE (panelSidebar().getEntries().empty());
    // With no rows the height drops to 0, margins included.
    EXPECT_EQ (panelSidebar().getHeight(), 0);

    clips().clearSelection (true);
    EXPECT_TRUE (panelSidebar().getEntries().empty());
}

} // namespace
} // namespace Quorel::UI::Layout
