/*
 * Builds the parameter records that describe transform properties. Each maker starts from a common
 * base, then sets range, default and a pair of converters between the property's std::any and the
 * record's value. Bool, int and float go through a float, while a choice goes through a BigValue
 * that encodes the option's index. The converters capture nothing, so a record can be copied or
 * shared freely of its maker's arguments.
 */
#include "sequencer/notes/TransformParameter.h"

namespace Quorel::Core::Sequencer::TransformParameter
{
using Parameters::BigValue;
using Parameters::ParamData;

// Lowest byte first: 258 is 0x0102 and gives the bytes 2, 1, 0, 0. Going through uint32_t keeps
// the bit pattern of a negative index, so it survives the way back.
Parameters::BigValue indexToBigValue (int index)
{
    // The braces zero the bytes after the first four, so equal indices give equal values and can
    // serve as lookup keys.
    BigValue value {};
    const auto bits = (uint32_t) index;

    for (size_t i = 0; i < 4; ++i)
        value[i] = (unsigned char) ((bits >> (8 * i)) & 0xff);

    return value;
}

int bigValueToIndex (const Parameters::BigValue& value)
{
    uint32_t bits = 0;

    // Reads only the first four bytes. Each is widened to unsigned before the shift, as a byte
    // promoted to int could be shifted into the sign bit at i = 3.
    for (size_t i = 0; i < 4; ++i)
        bits |= (uint32_t) value[i] << (8 * i);

    return (int) bits;
}

namespace
{
ParamData makeRecord (ParamData::Type type, const juce::String& id, const juce::String& name)
{
    ParamData record;
    record.type = type;
    record.id = id;
    record.name = name;
    record.isHostParameter = false;
    return record;
}
} // namespace

Parameters::ParamData makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    auto record = makeRecord (ParamData::Type::Bool, id, name);
    record.range = {0.0f, 1.0f, 1.0f};
    record.defaultValue = defaultValue ? 1.0f : 0.0f;
    record.anyToValue = [] (const std::any& value)
    {
        // The pointer form of any_cast returns nullptr on an empty any or another type, where the
        // reference form would throw.
        const auto* flag = std::any_cast<bool> (&value);
        return flag != nullptr && *flag ? 1.0f : 0.0f;
    };
    record.valueToAny = [] (float value) { return std::any (value != 0.0f); };
    return record;
}

Parameters::ParamData makeInt (const juce::String& id, const juce::String& name, int minimum, int maximum,
                               int defaultValue)
{
    auto record = makeRecord (ParamData::Type::Int, id, name);
    record.range = {(float) minimum, (float) maximum, 1.0f};
    record.defaultValue = (float) defaultValue;
    record.anyToValue = [] (const std::any& value)
    {
        const auto* number = std::any_cast<int> (&value);
        return number != nullptr ? (float) *number : 0.0f;
    };
    // The cast drops the fraction towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
    record.valueToAny = [] (float value) { return std::any ((int) value); };
    return record;
}

Parameters::ParamData makeFloat (const juce::String& id, const juce::String& name, float minimum, float maximum,
                                 float defaultValue)
{
    auto record = makeRecord (ParamData::Type::Float, id, name);
    record.range = {minimum, maximum};
    record.defaultValue = defaultValue;
    record.anyToValue = [] (const std::any& value)
    {
        // The type must match exactly: an any holding an int or a double is not converted and
        // yields 0.
        const auto* number = std::any_cast<float> (&value);
        return number != nullptr ? *number : 0.0f;
    };
    record.valueToAny = [] (float value) { return std::any (value); };
    return record;
}

Parameters::ParamData makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                                  int defaultIndex)
{
    auto record = makeRecord (ParamData::Type::UuidChoice, id, name);
    // Three options give the range 0 to 2. The jmax keeps the upper end at 0 for an empty list,
    // where size - 1 would be -1.
    record.range = {0.0f, (float) juce::jmax (0, options.size() - 1), 1.0f};
    record.defaultValue = (float) defaultIndex;
    // The default is held twice, as a float and in the encoded form that the choice keys use;
    // change both together.
    record.defaultBigValue = indexToBigValue (defaultIndex);

    for (int i = 0; i < options.size(); ++i)
        record.uuidChoices.insert ({indexToBigValue (i), options[i]});

    record.anyToBigValue = [] (const std::any& value)
    {
        // A value that is not an int falls back to index 0, the first option.
        const auto* index = std::any_cast<int> (&value);
        return indexToBigValue (index != nullptr ? *index : 0);
    };
    record.bigValueToAny = [] (const BigValue& value) { return std::any (bigValueToIndex (value)); };
    return record;
}

std::shared_ptr<const Parameters::ParamData> shared (Parameters::ParamData record)
{
    return std::make_shared<const ParamData> (std::move (record));
}

} // namespace Quorel::Core::Sequencer::TransformParameter
