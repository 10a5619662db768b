/*
 * Fills the table of suggestion settings on construction, giving each slot a choice record whose
 * value is an index into its texts.
 */
#include "processor/parameters/SuggestParamSet.h"

#include "processor/parameters/ParamBuilder.h"

namespace Quorel::Suggest
{
namespace
{

using Core::Parameters::ParamBuilder;

Core::Parameters::ParamData makeChoice (const char* key, const char* name, const juce::StringArray& choices)
{
    return ParamBuilder::makeChoice (juce::String ("suggest") + key, name, choices, 0);
}

} // namespace

// The base is sized by numParameters, so a new setting needs an enumerator before it and a record
// here.
ParamSet::ParamSet() : Core::Parameters::ParamSet (numParameters)
{
    const juce::StringArray offOn {"Off", "On"};

    paramAt (mode) = makeChoice ("mode", "Mode", {"Tonal", "Per Scale"});
    paramAt (autoDetect) = makeChoice ("autodetect", "Auto Detect", offOn);
    paramAt (live) = makeChoice ("live", "Live", offOn);
    paramAt (minimizeMovement) = makeChoice ("minimizemovement", "Minimize Movement", offOn);
}

} // namespace Quorel::Suggest
