#include "processor/parameters/GlobalParamSet.h"

#include "processor/parameters/ParameterManager.h"

namespace Quorel::Parameters
{
namespace
{

using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;

ParamData& define (ParamData& record, const char* id, const char* name, ParamData::Type type, float defaultValue)
{
    record.id = id;
    record.name = name;
    record.type = type;
    record.defaultValue = defaultValue;
    record.isHostParameter = true;
    record.isAutomatable = false;
    return record;
}

void defineSwitch (ParamData& record, const char* id, const char* name)
{
    define (record, id, name, ParamData::Type::Bool, 0.0f);

    // Power switches are bound to a transform's bool properties.
    record.anyToValue = [] (const std::any& value)
    {
        const auto* flag = std::any_cast<bool> (&value);
        return flag != nullptr && *flag ? 1.0f : 0.0f;
    };
    record.valueToAny = [] (float value) { return std::any (value != 0.0f); };
}

void defineChoice (ParamData& record, const char* id, const char* name, const juce::StringArray& choices,
                   int defaultIndex)
{
    define (record, id, name, ParamData::Type::Choice, static_cast<float> (defaultIndex));
    record.choices = choices;
    record.range = juce::NormalisableRange<float> (0.0f, static_cast<float> (choices.size() - 1), 1.0f);
}

} // namespace

const juce::StringArray& GlobalParamSet::getNoteValueNames()
{
    static const juce::StringArray names {"1/1", "1/1d", "1/1t", "1/2",  "1/2d",  "1/2t",  "1/4",  "1/4d",  "1/4t",
                                          "1/8", "1/8d", "1/8t", "1/16", "1/16d", "1/16t", "1/32", "1/32d", "1/32t"};
    return names;
}

const juce::StringArray& GlobalParamSet::getVoicingModeNames()
{
    static const juce::StringArray names {
        "None",           "Dynamic",        "Dynamic +1 Oct", "Dynamic +2 Oct",     "Grouping C1-B2",
        "Grouping C2-B3", "Grouping C3-B4", "Open 1 Voicing", "Open 2 Voicing",     "Guitar Voicing",
        "Drop 2 Voicing", "Drop 3 Voicing", "Drop 4 Voicing", "Drop 2 & 3 Voicing", "Extracted",
        "Open 3 Voicing"};
    return names;
}

GlobalParamSet::GlobalParamSet() : ParamSet (numParameters)
{
    defineSwitch (paramAt (motionPower), "global_motion_power", "Global Motion");
    paramAt (motionPower).isAutomatable = true;

    defineChoice (paramAt (motionArpTiming), "global_motion_arp_timing", "Timing", getNoteValueNames(), 9);
    defineChoice (paramAt (motionExpressionTiming), "global_motion_expression_timing", "Resolution",
                  {"x0.5", "x0.75", "x1", "x1.5", "x2"}, 2);

    defineSwitch (paramAt (humanizePower), "global_humanize_power", "Global Humanize Power");
    defineChoice (paramAt (humanizeType), "global_humanize_type", "Global Humanize Type",
                  {"Off", "Velocity", "Timing", "Both", "Swing", "Quantize"}, 4);
    defineChoice (paramAt (humanizeTiming), "global_humanize_timing", "Global Humanize Timing", getNoteValueNames(), 8);

    auto& amount = define (paramAt (humanizeAmount), "global_humanize_amount", "Global Humanize Amount",
                           ParamData::Type::Float, 1.0f);
    amount.label = "%";
    amount.range = juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f);
    // Whole percent, cut off; the small bias keeps 0.29 from reading as 28 after float rounding.
    amount.valueToText = [] (float value, int, const ParamData&)
    { return juce::String (ParameterManager::toInt (value * 100.0f + 1.0e-3f)) + "%"; };

    defineSwitch (paramAt (keysLockPower), "global_keys_lock_power", "Global Keys Lock Power");
    defineChoice (paramAt (keysLockType), "global_keys_lock_type", "Global Keys Lock Type",
                  {"Scale Notes Mapped", "Scale Notes Only", "Scale White Keys", "Chord Notes", "Chord Extensions",
                   "Chord Scales"},
                  0);

    defineSwitch (paramAt (voiceGroupingPower), "global_voice_grouping_power", "Global Voice Grouping Power");
    defineChoice (paramAt (voiceGroupingType), "global_voice_grouping_type", "Global Voice Grouping Type",
                  getVoicingModeNames(), 1);
}

} // namespace Quorel::Parameters
