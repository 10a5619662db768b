#pragma once

#include "sequencer/properties/ParamData.h"

namespace Quorel::Core::Parameters
{

/** Builds the parameter records of the processor's own tables. Every record starts hidden from the
    host; the tables publish the few the host sees themselves.
*/
struct ParamBuilder
{
    /** A hidden record with the default range (0 to 1, no step). */
    static ParamData make (const juce::String& id, const juce::String& name, ParamData::Type type, float defaultValue);

    /** A Bool record; the choices, when given, are the texts of off and on. */
    static ParamData makeSwitch (const juce::String& id, const juce::String& name, bool on,
                                 const juce::StringArray& choices = {});

    /** A Choice record with the index range 0 to (number of choices - 1), at least 0 to 1 as the
        range class allows no empty range. */
    static ParamData makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                                 int defaultIndex);

    /** An Int record stepping by 1 from minimum to maximum. */
    static ParamData makeInt (const juce::String& id, const juce::String& name, int minimum, int maximum,
                              int defaultValue);

    static ParamData makeFloat (const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
                                float defaultValue);
};

} // namespace Quorel::Core::Parameters
