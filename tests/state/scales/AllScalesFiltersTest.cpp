/*
 * Drives the scale filters through an in-memory parameter store and checks the list they hand to
 * their listeners. Setting a filter writes to the store, which tells the filters at once, so the
 * root key can be read straight after a key changes. The list itself is worked out in
 * timerCallback, which the tests call by hand before they look at the recorder. Expected lists
 * come from a plain walk over the scales in their built-in order.
 */
#include "state/scales/AllScalesFilters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace Quorel::State
{
namespace
{
using Type = AllScalesFilters::ParameterType;
using Core::MusicTheory::ScalesData;

/** Values by id, told to the filters at once, as the parameter manager does for hidden records. */
class Store : public AllScalesFilters::ParameterStore
{
public:
    // An id never written yields its default. One that was never defined makes at() throw, so a
    // read of an undefined parameter fails the test instead of passing as 0.
    float getValue (const juce::String& id) const override
    {
        const auto found = values.find (id);
        return found != values.end() ? found->second : defaults.at (id);
    }

    // The value is stored before the filters hear of it, so reading it back inside
    // parameterChanged gives the new value.
    void setValue (const juce::String& id, float value) override
    {
        ++writes;
        values[id] = value;
        if (listening.count (id) > 0 && filters != nullptr)
            filters->parameterChanged (id, value);
    }

    // There is one pointer for all ids, so a store serves one filters object at a time.
    void addListener (const juce::String& id, AllScalesFilters& f) override
    {
        listening.insert (id);
        filters = &f;
    }

    // The pointer stays set; erasing the id is what stops the calls, because setValue looks the id
    // up first.
    void removeListener (const juce::String& id, AllScalesFilters&) override { listening.erase (id); }

    std::map<juce::String, float> values, defaults;
    std::set<juce::String> listening;
    AllScalesFilters* filters = nullptr;
    int writes = 0;
};

// The count tells a missing call from a call that brought the same list again.
struct Recorder : AllScalesFilters::Listener
{
    void filtersChanged (const std::vector<ScalesData::ScalePtr>& scales) override
    {
        ++calls;
        last = scales;
    }

    int calls = 0;
    std::vector<ScalesData::ScalePtr> last;
};

class AllScalesFiltersTest : public ::testing::Test
{
protected:
    // The defaults go in before the filters are attached, because a read without a stored value or
    // a default would throw.
    AllScalesFiltersTest()
    {
        juce::Array<Core::Parameters::ParamData> records;
        AllScalesFilters::defineParameters (records, scales);
        for (const auto& record : records)
            store.defaults[record.id] = record.defaultValue;
        filters.attachToParameters();
        filters.addListener (&recorder);
    }

    void selectKey (int key, bool on) { filters.setFilterValue (Type::keySelected, key, on ? 1.0f : 0.0f); }
    float rootKey() const { return filters.getFilterValue (Type::rootKey); }

    // The position in the name list is also the entry number of the filter. A missing name gives
    // -1, which callers must check before using it.
    int indexOf (const std::vector<juce::String>& names, const juce::String& name) const
    {
        const auto found = std::find (names.begin(), names.end(), name);
        return found == names.end() ? -1 : (int) (found - names.begin());
    }

    /** The scales kept, in order, by a plain walk with the given test. */
    std::vector<ScalesData::ScalePtr> keptWhere (const std::function<bool (const ScalesData::ScalePtr&)>& keep) const
    {
        std::vector<ScalesData::ScalePtr> kept;
        for (const auto& scale : scales.getScales())
            if (keep (scale))
                kept.push_back (scale);
        return kept;
    }

    // Moves the entry at index 5 to index 1 and shifts those between back by one: 0 1 2 3 4 5 6 7
    // becomes 0 5 1 2 3 4 6 7. Lists with fewer than eight entries stay as they are.
    static std::vector<ScalesData::ScalePtr> withFifthSecond (std::vector<ScalesData::ScalePtr> list)
    {
        if (list.size() >= 8)
        {
            auto fifth = list[5];
            list.erase (list.begin() + 5);
            list.insert (list.begin() + 1, fifth);
        }
        return list;
    }

    // filters is built from store and scales, so both have to be declared before it.
    const ScalesData& scales = ScalesData::loadBuiltIn();
    Store store;
    AllScalesFilters filters {store, scales};
    Recorder recorder;
};

TEST_F (AllScalesFiltersTest, DefinesTheHiddenFilterRecords)
{
    juce::Array<Core::Parameters::ParamData> records;
    AllScalesFilters::defineParameters (records, scales);

    ASSERT_EQ (scales.getFamilyNames().size(), 15u);
    ASSERT_EQ (scales.getStyles().size(), 56u);
    // The records come in blocks: keys at 0 to 11, the root key at 12, families at 13 to 27 and
    // styles at 28 to 83, 84 in all. Index 16 below is therefore family 16 - 13 = 3.
    ASSERT_EQ (records.size(), 12 + 1 + 15 + 56);
    EXPECT_EQ (records[0].id, "is_key_selected0");
    EXPECT_EQ (records[11].id, "is_key_selected11");
    EXPECT_EQ (records[12].id, "root_key");
    EXPECT_EQ (records[12].name, "Root key0");
    EXPECT_EQ (records[12].defaultValue, -1.0f);
    EXPECT_EQ (records[12].range.start, -1.0f) << "-1 must survive the manager's range check";
    EXPECT_EQ (records[16].name, "Parent Scale Selected3");
    EXPECT_EQ (records[28].id, "is_scale_style_selected0");

    for (const auto& record : records)
        EXPECT_FALSE (record.isHostParameter) << record.id;

    // Values outside the four filter types give an empty id or a count of 0, not a failure.
    EXPECT_TRUE (AllScalesFilters::getBaseId ((Type) 4).isEmpty());
    EXPECT_TRUE (AllScalesFilters::createParamData ((Type) -1, 0).id.isEmpty());
    EXPECT_EQ (AllScalesFilters::getNumEntries ((Type) 4, scales), 0);
}

TEST_F (AllScalesFiltersTest, WithoutFiltersEveryScaleIsListedWithTheFifthMovedSecond)
{
    filters.timerCallback();
    EXPECT_EQ (recorder.calls, 1);
    EXPECT_EQ (recorder.last, withFifthSecond (scales.getScales()));

    filters.timerCallback();
    EXPECT_EQ (recorder.calls, 1) << "nothing changed, nothing recomputed";
}

TEST_F (AllScalesFiltersTest, TheRootKeyFollowsTheSelectedKeys)
{
    // A single key E becomes the root key.
    selectKey (4, true);
    EXPECT_EQ (rootKey(), 4.0f);
    filters.timerCallback();
    // One selected key is also the root, so only scales that start on E are kept, and the entry at
    // index 5 still moves up.
    EXPECT_EQ (recorder.last,
               withFifthSecond (keptWhere ([] (const auto& s) { return s->getRootNote()->pitchClass == 4; })));

    // C then E: the root stays C while C is selected.
    filters.clearFilters();
    selectKey (0, true);
    selectKey (4, true);
    EXPECT_EQ (rootKey(), 0.0f);
    filters.timerCallback();
    // With two keys the root must match and the other key need only be contained. The list now
    // keeps its plain order.
    EXPECT_EQ (recorder.last, keptWhere ([] (const auto& s)
                                         { return s->getRootNote()->pitchClass == 0 && s->containsPitchClass (4); }));

    // Switching off C while it is the root keeps it selected and clears the root.
    selectKey (0, false);
    // The key was set to 0 but reads 1 again: with E still selected, the first switch-off takes
    // away only its role as root. Scales containing both notes then stay, whatever their root.
    EXPECT_EQ (filters.getIndexedFilterValue (Type::keySelected, 0), 1.0f);
    EXPECT_EQ (rootKey(), -1.0f);
    filters.timerCallback();
    EXPECT_EQ (recorder.last,
               keptWhere ([] (const auto& s) { return s->containsPitchClass (0) && s->containsPitchClass (4); }));

    // Without a root, a second key off leaves the last one as the root; the last key off clears it.
    selectKey (4, false);
    EXPECT_EQ (rootKey(), 0.0f);
    selectKey (0, false);
    EXPECT_EQ (rootKey(), -1.0f);
}

TEST_F (AllScalesFiltersTest, FamiliesAndStylesNarrowTheListWithoutTheMove)
{
    const std::vector<juce::String> styles (scales.getStyles().begin(), scales.getStyles().end());
    const auto jazzy = indexOf (styles, "Jazzy");
    ASSERT_GE (jazzy, 0);

    filters.setFilterValue (Type::scaleStyleSelected, jazzy, 1.0f);
    filters.timerCallback();
    const auto hasJazzy = [] (const ScalesData::ScalePtr& s)
    {
        // Names are compared without leading spaces and without regard to case, so " jazzy" would
        // count as a match.
        for (const auto& style : s->getScaleType()->getStyles())
            if (style.trimStart().equalsIgnoreCase ("Jazzy"))
                return true;
        return false;
    };
    ASSERT_FALSE (recorder.last.empty());
    EXPECT_EQ (recorder.last, keptWhere (hasJazzy));

    const std::vector<juce::String> families (scales.getFamilyNames().begin(), scales.getFamilyNames().end());
    EXPECT_EQ (families[5], "major");
    // The style goes off before the family comes on, so the list that follows is shaped by the
    // family alone.
    filters.setFilterValue (Type::scaleStyleSelected, jazzy, 0.0f);
    filters.setFilterValue (Type::parentScaleSelected, 5, 1.0f);
    filters.timerCallback();
    EXPECT_EQ (
        recorder.last,
        keptWhere ([] (const auto& s) { return s->getScaleType()->getParentScaleName().equalsIgnoreCase ("major"); }));
}

TEST_F (AllScalesFiltersTest, ClearingResetsEveryFilter)
{
    selectKey (2, true);
    selectKey (9, true);
    filters.setFilterValue (Type::parentScaleSelected, 0, 1.0f);
    // 55 is the last of the 56 styles, so clearing has to reach the end of the block.
    filters.setFilterValue (Type::scaleStyleSelected, 55, 1.0f);

    filters.clearFilters();

    EXPECT_EQ (rootKey(), -1.0f);
    // values holds only ids that were written. The root key is left out because its cleared value
    // is -1, not 0.
    for (const auto& [id, value] : store.values)
    {
        if (id != "root_key")
        {
            EXPECT_EQ (value, 0.0f) << id;
        }
    }
}

TEST_F (AllScalesFiltersTest, ListenersAreToldOnceAndLeaveCleanly)
{
    Recorder second;
    filters.addListener (&second);
    // Adding the same listener twice must not lead to two calls.
    filters.addListener (&second);
    filters.timerCallback();
    EXPECT_EQ (second.calls, 1);

    // second is a local and dies before the fixture's filters, so it has to leave the list within
    // the test.
    filters.removeListener (&second);
    selectKey (1, true);
    filters.timerCallback();
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (recorder.calls, 2);
}

} // namespace
} // namespace Quorel::State
