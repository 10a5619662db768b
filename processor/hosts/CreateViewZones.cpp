#include "processor/hosts/CreateViewZones.h"

#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/ProcessorParameters.h"

#include <iterator>
#include <optional>

namespace Quorel::Plugin
{
namespace
{
namespace Ids = ParameterIds;

struct CreateViewRow
{
    int base;
    int count;
};

int choiceIndex (const Core::Parameters::ParameterManager& parameters, const juce::String& id)
{
    return Core::Parameters::ParameterManager::toInt (parameters.getValue (id));
}

// The key-binding zones of the Create views that bind tracks, by "create_mode" and "create_mod_mode".
std::optional<CreateViewRow> createViewRow (int createMode, int modulationMode)
{
    constexpr int modulation = 1, extendedChords = 3, sketch = 4;
    constexpr CreateViewRow modulationRows[] = {{5, 3}, {8, 2}, {10, 7}, {17, 4}, {21, 4}};

    if (createMode == modulation)
    {
        if (modulationMode >= 0 && modulationMode < static_cast<int> (std::size (modulationRows)))
            return modulationRows[modulationMode];
        return std::nullopt;
    }
    if (createMode == extendedChords)
        return CreateViewRow {26, 5};
    if (createMode == sketch)
        return CreateViewRow {31, 7};
    return std::nullopt;
}

// The page ids the live engine reads on the audio thread, made once so that reading them allocates nothing.
const juce::String mainTabsId (Ids::mainTabs), createModeId (Ids::createMode), createModModeId (Ids::createModMode);

std::optional<CreateViewRow> shownRow (const Core::Parameters::ParameterManager& parameters)
{
    if (choiceIndex (parameters, mainTabsId) != 1)
        return std::nullopt;
    return createViewRow (choiceIndex (parameters, createModeId), choiceIndex (parameters, createModModeId));
}
} // namespace

int CreateViewZones::slotOf (const Core::Parameters::ParameterManager& parameters, int index)
{
    const auto row = shownRow (parameters);
    return row ? index + row->base : -1;
}

int CreateViewZones::indexOf (const Core::Parameters::ParameterManager& parameters, int zone)
{
    const auto row = shownRow (parameters);
    if (!row)
        return -1;
    // Unsigned, so that a zone below the base is out of range too.
    const auto offset = static_cast<unsigned int> (zone - row->base);
    return offset < static_cast<unsigned int> (row->count) ? static_cast<int> (offset) : -1;
}

} // namespace Quorel::Plugin
