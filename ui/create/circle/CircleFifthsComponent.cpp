/*
 * Ties the circle, the three clip lanes, the steppers and the keyboard marks to the clip that is
 * currently selected. A selection change first rebuilds the steppers and starts watching the
 * clip's sequence, then marks its chord on the keyboard; this order matters, because the marking
 * step gives up unless all three steppers exist. Later edits of the watched sequence return
 * through the observer callbacks, which relink the steppers, refresh the marks or replay the clip.
 * Circle clicks and search text take separate routes: one sets the scale in Create, the other
 * waits on a timer before filling the search lane.
 */
#include "ui/create/circle/CircleFifthsComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/core/ChordSearch.h"
#include "transforms/modifiers/Inversion.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/modifiers/Semitones.h"
#include "ui/create/CreateArtwork.h"
#include "ui/style/StyleConstants.h"
#include "ui/timeline/SetUpLabel.h"

#include <typeinfo>

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
namespace Modifiers = Core::Sequencer::Transforms::Modifiers;
using Components::CircleFifthsTrackViewComponent;
using Owner = KeyboardStateManager::Owner;

constexpr const char* voiceGroupingId = "global_voice_grouping_power";
const auto captionColour = Style::Colours::whiteAt (0.45f);

/** Rectangles of the fixed layout, before the top offset. */
namespace Layout
{
const juce::Rectangle<int> circle {60, 96, 306, 306};
// Centred under the circle: 197 + 16 and 60 + 153 both give x = 213, and the circle ends at y =
// 402, 15 pixels above the toggle.
const juce::Rectangle<int> soundToggle {197, 417, 32, 32};
const std::array<juce::Rectangle<int>, CircleFifthsComponent::numModifiers> captions {
    {{418, 26, 73, 29}, {589, 26, 81, 29}, {768, 26, 68, 29}}};
// Indexed by Modifier, like the captions. Each stepper starts 2 pixels inside its caption's right
// edge, for example 418 + 73 = 491 against 489.
const std::array<juce::Rectangle<int>, CircleFifthsComponent::numModifiers> steppers {
    {{489, 29, 86, 24}, {668, 29, 86, 24}, {834, 29, 86, 24}}};
const juce::Rectangle<int> suggestionsCaption {416, 83, 130, 29};
// The lanes stretch with the component: the width inset of 549 covers the 426 pixels left of a
// lane and 123 to its right, so a width of 1000 gives lanes 451 wide that end at x = 877.
constexpr int laneX = 426, laneHeight = 60, laneWidthInset = 549;
constexpr int suggestionsLaneY = 114, chordsLaneY = 207, searchLaneY = 319;
const juce::Rectangle<int> chordsCaption {416, 176, 151, 29};
const juce::Rectangle<int> searchField {426, 279, 170, 28};
const juce::Rectangle<int> keyboardCaption {416, 431, 130, 29};
const juce::Rectangle<int> keyboardSwitch {548, 432, 126, 28};
const juce::Rectangle<int> clearButton {710, 432, 92, 28};
} // namespace Layout

// Both text arrays are indexed by Modifier, so their order must stay inversion, semitones,
// octaves.
const char* const modifierNames[] = {"Inversion", "Semitones", "Octaves"};
const char* const stepperTooltips[] = {"Invert the notes of selected Main Track chord up or down",
                                       "Transpose the selected Main Track chord up or down in semitones",
                                       "Transpose the selected Main Track chord up or down in octaves"};

// Maps a Modifier to the transform class that linkChordModifiers looks up in a sequence. Any value
// other than inversion or semitones falls through to Octaves, so a new modifier needs its own
// branch here.
const std::type_info& modifierType (int modifier)
{
    if (modifier == CircleFifthsComponent::inversion)
        return typeid (Modifiers::Inversion);
    if (modifier == CircleFifthsComponent::semitones)
        return typeid (Modifiers::Semitones);
    return typeid (Modifiers::Octaves);
}

Components::IconImages soundIcons()
{
    return {32, 32, Style::CreateArtwork::soundToggle (true), Style::CreateArtwork::soundToggle (false)};
}
} // namespace

// The circle is built with destination mode off, so its highlight follows the selected scale of
// Create and not the destination scale.
CircleFifthsComponent::CircleFifthsComponent (Plugin::PluginAudioProcessor& processorToUse,
                                              ClipSelection* selectionToUse) :
    processor (processorToUse),
    selection (selectionToUse), circle (processorToUse, false), soundToggle (soundIcons()),
    suggestionsLane (processorToUse, CircleFifthsTrackViewComponent::suggestionsKind, selectionToUse),
    chordsLane (processorToUse, CircleFifthsTrackViewComponent::chordsKind, selectionToUse),
    searchLane (processorToUse, CircleFifthsTrackViewComponent::searchKind, selectionToUse),
    keyboardSwitch (processorToUse, Ids::noteEditMode)
{
    // The selection may be null. The circle, the lanes and the search still work then, while the
    // handlers that need a selected clip return early.
    if (selection != nullptr)
        selectionObserver.emplace (this, selection);

    for (int modifier = 0; modifier < numModifiers; ++modifier)
        Components::setUpCentredLabel (*this, modifierLabels[(size_t) modifier], captionColour, modifierNames[modifier],
                                       12.0f);
    Components::setUpCentredLabel (*this, suggestionsCaption, captionColour, "Chord Suggestions", 12.0f);
    Components::setUpCentredLabel (*this, chordsCaption, captionColour, "Circle Of Fifths Chords", 12.0f);

    for (auto* lane : {&suggestionsLane, &chordsLane})
    {
        lane->setScrollbarsInset (false);
        addAndMakeVisible (*lane);
    }
    addAndMakeVisible (searchField);
    searchField.addListener (this);
    searchField.setTooltip ("Type to search for a chord");
    searchLane.setScrollbarsInset (false);
    addAndMakeVisible (searchLane);

    addAndMakeVisible (circle);
    circle.onKeyClicked = [this] (auto note, bool isMinor, bool useFlatName)
    { onKeyClicked (note, isMinor, useFlatName); };

    addAndMakeVisible (soundToggle);
    soundToggle.setTooltip ("Enable or disable chord preview when selecting Circle of Fifths chords");
    // The attachment is declared after soundToggle in the class, so it is destroyed before the
    // button it was given.
    soundAttachment = std::make_unique<ButtonAttachment> (processor.getParameterManager(), Ids::co5Sound, soundToggle);

    Components::setUpCentredLabel (*this, keyboardCaption, captionColour, "Show on keyboard:", 12.0f);
    addAndMakeVisible (keyboardSwitch);
    addAndMakeVisible (clearButton);
    clearButton.setTooltip ("Clear all notes of selected Main Track chord");
    clearButton.onClick = [this] { clearSelectedChordNotes(); };
}

// The destructor body runs while the members still exist, so the search field can drop its pointer
// to this listener before either goes away.
CircleFifthsComponent::~CircleFifthsComponent() { searchField.removeListener (this); }

// A kind that is neither suggestions nor chords returns the search lane; there is no error for an
// unknown value.
Components::CircleFifthsTrackViewComponent& CircleFifthsComponent::getLane (int kind)
{
    if (kind == CircleFifthsTrackViewComponent::suggestionsKind)
        return suggestionsLane;
    return kind == CircleFifthsTrackViewComponent::chordsKind ? chordsLane : searchLane;
}

// Lays out directly, because a new offset leaves the component's size unchanged and JUCE would not
// call resized() for it. An offset of 20 moves the circle from y = 96 to 116.
void CircleFifthsComponent::setTopOffset (int offset)
{
    topOffset = offset;
    resized();
}

void CircleFifthsComponent::paint (juce::Graphics& g) { g.fillAll (Style::Colours::panelBackground); }

void CircleFifthsComponent::resized()
{
    const int laneWidth = getWidth() - Layout::laneWidthInset;
    const auto place = [this] (juce::Component& child, juce::Rectangle<int> area)
    { child.setBounds (area.translated (0, topOffset)); };

    place (circle, Layout::circle);
    place (soundToggle, Layout::soundToggle);
    for (size_t modifier = 0; modifier < (size_t) numModifiers; ++modifier)
    {
        place (modifierLabels[modifier], Layout::captions[modifier]);
        // Steppers exist only for modifiers linked to the selected clip, so a slot can be empty at
        // any layout, including the first one.
        if (steppers[modifier] != nullptr)
            place (*steppers[modifier], Layout::steppers[modifier]);
    }
    place (suggestionsCaption, Layout::suggestionsCaption);
    place (suggestionsLane, {Layout::laneX, Layout::suggestionsLaneY, laneWidth, Layout::laneHeight});
    place (chordsCaption, Layout::chordsCaption);
    place (chordsLane, {Layout::laneX, Layout::chordsLaneY, laneWidth, Layout::laneHeight});
    place (searchField, Layout::searchField);
    place (searchLane, {Layout::laneX, Layout::searchLaneY, laneWidth, Layout::laneHeight});
    place (keyboardCaption, Layout::keyboardCaption);
    place (keyboardSwitch, Layout::keyboardSwitch);
    place (clearButton, Layout::clearButton);
}

// The refresh has to come last: it reads the selected scale back from Create, so running it before
// the scale is set would highlight the previous key.
void CircleFifthsComponent::onKeyClicked (const std::shared_ptr<Core::MusicTheory::Note>& note, bool isMinor,
                                          bool useFlatName)
{
    circle.playKeyChord (note, isMinor);
    processor.getCreate().setSelectedCO5Scale (note, isMinor, useFlatName);
    circle.refresh();
}

bool CircleFifthsComponent::isSoundOn() const
{
    return processor.getParameterManager().getValue (Ids::co5Sound) != 0.0f;
}

// Decides from the tab and mode parameters, not from component visibility. The casts drop
// fractions before the values are compared.
bool CircleFifthsComponent::isSectionShown() const
{
    const auto& parameters = processor.getParameterManager();
    return (int) parameters.getValue (Ids::mainTabs) == 1 && (int) parameters.getValue (Ids::createMode) == 0;
}

// handleChordEdit marks keys under one of the two owners, depending on the edit mode. Both are
// cleared, so marks set before a mode switch do not linger.
void CircleFifthsComponent::clearChordMarks()
{
    auto& keys = processor.getKeyboardStateManager();
    keys.setAllKeysState (Owner::noteEditOwner, false);
    keys.setAllKeysState (Owner::velocityEditOwner, false);
}

void CircleFifthsComponent::onSelectionChanged (const ClipPtr& clip, bool selected)
{
    if (clip == nullptr || selection == nullptr || !isSectionShown())
        return;

    // Relinks for deselection too, using the whole selection instead of the changed clip, so the
    // steppers disappear once the selection is empty or holds several clips.
    linkChordModifiers (selection->getSelection(), true);
    if (selected)
        handleChordEdit (clip);
}

void CircleFifthsComponent::linkChordModifiers (std::set<ClipPtr> selectionCopy, bool observe)
{
    // While this flag is set, onTransformedNotesChanged plays nothing, so rebuilding the steppers
    // makes no sound. The former value is restored at the end, which keeps a nested call from
    // lifting the guard too early.
    const auto wasUpdating = std::exchange (updating, true);

    for (auto& stepper : steppers)
        if (stepper != nullptr)
        {
            removeChildComponent (stepper.get());
            stepper.reset();
        }

    // An empty selection, several clips or a clip of another content type gives null here, and the
    // old steppers are then removed without replacement.
    auto* sequence = selectionCopy.size() == 1
                             && (*selectionCopy.begin())->getContentType() == Core::Sequencer::Clip::noteSequenceContent
                         ? (*selectionCopy.begin())->getNoteSequence()
                         : nullptr;

    if (sequence != nullptr)
    {
        for (int modifier = 0; modifier < numModifiers; ++modifier)
        {
            // A modifier whose transform is not attached to the sequence gets no stepper. One gap
            // is enough for handleChordEdit to leave the chord unmarked.
            const auto transform = sequence->getAttachedTransformOfType (modifierType (modifier), false).lock();
            if (transform == nullptr)
                continue;

            std::shared_ptr<Core::Parameters::IAttachment> attachment;
            // The stepper drives the first parameter that is neither the bypass nor the
            // detached-clip flag. If a transform has several others, their order decides which one
            // is used.
            for (const auto& parameter : transform->getParameters())
                if (const auto& id = parameter->getParamData().id; id != "bypass" && id != "detachedClip")
                {
                    attachment = parameter;
                    break;
                }
            if (attachment == nullptr)
                continue;

            auto& stepper = steppers[(size_t) modifier];
            stepper = std::make_unique<Components::ArrowComboComponent> (attachment);
            addAndMakeVisible (*stepper);
            // The handler looks up the selected clip when the value changes instead of capturing
            // it, so it neither keeps a clip alive nor plays one that is no longer selected.
            stepper->onValueChange = [this]
            {
                if (isSoundOn() && selection != nullptr && selection->getSelection().size() == 1)
                {
                    const auto& clip = *selection->getSelection().begin();
                    processor.getLivePlaybackEngine().playClip (clip->getArrangement().getUid(), clip->getUid(), true);
                }
            };
        }

        // onTransformsChanged passes false because it runs inside a notification from the watched
        // sequence, and the observer must not be replaced during its own callback.
        if (observe)
        {
            sequenceObserver.reset();
            sequenceObserver.emplace (static_cast<Core::Sequencer::NoteSequence::Observer*> (this), sequence);
        }
    }

    for (int modifier = 0; modifier < numModifiers; ++modifier)
        if (auto& stepper = steppers[(size_t) modifier])
            stepper->setTooltip (stepperTooltips[modifier]);

    // New steppers have no bounds until this layout pass places them.
    resized();
    updating = wasUpdating;
}

void CircleFifthsComponent::setChordModifiersEnabled (bool on)
{
    for (const auto modifier : {octaves, inversion, semitones})
        if (auto& stepper = steppers[(size_t) modifier])
        {
            stepper->setEnabled (on);
            stepper->setAlpha (on ? 1.0f : 0.5f);
            stepper->repaint();
        }
}

// Runs after a selection change and after each change of the transformed chord. The checks go from
// general to specific, and those for voice grouping and for a foreign arrangement also dim the
// steppers and clear the marks before returning.
void CircleFifthsComponent::handleChordEdit (const ClipPtr& clip)
{
    if (selection == nullptr || selection->getSelection().empty() || clip == nullptr)
        return;

    auto& keys = processor.getKeyboardStateManager();

    if (processor.getParameterManager().getValue (voiceGroupingId) > 0.5f)
    {
        setChordModifiersEnabled (false);
        clearChordMarks();
        // The alert appears once per stretch of voice grouping. Three edits in a row with it on
        // show one alert; the flag falls back only when a later call gets here with grouping off,
        // after which the next refusal alerts again.
        if (!alertShown)
        {
            alertShown = true;
            if (processor.showAlert)
                processor.showAlert ("Voice Grouping Enabled", "Chords cannot be edited with Voice Grouping enabled. "
                                                               "Please turn off Voice Grouping to edit chords.");
        }
        return;
    }
    alertShown = false;

    // With several clips selected linkChordModifiers leaves no steppers, so this check also stops
    // multiple selections. The uid test then rejects a clip that is not the selected one.
    const bool allSteppers = std::all_of (steppers.begin(), steppers.end(), [] (auto& s) { return s != nullptr; });
    if (!allSteppers || (*selection->getSelection().begin())->getUid() != clip->getUid())
        return;

    // Clips from the lanes can be selected but not edited. Returning here also keeps the
    // suggestions in place, so picking a suggested chord does not replace the list with
    // suggestions for itself.
    if (&clip->getArrangement() != processor.getMainArrangement())
    {
        setChordModifiersEnabled (false);
        clearChordMarks();
        return;
    }

    setChordModifiersEnabled (true);
    clearChordMarks();

    // The previous clip is held weakly, so a deleted one simply counts as no previous clip. Its
    // key velocities are reset here because clearChordMarks only switches key states.
    if (const auto last = lastEditedClip.lock())
    {
        if (const auto lastChord = getClipChord (last))
        {
            const auto notes = lastChord->getMidiNotes();
            keys.setKeysState (notes, Owner::noteEditOwner, false);
            keys.setKeysState (notes, Owner::velocityEditOwner, false);
            keys.resetKeyVelocities();
        }
        if (last->getUid() != clip->getUid())
            lastEditedClip = clip;
    }
    else
    {
        lastEditedClip = clip;
    }

    auto* sequence = clip->getNoteSequence();
    const auto chord = getClipChord (clip);
    // A clip without a detected chord ends here: its steppers stay enabled, the keyboard stays
    // unmarked, and the inversion range and suggestions keep their earlier values.
    if (sequence == nullptr || chord == nullptr)
        return;

    const auto chordKeys = chord->getMidiNotes();
    if (processor.getParameterManager().getValue (Ids::noteEditMode) != 0.0f)
    {
        // The marked keys come from the detected chord, but the velocities come from the
        // sequence's own notes.
        keys.setKeysState (chordKeys, Owner::velocityEditOwner, true);
        for (const auto& note : sequence->getSortedNotes())
            keys.setKeyVelocity (note->key, (float) note->velocity);
    }
    else
    {
        keys.setKeysState (chordKeys, Owner::noteEditOwner, true);
    }

    // A chord of n notes can be inverted n - 1 steps either way: a triad gets -2 to 2, a single
    // note 0 to 0. An empty chord is left out, since n = 0 would give the reversed range 1 to -1.
    if (const int n = (int) chordKeys.size(); n > 0)
    {
        steppers[inversion]->setRange (-(n - 1), n - 1, 1.0);
        const auto manager = processor.getCreateArrangementManager();
        // Compares chord objects, not their notes, so repeated callbacks for the same chord do not
        // rebuild the suggestions. If the last chord has been destroyed, the weak pointer yields
        // null and the suggestions are set again.
        if (manager != nullptr && chord != lastSuggestedChord.lock())
        {
            manager->setSuggestionsForChord (chord);
            lastSuggestedChord = chord;
        }
    }
}

void CircleFifthsComponent::clearSelectedChordNotes()
{
    if (selection == nullptr || selection->getSelection().empty())
        return;

    // Works on the first clip of the selection, even if more are selected.
    const auto& clip = *selection->getSelection().begin();
    auto* sequence = clip->getNoteSequence();
    if (clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent || sequence == nullptr)
        return;

    sequence->setChord (std::vector<std::uint8_t> {}, {});

    auto& keys = processor.getKeyboardStateManager();
    // Switches off exactly the keys that are on for each owner, whichever edit mode marked them.
    for (const int owner : {(int) Owner::noteEditOwner, (int) Owner::velocityEditOwner})
        keys.setKeysState (keys.getKeysWithState (owner, true), owner, false);
    keys.resetKeyVelocities();
}

CircleFifthsComponent::ChordPtr CircleFifthsComponent::getClipChord (const ClipPtr& clip)
{
    if (clip == nullptr || clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent)
        return {};
    const auto* sequence = clip->getNoteSequence();
    // The optional can be empty or hold a null pointer; both count as no chord and must be ruled
    // out before the dereference below.
    if (sequence == nullptr || !sequence->getChord().has_value() || *sequence->getChord() == nullptr)
        return {};
    return (*sequence->getChord())->getChord (true);
}

void CircleFifthsComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &searchField)
        return;
    searchText = editor.getText();
    // Every change restarts the delay, so a burst of typing leads to one search. Keys at 0, 200
    // and 400 ms start it at about 700 ms, with the text as it then stands. Empty text is searched
    // as well.
    stopTimer();
    startTimer (searchDelayMs);
}

void CircleFifthsComponent::timerCallback()
{
    // A JUCE timer repeats until stopped, so stopping it first makes this a single run per pause
    // in typing.
    stopTimer();
    auto results = Core::MusicTheory::searchChordsByText (searchText, maxSearchResults, searchOctave);
    if (const auto manager = processor.getCreateArrangementManager())
        manager->updateSearchResultsCO5 (std::move (results));
}

void CircleFifthsComponent::onTransformsChanged (Core::Sequencer::NoteSequence&)
{
    // A stepper is bound to a parameter of one transform, so a changed set of transforms calls for
    // new steppers.
    if (selection != nullptr)
        linkChordModifiers (selection->getSelection(), false);
}

void CircleFifthsComponent::onTransformedNotesChanged (Core::Sequencer::NoteSequence&)
{
    // Skips changes made during relinking, and checks for exactly one selected clip before it is
    // dereferenced below.
    if (updating || !isSoundOn() || !isShowing() || selection == nullptr || selection->getSelection().size() != 1)
        return;

    const auto manager = processor.getCreateArrangementManager();
    const auto chords = manager != nullptr ? manager->getCircleOfFifthsArrangement (1).lock() : nullptr;
    const auto& clip = *selection->getSelection().begin();
    // Replays only clips of the circle-of-fifths chords lane. Main Track clips changed with a
    // stepper are already played by that stepper's own handler.
    if (chords != nullptr && clip->getArrangement().getUid() == chords->getUid())
        processor.getLivePlaybackEngine().playClip (chords->getUid(), clip->getUid(), true);
}

void CircleFifthsComponent::onTransformedChordChanged (Core::Sequencer::NoteSequence&)
{
    // Refreshes marks, inversion range and suggestions for the selected clip without rebuilding
    // the steppers, so a stepper in use survives its own change.
    if (isSectionShown() && selection != nullptr && selection->getSelection().size() == 1)
        handleChordEdit (*selection->getSelection().begin());
}

} // namespace Quorel::UI::Layout
