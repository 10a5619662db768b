/*
 * Makes parameter records from a few arguments. The typed makers start from make, which sets the
 * common fields and hides the record from the host, and then add their own range or choices.
 * Values are kept as floats whatever the type, so a switch is 0 or 1 and a choice is its index.
 */
#include "processor/parameters/ParamBuilder.h"

namespace Quorel::Core::Parameters
{

ParamData ParamBuilder::make (const juce::String& id, const juce::String& name, ParamData::Type type,
                              float defaultValue)
{
    ParamData record;
    record.id = id;
    record.name = name;
    record.type = type;
    record.defaultValue = defaultValue;
    record.isHostParameter = false;
    return record;
}

ParamData ParamBuilder::makeSwitch (const juce::String& id, const juce::String& name, bool on,
                                    const juce::StringArray& choices)
{
    // The range stays the default 0 to 1, which already fits off and on.
    auto record = make (id, name, ParamData::Type::Bool, on ? 1.0f : 0.0f);
    record.choices = choices;
    return record;
}

ParamData ParamBuilder::makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                                    int defaultIndex)
{
    auto record = make (id, name, ParamData::Type::Choice, static_cast<float> (defaultIndex));
    record.choices = choices;
    // Six choices give 0 to 5 in steps of 1; one choice or none gives 0 to 1.
    record.range = juce::NormalisableRange<float> (0.0f, static_cast<float> (juce::jmax (1, choices.size() - 1)), 1.0f);
    return record;
}

ParamData ParamBuilder::makeInt (const juce::String& id, const juce::String& name, int minimum, int maximum,
                                 int defaultValue)
{
    auto record = make (id, name, ParamData::Type::Int, static_cast<float> (defaultValue));
    record.range = juce::NormalisableRange<float> (static_cast<float> (minimum), static_cast<float> (maximum), 1.0f);
    return record;
}

ParamData ParamBuilder::makeFloat (const juce::String& id, const juce::String& name,
                                   juce::NormalisableRange<float> range, float defaultValue)
{
    auto record = make (id, name, ParamData::Type::Float, defaultValue);
    record.range = std::move (range);
    return record;
}

} // namespace Quorel::Core::Parameters
