#include "processor/parameters/ProcessorParameters.h"
#include "processor/parameters/GlobalParamSet.h"
#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/PlaybackParamSet.h"
#include "processor/preferences/Preferences.h"

#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace Quorel::Plugin
{
namespace
{

using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;
using Core::Parameters::ParamSet;

juce::String textOf (const ParamData& record, float value) { return record.valueToText (value, 0, record); }

class ProcessorParametersTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.getFile().deleteRecursively(); }

    const juce::TemporaryFile folder;
    Preferences preferences {folder.getFile().getChildFile ("settings.pref"), nullptr};
};

TEST_F (ProcessorParametersTest, TheHostSeesTheBypassAndTheElevenGlobalsOnly)
{
    const ProcessorParameters own (preferences);
    const Parameters::GlobalParamSet globals;
    const Playback::ParamSet playback;
    const ParamSet suggest (0);

    auto list = own.makeParameterList (globals, playback, suggest, {});
    ASSERT_EQ (list.size(), 3 + 11 + 14 + 35 + 5);

    std::set<juce::String> ids;
    for (const auto& record : list)
        EXPECT_TRUE (ids.insert (record.id).second) << "duplicate id " << record.id;
    EXPECT_EQ (list.getFirst().id, "power");
    EXPECT_EQ (list[3].id, "global_motion_power");
    EXPECT_EQ (list[14].id, "globalPlayback_chordDuration");
    EXPECT_EQ (list[28].id, "bpm");
    EXPECT_EQ (list[62].id, "display_chord_notes");
    EXPECT_EQ (list.getLast().id, "browse_scale_component_y");

    const auto hiddenCount = list.size() - 12;
    Testing::TestProcessor processor;
    ParameterManager manager;
    manager.createParameters (list, processor, "quorel3_state", nullptr);

    const auto& published = processor.getParameters();
    ASSERT_EQ (published.size(), 12);

    juce::StringArray expectedIds {"host_bypass"};
    for (const auto& record : globals.getParams())
        expectedIds.add (record.id);

    for (int i = 0; i < published.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (published[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (parameter->paramID);
        EXPECT_EQ (parameter->paramID, expectedIds[i]);
        EXPECT_EQ (parameter->isAutomatable(), parameter->paramID == "global_motion_power");
        EXPECT_EQ (parameter->getLabel(), "");
    }

    int hiddenChildren = 0;
    for (const auto& child : manager.getState())
        hiddenChildren += child.hasType (ParameterManager::hiddenParamType) ? 1 : 0;
    EXPECT_EQ (hiddenChildren, hiddenCount);

    // The humanize amount reads as whole percent, without the record's label.
    auto* amount = manager.getHostParameter ("global_humanize_amount");
    EXPECT_EQ (amount->getText (amount->convertTo0to1 (0.25f), 8), "25%");
    EXPECT_EQ (amount->getText (amount->convertTo0to1 (0.29f), 8), "29%");
    EXPECT_EQ (amount->getText (amount->convertTo0to1 (1.0f), 8), "100%");

    EXPECT_FLOAT_EQ (manager.getValue ("bpm"), 120.0f);
    EXPECT_FLOAT_EQ (manager.getValue ("bind_octave"), 2.0f);
    EXPECT_FLOAT_EQ (manager.getValue ("global_voice_grouping_type"), 1.0f);
}

TEST_F (ProcessorParametersTest, GlobalRecords)
{
    const Parameters::GlobalParamSet globals;
    ASSERT_EQ (globals.size(), 11);

    const auto& timing = globals.getParam (Parameters::GlobalParamSet::motionArpTiming);
    EXPECT_EQ (timing.choices.size(), 18);
    EXPECT_EQ (timing.choices[static_cast<int> (timing.defaultValue)], "1/8");
    EXPECT_EQ (timing.range.end, 17.0f);
    EXPECT_EQ (globals.getParam (Parameters::GlobalParamSet::humanizeTiming).choices[8], "1/4t");
    EXPECT_EQ (globals.getParam (Parameters::GlobalParamSet::humanizeType).choices[4], "Swing");

    const auto& voicing = globals.getParam (Parameters::GlobalParamSet::voiceGroupingType);
    EXPECT_EQ (voicing.choices.size(), 16);
    EXPECT_EQ (voicing.choices[14], "Extracted");

    for (const int index : {0, 3, 7, 9})
    {
        SCOPED_TRACE (index);
        const auto& power = globals.getParam (index);
        EXPECT_EQ (power.type, ParamData::Type::Bool);
        EXPECT_EQ (power.anyToValue (std::any (true)), 1.0f);
        EXPECT_EQ (power.anyToValue (std::any (false)), 0.0f);
        EXPECT_EQ (power.anyToValue (std::any (1)), 0.0f);
        EXPECT_EQ (power.anyToValue (std::any()), 0.0f);
        EXPECT_TRUE (std::any_cast<bool> (power.valueToAny (0.5f)));
        EXPECT_FALSE (std::any_cast<bool> (power.valueToAny (0.0f)));
    }
}

TEST_F (ProcessorParametersTest, PlaybackRecords)
{
    const Playback::ParamSet playback;
    ASSERT_EQ (playback.size(), 14);

    for (const auto& record : playback.getParams())
        EXPECT_FALSE (record.isHostParameter) << record.id;

    const auto& duration = playback.getParam (Playback::ParamSet::chordDuration);
    EXPECT_EQ (duration.choices, juce::StringArray ({"1/2 Beats", "1 Beats", "2 Beats", "3 Beats", "4 Beats", "5 Beats",
                                                     "6 Beats", "7 Beats", "8 Beats", "16 Beats"}));
    EXPECT_EQ (duration.defaultValue, 4.0f);

    const auto& velocity = playback.getParam (Playback::ParamSet::defaultVelocity);
    EXPECT_EQ (textOf (velocity, 110.0f), "110");

    const auto& zones = Playback::ParamSet::getBindZoneNames();
    ASSERT_EQ (zones.size(), 38);
    EXPECT_EQ (zones[10], "CreateModalIntTrack1");
    EXPECT_EQ (zones[25], "CreateExplore");
    EXPECT_EQ (zones[37], "CreateSketchTrack7");

    EXPECT_EQ (playback.getParam (Playback::ParamSet::retrigger).choices[1], "Retrigger");
    EXPECT_EQ (playback.getParam (Playback::ParamSet::bindSemiTranspose).range.start, -12.0f);
    EXPECT_EQ (playback.getParam (Playback::ParamSet::keysLockChordMute).id, "keys_lock_chord_mute");
    EXPECT_EQ (playback.getParam (Playback::ParamSet::bindKeyswitchesOn).defaultValue, 1.0f);
}

TEST_F (ProcessorParametersTest, OwnTextsAndTheSensitivitySteps)
{
    const ProcessorParameters own (preferences);

    struct Case
    {
        const ParamData* record;
        float value;
        const char* text;
    };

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
    const std::pair<float, float> snaps[] = {{-30.0f, -36.0f},  {-54.0f, -60.0f}, {20.0f, 12.0f},
                                             {-100.0f, -72.0f}, {-13.0f, -12.0f}, {0.0f, 0.0f}};
    for (const auto& [value, snapped] : snaps)
        EXPECT_EQ (range.snapToLegalValue (value), snapped) << value;

    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.5f), -30.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (12.0f), 1.0f);
}

TEST_F (ProcessorParametersTest, PreferenceBackedDefaults)
{
    {
        const ProcessorParameters own (preferences);
        EXPECT_EQ (own.showTooltips.defaultValue, 0.0f);
        EXPECT_EQ (own.showBassInversion.defaultValue, 1.0f);
        EXPECT_EQ (own.showTooltips.choices, juce::StringArray ({"Off", "On"}));
        EXPECT_EQ (preferences.getTree()["show_bass_inversion"], juce::var (true));

        const auto backed = own.getPreferenceBackedRecords();
        ASSERT_EQ (backed.size(), 3);
        EXPECT_EQ (backed[0].id, "show_tooltips");
        EXPECT_EQ (backed[2].id, "disable_external_midi_output");
    }

    {
        const juce::ScopedWriteLock lock (preferences.getLock());
        preferences.getTree().setProperty ("show_tooltips", 1.0, nullptr); // stored as a number
        preferences.getTree().setProperty ("show_bass_inversion", false, nullptr);
    }

    const ProcessorParameters own (preferences);
    EXPECT_EQ (own.showTooltips.defaultValue, 1.0f);
    EXPECT_EQ (own.showBassInversion.defaultValue, 0.0f);
}

} // namespace
} // namespace Quorel::Plugin
