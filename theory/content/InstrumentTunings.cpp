/*
 * Turns a JSON array into two lookup maps: a uuid leads to an id, and the id to the tuning itself.
 * Loading starts by emptying both maps, so a second table replaces the first instead of adding to
 * it. Holders just count themselves: creating one loads nothing, and the drop from one to zero
 * empties the maps.
 */
#include "theory/content/InstrumentTunings.h"

#include "theory/content/EmbeddedTable.h"
#include "theory/core/TableUuid.h"

namespace Quorel::Core::Data
{
std::map<int, TuningData> instrumentTuningsById;
std::map<juce::Uuid, int> instrumentTuningIdsByUuid;

namespace
{
int numHolders = 0;
}

void clearInstrumentTunings()
{
    instrumentTuningsById.clear();
    instrumentTuningIdsByUuid.clear();
}

void loadInstrumentTunings (std::unique_ptr<juce::InputStream> stream)
{
    clearInstrumentTunings();

    if (stream == nullptr)
        return;

    const auto table = juce::JSON::parse (readJsonText (*stream));
    const auto* rows = table.getArray();

    if (rows == nullptr || rows->isEmpty())
        return;

    for (const auto& row : *rows)
    {
        if (!row.isObject())
            continue;

        TuningData tuning;
        tuning.name = row.getProperty ("name", {}).toString();
        tuning.category = row.getProperty ("category", {}).toString();
        tuning.id = (int) row.getProperty ("id", 0);
        tuning.uuid = MusicTheory::parseTableUuid (row.getProperty ("uuid", {}).toString());

        if (const auto* pitches = row.getProperty ("openStringMIDIPitchs", {}).getArray())
            for (const auto& pitch : *pitches)
                tuning.openStringMIDIPitchs.push_back ((int) pitch);

        // id and uuid are copied out first so that nothing is read from tuning after the move. If
        // two rows share an id, the later row's tuning replaces the earlier one.
        const auto id = tuning.id;
        const auto uuid = tuning.uuid;
        instrumentTuningsById[id] = std::move (tuning);
        instrumentTuningIdsByUuid[uuid] = id;
    }
}

InstrumentTuningsHolder::InstrumentTuningsHolder() { ++numHolders; }

InstrumentTuningsHolder::~InstrumentTuningsHolder()
{
    if (--numHolders == 0)
        clearInstrumentTunings();
}

int InstrumentTuningsHolder::getNumHolders() { return numHolders; }

} // namespace Quorel::Core::Data
