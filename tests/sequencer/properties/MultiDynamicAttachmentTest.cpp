/*
 * Tests a group that presents several attachments as one parameter and passes edits on to them.
 * Followers listen to single targets or to the group, log what they hear and write the value into
 * a property map, so the undo manager sees one edit per follower. The tests establish which
 * targets are accepted, when the group counts as having a single value, in what order targets and
 * group are told, and that one group edit is one undo step.
 */
#include "sequencer/properties/MultiDynamicAttachment.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorel::Core::Parameters
{
namespace
{

using Sequencer::ActionContext;
using Sequencer::Properties;
using Sequencer::ScopedObserver;
using Sequencer::UndoManager;

/** Follows one attachment into a property, as a transform does, and logs what it hears. */
struct Follower : public IAttachment::Observer
{
    // The log and the map are held by reference and must outlive the follower; the name is its own
    // copy.
    Follower (std::string n, std::vector<std::string>& l, Properties& p) : name (std::move (n)), log (l), properties (p)
    {
    }

    void onAttachmentParameterChanged (IAttachment&, float value, bool) override
    {
        log.push_back (name + " " + juce::String (value, 2).toStdString());
        // Each follower writes under its own name, so an edit of two targets changes two keys and
        // a single undo has to restore both.
        properties.set (name, value, ActionContext {});
    }

    void onAttachmentGestureBegin (IAttachment&) override { log.push_back (name + " gesture"); }

    std::string name;
    std::vector<std::string>& log;
    Properties& properties;
};

ParamData parameter (const char* id, float value, ParamData::Type type = ParamData::Type::Float)
{
    ParamData data;
    data.id = id;
    data.type = type;
    data.defaultValue = value;
    return data;
}

class MultiDynamicAttachmentTest : public ::testing::Test
{
protected:
    // Every call makes a separate attachment on the shared manager. The default id lets targets
    // join the same group without naming it.
    std::shared_ptr<DynamicAttachment> target (float value, const char* id = "octave")
    {
        return std::make_shared<DynamicAttachment> (&manager, parameter (id, value));
    }

    // Declared first because the map and the group are built with its address and are destroyed
    // before it.
    UndoManager manager {30000, 30};
    Properties properties {&manager};
    std::vector<std::string> log;
    MultiDynamicAttachment group {&manager};
};

TEST_F (MultiDynamicAttachmentTest, IsUniformWhileItsTargetsAgree)
{
    auto a = target (0.5f), b = target (0.5f), c = target (0.75f);

    group.addAttachment (a);
    group.addAttachment (b);
    EXPECT_TRUE (group.getParamData().hasSingleValue);
    // The group was constructed with the manager alone, so this id and the value below come from
    // its targets.
    EXPECT_EQ (group.getParamData().id, "octave");
    EXPECT_EQ (group.getParamData().currentValue, 0.5f);

    group.addAttachment (c);
    EXPECT_FALSE (group.getParamData().hasSingleValue);

    // Targets at 0.5, 0.5 and 0.75 all move to 0.25, which makes the group uniform again.
    group.setValue (0.25f, true, true);
    EXPECT_TRUE (group.getParamData().hasSingleValue);
    for (const auto& t : {a, b, c})
        EXPECT_EQ (t->getParamData().currentValue, 0.25f);
}

TEST_F (MultiDynamicAttachmentTest, RefusesTargetsOfAnotherParameter)
{
    auto first = target (0.5f);
    group.addAttachment (first);

    auto otherChoices = parameter ("octave", 0.5f);
    otherChoices.choices = {"Off", "On"};
    // A zeroed id serves as the key; a single map entry is already enough to make the parameter
    // differ.
    BigValue key {};
    auto otherMap = parameter ("octave", 0.5f);
    otherMap.uuidChoices[key] = "First";

    // Each candidate differs from the first target in one respect: its id, its type, its choices
    // or its id map.
    const std::shared_ptr<IAttachment> refused[] = {
        target (0.5f, "semitones"),
        std::make_shared<DynamicAttachment> (&manager, parameter ("octave", 0.5f, ParamData::Type::Int)),
        std::make_shared<DynamicAttachment> (&manager, otherChoices),
        std::make_shared<DynamicAttachment> (&manager, otherMap),
    };

    for (const auto& t : refused)
        group.addAttachment (t);

    // The edit separates members from the rest: an accepted target moves to 0.9, a refused one
    // stays at 0.5.
    group.setValue (0.9f, false, false);
    EXPECT_EQ (first->getParamData().currentValue, 0.9f);
    for (const auto& t : refused)
        EXPECT_EQ (t->getParamData().currentValue, 0.5f);
}

TEST_F (MultiDynamicAttachmentTest, SkipsTargetsThatAreGone)
{
    auto kept = target (0.5f);
    auto gone = target (0.5f);
    group.addAttachment (kept);
    group.addAttachment (gone);
    // Releases the test's pointer while the group still has its entry. Every kind of group call
    // below has to get past that entry and still serve the other target.
    gone.reset();

    group.setValue (0.1f, true, true);
    group.setValueAsCompleteGesture (0.2f);
    group.beginGesture();
    group.endGesture();
    group.sendInitialUpdate();
    // The value of the complete gesture, 0.2, is the last one set; an empty gesture and an initial
    // update leave it unchanged.
    EXPECT_EQ (kept->getParamData().currentValue, 0.2f);
}

TEST_F (MultiDynamicAttachmentTest, EditsOfAllTargetsUndoAsOneStep)
{
    auto a = target (0.5f), b = target (0.5f);
    Follower followA ("a", log, properties), followB ("b", log, properties);
    ScopedObserver<Follower, IAttachment> observeA (followA, *a), observeB (followB, *b);
    group.addAttachment (a);
    group.addAttachment (b);

    group.setValue (0.75f, true, true);
    // Both followers wrote a property, yet there is one description, because the group wraps the
    // whole edit.
    EXPECT_EQ (manager.getUndoDescriptions(), juce::StringArray ({"setValue"}));

    // A complete gesture reaches each target twice: its own gesture, then the group's.
    log.clear();
    group.setValueAsCompleteGesture (0.25f);
    EXPECT_EQ (log, (std::vector<std::string> {"a gesture", "a 0.25", "b gesture", "b 0.25", "a gesture", "b gesture",
                                               "a 0.25", "b 0.25"}));
    EXPECT_EQ (manager.getUndoDescription(), "setValueAsCompleteGesture");
    // The second pass over the targets repeats 0.25, so the properties do not change again and the
    // gesture adds one step to the earlier one.
    EXPECT_EQ (manager.getUndoDescriptions().size(), 2);

    manager.undo();
    // Both keys return to 0.75 after a single undo, so neither follower's edit was a step of its
    // own.
    EXPECT_EQ (properties.get ("a", 0.0f), 0.75f);
    EXPECT_EQ (properties.get ("b", 0.0f), 0.75f);
}

TEST_F (MultiDynamicAttachmentTest, InitialUpdateReachesTheTargetsFirstAndIsNotRecorded)
{
    auto a = target (0.5f);
    Follower followA ("a", log, properties);
    Follower followGroup ("group", log, properties);
    ScopedObserver<Follower, IAttachment> observeA (followA, *a);
    ScopedObserver<Follower, IAttachment> observeGroup (followGroup, group);
    group.addAttachment (a);

    group.sendInitialUpdate();
    // The follower of the target is told before the follower of the group, and both of their
    // property edits stay out of the undo history.
    EXPECT_EQ (log, (std::vector<std::string> {"a 0.50", "group 0.50"}));
    EXPECT_EQ (properties.get ("group", 0.0f), 0.5f);
    EXPECT_FALSE (manager.canUndo());
}

} // namespace
} // namespace Quorel::Core::Parameters
