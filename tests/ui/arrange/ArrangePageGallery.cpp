/*
 * Builds a small session in a preview processor, opens the whole Arrange page on it and takes a
 * picture of the page. The constructor works in a fixed order: mode parameters, tracks, clips and
 * scenes, then the page, and last the selection, which needs a visible page. Clips get their notes
 * before a track receives them. Rendering first lets the message loop run, then places the
 * playheads by hand. Teardown goes the other way, from selection to page, while the processor
 * still exists.
 */
#include "tests/ui/arrange/ArrangePageGallery.h"

#include "processor/parameters/ProcessorParameters.h"
#include "ui/arrange/ArrangerTrackViewComponent.h"

namespace Quorel::UI::Testing
{
using Core::Parameters::AttachmentValue;
using Core::Sequencer::ActionContext;
namespace Ids = Plugin::ParameterIds;

namespace
{
// Ticks in a 4/4 bar: four quarter notes of 960 ticks.
constexpr double bar = 3840.0;
} // namespace

ArrangePageGallery::ArrangePageGallery (int mode)
{
    auto& processor = *preview.processor;
    auto& parameters = processor.getParameterManager();
    // Written before the page is constructed and loaded, so that it starts out in the wanted mode.
    parameters.setValue (Ids::arrangeEditMode, AttachmentValue ((float) mode), false);
    parameters.setValue (Ids::arrangeEditorMixerY, AttachmentValue (272.0f), false);
    parameters.setValue (Ids::keyFretMode, AttachmentValue (0.0f), false);

    auto& main = *processor.getMainArrangement();
    // The preview brings a chord of its own, which would otherwise share the master track with the
    // twelve added below.
    main.deleteClip (preview.chordUid, ActionContext::allClear());
    main.createTrack ({false, "Bass"}, ActionContext::notifyOnly());

    const int roots[] = {60, 57, 65, 67, 62, 64, 61, 67, 60, 65, 67, 60};
    // Major triads, one a bar: root 60 gives 60, 64 and 67. Twelve of them fill the three four-bar
    // scenes.
    for (int i = 0; i < (int) std::size (roots); ++i)
        addClip (*main.getMasterTrack(), i * bar, {roots[i], roots[i] + 4, roots[i] + 7}, true);

    const auto users = main.getNonMasterTracks();
    // 0 stands for "no clip yet"; the loop below keeps the first uid it gets.
    unsigned int firstUserClip = 0;
    for (int i = 0; i < 6; ++i)
    {
        // Every second bar, from bar 0 to bar 10, so the lane shows gaps between its clips.
        const auto uid = addClip (*users.front(), 2 * i * bar, {64 + i, 67 + i, 71 + i}, false);
        firstUserClip = firstUserClip == 0 ? uid : firstUserClip;
    }
    for (int i = 0; i < 12; ++i)
        addClip (*users.back(), i * bar, {36 + i % 5}, false);

    main.createScene (0.0, 4 * bar, "Intro", ActionContext::notifyOnly());
    main.createScene (4 * bar, 4 * bar, "Verse", ActionContext::notifyOnly());
    main.createScene (8 * bar, 4 * bar, "Chorus", ActionContext::notifyOnly());

    page = std::make_unique<Layout::ArrangeComponent> (processor);
    // Raised for load() alone; the layout and the selection below run with it down.
    page->restoring = true;
    page->load();
    page->restoring = false;
    page->setBounds (0, 0, width, height);

    // On screen, as in the editor: the piano roll follows a clip selection only while it shows.
    page->addToDesktop (0);
    page->setVisible (true);

    if (mode == 0)
        processor.getClipSelection().addItem (main.getClip (firstUserClip), true);
    else
        page->getSelectedTrack().setSelectedItem (users.front());
}

ArrangePageGallery::~ArrangePageGallery()
{
    // The clip selection belongs to the processor and not to the page, so it is emptied while the
    // page is still there.
    preview.processor->getClipSelection().clearSelection (true);

    if (page != nullptr)
        page->unload();

    // The page was built on the preview's processor and has to go first.
    page.reset();
}

unsigned int ArrangePageGallery::addClip (Core::Sequencer::Track& track, double start, std::initializer_list<int> keys,
                                          bool chord)
{
    auto& main = *preview.processor->getMainArrangement();
    const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, chord ? "chord" : "clip"},
                                      {false, chord}, ActionContext::allClear());
    double noteStart = 0.0;

    for (const int key : keys)
    {
        // A chord's notes all start at 0 and last the bar. Other clips share the bar out in
        // sequence: three keys get 1280 ticks each, at 0, 1280 and 2560.
        const auto length = chord ? bar : bar / (double) keys.size();
        main.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, chord ? 0.0 : noteStart, length},
                                                           {false, true, true, false});
        noteStart += length;
    }

    // Attached last and with a notification, so observers meet a clip that already has its notes.
    track.attachClip (uid, start, bar, ActionContext::notifyOnly());
    return uid;
}

juce::Image ArrangePageGallery::renderImage()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The playheads are placed by their timers, which a window's first paint may hold back.
    page->getTrackView()->timerCallback();
    page->getEditorMixer()->getContent().getMidiEditor().timerCallback();
    return page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
}

} // namespace Quorel::UI::Testing
