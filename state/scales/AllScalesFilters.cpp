/*
 * Keeps the filter choices as parameters in a store and turns them into a list of matching scales.
 * A change arrives in parameterChanged, which adjusts the root key if a key was switched and then
 * sets the dirty flag; timerCallback picks up the flag, computes the list once and hands it to the
 * listeners. Changes reach this object only after attachToParameters, which the destructor undoes.
 * Apart from the root key, an id is a base id plus an index, so the order of families and styles
 * in the scale data decides what a parameter stands for.
 */
#include "state/scales/AllScalesFilters.h"

#include <algorithm>

namespace Quorel::State
{
namespace
{
using Core::Parameters::ParamData;

struct KindTable
{
    const char* baseId;
    const char* displayName;
    ParamData::Type type;
    float defaultValue;
};

// kindOf uses the numeric value of the parameter type as an index here, so the rows must stay in
// the order of that enum, and its limit of 4 must follow the number of rows.
constexpr KindTable kinds[] {
    {"is_key_selected", "Key Selected", ParamData::Type::Bool, 0.0f},
    {"root_key", "Root key", ParamData::Type::Int, -1.0f},
    {"is_parent_scale_selected", "Parent Scale Selected", ParamData::Type::Bool, 0.0f},
    {"is_scale_style_selected", "Scale Style Selected", ParamData::Type::Bool, 0.0f},
};

const KindTable* kindOf (AllScalesFilters::ParameterType type)
{
    const auto index = static_cast<int> (type);
    return index >= 0 && index < 4 ? &kinds[index] : nullptr;
}

// Switches are stored as floats; exactly 0.5 counts as off.
bool isOn (float value) { return value > 0.5f; }
} // namespace

AllScalesFilters::AllScalesFilters (ParameterStore& store, const Core::MusicTheory::ScalesData& scales) :
    parameters (store), scalesData (scales)
{
    // The names are copied in the order of the scale data because parameter i of a kind stands for
    // entry i of its list.
    for (const auto& family : scales.getFamilyNames())
        familyNames.push_back (family);
    for (const auto& style : scales.getStyles())
        styleNames.push_back (style);
}

AllScalesFilters::~AllScalesFilters()
{
    // The timer stops first so that no further callback starts while the object is taken apart.
    // The ids are then rebuilt from the scale data, which must still list as many families and
    // styles as when the listeners were added.
    stopTimer();
    for (const auto& id : allParameterIds())
        parameters.removeListener (id, *this);
}

int AllScalesFilters::getNumEntries (ParameterType type, const Core::MusicTheory::ScalesData& scales)
{
    switch (type)
    {
        case ParameterType::keySelected:
            return numKeys;
        case ParameterType::rootKey:
            return 1;
        case ParameterType::parentScaleSelected:
            return static_cast<int> (scales.getFamilyNames().size());
        case ParameterType::scaleStyleSelected:
            return static_cast<int> (scales.getStyles().size());
    }
    return 0;
}

juce::String AllScalesFilters::getBaseId (ParameterType type)
{
    const auto* kind = kindOf (type);
    return kind != nullptr ? juce::String (kind->baseId) : juce::String();
}

juce::String AllScalesFilters::getParameterId (ParameterType type, int index)
{
    // There is a single root key, so its id has no index and getFilterValue can find it by base id
    // alone; key 3, in contrast, is "is_key_selected3".
    if (type == ParameterType::rootKey)
        return getBaseId (type);
    return getBaseId (type) + juce::String (index);
}

ParamData AllScalesFilters::createParamData (ParameterType type, int index)
{
    ParamData record;
    const auto* kind = kindOf (type);

    if (kind == nullptr)
        return record;

    record.id = getParameterId (type, index);
    record.name = juce::String (kind->displayName) + juce::String (index);
    record.type = kind->type;
    record.defaultValue = kind->defaultValue;
    record.isHostParameter = false;

    // Stored values are held to the record's range, so the root key needs its own: -1 is "none".
    if (type == ParameterType::rootKey)
        record.range = juce::NormalisableRange<float> (-1.0f, static_cast<float> (numKeys - 1), 1.0f);

    return record;
}

void AllScalesFilters::defineParameters (juce::Array<ParamData>& list, const Core::MusicTheory::ScalesData& scales)
{
    // Runs through the same kinds and counts as allParameterIds, so each id this object listens to
    // has a record. A new kind has to be added to both lists.
    for (const auto type : {ParameterType::keySelected, ParameterType::rootKey, ParameterType::parentScaleSelected,
                            ParameterType::scaleStyleSelected})
        for (int i = 0; i < getNumEntries (type, scales); ++i)
            list.add (createParamData (type, i));
}

std::vector<juce::String> AllScalesFilters::allParameterIds() const
{
    std::vector<juce::String> ids;

    for (const auto type : {ParameterType::keySelected, ParameterType::rootKey, ParameterType::parentScaleSelected,
                            ParameterType::scaleStyleSelected})
        for (int i = 0; i < getNumEntries (type, scalesData); ++i)
            ids.push_back (getParameterId (type, i));

    return ids;
}

void AllScalesFilters::attachToParameters()
{
    for (const auto& id : allParameterIds())
        parameters.addListener (id, *this);
}

// Reads the bare base id, which only the root key uses; the other kinds need
// getIndexedFilterValue.
float AllScalesFilters::getFilterValue (ParameterType type) const { return parameters.getValue (getBaseId (type)); }

float AllScalesFilters::getIndexedFilterValue (ParameterType type, int index) const
{
    return parameters.getValue (getParameterId (type, index));
}

void AllScalesFilters::setFilterValue (ParameterType type, int index, float value)
{
    parameters.setValue (getParameterId (type, index), value);
}

void AllScalesFilters::setFilterValue (ParameterType type, float value)
{
    parameters.setValue (getBaseId (type), value);
}

void AllScalesFilters::clearFilters()
{
    // The root key goes first: switching off the root key itself would select it again.
    setFilterValue (ParameterType::rootKey, -1.0f);

    for (const auto type :
         {ParameterType::keySelected, ParameterType::parentScaleSelected, ParameterType::scaleStyleSelected})
        for (int i = 0; i < getNumEntries (type, scalesData); ++i)
            setFilterValue (type, i, 0.0f);

    // Switching the keys off one at a time can choose a root again: with keys 0 and 4 on, clearing
    // 0 leaves 4 alone and applyRootKeyRule makes it the root. This last write ends with no root
    // key in any case.
    setFilterValue (ParameterType::rootKey, -1.0f);
}

void AllScalesFilters::addListener (Listener* listener)
{
    // Null and repeated listeners are ignored, so a listener is told once per update and a single
    // removal is enough.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void AllScalesFilters::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void AllScalesFilters::parameterChanged (const juce::String& id, float value)
{
    for (const auto type : {ParameterType::keySelected, ParameterType::rootKey, ParameterType::parentScaleSelected,
                            ParameterType::scaleStyleSelected})
    {
        // A prefix is enough because the ids carry an index after the base id, and no base id in
        // the table is the start of another.
        if (id.startsWith (getBaseId (type)))
        {
            if (type == ParameterType::keySelected)
                applyRootKeyRule (id, value);
            break;
        }
    }

    // Only the flag is set here, even for a change the root key rule has just made, so a burst of
    // changes costs one filtering run in timerCallback.
    dirty.store (true);
}

// Keeps the root key in step with the selected keys after one of them has changed. The selection
// is read from the store, while value and changedId only tell which key was switched and which
// way. The writes made here can bring parameterChanged back in, so a value is written only where a
// case calls for it.
void AllScalesFilters::applyRootKeyRule (const juce::String& changedId, float value)
{
    std::vector<int> selected;

    for (int key = 0; key < numKeys; ++key)
        if (isOn (getIndexedFilterValue (ParameterType::keySelected, key)))
            selected.push_back (key);

    // Tested before the switch-off rule below, so a root that was the only selected key can be
    // switched off and takes the root key with it.
    if (selected.empty())
    {
        setFilterValue (ParameterType::rootKey, -1.0f);
        return;
    }

    const auto root = static_cast<int> (getFilterValue (ParameterType::rootKey));

    // Switching off the root key keeps it selected and clears the root key instead.
    if (value < 0.5f && root >= 0 && changedId == getParameterId (ParameterType::keySelected, root))
    {
        // With keys 0 and 4 on and 0 as root, switching 0 off ends with both keys on and no root
        // key.
        if (getIndexedFilterValue (ParameterType::keySelected, root) < 0.5f)
            setFilterValue (ParameterType::keySelected, root, 1.0f);

        setFilterValue (ParameterType::rootKey, -1.0f);
        return;
    }

    int candidate = -1;

    // A key that stands alone becomes the root. With several keys, an existing root stays if it is
    // among them and otherwise gives way to the lowest selected key; if there was no root, none is
    // chosen.
    if (selected.size() == 1)
        candidate = selected.front();
    else if (root >= 0)
    {
        if (std::find (selected.begin(), selected.end(), root) != selected.end())
            return;
        candidate = selected.front();
    }
    else
        return;

    if (candidate != root)
        setFilterValue (ParameterType::rootKey, static_cast<float> (candidate));
}

// Combines the filters: a scale must have the chosen root, contain all selected keys, and belong
// to at least one selected family and one selected style. A filter with nothing selected lets
// every scale through. The scales keep the order of the scale data, apart from the one move at the
// end.
std::vector<Core::MusicTheory::ScalesData::ScalePtr> AllScalesFilters::computeFilteredScales() const
{
    std::vector<int> keys;

    for (int key = 0; key < numKeys; ++key)
        if (isOn (getIndexedFilterValue (ParameterType::keySelected, key)))
            keys.push_back (key);

    std::vector<juce::String> families, styles;

    for (int i = 0; i < static_cast<int> (familyNames.size()); ++i)
        if (isOn (getIndexedFilterValue (ParameterType::parentScaleSelected, i)))
            families.push_back (familyNames[static_cast<size_t> (i)]);

    for (int i = 0; i < static_cast<int> (styleNames.size()); ++i)
        if (isOn (getIndexedFilterValue (ParameterType::scaleStyleSelected, i)))
            styles.push_back (styleNames[static_cast<size_t> (i)]);

    const auto rootValue = getFilterValue (ParameterType::rootKey);
    const auto root = static_cast<int> (rootValue);

    const auto matchesAny = [] (const juce::String& name, const std::vector<juce::String>& names)
    { return std::any_of (names.begin(), names.end(), [&name] (const auto& n) { return n.equalsIgnoreCase (name); }); };

    std::vector<Core::MusicTheory::ScalesData::ScalePtr> result;

    for (const auto& scale : scalesData.getScales())
    {
        const auto& type = scale->getScaleType();

        if (rootValue != -1.0f && root != scale->getRootNote()->pitchClass)
            continue;

        if (!std::all_of (keys.begin(), keys.end(), [&scale] (int key) { return scale->containsPitchClass (key); }))
            continue;

        if (!families.empty() && !matchesAny (type->getParentScaleName(), families))
            continue;

        // A style listed with leading blanks still matches, because they are trimmed before the
        // comparison, which ignores case.
        if (!styles.empty()
            && std::none_of (type->getStyles().begin(), type->getStyles().end(),
                             [&] (const juce::String& style) { return matchesAny (style.trimStart(), styles); }))
            continue;

        result.push_back (scale);
    }

    // With at most one key and no family or style chosen, the scale at index 5 moves to index 1
    // and those at 1 to 4 shift one place back: A B C D E F G H becomes A F B C D E G H. The size
    // test keeps the iterators inside the list.
    if (keys.size() < 2 && families.empty() && styles.empty() && result.size() >= 8)
        std::rotate (result.begin() + 1, result.begin() + 5, result.begin() + 6);

    return result;
}

void AllScalesFilters::timerCallback()
{
    // The flag is read and cleared in one step before the work starts, so a change that arrives
    // during the filtering sets it again and is handled at the next tick.
    if (!dirty.exchange (false))
        return;

    filteredScales = computeFilteredScales();

    // A listener may add or remove listeners while it is being told, so the loop walks a copy. The
    // check against the live list keeps it from calling one that an earlier listener has just
    // removed.
    const auto current = listeners;

    for (auto* listener : current)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->filtersChanged (filteredScales);
}

} // namespace Quorel::State
