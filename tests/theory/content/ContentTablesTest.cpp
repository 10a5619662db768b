/*
 * Holds readContentTable and readContentTags to what juce::JSON makes of the same text. The
 * embedded tables are read both ways and compared field by field, then small hand-written texts
 * pin down how odd values convert, which parts are skipped and which faults reject the whole text.
 * Both readers take a pointer and a length and return a vector, which is empty when the text is
 * refused.
 */
#include "theory/content/ContentTables.h"

#include "QuorelData.h"

#include <gtest/gtest.h>

namespace
{
using namespace Quorel::Core::Data;

std::vector<ContentTableGroup> tableOf (const std::string& text) { return readContentTable (text.data(), text.size()); }

TEST (ContentTables, BuiltInTablesReadAsTheFrameworkParsesThem)
{
    for (const auto& [data, size] : {std::pair {QuorelData::chord_sets_json, QuorelData::chord_sets_jsonSize},
                                     std::pair {QuorelData::explore_sets_json, QuorelData::explore_sets_jsonSize}})
    {
        const auto groups = readContentTable (data, (size_t) size);
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (data, size));
        const auto& properties = parsed.getDynamicObject()->getProperties();
        // Sizes are asserted before each loop because both results are indexed by position below;
        // this also holds the reader to the order of groups and entries in the text.
        ASSERT_EQ ((int) groups.size(), properties.size());

        for (int g = 0; g < properties.size(); ++g)
        {
            const auto& expected = *properties.getValueAt (g).getArray();
            ASSERT_EQ (groups[(size_t) g].name, properties.getName (g).toString());
            ASSERT_EQ (groups[(size_t) g].entries.size(), (size_t) expected.size());

            for (int e = 0; e < expected.size(); ++e)
            {
                const auto& entry = groups[(size_t) g].entries[(size_t) e];
                EXPECT_EQ (entry.name, expected[e]["name"].toString());
                EXPECT_EQ (entry.type, expected[e]["type"].toString());
                EXPECT_EQ (entry.uuid, expected[e]["uuid"].toString());
                EXPECT_EQ (entry.subfolder, expected[e]["subfolder"].toString());
                ASSERT_EQ (entry.voicings.size(), (size_t) expected[e]["voicings"].size());

                for (size_t v = 0; v < entry.voicings.size(); ++v)
                {
                    const auto& intervals = *expected[e]["voicings"][(int) v]["intervals"].getArray();
                    ASSERT_EQ (entry.voicings[v].size(), (size_t) intervals.size());
                    for (size_t i = 0; i < entry.voicings[v].size(); ++i)
                        EXPECT_EQ (entry.voicings[v][i], (int) intervals[(int) i]);
                }
            }
        }
    }

    const auto tags = readContentTags (QuorelData::content_tags_json, (size_t) QuorelData::content_tags_jsonSize);
    const auto parsedTags =
        juce::JSON::parse (juce::String::fromUTF8 (QuorelData::content_tags_json, QuorelData::content_tags_jsonSize));
    ASSERT_EQ ((int) tags.size(), parsedTags.size());
    EXPECT_EQ (tags.back().moods, parsedTags[parsedTags.size() - 1]["Feel/Mood"].toString());
}

TEST (ContentTables, ValuesConvertLikeTheFrameworkDoes)
{
    const auto groups = tableOf (R"({ "G": [ {"name": "Caf\u00e9 \ud83c\udfb9 \"x\"", "type": 7, "uuid": null,
        "voicings": [ {"intervals": [1.9, -2, "12", true, false, null, 2e1]}, {"other": [1]}, 5 ],
        "extra": {"nested": [1, {"deep": "x"}]} }, 3, {"name": "second"} ], "notGroup": {"a": 1} })");

    // "notGroup" holds an object instead of an array and makes no group. Inside "G" the bare 3 is
    // passed over, which leaves the two objects as entries.
    ASSERT_EQ (groups.size(), 1u);
    ASSERT_EQ (groups[0].entries.size(), 2u);

    const auto& entry = groups[0].entries[0];
    EXPECT_EQ (entry.name, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9 \"x\"")));
    EXPECT_EQ (entry.type, "7");
    EXPECT_EQ (entry.uuid, "");
    // Of three voicings one remains: the object without "intervals" and the bare 5 add nothing,
    // not even an empty voicing.
    ASSERT_EQ (entry.voicings.size(), 1u);
    // Each element keeps its place whatever its type: 1.9 is cut to 1, "12" is read as a number,
    // true and false become 1 and 0, null becomes 0 and 2e1 becomes 20.
    EXPECT_EQ (entry.voicings[0], (std::vector<int> {1, -2, 12, 1, 0, 0, 20}));
    EXPECT_EQ (groups[0].entries[1].name, "second");
}

TEST (ContentTables, DamagedTextGivesNothing)
{
    // "[]" is valid JSON but has no groups. The others break the syntax, some only after a
    // complete entry, so an entry already read must not be returned when the rest fails.
    for (const auto* text : {"", "[]", "{\"G\": [ {\"name\": \"x\"}, ]}", "{\"G\": [ {\"name\": \"x\"} ]",
                             "{\"G\": [01]}", "{\"G\": [ {\"name\": \"x\\q\"} ]}", "{\"G\": []} trailing",
                             "{\"G\": [tru]}", "{\"G\": [\"unterminated]}", "{\"G\" [] }"})
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (tableOf (text).empty());
    }

    const auto tagsOf = [] (const std::string& text) { return readContentTags (text.data(), text.size()); };
    EXPECT_TRUE (tagsOf ("{}").empty());
    EXPECT_TRUE (tagsOf (R"([{"Name": "a"},)").empty());
    // A row that is not an object is skipped without refusing the text, unlike the cut-off array
    // above, which loses its complete first row too.
    EXPECT_EQ (tagsOf (R"([{"Name": "a", "Feel/Mood": "Calm"}, 1])").size(), 1u);
}

} // namespace
