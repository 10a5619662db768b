/*
 * Stands between the scale filters and the parameter manager, as a store to the first and a
 * listener to the second. A change runs from the manager to parameterChanged and on to the filters
 * object held here.
 */
#pragma once

#include "processor/parameters/ParameterManager.h"
#include "state/scales/AllScalesFilters.h"

namespace Quorel::Plugin
{

/** The all-scales filter parameters, in the parameter manager. */
class FilterParameters : public State::AllScalesFilters::ParameterStore,
                         public Core::Parameters::ParameterManager::Listener
{
public:
    explicit FilterParameters (Core::Parameters::ParameterManager& manager) : parameters (manager) {}

    float getValue (const juce::String& id) const override;
    void setValue (const juce::String& id, float value) override;
    void addListener (const juce::String& id, State::AllScalesFilters& filters) override;
    void removeListener (const juce::String& id, State::AllScalesFilters& filters) override;
    void parameterChanged (const juce::String& id, float value) override;

private:
    Core::Parameters::ParameterManager& parameters;
    // Not owned, and null until the first addListener. It must stay alive as long as this object
    // is registered for any id.
    State::AllScalesFilters* filters = nullptr;
};

} // namespace Quorel::Plugin
