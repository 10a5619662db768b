#include "processor/parameters/SuggestParamSet.h"

namespace Quorel::Suggest
{
namespace
{

using Core::Parameters::ParamData;

void defineChoice (ParamData& record, const char* key, const char* name, const juce::StringArray& choices)
{
    record.id = juce::String ("suggest") + key;
    record.name = name;
    record.type = ParamData::Type::Choice;
    record.choices = choices;
    record.range = juce::NormalisableRange<float> (0.0f, static_cast<float> (choices.size() - 1), 1.0f);
    record.defaultValue = 0.0f;
    record.isHostParameter = false;
}

const juce::StringArray offOn {"Off", "On"};

} // namespace

ParamSet::ParamSet() : Core::Parameters::ParamSet (numParameters)
{
    defineChoice (paramAt (mode), "mode", "Mode", {"Tonal", "Per Scale"});
    defineChoice (paramAt (autoDetect), "autodetect", "Auto Detect", offOn);
    defineChoice (paramAt (live), "live", "Live", offOn);
    defineChoice (paramAt (minimizeMovement), "minimizemovement", "Minimize Movement", offOn);
}

} // namespace Quorel::Suggest
