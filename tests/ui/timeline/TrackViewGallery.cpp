/*
 * Builds a fixed scene around a preview processor: chords end to end on the master track, a loop,
 * a play position inside it, and the view, ruler and playhead stacked over one another. The
 * constructor prepares the arrangement and transport before it creates the components that show
 * them. Both addChord and fillTrack continue from nextStart, the tick where the next chord begins.
 */
#include "tests/ui/timeline/TrackViewGallery.h"

namespace Quorel::UI::Testing
{
using Core::Sequencer::ActionContext;

namespace
{
const juce::Colour background (0xFF1E1F22);
constexpr double bar = 3840.0;
constexpr double playPosition = 6.0; // quarter notes: inside the loop of bars 2 and 3
} // namespace

TrackViewGallery::TrackViewGallery()
{
    auto& processor = *preview.processor;
    auto& main = *processor.getMainArrangement();
    // Removes the chord that the preview processor brings along, leaving the master track to the
    // chords added below.
    main.deleteClip (preview.chordUid, ActionContext::allClear());

    for (const auto& keys : std::initializer_list<std::initializer_list<int>> {{60, 64, 67},
                                                                               {57, 60, 64},
                                                                               {65, 69, 72},
                                                                               {67, 71, 74},
                                                                               {62, 65, 69},
                                                                               {64, 67, 71},
                                                                               {61, 65, 68},
                                                                               {67, 71, 74, 77}})
        addChord (keys);

    processor.getTransport().setLoopPointInQuarterNotes (4.0f, 12.0f);
    processor.getTransport().setIsLooping (true);
    processor.getTransport().setTransportPosition (playPosition);
    preview.render (1);
    processor.getTransport().dispatchPendingNotifications();

    view = std::make_unique<Base::TrackViewComponent> (processor, main.getMasterTrack(), &processor.getClipSelection(),
                                                       0.0f, false);
    ruler = std::make_unique<Components::TrackViewTimeline> (view.get(), processor);
    playhead = std::make_unique<Components::PlayheadComponent> (processor);
    addAndMakeVisible (*ruler);
    addAndMakeVisible (*view);
    addAndMakeVisible (*playhead);
    // Comes last because setSize calls resized(), which dereferences the ruler, view and playhead.
    setSize (width, rulerHeight + viewHeight);
}

TrackViewGallery::~TrackViewGallery()
{
    // The ruler was given a raw pointer to the view, so it has to go before the view does.
    playhead.reset();
    ruler.reset();
    view.reset();
}

void TrackViewGallery::addChord (std::initializer_list<int> keys)
{
    auto& main = *preview.processor->getMainArrangement();
    const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                      ActionContext::allClear());

    // The notes go in while the clip is still unattached; attachClip then places the finished clip
    // on the track.
    for (const int key : keys)
        main.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, bar},
                                                           {false, true, true, false});

    main.getMasterTrack()->attachClip (uid, nextStart, bar, ActionContext::notifyOnly());
    nextStart += bar;
}

void TrackViewGallery::fillTrack (int numClips)
{
    const int keys[] = {60, 57, 65, 67, 62, 64};

    while ((int) preview.processor->getMainArrangement()->getMasterTrack()->getClipUids().size() < numClips)
    {
        // The bar number picks the root: after the first eight chords nextStart / bar is 8, and 8
        // % 6 = 2 gives 65, so the chord is 65, 69, 72.
        const auto root = keys[(size_t) (nextStart / bar) % std::size (keys)];
        addChord ({root, root + 4, root + 7});
    }

    resized();
}

void TrackViewGallery::resized()
{
    ruler->setBounds (0, 0, width, rulerHeight);
    view->setBounds (0, rulerHeight, width, viewHeight);
    // Ticks are 960 to the quarter note, so position 6 is tick 5760. Taking off 11.5, half the
    // playhead's 23 pixels, centres it on that point.
    const auto x = view->ticksToX (playPosition * 960.0);
    playhead->setBounds (juce::roundToInt (x - 11.5f), rulerHeight, 23, viewHeight);
}

void TrackViewGallery::paint (juce::Graphics& g) { g.fillAll (background); }

juce::Image TrackViewGallery::renderImage()
{
    resized();
    return createComponentSnapshot (getLocalBounds(), true, 1.0f);
}

} // namespace Quorel::UI::Testing
