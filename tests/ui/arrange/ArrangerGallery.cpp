/*
 * Sets up a small looping session and shows the arranger on it, for pictures and benchmarks. The
 * constructor fills the arrangement, sets the transport and renders a block before it builds the
 * view, which works on the processor's clip selection and on this object's own track and scene
 * selections. The session can then be enlarged, either with the view refreshed afterwards or, for
 * the live-sync case, silently and with the view built anew. Rendering places the playhead itself
 * and needs no running message loop.
 */
#include "tests/ui/arrange/ArrangerGallery.h"

#include "playback/sync/SyncChannel.h"
#include "playback/sync/SyncManager.h"
#include "playback/sync/SyncState.h"
#include "processor/hosts/LiveSyncHost.h"

namespace Quorel::UI::Testing
{
using Core::Sequencer::ActionContext;

namespace
{
constexpr double bar = 3840.0;
// 14 / 4 = 3.5 bars from the start, the middle of the fourth bar.
constexpr double playPosition = 14.0; // quarter notes: inside the loop of bars 3 and 4
} // namespace

ArrangerGallery::ArrangerGallery()
{
    auto& processor = *preview.processor;
    auto& main = *processor.getMainArrangement();
    main.deleteClip (preview.chordUid, ActionContext::allClear());
    main.createTrack ({false, "Bass"}, ActionContext::notifyOnly());

    const int roots[] = {60, 57, 65, 67, 62, 64, 61, 67, 60, 65, 67, 60};
    // Triads built upwards from each root: 57 gives 57, 61 and 64.
    for (int i = 0; i < (int) std::size (roots); ++i)
        addClip (*main.getMasterTrack(), i * bar, {roots[i], roots[i] + 4, roots[i] + 7}, true);

    const auto users = main.getNonMasterTracks();
    // Clips on even bars only, 0 to 10, which leaves empty lane between them.
    for (int i = 0; i < 6; ++i)
        addClip (*users.front(), 2 * i * bar, {64 + i, 67 + i}, false);
    for (int i = 0; i < 12; ++i)
        addClip (*users.back(), i * bar, {36 + i % 5}, false);

    main.createScene (0.0, 4 * bar, "Intro", ActionContext::notifyOnly());
    const auto verse = main.createScene (4 * bar, 4 * bar, "Verse", ActionContext::notifyOnly());
    main.createScene (8 * bar, 4 * bar, "Chorus", ActionContext::notifyOnly());
    selectedScenes.addItem (main.getScene (verse), false);

    // In quarter notes, not ticks: 8 to 16 is two bars of four, starting two bars in.
    processor.getTransport().setLoopPointInQuarterNotes (8.0f, 16.0f);
    processor.getTransport().setIsLooping (true);
    processor.getTransport().setTransportPosition (playPosition);
    // The loop and position are carried through a block and their notifications delivered before
    // the view is built.
    preview.render (1);
    processor.getTransport().dispatchPendingNotifications();

    buildView();
    selectedTrack.setSelectedItem (users.front());
}

void ArrangerGallery::buildView()
{
    auto& processor = *preview.processor;
    // Dropped before the new one is made; a plain assignment would construct the second view while
    // the first was still attached to the same selections.
    view.reset();
    view = std::make_unique<Layout::ArrangerTrackViewComponent> (processor, &selectedTrack,
                                                                 &processor.getClipSelection(), &selectedScenes);
    view->setBounds (0, 0, width, height);
}

// The view was given pointers to the selections, so it goes before them.
ArrangerGallery::~ArrangerGallery() { view.reset(); }

void ArrangerGallery::addClip (Core::Sequencer::Track& track, double start, std::initializer_list<int> keys, bool chord,
                               const ActionContext& attach)
{
    auto& main = *preview.processor->getMainArrangement();
    const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, chord ? "chord" : "clip"},
                                      {false, chord}, ActionContext::allClear());

    // Every note starts at 0 and lasts the whole bar, whether the clip is a chord or not.
    for (const int key : keys)
        main.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, bar},
                                                           {false, true, true, false});

    // Comes after the notes, so whoever the context tells finds the clip complete.
    track.attachClip (uid, start, bar, attach);
}

void ArrangerGallery::fill (int numTracks, int clipsPerTrack)
{
    auto& main = *preview.processor->getMainArrangement();

    // The master counts towards numTracks, and names follow the current count: with three tracks
    // present the next is "Track 3". Surplus tracks stay.
    while ((int) main.getTracks().size() < numTracks)
        main.createTrack ({false, "Track " + std::to_string (main.getTracks().size())}, ActionContext::notifyOnly());

    // Only the shortfall is added, behind the existing content, so earlier gaps remain. A master
    // with 12 clips and a target of 64 gets 52 more.
    for (const auto& track : main.getTracks())
        for (auto n = (int) track->getClipUids().size(); n < clipsPerTrack; ++n)
            addClip (*track, track->getContentEnd(), {60 + n % 12, 64 + n % 12}, track->isMaster());

    // Callers may paint the view directly after this, so it takes in the new tracks here.
    view->refreshTracks();
}

void ArrangerGallery::leadWithATrackTooLargeToShare()
{
    auto& processor = *preview.processor;
    auto* sync = processor.getSyncManager();

    // Without a sync manager there is nothing to lead, and the session stays as it was.
    if (sync == nullptr)
        return;

    auto& master = *processor.getMainArrangement()->getMasterTrack();
    Plugin::LiveSyncHost host (processor);
    const auto addChords = [this, &master] (size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // Roots climb by a semitone with the clip count and start over after twelve: 12 clips
            // give 48, 13 give 49.
            const int root = 48 + (int) (master.getClipUids().size() % 12);
            addClip (master, master.getContentEnd(), {root, root + 4, root + 7}, true, ActionContext::allClear());
        }
    };

    // Enough chords to take the state over the frame limit, by the size of the first hundred. They are
    // added untold, one by one, and the arranger is built again on the track they fill.
    const auto before = Sync::SyncState::capture (host).getSize();
    addChords (100);
    // The difference leaves out what the state held before, so it is the cost of a hundred chords
    // alone. It divides the limit below and must not be zero.
    const auto perHundred = Sync::SyncState::capture (host).getSize() - before;
    // The division rounds down and the extra hundred makes up for it. With a limit of 1000 and 300
    // per hundred, 3 * 100 + 100 = 400 more chords add 1200.
    addChords (Sync::SyncChannel::maxPayloadSize / perHundred * 100 + 100);
    buildView();

    // As the menu's "Lead" item, confirmed.
    auto* header = view->getMasterHeader();

    if (header == nullptr)
        return;

    // Answers the confirmation at once with 1, so no dialog waits for a user.
    header->askToConfirm = [] (const juce::String&, const juce::String&, std::function<void (int)> done) { done (1); };
    header->handleMenu (Layout::TrackHeader::leadId);
    // The leader captures its state once its broadcast interval has passed.
    const auto end = juce::Time::getMillisecondCounter() + 120000;
    // The loop runs in slices of 5 ms because the capture depends on messages and timers. It ends
    // when the flag is up or after 120,000 ms, whichever comes first.
    while (!sync->isTrackTooLarge() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

juce::Image ArrangerGallery::renderImage()
{
    // Places the playhead now instead of waiting for the view's timer.
    view->timerCallback();
    return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
}

} // namespace Quorel::UI::Testing
