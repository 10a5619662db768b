/*
 * Exercises an observer list through a small subject whose ping hands an integer to its registered
 * observers. Recorders append their name and that integer to one shared log, so the log shows
 * exactly who was called and in what order. Handles register when built and unregister when
 * destroyed, and the tests build and destroy them before, during and after a walk. Actions run
 * from inside a callback cover nested walks, removal of the current entry, exceptions and the
 * death of the subject. A long random run is compared with a plain vector as the model.
 */
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorel::Core::Sequencer
{
namespace
{

class Pinger : public ISubject
{
public:
    class Observer : public IObserver
    {
    public:
        virtual void onPing (Pinger&, int) {}
        virtual void onOther() {}
    };

    void ping (int value)
    {
        // The observer call is the last thing the lambda does, so it touches no member afterwards;
        // a callback is allowed to destroy this subject.
        notifyObservers<Observer> ([this, value] (Observer* o) { o->onPing (*this, value); });
    }
};

using Handle = ScopedObserver<Pinger::Observer, Pinger>;

/** Logs its calls and runs an optional action from inside the callback. */
struct Recorder : public Pinger::Observer
{
    Recorder (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}

    void onPing (Pinger& p, int value) override
    {
        // Logged before the action runs, so an observer that notifies again from its action stands
        // ahead of the nested calls: b1 comes before a2.
        log.push_back (name + std::to_string (value));
        if (action)
            action (p, value);
    }

    std::string name;
    std::vector<std::string>& log;
    // Empty by default, which makes the recorder a plain logger; tests that need a reaction assign
    // one.
    std::function<void (Pinger&, int)> action;
};

class ISubjectTest : public ::testing::Test
{
protected:
    // Declared before the recorders because they bind a reference to it when constructed, and
    // because members are destroyed in reverse order.
    std::vector<std::string> log;
    Pinger subject;
    Recorder a {"a", log}, b {"b", log}, c {"c", log};
};

TEST_F (ISubjectTest, CallsObserversInRegistrationOrderAndTwiceWhenRegisteredTwice)
{
    // b goes in before a, so registration order cannot be confused with the order of the names or
    // of the fixture's members.
    Handle hb (b, subject);
    Handle ha (a, subject);
    auto secondB = std::make_unique<Handle> (b, subject);

    subject.ping (1);
    EXPECT_EQ (log, (std::vector<std::string> {"b1", "a1", "b1"}));

    // Destroying one of b's handles removes the first matching entry only.
    secondB.reset();
    log.clear();
    subject.ping (2);
    // The destroyed handle was the last one made, yet the front entry of b is the one that goes:
    // b, a, b becomes a, b, and a is now called first.
    EXPECT_EQ (log, (std::vector<std::string> {"a2", "b2"}));
    EXPECT_EQ (subject.getNumObservers(), 2u);
}

TEST_F (ISubjectTest, SubjectWithoutObserversNotifiesNothing)
{
    subject.ping (1);
    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (subject.isNotifying());
}

TEST_F (ISubjectTest, ObserverAddedDuringWalkIsCalledInTheSameWalk)
{
    // c is registered while the walk stands on a. Its entry is appended behind b, and the walk
    // must read the grown list to reach it.
    std::unique_ptr<Handle> late;
    a.action = [&] (Pinger& p, int)
    {
        if (late == nullptr)
            late = std::make_unique<Handle> (c, p);
    };
    Handle ha (a, subject);
    Handle hb (b, subject);

    subject.ping (1);
    EXPECT_EQ (log, (std::vector<std::string> {"a1", "b1", "c1"}));
}

TEST_F (ISubjectTest, ObserverRemovedDuringWalkIsSkippedAndTheListIsCompactAfterwards)
{
    auto hc = std::make_unique<Handle> (c, subject);
    Handle ha (a, subject);
    Handle hb (b, subject);
    auto hc2 = std::make_unique<Handle> (c, subject);

    // a removes c's later registration before its turn comes.
    a.action = [&] (Pinger&, int)
    {
        EXPECT_TRUE (subject.isNotifying());
        // The list is c, a, b, c. The first reset takes the entry already called and the second
        // the one still ahead, so c1 appears once and b keeps its turn.
        hc.reset();
        hc2.reset();
    };
    subject.ping (1);
    EXPECT_EQ (log, (std::vector<std::string> {"c1", "a1", "b1"}));
    EXPECT_EQ (subject.getNumObservers(), 2u);

    a.action = nullptr;
    log.clear();
    subject.ping (2);
    EXPECT_EQ (log, (std::vector<std::string> {"a2", "b2"}));
}

TEST_F (ISubjectTest, CallbackMayDestroyItsOwnHandle)
{
    Handle ha (a, subject);
    auto hb = std::make_unique<Handle> (b, subject);
    Handle hc (c, subject);
    // Only the registration disappears here. The recorder and the action being executed belong to
    // the fixture, so the callback can return normally and the walk goes on to c.
    b.action = [&] (Pinger&, int) { hb.reset(); };

    subject.ping (1);
    subject.ping (2);
    EXPECT_EQ (log, (std::vector<std::string> {"a1", "b1", "c1", "a2", "c2"}));
}

TEST_F (ISubjectTest, HandlesOutlivingTheSubjectAreInertAndNoObserverIsCalled)
{
    auto doomed = std::make_unique<Pinger>();
    auto ha = std::make_unique<Handle> (a, *doomed);
    auto hb = std::make_unique<Handle> (b, *doomed);

    doomed.reset();
    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (ha->isSubjectAlive());
    EXPECT_EQ (hb->getSubject(), nullptr);

    // Both handles are destroyed with no subject left, so their destructors must not try to
    // unregister.
    ha.reset();
    hb.reset();
}

TEST_F (ISubjectTest, NestedNotificationWithRemovalKeepsTheOuterWalkValid)
{
    Handle ha (a, subject);
    auto hb = std::make_unique<Handle> (b, subject);
    Handle hc (c, subject);

    // b drops its own entry while the outer walk stands on it, then notifies again; the inner
    // walk must not free that entry under the outer walk.
    b.action = [&] (Pinger& p, int value)
    {
        if (value != 1)
            return;
        hb.reset();
        p.ping (2);
        // The inner walk has finished but the outer one has not, so the subject must still count
        // as notifying.
        EXPECT_TRUE (p.isNotifying());
    };

    subject.ping (1);
    // a1 and b1 come from the outer walk, a2 and c2 from the nested one that skips b, and c1 from
    // the outer walk after it resumes.
    EXPECT_EQ (log, (std::vector<std::string> {"a1", "b1", "a2", "c2", "c1"}));
    EXPECT_FALSE (subject.isNotifying());
    EXPECT_EQ (subject.getNumObservers(), 2u);

    log.clear();
    subject.ping (3);
    EXPECT_EQ (log, (std::vector<std::string> {"a3", "c3"}));
}

TEST_F (ISubjectTest, NestedWalksCompactOnlyWhenTheOutermostEnds)
{
    auto ha = std::make_unique<Handle> (a, subject);
    Handle hb (b, subject);
    auto hc = std::make_unique<Handle> (c, subject);

    a.action = [&] (Pinger& p, int value)
    {
        if (value == 1)
        {
            hc.reset(); // blanked in the outer walk
            p.ping (2);
            ha.reset(); // the entry the outer walk stands on
        }
    };

    subject.ping (1);
    // The outer walk logs a1, the nested one a2 and b2 without the removed c, and then the outer
    // walk steps over the blanked entries to b1.
    EXPECT_EQ (log, (std::vector<std::string> {"a1", "a2", "b2", "b1"}));
    EXPECT_EQ (subject.getNumObservers(), 1u);
}

TEST_F (ISubjectTest, CallbackMayDestroyTheSubject)
{
    auto doomed = std::make_unique<Pinger>();
    Handle ha (a, *doomed);
    Handle hb (b, *doomed);
    // The subject dies inside its own ping. The walk has to stop without reading the list again,
    // so b1 is never logged.
    a.action = [&] (Pinger&, int) { doomed.reset(); };

    doomed->ping (1);
    EXPECT_EQ (log, (std::vector<std::string> {"a1"}));
    EXPECT_FALSE (hb.isSubjectAlive());
}

TEST_F (ISubjectTest, ThrowingCallbackEndsTheWalk)
{
    Handle ha (a, subject);
    auto hb = std::make_unique<Handle> (b, subject);
    a.action = [] (Pinger&, int) { throw std::runtime_error ("observer failed"); };

    // The exception passes through ping to the caller, and the notifying state has to be undone on
    // that way out as well as on a normal return.
    EXPECT_THROW (subject.ping (1), std::runtime_error);
    EXPECT_FALSE (subject.isNotifying());

    // With no walk in progress, this removal must work as usual and leave just the entry of a.
    hb.reset();
    EXPECT_EQ (subject.getNumObservers(), 1u);
}

TEST_F (ISubjectTest, DirectRegistrationIsRemovedByFirstMatch)
{
    // Tracks and arrangements register on clips without a handle.
    subject.addObserver (&a);
    subject.addObserver (&b);
    subject.addObserver (&a);

    // The list is a, b, a. Removing the first match leaves b, a, which is why b1 leads the log.
    subject.removeObserver (&a);
    subject.ping (1);
    EXPECT_EQ (log, (std::vector<std::string> {"b1", "a1"}));
}

TEST_F (ISubjectTest, LongListsKeepRegistrationOrderAndFirstMatchRemoval)
{
    // Past a few dozen registrations removal goes through an index of each observer's slots; the
    // outcome must be that of a plain list searched from the front.
    std::vector<std::unique_ptr<Recorder>> recorders;

    // Twelve recorders named A to L: few enough that each is registered many times over, which is
    // what makes first-match removal matter.
    for (int i = 0; i < 12; ++i)
        recorders.push_back (std::make_unique<Recorder> (std::string (1, static_cast<char> ('A' + i)), log));

    // The model holds one pointer per registration, in order, so duplicates appear as often as
    // they were added.
    std::vector<Recorder*> expected;
    uint32_t state = 12345;

    for (int step = 0; step < 3000; ++step)
    {
        // A generator with a fixed start value. Unsigned arithmetic wraps around, so the same
        // sequence of additions and removals is replayed on every run.
        state = state * 1664525u + 1013904223u;
        auto* recorder = recorders[(state >> 16) % recorders.size()].get();

        // Remainders 0, 1 and 2 add while 3 and 4 remove, so additions outweigh removals and the
        // list tends to grow as the steps go on.
        if ((state >> 8) % 5 < 3)
        {
            subject.addObserver (recorder);
            expected.push_back (recorder);
        }
        else
        {
            // The chosen recorder may have no registration at this point; the subject must then
            // change nothing, just as the model skips its erase.
            subject.removeObserver (recorder);

            if (auto it = std::find (expected.begin(), expected.end(), recorder); it != expected.end())
                expected.erase (it);
        }

        // Comparing at every 25th step, starting with step 0, covers short and long lists without
        // walking the list 3000 times.
        if (step % 25 != 0)
            continue;

        SCOPED_TRACE (step);
        log.clear();
        subject.ping (step);

        std::vector<std::string> names;

        for (auto* e : expected)
            names.push_back (e->name + std::to_string (step));

        ASSERT_EQ (log, names);
        ASSERT_EQ (subject.getNumObservers(), expected.size());
    }

    // Draining in registration order removes the front entry each time, and the model itself stays
    // unmodified while it is iterated.
    for (auto* e : expected)
        subject.removeObserver (e);

    EXPECT_EQ (subject.getNumObservers(), 0u);
}

TEST_F (ISubjectTest, LongListsSkipRegistrationsRemovedDuringNestedWalks)
{
    std::vector<std::unique_ptr<Handle>> before;
    std::vector<std::unique_ptr<Handle>> after;

    // The finished list is twenty entries of c, then a, then twenty more of c, then b, so a has
    // registrations on both sides.
    for (int i = 0; i < 20; ++i)
        before.push_back (std::make_unique<Handle> (c, subject));

    Handle ha (a, subject);

    for (int i = 0; i < 20; ++i)
        after.push_back (std::make_unique<Handle> (c, subject));

    auto hb = std::make_unique<Handle> (b, subject);

    // a drops every other registration, then notifies again from inside the walk.
    a.action = [&] (Pinger& p, int value)
    {
        if (value != 1)
            return;

        // Removal takes the first match, so these twenty handles clear the c entries already
        // called, and the next line clears the twenty still ahead of the walk.
        after.clear();
        before.clear();
        hb.reset();
        p.ping (2);
    };

    subject.ping (1);

    // Twenty calls of c precede a. After a1 the nested ping finds only a, giving a2, and the outer
    // walk finds nothing more to call.
    std::vector<std::string> expected (20, "c1");
    expected.push_back ("a1");
    expected.push_back ("a2");
    EXPECT_EQ (log, expected);
    EXPECT_EQ (subject.getNumObservers(), 1u);

    log.clear();
    subject.ping (3);
    EXPECT_EQ (log, (std::vector<std::string> {"a3"}));
}

} // namespace
} // namespace Quorel::Core::Sequencer
