#pragma once

#include "sequencer/properties/ParamData.h"
#include "theory/scales/ScalesData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Quorel::State
{

/** The filters of the Browse page's list of all scales: the keys a scale must contain, its root key,
    its parent-scale family and its styles.

    Every filter is a hidden parameter, so the filters are saved with the plug-in state; this object
    defines them, keeps the root key consistent with the selected keys, and recomputes the filtered
    list on a 40 ms timer after a change, telling its listeners. Everything runs on the message
    thread: the store delivers parameter changes there, and the root-key rule writes parameters
    from inside that delivery.
*/
class AllScalesFilters : private juce::Timer
{
public:
    enum class ParameterType
    {
        keySelected = 0,
        rootKey = 1,
        parentScaleSelected = 2,
        scaleStyleSelected = 3
    };

    static constexpr int timerIntervalMs = 40;
    static constexpr int numKeys = 12;

    /** Where the filter values live (the processor's parameter manager). */
    class ParameterStore
    {
    public:
        virtual ~ParameterStore() = default;
        virtual float getValue (const juce::String& id) const = 0;
        virtual void setValue (const juce::String& id, float value) = 0;

        /** The store calls filters.parameterChanged on the message thread for every change of the id. */
        virtual void addListener (const juce::String& id, AllScalesFilters& filters) = 0;
        virtual void removeListener (const juce::String& id, AllScalesFilters& filters) = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void filtersChanged (const std::vector<Core::MusicTheory::ScalesData::ScalePtr>& scales) = 0;
    };

    AllScalesFilters (ParameterStore& store, const Core::MusicTheory::ScalesData& scales);

    /** Unregisters from every filter parameter and stops the timer. */
    ~AllScalesFilters() override;

    /** Appends one record per filter parameter: the keys, the root key, the families, the styles. */
    static void defineParameters (juce::Array<Core::Parameters::ParamData>& list,
                                  const Core::MusicTheory::ScalesData& scales);

    /** The record of one filter; an empty record for a kind outside the four. */
    static Core::Parameters::ParamData createParamData (ParameterType type, int index);

    /** How many parameters the kind has; 0 outside the four kinds. */
    static int getNumEntries (ParameterType type, const Core::MusicTheory::ScalesData& scales);

    /** The kind's base id ("is_key_selected" and so on); empty outside the four kinds. */
    static juce::String getBaseId (ParameterType type);

    /** The id of one entry: the base id, followed by the index when the kind has several entries. */
    static juce::String getParameterId (ParameterType type, int index);

    void attachToParameters();

    /** Starts the 40 ms recomputation. */
    void start() { startTimer (timerIntervalMs); }

    float getFilterValue (ParameterType type) const;
    float getIndexedFilterValue (ParameterType type, int index) const;
    void setFilterValue (ParameterType type, int index, float value);
    void setFilterValue (ParameterType type, float value);

    /** Every key, family and style off, and no root key. */
    void clearFilters();

    /** Each listener is added once; removal is safe during a notification. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const std::vector<Core::MusicTheory::ScalesData::ScalePtr>& getFilteredScales() const noexcept
    {
        return filteredScales;
    }

    /** Told of a change of one of the filter parameters; message thread. */
    void parameterChanged (const juce::String& id, float value);

    /** Recomputes the list when a filter changed since the last tick. */
    void timerCallback() override;

private:
    std::vector<juce::String> allParameterIds() const;
    void applyRootKeyRule (const juce::String& changedId, float value);
    std::vector<Core::MusicTheory::ScalesData::ScalePtr> computeFilteredScales() const;

    std::atomic<bool> dirty {true};
    ParameterStore& parameters;
    const Core::MusicTheory::ScalesData& scalesData;
    std::vector<juce::String> familyNames, styleNames;
    std::vector<Listener*> listeners;
    std::vector<Core::MusicTheory::ScalesData::ScalePtr> filteredScales;
};

} // namespace Quorel::State
