/*
 * Checks that the fretboard model saves, restores and announces its view, tuning and left-handed
 * setting. A recorder subscribed to the model turns the callbacks into short strings in order of
 * arrival, so one comparison covers which notices came, with what value and in what order. The
 * saved state travels as a child tree named FretboardModel inside the tree the caller passes:
 * saveState adds or reuses it, and deserialize looks for it there.
 */
#include "state/fretboard/FretboardModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorel::State
{
namespace
{
struct Recorder : FretboardModel::Observer
{
    void leftHandedChanged (bool on) override { events.push_back ("leftHanded:" + std::to_string (on)); }
    void fretboardTuningChanged (juce::Uuid uuid) override
    {
        events.push_back ("tuning:" + uuid.toString().toStdString());
    }
    void fretboardViewIdChanged (FretboardModel::FretboardDisplayMode mode) override
    {
        events.push_back ("view:" + std::to_string ((int) mode));
    }

    std::vector<std::string> events;
};

class FretboardModelTest : public ::testing::Test
{
protected:
    FretboardModelTest() { model.addObserver (&recorder); }
    // The destructor body runs before the members are destroyed, so the recorder leaves the list
    // while both objects still exist.
    ~FretboardModelTest() override { model.removeObserver (&recorder); }

    FretboardModel model;
    Recorder recorder;
};

TEST_F (FretboardModelTest, AFreshModelSavesItsDefaults)
{
    juce::ValueTree state ("quorel3_state");
    model.saveState (state);

    const auto child = state.getChildWithName ("FretboardModel");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ (child["tuningUuid"].toString(), "942e4e08d172482f89f744c03267316d");
    EXPECT_EQ ((int) child["viewId"], 1);
    EXPECT_FALSE ((bool) child["isLeftHanded"]);

    model.saveState (state);
    EXPECT_EQ (state.getNumChildren(), 1) << "the child is reused";
}

TEST_F (FretboardModelTest, SettersNotifyOnlyChanges)
{
    // These three values equal the defaults of a fresh model, so no setter finds a change to
    // report.
    model.setFretboardViewId (1);
    model.setFretboardTuningUuid (juce::Uuid (FretboardModel::defaultTuningUuid));
    model.setLeftHanded (false);
    EXPECT_TRUE (recorder.events.empty());

    // 0, 4 and -1 fall outside the views 1 to 3; they are dropped without a notice and the current
    // view stays.
    for (const int invalid : {0, 4, -1})
        model.setFretboardViewId (invalid);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (model.getFretboardViewId(), FretboardModel::notes);

    model.setFretboardViewId (3);
    model.setLeftHanded (true);
    model.setFretboardTuningUuid (juce::Uuid::null());
    EXPECT_EQ (recorder.events,
               (std::vector<std::string> {"view:3", "leftHanded:1", "tuning:00000000000000000000000000000000"}));
}

TEST_F (FretboardModelTest, RestoresWhatItSavedAndToleratesMissingKeys)
{
    FretboardModel source;
    source.setFretboardViewId (2);
    source.setLeftHanded (true);
    source.setFretboardTuningUuid (juce::Uuid ("01234567-89ab-cdef-0123-456789abcdef"));
    juce::ValueTree state ("quorel3_state");
    source.saveState (state);

    // The source differs from the fresh model in all three settings, so restoring it gives three
    // events.
    model.deserialize (state);
    EXPECT_EQ (model.getFretboardViewId(), FretboardModel::degrees);
    EXPECT_TRUE (model.isLeftHanded());
    EXPECT_EQ (model.getFretboardTuningUuid(), source.getFretboardTuningUuid());
    EXPECT_EQ (recorder.events.size(), 3u);

    // No tuning: the null identifier, told once; view 4 changes nothing; no flag: false.
    recorder.events.clear();
    juce::ValueTree partial ("quorel3_state");
    juce::ValueTree child ("FretboardModel");
    child.setProperty ("viewId", 4, nullptr);
    partial.appendChild (child, nullptr);
    model.deserialize (partial);
    // The flag is announced because the first restore had set it to true.
    EXPECT_EQ (recorder.events, (std::vector<std::string> {"tuning:00000000000000000000000000000000", "leftHanded:0"}));
    EXPECT_EQ (model.getFretboardViewId(), FretboardModel::degrees);

    recorder.events.clear();
    model.deserialize (juce::ValueTree ("quorel3_state"));
    EXPECT_TRUE (recorder.events.empty()) << "without the child nothing changes";
}

} // namespace
} // namespace Quorel::State
