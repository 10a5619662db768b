/*
 * Draws one chord clip as a coloured block with a name and a degree label, and animates a wash
 * over it during preview or transport playback. Changes to the slave or transformed chord and to
 * the bass inversion parameter lead to updateChordDisplay(), which caches the name and scale fit
 * for painting. Mouse presses and playback notifications start a timer; timerCallback() takes
 * progress from the transport first, otherwise from the live engine, and paintOverChildren() draws
 * it. Selection, dragging and the deletion itself come from ClipComponent, to which the
 * left-button mouse handlers forward.
 */
#include "ui/timeline/ChordComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"

namespace Quorel::UI::Components
{
using Core::Sequencer::NoteSequence;

namespace
{
constexpr const char* tooltip = "Left click to preview chord, right click for more options";
constexpr const char* closeButtonTooltip = "Delete selected chord(s) from current track";
constexpr float cornerSize = 4.0f;

/** Fills for scale fit 0, 1 and 2: on the main master track, and on any other lane. */
const juce::Colour mainFills[] {juce::Colour (0xFF2569C3), juce::Colour (0xFF607694), juce::Colour (0xFF605F5F)};
const juce::Colour otherFills[] {juce::Colour (0xFF3F81DA), juce::Colour (0xFF6C83A2), juce::Colour (0xFF6F6F6F)};

void styleLabel (ScrollableLabel& label, float alpha)
{
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (alpha));
    // Clicks pass through the text to the block, so a press on a label previews or drags the chord
    // like a press beside it.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

// The base gets false for its name flag because this block has two labels of its own. Both
// registrations are declared last in the class, so they are constructed after the flags and labels
// that the playback callbacks use, and destroyed before them.
ChordComponent::ChordComponent (Plugin::PluginAudioProcessor& processorToUse, const ClipPtr& clipToShow,
                                ClipSelection* selection, ClipHover* hover, bool keepVisible) :
    ClipComponent (processorToUse, clipToShow, selection, hover, false),
    liveRegistration (this, &processorToUse.getLivePlaybackEngine()),
    transportRegistration (this, &processorToUse.getTransport())
{
    setRepaintsOnMouseActivity (true);
    setTooltip (tooltip);

    // The clip may hold a chord already, for which no change callback would come. The bass
    // inversion flag is still false here; applyBassInversionOption() at the end repeats the update
    // with the parameter's value.
    if (clipToShow != nullptr)
        if (auto* sequence = clipToShow->getNoteSequence(); sequence != nullptr && sequence->getTransformedChord())
            updateChordDisplay (*sequence);

    // When set, the drag code in the base leaves this block and its selected siblings on show
    // instead of hiding them.
    keepVisibleWhileDragging = keepVisible;
    styleLabel (chordNameLabel, 0.9f);
    styleLabel (degreeLabel, 0.45f);
    addAndMakeVisible (chordNameLabel);
    addAndMakeVisible (degreeLabel);
    degreeLabel.setDrawsAttributedString (true);
    addChildComponent (getLeftResizer());
    addChildComponent (getRightResizer());
    // The base constructor made both resizers visible; here they stay hidden until
    // setIsOnMainMasterTrack() turns them on.
    getLeftResizer().setVisible (false);
    getRightResizer().setVisible (false);
    getDeleteButton().setTooltip (closeButtonTooltip);
    processor.getParameterManager().addListener (Plugin::ParameterIds::showBassInversion, this);
    applyBassInversionOption();
}

ChordComponent::~ChordComponent()
{
    stopTimer();
    getDeleteButton().removeMouseListener (this);
    // Pairs with addListener() in the constructor, so that a later parameter change does not call
    // a deleted block.
    processor.getParameterManager().removeListener (Plugin::ParameterIds::showBassInversion, this);
}

// Besides showing the resizers, the flag selects the palette in getFillColour(), hence it may be
// set before or after the chord is known.
void ChordComponent::setIsOnMainMasterTrack (bool isOnMain)
{
    isOnMainMasterTrack = isOnMain;
    getLeftResizer().setVisible (isOnMain);
    getRightResizer().setVisible (isOnMain);
}

void ChordComponent::setDisplayOption (bool compact)
{
    displayOption = compact;
    repaint();
}

bool ChordComponent::isOnDetectionArrangement() const
{
    // The analyse arrangement is held weakly, so lock() gives null once it is gone, and the answer
    // is then false, as it is for a block without a clip. The result decides both whether a
    // context menu exists and whether a deletion closes the gap.
    const auto shown = getClip();
    const auto analyse = processor.getAnalyseArrangement().lock();
    return shown != nullptr && analyse != nullptr && analyse->getUid() == shown->getArrangement().getUid();
}

// Refreshes the text, colour level and degree from the transformed chord. Both an empty optional
// and a null pointer inside it return early, which leaves the previous display in place.
void ChordComponent::updateChordDisplay (NoteSequence& sequence)
{
    const auto& transformed = sequence.getTransformedChord();

    if (!transformed.has_value() || *transformed == nullptr)
        return;

    const auto& chord = **transformed;
    chordName = juce::String (sequence.getChordName (showBassInversion));
    setChordNameText (chordName);
    const int outside = chord.countNotesOutsideScale();
    // Turns the count into an index for the three fills: no note outside gives 0, one gives 1, and
    // two or more, say 4, give 2.
    outsideScaleLevel = outside == 0 ? 0 : (outside == 1 ? 1 : 2);
    repaint();

    // A degree is shown if the root or the whole chord fits the scale. Otherwise the label is
    // emptied, or the degree of the previous chord would stay beside the new name.
    if (chord.isRootInScale() || chord.isInScale())
        degreeLabel.setAttributedText (chord.getDegreeLabel (Style::getInterMediumTypeface().withPointHeight (12.0f),
                                                             Style::getInterMediumTypeface().withPointHeight (7.0f)));
    else
        degreeLabel.setAttributedText ({});

    repaint();
}

juce::String ChordComponent::shownChordName (const juce::String& text)
{
    // A root named both ways ("C#/Db maj") shows its sharp name only.
    if (!text.contains ("#/"))
        return text;

    // In "C#/Db maj" the space is at index 5, so "C#" and " maj" join to "C# maj". A bare "C#/Db"
    // has no space, which gives -1, and becomes "C#". A name such as "C/E" does not contain "#/"
    // and has already returned unchanged.
    const auto space = text.indexOfChar (' ');
    return text.upToFirstOccurrenceOf ("/", false, false) + (space >= 0 ? text.substring (space) : juce::String());
}

void ChordComponent::setChordNameText (const juce::String& text)
{
    chordNameLabel.setText (shownChordName (text), juce::sendNotification);
}

void ChordComponent::onSlaveChordChanged (NoteSequence& sequence)
{
    // The slave chord is just the condition here; what is displayed is still the transformed
    // chord, which updateChordDisplay() reads itself.
    if (sequence.getSlaveChord().has_value())
        updateChordDisplay (sequence);
}

void ChordComponent::onTransformedChordChanged (NoteSequence& sequence)
{
    if (sequence.getTransformedChord().has_value())
        updateChordDisplay (sequence);
}

void ChordComponent::onClipContentChanged (Core::Sequencer::Clip& changed)
{
    ClipComponent::onClipContentChanged (changed);
    // Uses the cached name rather than working it out again; the cache is renewed by
    // updateChordDisplay().
    setChordNameText (chordName);
}

// The constructor registers for a single id, so the arguments are ignored and the value is read
// afresh.
void ChordComponent::parameterChanged (const juce::String&, float) { applyBassInversionOption(); }

void ChordComponent::applyBassInversionOption()
{
    // The parameter is a float used as a switch: 0 is off, other values are on. The flag has to be
    // set before updateChordDisplay() asks for the chord name with it.
    showBassInversion = processor.getParameterManager().getValue (Plugin::ParameterIds::showBassInversion) != 0.0f;

    if (const auto shown = getClip())
        if (auto* sequence = shown->getNoteSequence())
            updateChordDisplay (*sequence);
}

void ChordComponent::startPreviewTimer()
{
    // startTimer() on a running timer restarts its interval, so a preview that is already
    // animating is left to tick undisturbed.
    if (!previewAnimating)
        startTimer (timerInterval);

    previewAnimating = true;
}

void ChordComponent::mouseDown (const juce::MouseEvent& e)
{
    // The base makes this block a mouse listener of its delete button, so presses on the button
    // arrive here too. They must neither preview the chord nor open the menu.
    if (e.eventComponent != this)
        return;

    // Returning before the base handler keeps a right click from playing the clip.
    if (e.mods.isRightButtonDown())
    {
        createPopUpMenu();
        return;
    }

    ClipComponent::mouseDown (e);

    // The wash starts with the press, without waiting for onLivePlaybackChanged().
    if (getClip() != nullptr)
        startPreviewTimer();
}

void ChordComponent::mouseDrag (const juce::MouseEvent& e) { ClipComponent::mouseDrag (e); }

void ChordComponent::mouseUp (const juce::MouseEvent& e) { ClipComponent::mouseUp (e); }

void ChordComponent::mouseDoubleClick (const juce::MouseEvent& e) { ClipComponent::mouseDoubleClick (e); }

void ChordComponent::mouseEnter (const juce::MouseEvent& e)
{
    ClipComponent::mouseEnter (e);
    pointerOver = true;

    if (isOnMainMasterTrack || showCloseButtonOnHover)
        getDeleteButton().setVisible (true);

    chordNameLabel.scrollLabelStart();
    degreeLabel.scrollLabelStart();

    // A chord sequence without a transformed chord passes null, the same argument mouseExit()
    // uses.
    if (const auto shown = getClip())
        if (const auto* sequence = shown->getNoteSequence(); sequence != nullptr && sequence->isChord())
            processor.getKeyboardStateManager().highlightChord (sequence->getTransformedChord().value_or (nullptr));

    repaint();
}

void ChordComponent::mouseExit (const juce::MouseEvent& e)
{
    ClipComponent::mouseExit (e);
    pointerOver = false;

    if (isOnMainMasterTrack || showCloseButtonOnHover)
        getDeleteButton().setVisible (false);

    chordNameLabel.scrollLabelStop();
    degreeLabel.scrollLabelStop();
    processor.getKeyboardStateManager().highlightChord (nullptr);
    repaint();
}

std::optional<juce::PopupMenu> ChordComponent::buildPopUpMenu() const
{
    // No menu at all, rather than an empty one, tells createPopUpMenu() to show nothing.
    if (!isOnDetectionArrangement())
        return std::nullopt;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (deleteChordId, menuItemDeleteChord, true, false);
    return menu;
}

void ChordComponent::createPopUpMenu()
{
    auto menu = buildPopUpMenu();

    if (!menu.has_value())
        return;

    // The choice arrives later, when the block may already be deleted. The SafePointer becomes
    // null with the component, so the callback then does nothing.
    Style::showPopupMenuAsync (*menu, processor.getActiveEditor(), Style::makePopupMenuOptions(),
                               [safeThis = juce::Component::SafePointer<ChordComponent> (this)] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->handleMenu (result);
                               });
}

void ChordComponent::handleMenu (int result)
{
    // JUCE reports 0 when a menu is dismissed without a choice, which is why item ids must not be
    // 0. The clip is checked again because it was last looked at before the menu opened.
    if (result == 0 || subject == nullptr || getClip() == nullptr)
        return;

    // Going through onClick gives the menu and the button one path. By default that path ends in
    // the virtual deleteButtonPressed(), and a replaced onClick is followed too.
    if (result == deleteChordId && getDeleteButton().onClick != nullptr)
        getDeleteButton().onClick();
}

void ChordComponent::deleteButtonPressed()
{
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    // The ripple joins the deletion's step, so one undo restores the chord and its neighbours.
    const Core::Sequencer::ScopedTransaction transaction (processor.getUndoManager(),
                                                          "ClipComponent::deleteButtonPressed");

    if (isOnDetectionArrangement())
        if (const auto track = shown->getArrangement().getMasterTrack())
        {
            // Start and length are read while the clip is still on the track, so the gap has to be
            // closed before the base deletes it. Deleting a clip at 960 with length 480 moves one
            // at 1440 to 960, while one at 0 stays where it is.
            const double start = track->getClipStart (shown->getUid());
            const double length = track->getClipLength (shown->getUid());

            for (const auto uid : track->getClipUids())
                if (const double s = track->getClipStart (uid); uid != shown->getUid() && s > start)
                    track->setClipStart (uid, s - length, {});
        }

    // Comes last because deleting the clip can delete this block too.
    ClipComponent::deleteButtonPressed();
}

void ChordComponent::onRunningStateChanged (bool running)
{
    transportRunning = running;

    // A stop does not end the timer here, since a live preview may still need it. The next ticks
    // read the engine state, and timerCallback() stops the timer when that state names no clip.
    if (running)
        startTimer (timerInterval);
    else
        followingTransport = false;
}

void ChordComponent::onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t, std::uint32_t clipUid, int)
{
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    // A clip uid of 0 matches each block of the arrangement. The timer then finds out from the
    // track uid whether this block takes part.
    if (arrangementUid == shown->getArrangement().getUid() && (clipUid == shown->getUid() || clipUid == 0))
    {
        startPreviewTimer();
        return;
    }

    progress = 0.0f;

    // Something else plays, or nothing does, so the wash is reset. A running transport still needs
    // the ticks to follow its position.
    if (!transportRunning)
        stopTimer();

    previewAnimating = false;
    repaint();
}

void ChordComponent::timerCallback()
{
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    auto& arrangement = shown->getArrangement();

    // The transport has priority: while it passes over this clip on the main master track, the
    // early return keeps the live engine's state from overwriting progress.
    if (transportRunning)
    {
        // Converts quarter notes to the unit of clip starts, 960 to a quarter: position 2.5
        // becomes 2400.
        const double t = processor.getTransport().getCurrentPositionInQuarterNotes() * 960.0;
        auto* main = processor.getMainArrangement();

        if (main != nullptr && main == &arrangement)
            if (const auto master = main->getMasterTrack();
                master != nullptr && master->getClipUidAtTime (t) == shown->getUid())
            {
                followingTransport = true;
                // With t at 2400, a clip that starts at 1920 and is 1920 long is a quarter
                // through, so progress is 0.25.
                progress =
                    (float) ((t - master->getClipStart (shown->getUid())) / master->getClipLength (shown->getUid()));
                repaint();
                return;
            }
    }

    followingTransport = false;
    auto& live = processor.getLivePlaybackEngine();
    const auto state = live.getPlayingState();

    if (state.isTrackPreview)
    {
        const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (shown->getUid()));

        if (state.arrangementUid == arrangement.getUid() && track != nullptr && state.trackUid == track->getUid())
        {
            const double end = track->getContentEnd();

            // A track without content ends at 0, and the fractions below would divide by it.
            if (juce::approximatelyEqual (end, 0.0))
                return;

            // In a track preview the engine's progress covers the whole content, so the clip's
            // share is cut out of it. With a content end of 3840, a clip at 960 of length 960 has
            // start and length fractions of 0.25; at an overall 0.375 the block is at 0.5. The
            // clamps hold it at 0 before the clip and at 1 after it.
            const double l = track->getClipLength (shown->getUid()) / end;
            const double o = track->getClipStart (shown->getUid()) / end;
            const double u = live.getPlaybackProgress();
            progress = (float) (std::min (std::max (u - o, 0.0), l) / l);
        }
        else
        {
            stopTimer();
        }
    }
    else
    {
        // An id of 0 means that no single clip is playing, so the wash resets. The timer is kept
        // just for a running transport.
        if (state.arrangementUid == 0 || state.trackUid == 0 || state.clipUid == 0)
        {
            progress = 0.0f;

            if (!transportRunning)
                stopTimer();

            previewAnimating = false;
        }

        if (state.arrangementUid == arrangement.getUid() && state.clipUid == shown->getUid())
            progress = live.getPlaybackProgress();
    }

    // A negative progress from the engine ends the ticks; paintOverChildren() clamps its width to
    // 0.
    if (progress < 0.0f)
        stopTimer();

    repaint();
}

void ChordComponent::resized()
{
    ClipComponent::resized();
    const auto r = getFloatLocalBounds();

    if (displayOption)
    {
        // The name is centred vertically without the degree: in a block 30 high, its 14 pixel
        // label starts at 8.
        chordNameLabel.setBounds (juce::roundToInt (r.getX() + 8.0f),
                                  juce::roundToInt (r.getY() + (r.getHeight() - 14.0f) / 2.0f),
                                  juce::roundToInt (r.getWidth() - 16.0f), 14);
        chordNameLabel.setJustificationType (juce::Justification::centred);
        degreeLabel.setVisible (false);
        return;
    }

    // Leaves 8 pixels on the left and 4 on the right: a block 100 wide gives labels 88 wide. The
    // clamps keep the width at 0 for blocks narrower than 12.
    const int width = juce::roundToInt (std::max (0.0f, std::max (0.0f, r.getWidth() - 8.0f) - 4.0f));
    const int x = juce::roundToInt (r.getX() + 8.0f);
    chordNameLabel.setBounds (x, 6, width, 14);
    // Justification and degree visibility are set in both branches, so that switching the display
    // option leaves nothing behind from the other layout.
    chordNameLabel.setJustificationType (juce::Justification::centredLeft);
    degreeLabel.setBounds (x, 32, width, 14);
    degreeLabel.setVisible (true);
}

juce::Colour ChordComponent::getFillColour() const
{
    // updateChordDisplay() produces levels 0 to 2; the check keeps the array index in range, and
    // red marks a level outside it.
    if (outsideScaleLevel < 0 || outsideScaleLevel > 2)
        return juce::Colours::red;

    return (isOnMainMasterTrack ? mainFills : otherFills)[outsideScaleLevel];
}

void ChordComponent::fillShape (juce::Graphics& g, juce::Rectangle<float> area, float corner) const
{
    if (displayOption)
        g.fillRect (area);
    else
        g.fillRoundedRectangle (area, corner);
}

// Replaces the base painting without calling it, so a chord block shows neither note bars nor the
// "Empty" text.
void ChordComponent::paint (juce::Graphics& g)
{
    g.setColour (getFillColour());
    fillShape (g, getFloatLocalBounds(), cornerSize);
}

// Draws above the labels in a fixed order: wash, then mute or hover shade, then selection outline,
// so the outline is not tinted by the others.
void ChordComponent::paintOverChildren (juce::Graphics& g)
{
    const auto r = getFloatLocalBounds();

    if (previewAnimating || followingTransport)
    {
        // Restores the clip region at the end of this scope. Without it the shades and the outline
        // below would be cut off at the edge of the wash.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path washed;
        // The wash is the full block shape clipped to the played part, so its left corners stay
        // round while its moving edge is straight. At progress 0.25 a block 120 wide shows 30
        // pixels of it.
        washed.addRectangle (r.withWidth (std::max (0.0f, r.getWidth() * progress)));
        g.reduceClipRegion (washed);
        g.setColour (outsideScaleLevel == 0 ? juce::Colours::white.withAlpha (0.2f)
                                            : juce::Colours::black.withAlpha (0.1f));

        if (displayOption)
            g.fillRect (r);
        else
            g.fillRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, std::max (0.0f, r.getWidth() - 2.0f),
                                    std::max (0.0f, r.getHeight() - 2.0f), cornerSize);
    }

    if (isClipMuted())
    {
        g.setColour (juce::Colours::black.withAlpha (pointerOver ? 0.25f : 0.5f));
        fillShape (g, r, cornerSize);
    }
    else if (pointerOver)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        fillShape (g, r, cornerSize);
    }

    if (isSelected())
    {
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        // A rounded outline is stroked centred on its path, so an inset of 1.5 puts the line of
        // thickness 1 between 1 and 2 pixels from the edge.
        const juce::Rectangle<float> outline (r.getX() + 1.5f, r.getY() + 1.5f, std::max (0.0f, r.getWidth() - 3.0f),
                                              std::max (0.0f, r.getHeight() - 3.0f));

        if (displayOption)
            g.drawRect (outline, 1.0f);
        else
            g.drawRoundedRectangle (outline, cornerSize, 1.0f);
    }
}

} // namespace Quorel::UI::Components
