/*
 * Pins the plugin's parameter list to a written table and checks how single parameters turn values
 * into text, steps and defaults. Records are rendered as rows by the describe overloads and
 * compared with the table, first for a list built by hand and then for real processors of both
 * editions. The host index and automation flag come from the processor, the rest of a row from the
 * parameter manager, so a row also shows whether the two agree. The later tests build the
 * parameter sets directly and look at conversions that the table cannot show. The fixture gives
 * each test its own preferences file, because some defaults are read from it.
 */
#include "processor/parameters/ProcessorParameters.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/GlobalParamSet.h"
#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/PlaybackParamSet.h"
#include "processor/parameters/SuggestParamSet.h"
#include "processor/preferences/Preferences.h"
#include "state/scales/AllScalesFilters.h"
#include "transforms/core/NoteLengths.h"
#include "transforms/voicing/VoicingTransform.h"

#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace Quorel::Plugin
{
namespace
{

using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;

// The record is passed to its own text function, so the text can depend on other fields of the
// same record. The 0 takes the place of a length limit.
juce::String textOf (const ParamData& record, float value) { return record.valueToText (value, 0, record); }

// Gives every test a fresh preferences file below a temporary path, so defaults backed by
// preferences start from the same state whatever ran before.
class ProcessorParametersTest : public ::testing::Test
{
protected:
    // The temporary path is used as a folder here, and deleting it as a plain file would fail
    // while settings.pref is still inside, hence the recursive delete.
    void TearDown() override { folder.getFile().deleteRecursively(); }

    // Must stay declared before preferences, whose initialiser already asks it for the path.
    const juce::TemporaryFile folder;
    Preferences preferences {folder.getFile().getChildFile ("settings.pref"), nullptr};
};

/** Every parameter in the order the processor lists it: index, id, type, default, the range of an
    int or float, the choices, and for the host's parameters their host index. Hosts find automation
    and saved values by these; a change here breaks the sessions users have saved. */
constexpr const char* parameterTable = R"(
0 power Bool 1
1 host_bypass Bool 0 host 0
2 auto_sync Bool 1
3 global_motion_power Bool 0 host 1 automatable
4 global_motion_arp_timing Choice 9 [1/1|1/1d|1/1t|1/2|1/2d|1/2t|1/4|1/4d|1/4t|1/8|1/8d|1/8t|1/16|1/16d|1/16t|1/32|1/32d|1/32t] host 2
5 global_motion_expression_timing Choice 2 [x0.5|x0.75|x1|x1.5|x2] host 3
6 global_humanize_power Bool 0 host 4
7 global_humanize_type Choice 4 [Off|Velocity|Timing|Both|Swing|Quantize] host 5
8 global_humanize_timing Choice 8 [1/1|1/1d|1/1t|1/2|1/2d|1/2t|1/4|1/4d|1/4t|1/8|1/8d|1/8t|1/16|1/16d|1/16t|1/32|1/32d|1/32t] host 6
9 global_humanize_amount Float 1 0..1/0.01 host 7
10 global_keys_lock_power Bool 0 host 8
11 global_keys_lock_type Choice 0 [Scale Notes Mapped|Scale Notes Only|Scale White Keys|Chord Notes|Chord Extensions|Chord Scales] host 9
12 global_voice_grouping_power Bool 0 host 10
13 global_voice_grouping_type Choice 1 [None|Dynamic|Dynamic +1 Oct|Dynamic +2 Oct|Grouping C1-B2|Grouping C2-B3|Grouping C3-B4|Open 1 Voicing|Open 2 Voicing|Guitar Voicing|Drop 2 Voicing|Drop 3 Voicing|Drop 4 Voicing|Drop 2 & 3 Voicing|Extracted|Open 3 Voicing] host 11
14 globalPlayback_chordDuration Choice 4 [1/2 Beats|1 Beats|2 Beats|3 Beats|4 Beats|5 Beats|6 Beats|7 Beats|8 Beats|16 Beats]
15 globalPlayback_defaultVelocity Float 110 10..127/1
16 globalPlayback_syncToDaw Bool 1 [Off|On]
17 midiInput_play_quantize Bool 0 [Off|On]
18 midiInput_play_quantize_to Bool 0 [NextBeat|ChordDuration]
19 midiInput_retrigger Bool 1 [Follow|Retrigger]
20 midiInput_latch Bool 0 [Off|On]
21 midiInput_chordsOnly Bool 0 [Off|On]
22 bind_zone Choice 0 [None|ChordSelection|ChordSet|ScaleSet|MainTrack|CreateProgMain|CreateProgModulationPath|CreateProgDestinationScale|CreateSecScaleModulationPath|CreateSecScaleDestinationScale|CreateModalIntTrack1|CreateModalIntTrack2|CreateModalIntTrack3|CreateModalIntTrack4|CreateModalIntTrack5|CreateModalIntTrack6|CreateModalIntTrack7|CreateMediantsTrack1|CreateMediantsTrack2|CreateMediantsTrack3|CreateMediantsTrack4|CreateNeoRiemTrack1|CreateNeoRiemTrack2|CreateNeoRiemTrack3|CreateNeoRiemTrack4|CreateExplore|CreateColoursTrack1|CreateColoursTrack2|CreateColoursTrack3|CreateColoursTrack4|CreateColoursTrack5|CreateSketchTrack1|CreateSketchTrack2|CreateSketchTrack3|CreateSketchTrack4|CreateSketchTrack5|CreateSketchTrack6|CreateSketchTrack7]
23 bind_mode Choice 0 [White|Black|All|True Scale]
24 bind_octave Int 2 0..7/1
25 bind_semi_transpose Int 0 -12..12/1
26 keys_lock_chord_mute Bool 0 [Off|On]
27 bind_keyswitches_on Choice 1 [Off|On]
28 suggestmode Choice 0 [Tonal|Per Scale]
29 suggestautodetect Choice 0 [Off|On]
30 suggestlive Choice 0 [Off|On]
31 suggestminimizemovement Choice 0 [Off|On]
32 bpm Float 120 20..999/0.01
33 time_sig_num Float 4 1..16/1
34 time_sig_den Choice 2 [1|2|4|8|16]
35 grid_size Float 0 -4..0/1
36 metronome_enabled Bool 0
37 main_tabs Choice 0 [Browse|Create|Arrange]
38 key_fret_mode Choice 1 [Collapsed|Keyboard|Fretboard]
39 create_mode Choice 0 [Circle of Fifths|Modulation|Explore|Extended Chords|Sketch]
40 create_mod_mode Choice 0 [Progression|Secondary Scales|Modal Interchange|Mediants|Neo-Riemannian]
41 arrange_edit_mode Choice 1 [Midi Editor|Mixer]
42 rec_mode_component Bool 0
43 suggestOpen Bool 0
44 rec_modes Choice 0 [Detect MIDI|Detect Audio]
45 detect_rec Bool 0
46 capture_midi Bool 0
47 section_A_track_type_chordset_or_analyse Bool 1
48 detect_sensitivity Float -36 -72..12
49 sec_scale_voicing Choice 0 [Triad|7th|9th|11th|13th]
50 mod_int_voicing Choice 0 [Triad|7th|9th|11th|13th]
51 co5_sound Choice 1 [Off|On]
52 explore_scale_lock Bool 0
53 explore_dynamic_scale_lock Bool 1
54 chord_set_semis Float 0 -24..24/1
55 neo_riemannian_select_on_click Bool 0
56 neo_riemannian_minimize_movement Bool 1
57 chord_set_lock Bool 0
58 fold_keys Choice 0 [Chromatic|Scale Notes|Chord Notes]
59 midi_note_preview Bool 1
60 note_edit_mode Choice 0 [Notes|Velocity]
61 selected_settings_tab Int 0 0..1
62 show_tooltips Bool 0 [Off|On]
63 show_bass_inversion Bool 1 [Off|On]
64 default_instrument_no_sound Bool 0 [Off|On]
65 disable_external_midi_output Bool 0 [Off|On]
66 display_chord_notes Bool 1 [Off|On]
67 is_key_selected0 Bool 0
68 is_key_selected1 Bool 0
69 is_key_selected2 Bool 0
70 is_key_selected3 Bool 0
71 is_key_selected4 Bool 0
72 is_key_selected5 Bool 0
73 is_key_selected6 Bool 0
74 is_key_selected7 Bool 0
75 is_key_selected8 Bool 0
76 is_key_selected9 Bool 0
77 is_key_selected10 Bool 0
78 is_key_selected11 Bool 0
79 root_key Int -1 -1..11/1
80 is_parent_scale_selected0 Bool 0
81 is_parent_scale_selected1 Bool 0
82 is_parent_scale_selected2 Bool 0
83 is_parent_scale_selected3 Bool 0
84 is_parent_scale_selected4 Bool 0
85 is_parent_scale_selected5 Bool 0
86 is_parent_scale_selected6 Bool 0
87 is_parent_scale_selected7 Bool 0
88 is_parent_scale_selected8 Bool 0
89 is_parent_scale_selected9 Bool 0
90 is_parent_scale_selected10 Bool 0
91 is_parent_scale_selected11 Bool 0
92 is_parent_scale_selected12 Bool 0
93 is_parent_scale_selected13 Bool 0
94 is_parent_scale_selected14 Bool 0
95 is_scale_style_selected0 Bool 0
96 is_scale_style_selected1 Bool 0
97 is_scale_style_selected2 Bool 0
98 is_scale_style_selected3 Bool 0
99 is_scale_style_selected4 Bool 0
100 is_scale_style_selected5 Bool 0
101 is_scale_style_selected6 Bool 0
102 is_scale_style_selected7 Bool 0
103 is_scale_style_selected8 Bool 0
104 is_scale_style_selected9 Bool 0
105 is_scale_style_selected10 Bool 0
106 is_scale_style_selected11 Bool 0
107 is_scale_style_selected12 Bool 0
108 is_scale_style_selected13 Bool 0
109 is_scale_style_selected14 Bool 0
110 is_scale_style_selected15 Bool 0
111 is_scale_style_selected16 Bool 0
112 is_scale_style_selected17 Bool 0
113 is_scale_style_selected18 Bool 0
114 is_scale_style_selected19 Bool 0
115 is_scale_style_selected20 Bool 0
116 is_scale_style_selected21 Bool 0
117 is_scale_style_selected22 Bool 0
118 is_scale_style_selected23 Bool 0
119 is_scale_style_selected24 Bool 0
120 is_scale_style_selected25 Bool 0
121 is_scale_style_selected26 Bool 0
122 is_scale_style_selected27 Bool 0
123 is_scale_style_selected28 Bool 0
124 is_scale_style_selected29 Bool 0
125 is_scale_style_selected30 Bool 0
126 is_scale_style_selected31 Bool 0
127 is_scale_style_selected32 Bool 0
128 is_scale_style_selected33 Bool 0
129 is_scale_style_selected34 Bool 0
130 is_scale_style_selected35 Bool 0
131 is_scale_style_selected36 Bool 0
132 is_scale_style_selected37 Bool 0
133 is_scale_style_selected38 Bool 0
134 is_scale_style_selected39 Bool 0
135 is_scale_style_selected40 Bool 0
136 is_scale_style_selected41 Bool 0
137 is_scale_style_selected42 Bool 0
138 is_scale_style_selected43 Bool 0
139 is_scale_style_selected44 Bool 0
140 is_scale_style_selected45 Bool 0
141 is_scale_style_selected46 Bool 0
142 is_scale_style_selected47 Bool 0
143 is_scale_style_selected48 Bool 0
144 is_scale_style_selected49 Bool 0
145 is_scale_style_selected50 Bool 0
146 is_scale_style_selected51 Bool 0
147 is_scale_style_selected52 Bool 0
148 is_scale_style_selected53 Bool 0
149 is_scale_style_selected54 Bool 0
150 is_scale_style_selected55 Bool 0
151 arrange_main_zoom Float 1 0..1
152 arrange_main_scroll_x Float 0 0..1e+06
153 arrange_editor_mixer_y Float 272 0..2000
154 arrange_selected_track Int 0 0..4.29497e+09/1
155 browse_scale_component_y Float 294 0..2000
)";

// Uses JUCE's default float text, so whole numbers lose their decimals and very large limits come
// out in exponent form. The table has to be written the same way, as in 4.29497e+09 on row 154.
juce::String numberText (float value) { return juce::String (value); }

// Spells the type as the table does. The switch has no default branch, which lets a compiler warn
// when a new type is added without a name.
juce::String typeText (ParamData::Type type)
{
    switch (type)
    {
        case ParamData::Type::Bool:
            return "Bool";
        case ParamData::Type::Int:
            return "Int";
        case ParamData::Type::Float:
            return "Float";
        case ParamData::Type::Choice:
            return "Choice";
        case ParamData::Type::UuidChoice:
            return "UuidChoice";
    }
    // Reached only when the value matches none of the enumerators above.
    return "?";
}

/** A table row without its index. */
juce::String describe (const ParamData& record, int hostIndex, bool automatable)
{
    // These three fields are in every row, for example "bpm Float 120" before the range is added.
    auto text = record.id + " " + typeText (record.type) + " " + numberText (record.defaultValue);

    // Bool and choice records have their range left out, so a change to such a range does not show
    // up in the table.
    if (record.type == ParamData::Type::Int || record.type == ParamData::Type::Float)
    {
        // For bpm this appends " 20..999", and the step below makes it " 20..999/0.01".
        text << " " << numberText (record.range.start) << ".." << numberText (record.range.end);
        // An interval of 0 means that the range has no fixed step, and the slash is dropped. Row
        // 48 ends in "-72..12" for this reason although detect_sensitivity does snap, which
        // OwnTextsAndTheSensitivitySteps checks instead.
        if (record.range.interval != 0.0f)
            text << "/" << numberText (record.range.interval);
    }

    // Asks for the choices and not for the type, because many Bool records also carry a pair of
    // texts, such as [Off|On] on row 16.
    if (!record.choices.isEmpty())
        text << " [" << record.choices.joinIntoString ("|") << "]";

    // A negative index marks a parameter that the host does not see. Its automation flag is then
    // ignored and the row ends here.
    if (hostIndex >= 0)
        text << " host " << hostIndex << (automatable ? " automatable" : "");

    return text;
}

/** The host index and automation flag of each published id. */
std::map<juce::String, std::pair<int, bool>> publishedIds (const juce::AudioProcessor& processor)
{
    // Keyed by id, since the callers start from a record's id and need its place in the
    // processor's list.
    std::map<juce::String, std::pair<int, bool>> published;
    const auto& parameters = processor.getParameters();

    // The index counts all of the processor's parameters. One without an id is skipped but still
    // takes up its number, so the stored index is the one a host would use.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]))
            published[parameter->getParameterID()] = {i, parameter->isAutomatable()};

    return published;
}

// Builds the row for an id from what the manager holds and what the processor publishes. The map
// is rebuilt on each call, which costs little with a list of this size and keeps the function free
// of state.
juce::String describe (const juce::String& id, const ParameterManager& manager, const juce::AudioProcessor& processor)
{
    const auto published = publishedIds (processor);
    const auto host = published.find (id);
    // An id that the processor does not publish gets -1 and false, which leaves the host part out
    // of the row.
    return describe (manager.getParamData (id), host != published.end() ? host->second.first : -1,
                     host != published.end() && host->second.second);
}

// Builds the full list without the plugin's processor, so that a failure points at the records or
// at ParameterManager and not at the rest of the plugin.
TEST_F (ProcessorParametersTest, EveryParameterMatchesTheTable)
{
    const ProcessorParameters own (preferences);
    const Parameters::GlobalParamSet globals;
    const Playback::ParamSet playback;
    const Suggest::ParamSet suggest;
    juce::Array<ParamData> filters;
    // The filter records are derived from the built-in scale data, so a change to that data can
    // add or move rows in the table as well.
    State::AllScalesFilters::defineParameters (filters, Core::MusicTheory::ScalesData::loadBuiltIn());

    // The order of the finished list is the order of the table. Moving one group shifts the index
    // of every row behind it.
    auto list = own.makeParameterList (globals, playback, suggest, filters);
    // Keeps the ids in list order, because the rows are later looked up one at a time by id.
    juce::StringArray ids;
    for (const auto& record : list)
        ids.add (record.id);

    // Declared before the manager that is given it, so it is destroyed after the manager.
    Testing::TestProcessor processor;
    ParameterManager manager;
    manager.createParameters (list, processor, "quorel3_state", nullptr);

    juce::StringArray actual;
    // The row describes what the manager returns for the id and not the record in the list, so a
    // field lost or altered in createParameters shows up as well.
    for (int i = 0; i < ids.size(); ++i)
        actual.add (juce::String (i) + " " + describe (ids[i], manager, processor));

    const auto expected = juce::StringArray::fromLines (juce::String (parameterTable).trim());
    // Runs to the longer of the two lists. JUCE returns an empty string for an index past the end,
    // so an added or missing row fails as a mismatch and is not passed over.
    for (int i = 0; i < juce::jmax (actual.size(), expected.size()); ++i)
        EXPECT_EQ (actual[i], expected[i]) << "row " << i;

    // Prints the rows in the table's own format, so after an intended change they can be compared
    // with it or copied into it.
    if (HasFailure())
        std::cout << "The table as built:\n" << actual.joinIntoString ("\n") << "\n";

    int hiddenChildren = 0;
    // A parameter lives either in the state as a hidden child or in the processor's list. With
    // this table that is 144 hidden and 12 host parameters for 156 ids, and an id used twice would
    // break the sum.
    for (const auto& child : manager.getState())
        hiddenChildren += child.hasType (ParameterManager::hiddenParamType) ? 1 : 0;
    EXPECT_EQ (hiddenChildren + processor.getParameters().size(), ids.size()) << "every id is unique";
}

// Takes the expected rows from the same table, so the host parameters of the real processors and
// of the hand-built list cannot drift apart unnoticed.
TEST_F (ProcessorParametersTest, BothEditionsPublishTheTablesHostParameters)
{
    // Maps the host index to the row without its table index, which is the form describe returns.
    std::map<int, juce::String> hostRows;
    // The search includes both spaces, so the id host_bypass is not mistaken for the marker. Six
    // characters are skipped, and getIntValue stops at the first non-digit: "host 1 automatable"
    // on row 3 gives key 1 and the text from global_motion_power onwards.
    for (const auto& row : juce::StringArray::fromLines (juce::String (parameterTable).trim()))
        if (const auto at = row.indexOf (" host "); at > 0)
            hostRows[row.substring (at + 6).getIntValue()] = row.fromFirstOccurrenceOf (" ", false, false);

    for (const auto& edition : {Edition::midi(), Edition::audio()})
    {
        PluginAudioProcessor processor (edition);
        const auto& published = processor.getParameters();
        // Has to stop the test on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ (published.size(), (int) hostRows.size());

        for (int i = 0; i < published.size(); ++i)
        {
            // The cast to a reference throws if a published parameter has no id, so such a
            // parameter fails the test and is not skipped as in publishedIds.
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*published[i]).getParameterID();
            // The row carries the host index found by looking up the id, so this also proves that
            // the id is found at position i and nowhere later in the list.
            EXPECT_EQ (describe (id, processor.getParameterManager(), processor), hostRows[i]);
            EXPECT_EQ (published[i]->getLabel(), "") << id;
        }
    }

    // The humanize amount reads as whole percent, without the record's label.
    PluginAudioProcessor processor (Edition::midi());
    // getText expects a normalised value, so the amounts below go through convertTo0to1 first. The
    // 8 is the longest text allowed.
    auto* amount = processor.getParameterManager().getHostParameter ("global_humanize_amount");
    EXPECT_EQ (amount->getText (amount->convertTo0to1 (0.25f), 8), "25%");
    // A float holds 0.29 as slightly less than that, so cutting off the decimals of the percentage
    // could show 28%. This case demands rounding.
    EXPECT_EQ (amount->getText (amount->convertTo0to1 (0.29f), 8), "29%");
    EXPECT_EQ (amount->getText (amount->convertTo0to1 (1.0f), 8), "100%");
}

// The power records convert to and from std::any. Only an any that holds a bool may switch one on.
TEST_F (ProcessorParametersTest, GlobalPowerSwitchesReadTheTransformsBoolProperty)
{
    const Parameters::GlobalParamSet globals;

    // The indices count within GlobalParamSet. The Bool power rows 3, 6, 10 and 12 of the table
    // have the same spacing.
    for (const int index : {0, 3, 7, 9})
    {
        SCOPED_TRACE (index);
        const auto& power = globals.getParam (index);
        EXPECT_EQ (power.anyToValue (std::any (true)), 1.0f);
        EXPECT_EQ (power.anyToValue (std::any (false)), 0.0f);
        // An any holding an int is not converted, so even 1 reads as off. The empty any on the
        // next line must give 0 too and must not throw.
        EXPECT_EQ (power.anyToValue (std::any (1)), 0.0f);
        EXPECT_EQ (power.anyToValue (std::any()), 0.0f);
        // On the way back the middle of the range already counts as on, and the any must hold
        // exactly a bool or the any_cast throws.
        EXPECT_TRUE (std::any_cast<bool> (power.valueToAny (0.5f)));
        EXPECT_FALSE (std::any_cast<bool> (power.valueToAny (0.0f)));
    }
}

// A choice parameter stores a position in its list. The lists must therefore equal those of the
// code that owns the names, entry by entry, or a stored position would select something else.
TEST_F (ProcessorParametersTest, SharedListsAndPlaybackTexts)
{
    const Parameters::GlobalParamSet globals;
    EXPECT_EQ (globals.getParam (Parameters::GlobalParamSet::motionArpTiming).choices,
               Core::Sequencer::NoteLengths::getNames());
    EXPECT_EQ (globals.getParam (Parameters::GlobalParamSet::voiceGroupingType).choices,
               Core::Sequencer::Voicing::Transform::getModeNames());

    const Playback::ParamSet playback;
    // The velocity is a float with a step of 1, and its text must not show decimals.
    EXPECT_EQ (textOf (playback.getParam (Playback::ParamSet::defaultVelocity), 110.0f), "110");
    EXPECT_EQ (Playback::ParamSet::getBindZoneNames(), playback.getParam (Playback::ParamSet::bindZone).choices);
}

// Covers the text functions of the processor's own records and the custom snapping of the
// sensitivity, neither of which appears in the table.
TEST_F (ProcessorParametersTest, OwnTextsAndTheSensitivitySteps)
{
    const ProcessorParameters own (preferences);

    struct Case
    {
        // Points into own, which therefore has to outlive the array of cases.
        const ParamData* record;
        float value;
        const char* text;
    };

    // The grid size is an exponent of two: -3 means 2^-3 of a bar and reads "1/8", while 0 is a
    // whole bar and has its own text. The semitone offset shows a plus sign for positive values
    // but none for 0.
    const Case texts[] = {
        {&own.bpm, 120.0f, "120.00"},      {&own.timeSigNum, 7.0f, "7"},
        {&own.gridSize, 0.0f, "1 Bar"},    {&own.gridSize, -1.0f, "1/2"},
        {&own.gridSize, -3.0f, "1/8"},     {&own.gridSize, -4.0f, "1/16"},
        {&own.chordSetSemis, 5.0f, "+5"},  {&own.chordSetSemis, 0.0f, "0"},
        {&own.chordSetSemis, -3.0f, "-3"}, {&own.detectSensitivity, -36.0f, "-36 dB"},
    };

    for (const auto& c : texts)
    {
        SCOPED_TRACE (c.record->id + " " + juce::String (c.value));
        EXPECT_EQ (textOf (*c.record, c.value), c.text);
    }

    const auto& range = own.detectSensitivity.range;
    // The expected results are multiples of 12 within -72..12. -30 lies midway between -36 and -24
    // and goes to the lower one, as -54 goes to -60, while -13 goes to the nearer -12. Values
    // outside the range, 20 and -100, end at its limits.
    const std::pair<float, float> snaps[] = {{-30.0f, -36.0f},  {-54.0f, -60.0f}, {20.0f, 12.0f},
                                             {-100.0f, -72.0f}, {-13.0f, -12.0f}, {0.0f, 0.0f}};
    for (const auto& [value, snapped] : snaps)
        EXPECT_EQ (range.snapToLegalValue (value), snapped) << value;

    // The mapping is linear and does not snap: half of the 84 dB span above -72 is -30, which is
    // not one of the steps.
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.5f), -30.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (12.0f), 1.0f);
}

// The defaults of some records come from the preferences, so the records are built twice, before
// and after the stored values change.
TEST_F (ProcessorParametersTest, PreferenceBackedDefaults)
{
    {
        const ProcessorParameters own (preferences);
        EXPECT_EQ (own.showTooltips.defaultValue, 0.0f);
        EXPECT_EQ (own.showBassInversion.defaultValue, 1.0f);
        EXPECT_EQ (own.showTooltips.choices, juce::StringArray ({"Off", "On"}));
        // The tree itself holds the value as a bool by now, so code reading the preferences
        // directly agrees with the parameter's default.
        EXPECT_EQ (preferences.getTree()["show_bass_inversion"], juce::var (true));

        // The size is asserted first because the checks below index into the result, up to entry
        // 2.
        const auto backed = own.getPreferenceBackedRecords();
        ASSERT_EQ (backed.size(), 3);
        EXPECT_EQ (backed[0].id, "show_tooltips");
        EXPECT_EQ (backed[2].id, "disable_external_midi_output");
    }

    {
        // The lock covers both writes, so no other thread sees one without the other. The inner
        // scope releases it before new records are built from the same preferences.
        const juce::ScopedWriteLock lock (preferences.getLock());
        preferences.getTree().setProperty ("show_tooltips", 1.0, nullptr); // stored as a number
        preferences.getTree().setProperty ("show_bass_inversion", false, nullptr);
    }

    // A new object is needed to see the change, because the default is a plain field of the
    // record.
    const ProcessorParameters own (preferences);
    // The number 1.0 must count as on just as a stored true would.
    EXPECT_EQ (own.showTooltips.defaultValue, 1.0f);
    EXPECT_EQ (own.showBassInversion.defaultValue, 0.0f);
}

} // namespace
} // namespace Quorel::Plugin
