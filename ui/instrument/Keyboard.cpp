/*
 * Shows a playable keyboard coloured by each key's role and, in edit mode, turns presses into
 * changes to a chord clip. Parameter, bound key and clip events write flags into the shared key
 * state manager. The timer compares those flags with shownStates, copies each changed key and
 * repaints that key alone, and both drawing methods decode their flags from the copy, so a mark
 * set elsewhere appears at a later tick. An edit press runs from mouseDownOnKey through
 * handleNoteEdit to either a note toggle or a velocity change.
 */
#include "ui/instrument/Keyboard.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "state/create/CreateArrangementManager.h"
#include "state/keys/KeyStateFlags.h"
#include "theory/scales/ScalesData.h"
#include "ui/instrument/InstrumentIcons.h"
#include "ui/instrument/SelectedChordEdit.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{
using Core::Sequencer::ActionContext;

namespace
{
namespace Ids = Plugin::ParameterIds;

constexpr const char* bindZoneId = "bind_zone";
constexpr const char* bindKeyswitchesOnId = "bind_keyswitches_on";
constexpr const char* voiceGroupingId = "global_voice_grouping_power";

// The constructor, the destructor and parameterChanged all walk this one list, so an id added here
// is registered, removed and accepted together. Voice grouping is absent because handleNoteEdit
// reads it at the moment of a press.
const char* const listenedIds[] = {Ids::mainTabs,      Ids::createMode, Ids::noteEditMode,
                                   Ids::createModMode, bindZoneId,      bindKeyswitchesOnId};

const juce::Colour boundColour (0xFFEFB465);
const juce::Colour lockChordColour (0xFF906DF5);
const juce::Colour keyswitchColour (0xFFA3C051);
const juce::Colour editColour (0xFF43A17F);
const juce::Colour velocityColour (0xFFA14394);
const juce::Colour scaleColour (0xFF5592E3);
constexpr int bottomBarHeight = 5;

constexpr ActionContext allFlags {};

bool isBlackKey (int note) { return juce::MidiMessage::isMidiNoteBlack (note); }

juce::Path bottomRounded (juce::Rectangle<float> r)
{
    juce::Path path;
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 2.0f, 2.0f, false, false, true, true);
    return path;
}

juce::Colour darkened (juce::Colour colour) { return colour.darker (0.1f); }

/** A white key's outline: a half-pixel gap to each neighbour, none at the ends of the range. */
juce::Rectangle<float> whiteKeyShape (juce::Rectangle<float> area, bool firstKey, bool lastKey)
{
    auto shape = area.withTrimmedLeft (0.5f).withTrimmedRight (0.5f);
    if (firstKey)
        shape = area.withTrimmedRight (0.5f);
    else if (lastKey)
        shape = area.withTrimmedLeft (0.5f);
    // Trimming the right edge can take a very narrow key below zero: 0.6 wide less both gaps is
    // -0.4. The clamp makes that an empty shape.
    shape.setWidth (juce::jmax (0.0f, shape.getWidth()));
    return shape;
}

/** The white key's tint for its role, then its pressed or hovered fill. */
void fillWhiteKey (juce::Graphics& g, const juce::Path& keyPath, const KeyStateFlags& keyFlags, bool bound, bool isDown,
                   bool isOver)
{
    const auto keyswitch = keyFlags.bindZoneKey, lockChord = keyFlags.chordToneKey, edit = keyFlags.noteEditSelection,
               velocityEdit = keyFlags.velocityEditSelection, inScale = keyFlags.inScale;
    if (bound || keyswitch || edit || velocityEdit || lockChord)
    {
        // The first matching role wins, so a bound key that is also a chord tone is tinted as
        // bound. The tint goes under the pressed or hovered fill and shows through where that fill
        // is translucent.
        const auto tint = bound       ? boundColour.withAlpha (0.2f)
                          : lockChord ? lockChordColour.withAlpha (0.2f)
                          : keyswitch ? keyswitchColour.withAlpha (0.2f)
                          : edit      ? editColour.withAlpha (0.4f)
                                      : velocityColour.withAlpha (0.4f);
        g.setColour (tint);
        g.fillPath (keyPath);
    }

    const auto playing = keyFlags.sounding;
    if (isDown || playing || keyFlags.soundingFromKeysLock || keyFlags.selectedBindZoneKey)
    {
        // The bound and chord tone colours need a real press. When such a key merely sounds, the
        // choice falls through to its other roles, then to the scale colour or grey. A keyswitch
        // is darker while pressed or sounding than when it is just the selected zone.
        const auto fill = bound && isDown       ? boundColour
                          : lockChord && isDown ? lockChordColour
                          : keyswitch           ? (isDown || playing ? darkened (keyswitchColour) : keyswitchColour)
                          : edit                ? editColour
                          : velocityEdit        ? velocityColour
                          : inScale             ? scaleColour
                                                : juce::Colours::black.withAlpha (0.45f);
        g.setColour (fill);
        g.fillPath (keyPath);
    }
    else if (isOver || keyFlags.highlighted)
    {
        const auto fill = bound          ? boundColour.withAlpha (0.1f)
                          : lockChord    ? lockChordColour.withAlpha (0.1f)
                          : keyswitch    ? keyswitchColour.withAlpha (0.1f)
                          : edit         ? editColour.withAlpha (0.6f)
                          : velocityEdit ? velocityColour.withAlpha (0.6f)
                          : inScale      ? scaleColour.withAlpha (0.3f)
                                         : juce::Colours::black.withAlpha (0.25f);
        g.setColour (fill);
        g.fillPath (keyPath);
    }
}

/** The bar along the white key's bottom in the colour of its role. */
void drawWhiteKeyBar (juce::Graphics& g, juce::Rectangle<float> shape, const KeyStateFlags& keyFlags, bool bound)
{
    const auto keyswitch = keyFlags.bindZoneKey, lockChord = keyFlags.chordToneKey, edit = keyFlags.noteEditSelection,
               velocityEdit = keyFlags.velocityEditSelection, inScale = keyFlags.inScale;
    if (bound || inScale || keyswitch || edit || velocityEdit || lockChord)
    {
        // Keyswitch ranks above chord tone here, the reverse of the tint, so a key with both roles
        // shows one colour in its body and the other in its bar.
        const auto bar = bound          ? boundColour
                         : keyswitch    ? keyswitchColour
                         : lockChord    ? lockChordColour
                         : edit         ? editColour
                         : velocityEdit ? velocityColour
                                        : scaleColour;
        g.setColour (bar);
        g.fillPath (bottomRounded (shape.withTop (shape.getBottom() - (float) bottomBarHeight)));
    }
}

/** A moved key's padlock, a silent key's cross or an idle bound key's link in place of the label. */
void drawWhiteKeyIcon (juce::Graphics& g, juce::Rectangle<float> labelRow, const KeyStateFlags& keyFlags)
{
    // The caller comes here just for a moved, silent or idle bound key, so the last branch can
    // assume a bound key. A key both moved and silent gets the padlock.
    if (keyFlags.movedKey)
        InstrumentIcons::drawPadlock (g, InstrumentIcons::centredBox (labelRow, 9.0f, 10.0f), juce::Colours::black);
    else if (keyFlags.silentKey)
        InstrumentIcons::drawCross (g, InstrumentIcons::centredBox (labelRow, 8.0f, 8.0f), juce::Colours::black);
    else
        InstrumentIcons::drawChainLink (g, InstrumentIcons::centredBox (labelRow, 12.0f, 9.0f), juce::Colours::black);
}
} // namespace

Keyboard::Keyboard (Plugin::PluginAudioProcessor& owner, juce::MidiKeyboardState& keyboardState, ClipSelection* clips) :
    juce::MidiKeyboardComponent (keyboardState, horizontalKeyboard), processor (owner),
    keyStates (&owner.getKeyboardStateManager()), selection (clips), bindObserver (this, &owner.getBindModel()),
    mainObserver (this, owner.getMainArrangement()), labelFont (Style::getInterSemiBoldTypeface().withHeight (10.0f))
{
    setKeyWidth (36.91f);
    preferredLowestKey = juce::jlimit (getRangeStart(), getRangeEnd(), 36);
    // The component has no width yet, so this takes the early branch in resized() and does the
    // base layout alone. Fitting waits for real bounds.
    resized();
    // 21 to 108 is the 88-key piano range, which holds 52 white keys. Narrowing to it still leaves
    // 36 a valid lowest key.
    setAvailableRange (21, 108);
    // The base class fills the background with this colour, while drawWhiteNote ignores the
    // colours it is passed. The dark shade therefore shows as the gaps between white keys.
    setColour (whiteNoteColourId, juce::Colour (0xFF272727));
    setOpaque (true);

    for (const auto* id : listenedIds)
        processor.getParameterManager().addListener (id, this);

    refreshKeyStates();
}

Keyboard::~Keyboard()
{
    // Every registration must be undone, or the parameter manager would keep a pointer to a
    // destroyed keyboard.
    for (const auto* id : listenedIds)
        processor.getParameterManager().removeListener (id, this);
}

void Keyboard::parameterChanged (const juce::String& id, float)
{
    if (std::find (std::begin (listenedIds), std::end (listenedIds), id) == std::end (listenedIds))
        return;

    // The passed value is dropped: the refresh reads every parameter it needs afresh, so it makes
    // no difference which of the ids changed.
    readEditMode();
}

void Keyboard::readEditMode()
{
    editMode = processor.isCreateTabFirstMode();
    refreshKeyStates();
}

void Keyboard::onBoundKeysChanged (const Bind::Model::Keys&) { refreshKeyStates(); }

void Keyboard::onClipRemoved (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Clip> clip)
{
    if (clip == nullptr)
        return;
    // Both kinds of edit mark go whichever clip was removed, as the clip is not compared with the
    // one being edited.
    keyStates->setAllKeysState (KeyboardStateManager::noteEditOwner, false);
    keyStates->setAllKeysState (KeyboardStateManager::velocityEditOwner, false);
}

int Keyboard::getKeyswitchCount() const
{
    auto& parameters = processor.getParameterManager();
    // Keyswitches need both their own switch and main tab 1. The count is zero otherwise, which
    // makes refreshKeyStates clear every zone mark.
    if (parameters.getValue (bindKeyswitchesOnId) <= 0.5f || (int) parameters.getValue (Ids::mainTabs) != 1)
        return 0;

    switch ((int) parameters.getValue (Ids::createMode))
    {
        case 1:
        {
            static constexpr int modulationCounts[] = {3, 2, 7, 4, 4};
            const auto tool = (int) parameters.getValue (Ids::createModMode);
            // The tool indexes the table directly: tool 2 gives 7 keyswitches, and a value outside
            // 0 to 4 gives none.
            return juce::isPositiveAndBelow (tool, 5) ? modulationCounts[tool] : 0;
        }
        case 3:
            return 5;
        case 4:
            return 7;
        default:
            return 0;
    }
}

// Rebuilds the marks that depend on the mode and parameters. It writes to the key states without
// repainting, since timerCallback picks up the differences.
void Keyboard::refreshKeyStates()
{
    auto& parameters = processor.getParameterManager();
    // Marks are moved rather than cleared, so the keys chosen in one edit mode stay chosen when
    // the user switches between notes and velocity.
    const auto moveMarks = [this] (int from, int to)
    {
        for (const auto key : keyStates->getKeysWithState (from, true))
        {
            keyStates->setKeyState (key, from, false);
            keyStates->setKeyState (key, to, true);
        }
    };

    if (editMode)
    {
        notesMode = (int) parameters.getValue (Ids::noteEditMode) == 0;
        if (notesMode)
            moveMarks (KeyboardStateManager::velocityEditOwner, KeyboardStateManager::noteEditOwner);
        else
            moveMarks (KeyboardStateManager::noteEditOwner, KeyboardStateManager::velocityEditOwner);
    }
    else
    {
        keyStates->setAllKeysState (KeyboardStateManager::noteEditOwner, false);
        keyStates->setAllKeysState (KeyboardStateManager::velocityEditOwner, false);
        keyStates->resetKeyVelocities();
    }

    processor.getKeysLock().showBoundKeys (editMode);

    const auto count = getKeyswitchCount();
    // All seven keys are written each time, not just the first count. When the count drops from 7
    // to 4, the last three are switched off by the same loop. A table entry above 7 would need a
    // longer loop.
    for (int i = 0; i < 7; ++i)
        keyStates->setKeyState (firstKeyswitchKey + i, KeyboardStateManager::bindZoneSelectorOwner, i < count);

    const auto active = processor.getCreateViewIndex ((int) parameters.getValue (bindZoneId));
    // Clearing first leaves at most one selected zone. An index at or past the count selects
    // nothing, for example zone 6 when there are 5 keyswitches.
    keyStates->setAllKeysState (KeyboardStateManager::selectedBindZoneSelectorOwner, false);
    if (active >= 0 && active < count)
        keyStates->setKeyState (firstKeyswitchKey + active, KeyboardStateManager::selectedBindZoneSelectorOwner, true);
}

float Keyboard::span (int first, int last) const
{
    // Measured with white keys one unit wide, so the result is a number of white key widths. C up
    // to the B above it gives 7, and multiplying by a key width in pixels gives the space needed.
    return getKeyPosition (last, 1.0f).getEnd() - getKeyPosition (first, 1.0f).getStart();
}

void Keyboard::resized()
{
    // The setters called further down trigger resized() again. Those nested calls must stop at the
    // base layout, or they would start a second fitting before the first is finished.
    if (inResized || getWidth() <= 0)
    {
        juce::MidiKeyboardComponent::resized();
        return;
    }

    const auto width = (float) getWidth();
    const auto lowest = getRangeStart(), highest = getRangeEnd();
    const auto start = juce::jlimit (lowest, highest, preferredLowestKey);

    int whiteKeys = 0;
    for (int key = start; key < start + visibleKeyCount; ++key)
        whiteKeys += isBlackKey (key) ? 0 : 1;
    // The width is capped at designWidth, so a wider panel first shows more keys instead of larger
    // ones. The floor of 1 avoids dividing by zero.
    auto fittedKeyWidth = (float) juce::jmin (getWidth(), designWidth) / (float) juce::jmax (1, whiteKeys);

    auto fittedFirstKey = start;
    const auto wholeSpan = span (lowest, highest);
    // When the whole range fits, the keys are stretched to fill the panel exactly. With a span of
    // 52 and keys 36 wide it needs 1872 pixels, so a panel of 2080 widens them to 40.
    if (wholeSpan > 0.0f && width >= wholeSpan * fittedKeyWidth)
    {
        fittedFirstKey = lowest;
        fittedKeyWidth = width / wholeSpan;
    }
    else if (width >= span (start, highest) * fittedKeyWidth)
    {
        // Starting at the preferred key would leave empty space on the right, so the start moves
        // down to the lowest key from which everything up to the top still fits. If keys are 36
        // wide and the start is 36, a panel of 1584 holds 44 white keys and begins at key 35.
        for (int key = lowest; key < start; ++key)
            if (width >= span (key, highest) * fittedKeyWidth)
            {
                fittedFirstKey = key;
                break;
            }
    }

    inResized = true;
    // Both setters are skipped when nothing changes, so the base call after them is what
    // guarantees a layout for the new bounds.
    if (getLowestVisibleKey() != fittedFirstKey)
        setLowestVisibleKey (fittedFirstKey);
    if (!juce::approximatelyEqual (getKeyWidth(), fittedKeyWidth))
        setKeyWidth (fittedKeyWidth);
    juce::MidiKeyboardComponent::resized();
    inResized = false;
}

std::uint32_t Keyboard::keyWord (int note) const noexcept
{
    // A note outside the stored range reads as a word with no flags set.
    return juce::isPositiveAndBelow (note, (int) shownStates.size()) ? shownStates[(size_t) note] : 0u;
}

void Keyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                              juce::Colour, juce::Colour)
{
    // The timer repaints single keys; the framework still walks every key.
    if (!g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto keyFlags = decodeKeyStateFlags (keyWord (note));
    auto bound = keyFlags.bound;
    // In edit mode a highlighted bound key drops its bound and pressed look, leaving the edit
    // colours visible. Just the local copies change, not the stored flags.
    if (editMode && keyFlags.boundKeyHighlight)
    {
        isDown = false;
        bound = false;
    }

    const auto shape = whiteKeyShape (area, note == getRangeStart(), note == getRangeEnd());
    const auto keyPath = bottomRounded (shape);

    // An opaque base coat comes first because most role colours above it are translucent.
    g.setColour (juce::Colour (0xFFD4D4D4));
    g.fillPath (keyPath);
    fillWhiteKey (g, keyPath, keyFlags, bound, isDown, isOver);
    drawWhiteKeyBar (g, shape, keyFlags, bound);

    const juce::Rectangle<float> labelRow (area.getX(), area.getBottom() - 25.0f, area.getWidth(), 12.0f);
    const auto playing = keyFlags.sounding;
    const auto boundIdle = bound && !playing && !isDown;
    const auto sounding = playing || keyFlags.soundingFromKeysLock;
    // A sounding key skips the icon even when moved or silent, so its note name can be read while
    // it plays.
    if ((keyFlags.movedKey || keyFlags.silentKey || boundIdle) && !sounding)
    {
        drawWhiteKeyIcon (g, labelRow, keyFlags);
        return;
    }

    juce::String text;
    // Velocity comes before everything else, then the plain note name while sounding. An idle key
    // shows its own label and falls back to the note name when that is empty.
    if (keyFlags.velocityEditSelection)
        text = juce::String ((int) keyStates->getKeyVelocity (note));
    else if (sounding)
        text = getWhiteNoteText (note);
    else
    {
        text = keyStates->getKeyLabel (note);
        if (text.isEmpty())
            text = getWhiteNoteText (note);
    }

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.setFont (labelFont);
    g.drawText (text, labelRow, juce::Justification::centred, true);
}

void Keyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                              juce::Colour)
{
    if (!g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto keyFlags = decodeKeyStateFlags (keyWord (note));
    // The roles match those in drawWhiteNote, but in the pressed and hovered fills the scale
    // colour ranks above the two edit colours here, while white keys rank them the other way
    // round. A change to one order does not carry over to the other.
    const auto bound = keyFlags.bound, keyswitch = keyFlags.bindZoneKey, lockChord = keyFlags.chordToneKey,
               edit = keyFlags.noteEditSelection, velocityEdit = keyFlags.velocityEditSelection,
               inScale = keyFlags.inScale, playing = keyFlags.sounding;
    const auto keyPath = bottomRounded (area);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF454545), area.getY(),
                                                       juce::Colour (0xFF313030), area.getBottom()));
    g.fillPath (keyPath);

    if (bound || keyswitch || edit || velocityEdit || lockChord)
    {
        const auto tint = bound       ? boundColour.withAlpha (0.2f)
                          : lockChord ? lockChordColour.withAlpha (0.2f)
                          : keyswitch ? keyswitchColour.withAlpha (0.2f)
                          : edit      ? editColour
                                      : velocityColour;
        g.setColour (tint);
        g.fillPath (keyPath);
    }

    if (isDown || playing || keyFlags.soundingFromKeysLock || keyFlags.selectedBindZoneKey)
    {
        const auto fill = bound && isDown       ? boundColour
                          : lockChord && isDown ? lockChordColour
                          : keyswitch           ? (isDown || playing ? darkened (keyswitchColour) : keyswitchColour)
                          : inScale             ? scaleColour
                          : edit                ? editColour
                          : velocityEdit        ? velocityColour
                                                : juce::Colours::white.withAlpha (0.25f);
        g.setColour (fill);
        g.fillPath (keyPath);
    }
    else if (isOver || keyFlags.highlighted)
    {
        const auto fill = bound          ? boundColour.withAlpha (0.3f)
                          : lockChord    ? lockChordColour.withAlpha (0.3f)
                          : keyswitch    ? keyswitchColour.withAlpha (0.3f)
                          : inScale      ? scaleColour.withAlpha (0.3f)
                          : edit         ? editColour.withAlpha (0.6f)
                          : velocityEdit ? velocityColour.withAlpha (0.6f)
                                         : juce::Colours::white.withAlpha (0.45f);
        g.setColour (fill);
        g.fillPath (keyPath);
    }

    if (bound || inScale || keyswitch || edit || velocityEdit)
    {
        const auto bar = bound       ? boundColour
                         : keyswitch ? keyswitchColour
                         : inScale   ? scaleColour
                         : edit      ? editColour
                                     : velocityColour;
        g.setColour (bar);
        g.fillPath (bottomRounded (area.withTop (area.getBottom() - (float) bottomBarHeight)));
    }

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // Insetting by half a pixel keeps the one-pixel outline inside the key's area, which is all
    // that a single-key repaint covers.
    g.strokePath (bottomRounded ({area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                  juce::jmax (area.getHeight() - 1.0f, 0.0f)}),
                  juce::PathStrokeType (1.0f));

    const juce::Rectangle<float> iconRow (area.getX() + 0.5f, area.getY() + 40.5f,
                                          juce::jmax (area.getWidth() - 1.0f, 0.0f), 17.0f);
    if (keyFlags.movedKey)
        InstrumentIcons::drawPadlock (g, InstrumentIcons::centredBox (iconRow, 9.0f, 10.0f),
                                      juce::Colours::white.withAlpha (0.8f));
    else if (keyFlags.silentKey)
        InstrumentIcons::drawCross (g, InstrumentIcons::centredBox (iconRow, 8.0f, 8.0f),
                                    juce::Colours::white.withAlpha (0.8f));
    else if (velocityEdit)
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.setFont (labelFont);
        g.drawText (juce::String ((int) keyStates->getKeyVelocity (note)), iconRow, juce::Justification::centred, true);
    }
}

juce::String Keyboard::getWhiteNoteText (int note)
{
    // The octave number is added for C alone: 62 reads "D", while 60 reads "C" followed by its
    // octave.
    return juce::MidiMessage::getMidiNoteName (note, true, note % 12 == 0, getOctaveForMiddleC());
}

bool Keyboard::mouseDownOnKey (int note, const juce::MouseEvent& event)
{
    // Returning true lets the base class play the note. Every path does so, which keeps the
    // keyboard audible while a chord is being edited and when there is no clip to edit.
    if (!editMode || selection == nullptr)
        return true;

    if (const auto clip = SelectedChordEdit::clipToEdit (processor, *selection, note))
        handleNoteEdit (clip, note, event);
    return true;
}

void Keyboard::handleNoteEdit (const ClipPtr& clip, int note, const juce::MouseEvent& event)
{
    if (processor.getParameterManager().getValue (voiceGroupingId) > 0.5f)
    {
        if (!alertShown)
        {
            // The flag limits the alert to one per spell of grouping: further presses are ignored
            // silently, and the first press with grouping off arms it again.
            alertShown = true;
            if (processor.showAlert)
                processor.showAlert ("Voice Grouping Enabled", "Chords cannot be edited with Voice Grouping enabled. "
                                                               "Please turn off Voice Grouping to edit chords.");
        }
        return;
    }
    alertShown = false;

    auto* sequence = clip->getNoteSequence();
    // Just a chord held as a note sequence can be edited. The null test must come before
    // isChord().
    if (clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent || sequence == nullptr
        || !sequence->isChord())
        return;

    // With no scale selected, the sequence is given C major before the edit. If that name is not
    // found the edit goes ahead with the scale unchanged.
    if (processor.getBrowse().getSelectedScale() == nullptr)
        if (auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale"))
            sequence->setScale (scale->getScaleId(), false);

    if ((int) processor.getParameterManager().getValue (Plugin::ParameterIds::noteEditMode) != 0)
    {
        notesMode = false;
        editNoteVelocity (*sequence, note, event);
    }
    else
    {
        notesMode = true;
        toggleChordNote (*sequence, note);
    }
}

void Keyboard::toggleChordNote (Core::Sequencer::NoteSequence& sequence, int note)
{
    // The scope lives until the method returns, so the delete and create paths, early returns
    // included, both run inside the transaction.
    const Core::Sequencer::ScopedTransaction scope (processor.getUndoManager(), editTransactionName);

    // The key's mark decides the direction: marked deletes, unmarked adds. The match is made
    // against the transformed notes, and the first one found is the one removed. A marked key with
    // no matching note changes nothing.
    if (keyStates->hasKeyState (note, KeyboardStateManager::noteEditOwner))
    {
        for (const auto& shown : sequence.getTransformedChordNotes())
            if ((int) shown.key == note)
            {
                sequence.deleteNotes ({shown}, allFlags);
                return;
            }
        return;
    }

    if (!sequence.isChord())
        return;

    const auto velocityEdit = juce::roundToInt (processor.getProject()->getDefaultVelocity() * 127.0f);
    // The default velocity is scaled from a fraction, so 0.8 becomes 102. The floor is 1 because a
    // MIDI note-on with velocity 0 means note-off.
    sequence.createNote ({(std::uint8_t) note, (std::uint8_t) juce::jlimit (1, 127, velocityEdit), 0.0, -1.0},
                         allFlags);
}

void Keyboard::editNoteVelocity (Core::Sequencer::NoteSequence& sequence, int note, const juce::MouseEvent& event)
{
    auto height = getHeight();
    // Black keys are shorter, so their scale spans about two thirds of the height and their lower
    // end still reaches full velocity.
    if (isBlackKey (note))
        height = (int) ((float) getHeight() * 0.666f);

    // Lower presses are louder. At a height of 90, a press 45 down gives 63 on a white key. A
    // black key there counts as 59 high and gives 96.
    const auto velocityEdit = juce::jlimit (1, 127, (int) (event.position.y / (float) juce::jmax (1, height) * 127.0f));
    // The key's own velocity is stored even when no note matches, and this is the number the
    // drawing methods print on it.
    keyStates->setKeyVelocity (note, (float) velocityEdit);

    Core::Sequencer::NoteSequence::NoteList matching;
    // Every note on this key is gathered first, so duplicates get the same velocity in a single
    // call.
    for (const auto& shown : sequence.getSortedNotes())
        if ((int) shown->key == note)
            matching.push_back (shown);
    if (!matching.empty())
        sequence.setVelocity (matching, (std::uint8_t) velocityEdit, allFlags);
}

void Keyboard::timerCallback()
{
    // The base timer repaints keys whose pressed or hovered state changed, which the flag
    // comparison below does not replace.
    juce::MidiKeyboardComponent::timerCallback();
    // Leaving before anything is stored keeps the differences for later, so changes made while
    // hidden are drawn once the keyboard shows again.
    if (!isShowing())
        return;

    for (int key = getRangeStart(); key <= getRangeEnd(); ++key)
        if (keyStates->hasKeyChanged (shownStates, key))
        {
            // Drawing reads this copy through keyWord, so it has to be updated for the repaint to
            // show the new flags.
            keyStates->storeKeyState (shownStates, key);
            repaint (getRectangleForKey (key).getSmallestIntegerContainer());
        }
}

} // namespace Quorel::UI::Components
