#pragma once

#include "sequencer/properties/ParamData.h"

#include <memory>

namespace Quorel::Core::Sequencer::TransformParameter
{
/** A choice option as a 16-byte value: the index as a little-endian int in the first four bytes. */
Parameters::BigValue indexToBigValue (int index);
int bigValueToIndex (const Parameters::BigValue& value);

/** Parameter records of transform properties. The id is the property key; a property value of
    another type than the record's converts to 0.
*/
Parameters::ParamData makeBool (const juce::String& id, const juce::String& name, bool defaultValue);
Parameters::ParamData makeInt (const juce::String& id, const juce::String& name, int minimum, int maximum,
                               int defaultValue);
Parameters::ParamData makeFloat (const juce::String& id, const juce::String& name, float minimum, float maximum,
                                 float defaultValue);

/** An int property shown as a choice among the options, keyed by their index. */
Parameters::ParamData makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                                  int defaultIndex);

/** The record as one a kind keeps once and publishes on each of its objects. */
std::shared_ptr<const Parameters::ParamData> shared (Parameters::ParamData record);

} // namespace Quorel::Core::Sequencer::TransformParameter
