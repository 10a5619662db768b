/*
 * Checks the loading and lifetime of the instrument tuning tables, which are shared by the whole
 * program. Each test keeps an InstrumentTuningsHolder alive while it loads and reads them, because
 * the tables are cleared when the last holder goes.
 */
#include "theory/content/InstrumentTunings.h"

#include "QuorelData.h"

#include <gtest/gtest.h>

namespace
{
using namespace Quorel::Core::Data;

std::unique_ptr<juce::InputStream> builtInTable()
{
    // The stream reads the embedded data where it lies, without copying it.
    return std::make_unique<juce::MemoryInputStream> (QuorelData::tunings_json, (size_t) QuorelData::tunings_jsonSize,
                                                      false);
}

TEST (InstrumentTunings, LoadsTheTableInIdOrder)
{
    InstrumentTuningsHolder holder;
    loadInstrumentTunings (builtInTable());
    // Loading twice must replace the entries, not add to them: the count stays at 34.
    loadInstrumentTunings (builtInTable());

    ASSERT_EQ (instrumentTuningsById.size(), 34u);
    ASSERT_EQ (instrumentTuningIdsByUuid.size(), 34u);

    // The table is ordered by id, so the first entry is the one with the lowest, 10.
    const auto& first = instrumentTuningsById.begin()->second;
    EXPECT_EQ (first.id, 10);
    EXPECT_EQ (first.name, "Standard");
    EXPECT_EQ (first.openStringMIDIPitchs, (std::vector<int> {40, 45, 50, 55, 59, 64}));
    EXPECT_EQ (instrumentTuningIdsByUuid.at (juce::Uuid ("942e4e08d172482f89f744c03267316d")), 10);

    EXPECT_EQ (instrumentTuningsById.at (100000).openStringMIDIPitchs, (std::vector<int> {-1, 67, 50, 55, 59, 62}));
    EXPECT_EQ (instrumentTuningsById.at (3000).name, instrumentTuningsById.at (65000).name);
    EXPECT_EQ (instrumentTuningsById.count (0), 0u);
}

TEST (InstrumentTunings, MalformedTablesLeaveNothing)
{
    InstrumentTuningsHolder holder;

    for (const auto* text : {"", "{}", "[]", "[1, 2]"})
    {
        SCOPED_TRACE (text);
        // Filled first, so that an empty table afterwards proves the bad input cleared it.
        loadInstrumentTunings (builtInTable());
        loadInstrumentTunings (std::make_unique<juce::MemoryInputStream> (text, strlen (text), false));
        EXPECT_TRUE (instrumentTuningsById.empty());
    }
}

TEST (InstrumentTunings, ClearedOnlyWhenTheLastHolderGoes)
{
    auto first = std::make_unique<InstrumentTuningsHolder>();
    loadInstrumentTunings (builtInTable());

    {
        // A second instance opens and closes while the first still shows its fretboard.
        InstrumentTuningsHolder second;
    }

    EXPECT_EQ (instrumentTuningsById.size(), 34u);

    // No holder is left from here on, so both tables must be empty.
    first.reset();
    EXPECT_TRUE (instrumentTuningsById.empty());
    EXPECT_TRUE (instrumentTuningIdsByUuid.empty());
}

} // namespace
