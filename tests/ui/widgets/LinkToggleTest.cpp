/*
 * Checks a toggle that links either a zone or a single track, the second constructor argument
 * deciding which. In zone mode it mirrors the "bind_zone" parameter and a click selects its zone
 * or clears it; in track mode it mirrors the bind model and a click binds or unbinds its track.
 * The modes meet in the processor, since binding a track also selects the main-track zone. Changes
 * made on the message thread show at once, while those from another thread show only after the
 * message loop has run.
 */
#include "ui/widgets/LinkToggle.h"

#include "PreviewProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Components
{
namespace
{
using Testing::click;

void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

class LinkToggleTest : public ::testing::Test
{
protected:
    void setZone (int zone)
    {
        host.parameters().setValue ("bind_zone", Core::Parameters::AttachmentValue (zone), false);
    }

    Testing::PreviewProcessor host;
};

TEST_F (LinkToggleTest, ZoneModeFollowsTheParameterAndClicksSelectTheZoneOrNone)
{
    setZone (Bind::chordSetZone);
    LinkToggle chordSet (*host.processor, Bind::chordSetZone);
    EXPECT_TRUE (chordSet.isZoneMode());
    EXPECT_TRUE (chordSet.getToggleState());

    setZone (Bind::scaleSetZone);
    EXPECT_FALSE (chordSet.getToggleState());

    click (chordSet);
    EXPECT_EQ (host.bindZone(), Bind::chordSetZone);
    EXPECT_TRUE (chordSet.getToggleState());

    click (chordSet);
    EXPECT_EQ (host.bindZone(), Bind::noZone);
    EXPECT_FALSE (chordSet.getToggleState());
}

TEST_F (LinkToggleTest, AZoneChangeOnAnotherThreadIsShownOnTheMessageThread)
{
    LinkToggle mainTrack (*host.processor, Bind::mainTrackZone);
    // The join makes sure the parameter has been set before the next check, which shows that the
    // toggle waits for the message loop instead of changing on the foreign thread.
    std::thread ([this] { setZone (Bind::mainTrackZone); }).join();
    EXPECT_FALSE (mainTrack.getToggleState());

    drainMessages();
    EXPECT_TRUE (mainTrack.getToggleState());

    // The announcement repeated on the audio thread changes nothing.
    host.render (1);
    drainMessages();
    EXPECT_TRUE (mainTrack.getToggleState());
}

TEST_F (LinkToggleTest, TrackModeBindsItsTrackAndFollowsTheModel)
{
    auto& model = host.processor->getBindModel();
    LinkToggle keys (*host.processor, host.keysUid);
    LinkToggle mainTrack (*host.processor, Bind::mainTrackZone);
    EXPECT_FALSE (keys.isZoneMode());
    EXPECT_FALSE (keys.getToggleState());

    // Binding a child track selects the main-track zone.
    click (keys);
    EXPECT_TRUE (model.isTrackBound (host.keysUid));
    EXPECT_EQ (host.bindZone(), Bind::mainTrackZone);
    EXPECT_TRUE (mainTrack.getToggleState());

    click (keys);
    EXPECT_FALSE (model.isTrackBound (host.keysUid));

    // Bound elsewhere: the toggle turns on without binding again.
    model.bindChildTrack (host.keysUid);
    EXPECT_TRUE (keys.getToggleState());
    model.unbindChildTrack (host.keysUid);
    EXPECT_FALSE (keys.getToggleState());

    // A toggle made for a track that is bound already starts on.
    model.bindChildTrack (host.keysUid);
    EXPECT_TRUE (LinkToggle (*host.processor, host.keysUid).getToggleState());
}

TEST_F (LinkToggleTest, AModelNotificationFromAnotherThreadIsPostedAndDroppedWithTheToggle)
{
    LinkToggle keys (*host.processor, host.keysUid);
    // Held by pointer so that it can be destroyed while its notification is still queued.
    auto gone = std::make_unique<LinkToggle> (*host.processor, host.keysUid);
    // Passed straight to the callbacks; the model itself is not changed, so the state can only
    // come from the posted notification.
    const Bind::Model::TrackUids bound {host.keysUid};

    std::thread (
        [&]
        {
            keys.onBoundChildTracksChanged (bound);
            gone->onBoundChildTracksChanged (bound);
        })
        .join();
    EXPECT_FALSE (keys.getToggleState());

    // Has to come after the thread has posted and before the loop runs. The queued update then
    // finds its toggle gone and must be dropped, while the other toggle still gets its own.
    gone.reset();
    drainMessages();
    EXPECT_TRUE (keys.getToggleState());
}

} // namespace
} // namespace Quorel::UI::Components
