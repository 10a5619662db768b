/*
 * Checks the conversions a parameter record offers between numbers, texts and 16-byte ids, and how
 * a table of records treats an index outside its range. The conversion tests build records by hand
 * and call their conversion members directly, often passing the record itself as the last
 * argument. Copying, moving and destroying records is tested too, because a conversion has to read
 * the id table of the record it is called on.
 */
#include "sequencer/properties/ParamData.h"
#include "processor/parameters/ParamSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Quorel::Core::Parameters
{
namespace
{

ParamData makeRecord (ParamData::Type type, juce::StringArray choices = {})
{
    ParamData record;
    record.type = type;
    record.choices = std::move (choices);
    return record;
}

// Sets the first and the last byte, so ids made from different numbers differ in byte 0 and none
// equals the all-zero id that stands for "not found".
BigValue makeId (unsigned char first)
{
    BigValue id {};
    id[0] = first;
    id[15] = 0xee;
    return id;
}

TEST (ParamDataTest, IntTextsOfChoiceAndIntRecords)
{
    struct Case
    {
        ParamData::Type type;
        int value;
        const char* text;
    };

    const auto offOn = makeRecord (ParamData::Type::Choice, {"Off", "On"});
    const auto integer = makeRecord (ParamData::Type::Int);

    // With two choices, index 2 is past the end and falls back to the number as text, while -1
    // gives an empty text. An Int record prints negative numbers as they are.
    constexpr Case toText[] = {
        {ParamData::Type::Choice, 0, "Off"}, {ParamData::Type::Choice, 1, "On"}, {ParamData::Type::Choice, 2, "2"},
        {ParamData::Type::Choice, -1, ""},   {ParamData::Type::Int, 12, "12"},   {ParamData::Type::Int, -3, "-3"},
    };

    for (const auto& c : toText)
    {
        SCOPED_TRACE (c.value);
        const auto& record = c.type == ParamData::Type::Choice ? offOn : integer;
        EXPECT_EQ (record.intToText (c.value, 0, record), c.text);
    }

    // A text that matches no choice is read as a number, without a check against the list: "7"
    // gives 7 although there are two choices. A text that is neither gives 0, the same result as
    // "Off".
    constexpr Case toInt[] = {
        {ParamData::Type::Choice, 1, "On"},
        {ParamData::Type::Choice, 0, "Off"},
        {ParamData::Type::Choice, 7, "7"},
        {ParamData::Type::Choice, 0, "x"},
        {ParamData::Type::Choice, 0, "on"}, // choices compare exactly, and "on" is
                                            // no number
        {ParamData::Type::Int, 12, "12"},
        {ParamData::Type::Int, -4, "-4"},
        {ParamData::Type::Int, 0, "abc"},
    };

    for (const auto& c : toInt)
    {
        SCOPED_TRACE (c.text);
        const auto& record = c.type == ParamData::Type::Choice ? offOn : integer;
        EXPECT_EQ (record.textToInt (c.text, record), c.value);
    }

    // Float and Bool records have no integer reading of their texts.
    const auto real = makeRecord (ParamData::Type::Float);
    EXPECT_EQ (real.textToInt ("12", real), 0);
}

TEST (ParamDataTest, BoolAndFloatTexts)
{
    const ParamData record;

    EXPECT_EQ (record.boolToText (true, 0), "On");
    EXPECT_EQ (record.boolToText (false, 0), "Off");

    // The match is exact and case-sensitive: even "Yes" and "1" read as false.
    for (const auto* text : {"On", "Y"})
        EXPECT_TRUE (record.textToBool (text)) << text;
    for (const auto* text : {"on", "y", "Yes", "1", ""})
        EXPECT_FALSE (record.textToBool (text)) << text;

    auto decibels = record;
    decibels.label = "dB";
    EXPECT_EQ (decibels.valueToText (0.5f, 0, decibels), "0.5dB");
    EXPECT_EQ (decibels.valueToText (-36.0f, 0, decibels), "-36.0dB");
    // Reading stops at the unit, so the text made with a label reads back; a text without a
    // leading number gives 0.
    EXPECT_FLOAT_EQ (record.textToValue ("0.5dB"), 0.5f);
    EXPECT_FLOAT_EQ (record.textToValue ("-12.25"), -12.25f);
    EXPECT_FLOAT_EQ (record.textToValue ("dB"), 0.0f);
}

TEST (ParamDataTest, BigValueCarriesALittleEndianInt)
{
    const ParamData record;

    // The values reach different bytes: 65536 + 2 sets bytes 0 and 2, the smallest int sets the
    // top bit of byte 3, and -1 fills bytes 0 to 3. Bytes from 4 on stay zero even for negative
    // values, as the sign is not extended.
    for (const int value : {0, 77, -1, 65536 + 2, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE (value);
        const auto big = record.intToBigValue (value);
        EXPECT_EQ (record.bigValueToInt (big), value);
        for (size_t i = 4; i < big.size(); ++i)
            EXPECT_EQ (big[i], 0);
    }

    const auto seventySeven = record.intToBigValue (77);
    EXPECT_EQ (seventySeven[0], 77);
    EXPECT_EQ (seventySeven[1], 0);

    // A default record converts no std::any: one direction gives the zero id, the other an empty
    // std::any, even though 42 and 77 are ordinary ints.
    EXPECT_EQ (record.anyToBigValue (std::any (42)), BigValue {});
    EXPECT_FALSE (record.bigValueToAny (seventySeven).has_value());
}

TEST (ParamDataTest, UuidConversionsUseTheTableOfTheRecordThatHoldsThem)
{
    // Held by pointer so that the test can destroy it while its copies live on.
    auto original = std::make_unique<ParamData>();
    original->uuidChoices.insert ({makeId (1), "First"});
    original->uuidChoices.insert ({makeId (2), "Second"});
    original->uuidChoices.insert ({makeId (3), "Second"});

    EXPECT_EQ (original->textToBigValue ("Second"), makeId (2)); // first in insertion order
    EXPECT_EQ (original->textToBigValue ("Third"), BigValue {});
    EXPECT_EQ (original->bigValueToText (makeId (1)), "First");
    EXPECT_EQ (original->bigValueToText (makeId (9)), "");

    auto copy = *original;
    // The copy now differs from the original, so a conversion that still read the original's table
    // would answer "First".
    copy.uuidChoices[makeId (1)] = "Renamed";

    ParamData assigned;
    assigned = copy;

    std::vector<ParamData> moved;
    moved.push_back (std::move (copy));
    moved.resize (64); // reallocation moves the record again

    original.reset(); // conversions bound to the original would now read freed memory

    EXPECT_EQ (moved.front().bigValueToText (makeId (1)), "Renamed");
    EXPECT_EQ (moved.front().textToBigValue ("Renamed"), makeId (1));
    EXPECT_EQ (assigned.bigValueToText (makeId (1)), "Renamed");

    // Emptying one table leaves the moved record's answer unchanged, which shows that the two
    // share no storage.
    assigned.uuidChoices.clear();
    EXPECT_EQ (assigned.bigValueToText (makeId (1)), "");
    EXPECT_EQ (moved.front().bigValueToText (makeId (1)), "Renamed");
}

TEST (ParamSetTest, OutOfRangeReadsAndWritesTouchNoRecord)
{
    // Eleven records make 0 to 10 the valid indices, so 11 is the first one past the end.
    ParamSet table (11);
    for (int i = 0; i < table.size(); ++i)
        table.paramAt (i).id = "p" + juce::String (i);

    EXPECT_EQ (table.getParam (10).id, "p10");
    EXPECT_EQ (table.getParam (11).id, "");
    EXPECT_EQ (table.getParam (-1).id, "");

    for (const int index : {11, 12, -1})
    {
        SCOPED_TRACE (index);
        table.paramAt (index).name = "written";
        // "p0" is the id of a real record; the checks below show that the write changed neither
        // the ids nor the names in the table.
        table.paramAt (index).id = "p0";
    }

    EXPECT_EQ (table.paramAt (11).name, ""); // the scratch record starts afresh
    EXPECT_EQ (table.getParam (11).name, "");
    ASSERT_EQ (table.getParams().size(), 11u);
    for (int i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table.getParams()[static_cast<size_t> (i)].id, "p" + juce::String (i));
        EXPECT_EQ (table.getParam (i).name, "");
    }

    float received = 0.0f;
    table.setCallback (3, [&received] (float v) { received = v; });
    ASSERT_TRUE (table.getParam (3).onChange);
    table.getParam (3).onChange (0.75f);
    EXPECT_FLOAT_EQ (received, 0.75f);
    // The neighbouring record has no callback, so the index was applied to record 3 alone.
    EXPECT_FALSE (table.getParam (4).onChange);
}

} // namespace
} // namespace Quorel::Core::Parameters
