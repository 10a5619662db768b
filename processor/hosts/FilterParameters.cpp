/*
 * Reads and writes go straight to the parameter manager; change callbacks arrive at this object
 * and are forwarded to the filters.
 */
#include "processor/hosts/FilterParameters.h"

namespace Quorel::Plugin
{

float FilterParameters::getValue (const juce::String& id) const { return parameters.getValue (id); }

void FilterParameters::setValue (const juce::String& id, float value)
{
    parameters.setValue (id, Core::Parameters::AttachmentValue (value), false);
}

void FilterParameters::addListener (const juce::String& id, State::AllScalesFilters& target)
{
    // Set before registering, so that a callback arriving at once finds its target. One target
    // serves all ids, and the latest one given replaces the one before.
    filters = &target;
    parameters.addListener (id, this);
}

void FilterParameters::removeListener (const juce::String& id, State::AllScalesFilters&)
{
    parameters.removeListener (id, this);
}

void FilterParameters::parameterChanged (const juce::String& id, float value)
{
    if (filters != nullptr)
        filters->parameterChanged (id, value);
}

} // namespace Quorel::Plugin
