/*
 * Tests an attachment that holds the current value of one parameter and reports changes to its
 * observers. A log turns each notification into text, so a test can compare the exact sequence of
 * gesture, begin, value and end. When the log is given a property map, it also writes the value
 * there from inside the callback. Those writes go through the undo manager, which shows how
 * gestures, single values and the initial update are grouped into undo steps or kept out of them.
 */
#include "sequencer/properties/DynamicAttachment.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "sequencer/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>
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

/** Writes down every notification, and can edit a property map from inside one. */
struct EventLog : public IAttachment::Observer
{
    void onAttachmentParameterChanged (IAttachment&, float value, bool first) override
    {
        // Two fixed decimals keep the expected text free of float noise: 0.1f is written as "value
        // 0.10".
        events.push_back ("value " + juce::String (value, 2).toStdString() + (first ? " first" : ""));
        // The edit happens while the attachment is still notifying, so it falls into whatever
        // transaction is open at that moment.
        if (target != nullptr)
            target->set ("value", value, ActionContext {});
    }

    void onAttachmentParameterBigValueChanged (IAttachment&, const BigValue& id) override
    {
        // One byte is enough to tell the ids apart here, because idStartingWith leaves the other
        // bytes at zero.
        events.push_back ("id " + std::to_string (id[0]));
    }

    void onAttachmentValueChangeBegin (IAttachment&) override { events.push_back ("begin"); }
    void onAttachmentValueChangeEnd (IAttachment&) override { events.push_back ("end"); }
    void onAttachmentGestureBegin (IAttachment&) override { events.push_back ("gesture begin"); }
    void onAttachmentGestureEnd (IAttachment&) override { events.push_back ("gesture end"); }

    std::vector<std::string> events;
    // Not owned. While it is null the log only listens; once set, the map must live as long as
    // values can still be reported.
    Properties* target = nullptr;
};

ParamData floatParameter (const char* id = "velocity-scale", float defaultValue = 0.25f)
{
    ParamData data;
    data.id = id;
    data.type = ParamData::Type::Float;
    data.defaultValue = defaultValue;
    return data;
}

BigValue idStartingWith (unsigned char first)
{
    // The braces zero every byte first, so two ids made from the same first byte compare equal.
    BigValue id {};
    id[0] = first;
    return id;
}

class DynamicAttachmentTest : public ::testing::Test
{
protected:
    UndoManager manager {30000, 30};
    EventLog log;
};

TEST_F (DynamicAttachmentTest, StartsAtTheDefaults)
{
    auto description = floatParameter();
    description.defaultBigValue = idStartingWith (3);
    // Set to something other than the default to show that construction discards it: the
    // attachment starts at 0.25, not at 0.9.
    description.currentValue = 0.9f;

    DynamicAttachment attachment (&manager, description);
    EXPECT_EQ (attachment.getParamData().currentValue, 0.25f);
    EXPECT_EQ (attachment.getParamData().currentBigValue, idStartingWith (3));
    EXPECT_EQ (attachment.getParamData().id, "velocity-scale");
}

TEST_F (DynamicAttachmentTest, OnlyTheFirstChangeOfAGestureIsReportedAsFirst)
{
    DynamicAttachment attachment (&manager, floatParameter());
    // Declared after the attachment and so destroyed before it, which unregisters the log while
    // the subject still exists.
    ScopedObserver<EventLog, IAttachment> observation (log, attachment);

    attachment.beginGesture();
    for (auto value : {0.1f, 0.2f, 0.3f})
        attachment.setValue (value, true, true);
    attachment.endGesture();
    // The ended gesture no longer counts, so this lone value is again reported as first.
    attachment.setValue (0.4f, true, true);

    EXPECT_EQ (log.events, (std::vector<std::string> {"gesture begin", "begin", "value 0.10 first", "end", "begin",
                                                      "value 0.20", "end", "begin", "value 0.30", "end", "gesture end",
                                                      "begin", "value 0.40 first", "end"}));
    EXPECT_EQ (attachment.getParamData().currentValue, 0.4f);
}

TEST_F (DynamicAttachmentTest, StoresEachAlternativeAsItsKindAllows)
{
    auto choice = floatParameter ("pattern");
    // This kind stores 16-byte ids and not numbers, unlike the float parameter it is compared
    // with.
    choice.type = ParamData::Type::UuidChoice;

    DynamicAttachment number (&manager, floatParameter());
    DynamicAttachment identifier (&manager, choice);
    ScopedObserver<EventLog, IAttachment> first (log, number);
    ScopedObserver<EventLog, IAttachment> second (log, identifier);

    // Without notify the value is stored and nobody hears anything, not even begin and end.
    number.setValue (7, false, true);
    // The value was passed as an integer, and the float parameter stores it converted, 7 as 7.0f.
    EXPECT_EQ (number.getParamData().currentValue, 7.0f);
    EXPECT_TRUE (log.events.empty());

    // An identifier choice ignores numbers and takes 16-byte ids.
    identifier.setValue (0.5f, true, true);
    identifier.setValue (3, true, true);
    identifier.setValue (idStartingWith (9), true, true);
    EXPECT_EQ (identifier.getParamData().currentValue, 0.25f);
    EXPECT_EQ (identifier.getParamData().currentBigValue, idStartingWith (9));
    // The two refused numbers still open and close a change, with no value in between; only the id
    // is reported inside its pair.
    EXPECT_EQ (log.events, (std::vector<std::string> {"begin", "end", "begin", "end", "begin", "id 9", "end"}));
}

TEST_F (DynamicAttachmentTest, CompleteGestureNotifiesInsideAGesture)
{
    DynamicAttachment attachment (&manager, floatParameter());
    ScopedObserver<EventLog, IAttachment> observation (log, attachment);

    attachment.setValueAsCompleteGesture (0.5f);
    EXPECT_EQ (log.events,
               (std::vector<std::string> {"gesture begin", "begin", "value 0.50 first", "end", "gesture end"}));
}

TEST_F (DynamicAttachmentTest, InitialUpdateIsNotRecorded)
{
    struct Case
    {
        const char* name;
        ParamData description;
        const char* expected;
    };

    auto withDefaultId = floatParameter();
    // With a default id set, even a float parameter reports the id and not its number in the
    // initial update.
    withDefaultId.defaultBigValue = idStartingWith (4);
    auto choice = floatParameter();
    choice.type = ParamData::Type::UuidChoice;

    const Case cases[] = {
        {"number", floatParameter(), "value 0.25 first"},
        {"number with a default id", withDefaultId, "id 4"},
        {"identifier choice", choice, "id 0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Properties properties (&manager);
        EventLog observer;
        // For the number case the observer now edits the map during the update, an edit that would
        // otherwise be recorded.
        observer.target = &properties;

        DynamicAttachment attachment (&manager, c.description);
        ScopedObserver<EventLog, IAttachment> observation (observer, attachment);
        // Observers hear the value without any begin or end around it. Nothing may be left to undo
        // afterwards, and recording must not stay suspended once the call returns.
        attachment.sendInitialUpdate();

        EXPECT_EQ (observer.events, (std::vector<std::string> {c.expected}));
        EXPECT_FALSE (manager.canUndo());
        EXPECT_FALSE (manager.isSuspended());
    }
}

TEST_F (DynamicAttachmentTest, OnlyTheInitialUpdateIsMarkedAsOne)
{
    // The owner of the value tells the report of the current state from a change by this mark.
    struct Marks : public IAttachment::Observer
    {
        void onAttachmentParameterChanged (IAttachment& a, float, bool) override { note (a); }
        void onAttachmentParameterBigValueChanged (IAttachment& a, const BigValue&) override { note (a); }
        // The mark is read during the callback because it is cleared again by the time the call
        // returns. The cast is to a reference, so an attachment of another type would throw
        // std::bad_cast.
        void note (IAttachment& a) { marks.push_back (dynamic_cast<DynamicAttachment&> (a).isSendingInitialUpdate()); }

        std::vector<bool> marks;
    };

    auto choice = floatParameter ("pattern");
    choice.type = ParamData::Type::UuidChoice;

    for (const auto& description : {floatParameter(), choice})
    {
        SCOPED_TRACE (description.id.toStdString());
        DynamicAttachment attachment (&manager, description);
        Marks observer;
        ScopedObserver<Marks, IAttachment> observation (observer, attachment);

        attachment.sendInitialUpdate();
        attachment.setValue (idStartingWith (2), true, true);
        attachment.setValue (0.5f, true, true);

        // The float parameter reports all three calls, the id included. The identifier choice
        // ignores the number 0.5, so it reports just the initial update and the id.
        const auto expected = description.type == ParamData::Type::UuidChoice ? std::vector {true, false}
                                                                              : std::vector {true, false, false};
        EXPECT_EQ (observer.marks, expected);
        EXPECT_FALSE (attachment.isSendingInitialUpdate());
    }
}

// The edits an observer makes for the values of one gesture are one undo step, which restores the
// value the gesture found; values set outside a gesture are a step each, and a gesture inside an
// open transaction joins it.
TEST_F (DynamicAttachmentTest, AGestureIsOneUndoStep)
{
    struct Case
    {
        const char* name;
        std::function<void (DynamicAttachment&)> edit;
        // The number of undo calls expected to bring the property back from 0.5 to 0.25.
        int steps;
    };

    const Case cases[] = {
        {"a drag through three values",
         [] (DynamicAttachment& a)
         {
             a.beginGesture();
             for (const auto value : {0.3f, 0.4f, 0.5f})
                 a.setValue (value, true, true);
             a.endGesture();
         },
         1},
        {"a complete gesture", [] (DynamicAttachment& a) { a.setValueAsCompleteGesture (0.5f); }, 1},
        {"two values without a gesture",
         [] (DynamicAttachment& a)
         {
             // No gesture joins these two, so the first undo goes back to 0.4 and the second to
             // 0.25.
             a.setValue (0.4f, true, true);
             a.setValue (0.5f, true, true);
         },
         2},
        {"a gesture begun twice and ended once",
         [] (DynamicAttachment& a)
         {
             a.beginGesture();
             a.setValue (0.4f, true, true);
             // A second begin does not nest: the single end below closes the gesture, and both
             // values stay in the same step.
             a.beginGesture();
             a.setValue (0.5f, true, true);
             a.endGesture();
         },
         1},
        {"a gesture inside an open transaction",
         [this] (DynamicAttachment& a)
         {
             // Closes when the lambda returns, so the gesture's own end must not close it early.
             // The checks after the edit then find no open transaction.
             const Sequencer::ScopedTransaction outer (manager, "outer");
             a.beginGesture();
             a.setValue (0.5f, true, true);
             a.endGesture();
             a.setValue (0.5f, true, true);
         },
         1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        manager.clearUndoHistory();
        Properties properties (&manager);
        // Set without recording, so the starting value is not a step of its own and canUndo can be
        // false once the listed steps are undone.
        properties.set ("value", 0.25f, ActionContext::allClear());
        EventLog observer;
        observer.target = &properties;
        DynamicAttachment attachment (&manager, floatParameter());
        ScopedObserver<EventLog, IAttachment> observation (observer, attachment);

        c.edit (attachment);
        EXPECT_FLOAT_EQ (properties.get<float> ("value", 0.0f), 0.5f);
        EXPECT_FALSE (manager.getOpenTransaction().has_value()) << "the step is closed";

        // Undoes exactly the listed number of steps. If the edit had left more of them, canUndo
        // would still be true below.
        for (int step = 0; step < c.steps; ++step)
            manager.undo();

        EXPECT_FLOAT_EQ (properties.get<float> ("value", 0.0f), 0.25f);
        EXPECT_FALSE (manager.canUndo());
    }

    // A gesture that changes nothing leaves no step.
    manager.clearUndoHistory();
    DynamicAttachment attachment (&manager, floatParameter());
    attachment.beginGesture();
    attachment.endGesture();
    EXPECT_FALSE (manager.canUndo());
}

} // namespace
} // namespace Quorel::Core::Parameters
