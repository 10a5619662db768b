/*
 * Fills a fixed table with the records of the global transforms and the keys lock. ParamBuilder
 * makes each record hidden from the host, and a last pass over the whole table publishes them. The
 * enum values are the table positions, so a new setting needs both an enum entry and a record
 * here.
 */
#include "processor/parameters/GlobalParamSet.h"

#include "processor/parameters/ParamBuilder.h"
#include "processor/parameters/ParameterManager.h"
#include "transforms/core/NoteLengths.h"
#include "transforms/voicing/VoicingTransform.h"

namespace Quorel::Parameters
{
namespace
{

using Core::Parameters::ParamBuilder;
using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;

/** Power switches are bound to a transform's bool properties. */
ParamData makePowerSwitch (const char* id, const char* name)
{
    auto record = ParamBuilder::makeSwitch (id, name, false);
    // The pointer form of any_cast gives null for an empty value or another type, so anything but
    // a bool true reads as off instead of throwing.
    record.anyToValue = [] (const std::any& value)
    {
        const auto* flag = std::any_cast<bool> (&value);
        return flag != nullptr && *flag ? 1.0f : 0.0f;
    };
    record.valueToAny = [] (float value) { return std::any (value != 0.0f); };
    return record;
}

} // namespace

// numParameters stands last in the enum, so it equals the number of records.
GlobalParamSet::GlobalParamSet() : ParamSet (numParameters)
{
    // Both timing records use this one list, so the same index means the same note length in each.
    const auto& noteLengths = Core::Sequencer::NoteLengths::getNames();

    paramAt (motionPower) = makePowerSwitch ("global_motion_power", "Global Motion");
    paramAt (motionArpTiming) = ParamBuilder::makeChoice ("global_motion_arp_timing", "Timing", noteLengths,
                                                          Core::Sequencer::NoteLengths::eighth);
    // The default index 2 is "x1".
    paramAt (motionExpressionTiming) = ParamBuilder::makeChoice ("global_motion_expression_timing", "Resolution",
                                                                 {"x0.5", "x0.75", "x1", "x1.5", "x2"}, 2);

    paramAt (humanizePower) = makePowerSwitch ("global_humanize_power", "Global Humanize Power");
    // The default index 4 is "Swing".
    paramAt (humanizeType) = ParamBuilder::makeChoice ("global_humanize_type", "Global Humanize Type",
                                                       {"Off", "Velocity", "Timing", "Both", "Swing", "Quantize"}, 4);
    paramAt (humanizeTiming) =
        ParamBuilder::makeChoice ("global_humanize_timing", "Global Humanize Timing", noteLengths, 8);

    // The assignment returns the record inside the table, so the changes made through this
    // reference below reach the table and not a copy.
    auto& amount = paramAt (humanizeAmount) =
        ParamBuilder::makeFloat ("global_humanize_amount", "Global Humanize Amount", {0.0f, 1.0f, 0.01f}, 1.0f);
    // ParameterManager::addParam clears the label in its own copy, so the text function adds the
    // percent sign itself.
    amount.label = "%";
    // Whole percent, cut off; the small bias keeps 0.29 from reading as 28 after float rounding.
    amount.valueToText = [] (float value, int, const ParamData&)
    { return juce::String (ParameterManager::toInt (value * 100.0f + 1.0e-3f)) + "%"; };

    paramAt (keysLockPower) = makePowerSwitch ("global_keys_lock_power", "Global Keys Lock Power");
    paramAt (keysLockType) = ParamBuilder::makeChoice ("global_keys_lock_type", "Global Keys Lock Type",
                                                       {"Scale Notes Mapped", "Scale Notes Only", "Scale White Keys",
                                                        "Chord Notes", "Chord Extensions", "Chord Scales"},
                                                       0);

    paramAt (voiceGroupingPower) = makePowerSwitch ("global_voice_grouping_power", "Global Voice Grouping Power");
    paramAt (voiceGroupingType) = ParamBuilder::makeChoice ("global_voice_grouping_type", "Global Voice Grouping Type",
                                                            Core::Sequencer::Voicing::Transform::getModeNames(), 1);

    // Published to the host, and only the motion switch is automatable.
    for (int i = 0; i < numParameters; ++i)
    {
        // This must follow the assignments above, since each of them replaces the whole record,
        // including the hidden flag that ParamBuilder sets.
        paramAt (i).isHostParameter = true;
        paramAt (i).isAutomatable = i == motionPower;
    }
}

} // namespace Quorel::Parameters
