/*
 * Builds a fixed sheet of timeline blocks on a preview processor and paints it into an image. The
 * constructor does the work: it creates a clip, wraps it in a block, places the block in a column
 * and row with a caption, and then brings chosen blocks into their state through the selection,
 * the hover subject, clip properties or direct event calls. The timeline controls are added last,
 * and painting draws headings and captions under the child components. Positions and values are
 * constants, so renderings can be compared.
 */
#include "tests/ui/timeline/BlockGallery.h"

#include "ui/style/Fonts.h"

namespace Quorel::UI::Testing
{
using Components::ChordComponent;
using Components::ClipComponent;
using Core::Sequencer::ActionContext;

namespace
{
// Columns of 130 leave 10 pixels between blocks 120 wide; the ninth column ends at 10 + 8 * 130 +
// 120 = 1170, within the page width of 1180. In a row of 110, a block of 60 and its caption end 80
// below the block's top, which leaves room for the next heading.
constexpr int columnWidth = 130;
constexpr int rowHeight = 110;
constexpr int top = 30;
const juce::Colour background (0xFF1E1F22);
} // namespace

BlockGallery::BlockGallery()
{
    setSize (width, height);
    auto& processor = *preview.processor;
    const auto keys = preview.keysUid, master = preview.masterUid;

    // Clip blocks of a user track: a rising line of notes in each look.
    auto clip = [&] (std::initializer_list<int> notes)
    { return std::make_unique<ClipComponent> (processor, addClip (keys, notes, false), &selection, &hover, true); };
    // Eight notes of 480 ticks fill the bar of 3840 exactly. The list's backing array lives as
    // long as this variable, so it can be passed on repeatedly.
    const std::initializer_list<int> line {60, 62, 64, 67, 65, 69, 72, 71};

    place (clip (line), 0, 0, "clip");
    // References returned by place() stay valid while more blocks are added, because the vector
    // moves the owning pointers and not the blocks.
    auto& selected = place (clip (line), 1, 0, "selected");
    auto& hovered = place (clip (line), 2, 0, "hovered");
    auto& muted = place (clip (line), 3, 0, "muted");
    auto& detached = place (clip (line), 4, 0, "detached");
    place (clip ({}), 5, 0, "empty");
    auto& mutedSelected = place (clip ({60, 64, 67, 72}), 6, 0, "muted, selected");

    selection.addItem (selected.getClip(), true);
    selection.addItem (mutedSelected.getClip(), true);
    hover.setHoverItem (hovered.getClip());

    for (auto* block : {&muted, &mutedSelected})
        block->getClip()->getProperties().set ("clipMute", true, ActionContext::notifyOnly());

    detached.getClip()->getNoteSequence()->setDetached (true, ActionContext::notifyOnly());

    // Chord blocks of the main master track (C major): in scale, one note out, three notes out.
    auto chord = [&] (std::initializer_list<int> notes, double start = -1.0)
    {
        return std::make_unique<ChordComponent> (processor, addClip (master, notes, true, start), &selection,
                                                 &chordHover, false);
    };
    auto onMain = [] (ClipComponent& block) -> ChordComponent&
    {
        // The cast is unchecked and holds because the blocks passed in come from chord(). Passing
        // one made by clip() would be undefined behaviour.
        auto& shown = static_cast<ChordComponent&> (block);
        shown.setIsOnMainMasterTrack (true);
        return shown;
    };

    onMain (place (chord ({60, 64, 67}), 0, 1, "main, in scale"));
    onMain (place (chord ({60, 64, 68}), 1, 1, "main, 1 outside"));
    onMain (place (chord ({61, 66, 70}), 2, 1, "main, 3 outside"));
    place (chord ({62, 65, 69}), 3, 1, "other lane");
    auto& chordSelected = onMain (place (chord ({65, 69, 72}), 4, 1, "selected"));
    auto& chordHovered = onMain (place (chord ({67, 71, 74}), 5, 1, "hovered"));
    auto& chordMuted = onMain (place (chord ({57, 60, 64}), 6, 1, "muted"));
    // The one block with an explicit start. It needs a known bar, 3840 to 7680, so that the play
    // position set below falls inside it.
    auto& playing = onMain (place (chord ({60, 64, 67, 71}, 3840.0), 7, 1, "playing"));
    auto& compact = onMain (place (chord ({62, 65, 69, 72}), 8, 1, "compact"));

    selection.addItem (chordSelected.getClip(), true);
    // The handler is called directly with a made-up event, so the hover look needs neither a real
    // pointer nor a window on screen.
    chordHovered.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {10, 10}, {}, 1.0f, 0,
                                               0, 0, 0, &chordHovered, &chordHovered, {}, {10, 10}, {}, 0, false));
    chordMuted.getClip()->getProperties().set ("clipMute", true, ActionContext::notifyOnly());
    compact.setDisplayOption (true);
    // The block keeps its size, so no resize would follow by itself; the call lays out the labels
    // for the compact style.
    compact.resized();

    // Half of the playing chord (3840 to 7680 ticks) lies before the play position.
    processor.getTransport().setTransportPosition (6.0);
    preview.render (1);
    playing.onRunningStateChanged (true);
    // Called by hand so that the progress is up to date at once and does not depend on a running
    // timer.
    playing.timerCallback();
    addTimelineControls();
}

void BlockGallery::addTimelineControls()
{
    auto& processor = *preview.processor;
    // The third row starts at 30 + 2 * 110 = 250. Its captions begin at 316 and are 14 high, so
    // they end exactly at the page height of 330.
    const int y = top + 2 * rowHeight;
    playhead = std::make_unique<Components::PlayheadComponent> (processor);
    playhead->onDrag = [] (float) {};
    addAndMakeVisible (*playhead);
    playhead->setBounds (10, y, 23, blockHeight);
    captions.push_back ({"playhead", {10, y + blockHeight + 6}});

    // Set before the slider is created, so the slider is built on this value and need not follow a
    // later change.
    processor.getParameterManager().setValue ("grid_size", Core::Parameters::AttachmentValue (-2.0f), false);
    gridSlider = std::make_unique<Components::GridSlider> (processor, processor.getParameterManager(), "grid_size");
    addAndMakeVisible (*gridSlider);
    // An offset of 18 centres the 24-pixel slider in the 60-pixel block height.
    gridSlider->setBounds (10 + columnWidth, y + 18, 60, 24);
    captions.push_back ({"grid slider", {10 + columnWidth, y + blockHeight + 6}});
}

BlockGallery::~BlockGallery()
{
    // The blocks were given pointers to the selection and hover subjects and a reference to the
    // processor, so they must go first. The playhead is left to member destruction, which still
    // removes it before preview, the first member declared.
    selection.clearSelection (false);
    blocks.clear();
    gridSlider.reset();
}

BlockGallery::ClipPtr BlockGallery::addClip (unsigned int trackUid, std::initializer_list<int> keys, bool chord,
                                             double start)
{
    auto& main = *preview.processor->getMainArrangement();
    const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, chord ? "chord" : "Melody"},
                                      {false, chord}, ActionContext::allClear());
    auto clip = main.getClip (uid);
    const double step = 3840.0 / 8.0;
    double at = 0.0;

    for (const int key : keys)
    {
        // Chord notes all start at 0 and last the whole bar; melody notes follow each other 480
        // ticks apart. A melody of more than eight notes would run past the 3840 ticks attached
        // below. An empty list adds no notes, which gives the empty look.
        clip->getNoteSequence()->createNote ({(std::uint8_t) key, 100, chord ? 0.0 : at, chord ? 3840.0 : step},
                                             {.undoable = false, .newTransaction = false});
        at += step;
    }

    // A bar of its own for each block, after the bars the playing chord uses.
    nextStart += 3840.0;
    // A start of 0 or more is used as given. nextStart advances either way, so an explicit start
    // leaves one bar unused. The first free bar is 15360 + 3840 = 19200.
    main.getTrack (trackUid)->attachClip (uid, start >= 0.0 ? start : nextStart, 3840.0, ActionContext::notifyOnly());
    return clip;
}

ClipComponent& BlockGallery::place (std::unique_ptr<ClipComponent> block, int column, int row,
                                    const juce::String& caption)
{
    const auto x = (float) (10 + column * columnWidth), y = (float) (top + row * rowHeight);
    addAndMakeVisible (*block);
    block->setFloatBounds ({x, y, (float) blockWidth, (float) blockHeight});
    captions.push_back ({caption, {(int) x, (int) y + blockHeight + 6}});
    blocks.push_back (std::move (block));
    // block is null after the move above, so the reference has to come from the vector.
    return *blocks.back();
}

juce::Image BlockGallery::renderImage()
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paintEntireComponent (g, true);
    return image;
}

void BlockGallery::paint (juce::Graphics& g)
{
    // Fills the whole page first, so the image ends up opaque although it starts transparent.
    g.fillAll (background);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.drawText ("Clip blocks", 10, 6, 300, 18, juce::Justification::centredLeft);
    g.drawText ("Chord blocks", 10, 6 + rowHeight, 300, 18, juce::Justification::centredLeft);
    g.drawText ("Timeline controls", 10, 6 + 2 * rowHeight, 300, 18, juce::Justification::centredLeft);
    g.setFont (Style::getInterMediumTypeface().withPointHeight (11.0f));

    for (const auto& caption : captions)
        g.drawText (caption.text, caption.at.x, caption.at.y, blockWidth, 14, juce::Justification::centredLeft);
}

} // namespace Quorel::UI::Testing
