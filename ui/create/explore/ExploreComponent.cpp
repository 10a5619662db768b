/*
 * Lets the user pick a chord set by genre and mood and suggests a scale for the chord in use.
 * buildIndex groups the library's sets by genre; the choose and step methods pick an entry and
 * write its id to the Create state, and exploreChordSetUuidChanged then shows the choice and
 * selects the first chord. Selecting or playing a chord of the Explore arrangement both lead to
 * updateDynamicScale, which names a scale and applies it while the dynamic lock is on. The two
 * lock parameters are handled together in updateLocks, which remembers their last values to pass
 * on changes alone.
 */
#include "ui/create/explore/ExploreComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/content/DataLibrary.h"
#include "theory/scales/ScaleAnalyser.h"
#include "ui/create/explore/ExploreArtwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Layout
{
namespace Tooltips = Style::Tooltips::Create;

namespace
{
const juce::Colour captionColour = Style::Colours::whiteAt (0.45f);

void setUpCaption (juce::Component& owner, juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    label.setColour (juce::Label::textColourId, captionColour);
    // Clicks pass through the caption to whatever lies beneath it.
    label.setInterceptsMouseClicks (false, false);
    owner.addAndMakeVisible (label);
}

Components::IconImages iconPair (const juce::Image& on, const juce::Image& off, int width, int height)
{
    // IconImages is filled with the height before the width, the reverse of this function's
    // parameters. Callers pass half the drawn size, such as 12 for a 24-pixel image.
    return {height, width, on, off};
}

bool isOn (float value) { return value != 0.0f; }
} // namespace

ExploreComponent::ExploreComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selectionToUse) :
    processor (processorToUse), createObserver (this, &processorToUse.getCreate()),
    dynamicScaleToggle (
        iconPair (Style::ExploreArtwork::powerSymbol (true), Style::ExploreArtwork::powerSymbol (false), 12, 12)),
    scaleLockToggle (iconPair (Style::ExploreArtwork::padlock (true), Style::ExploreArtwork::padlock (false), 50, 50)),
    linkToggle (processorToUse, Bind::exploreZone),
    minusButton (iconPair (Style::ExploreArtwork::minus (true), Style::ExploreArtwork::minus (false), 24, 24)),
    plusButton (iconPair (Style::ExploreArtwork::plus (true), Style::ExploreArtwork::plus (false), 24, 24)),
    selection (selectionToUse), liveObserver (this, &processorToUse.getLivePlaybackEngine())
{
    // A default-constructed juce::Uuid is a random id, not a null one. moodChosen and stepMood
    // therefore look at the genre, not the id, to see whether there is a choice to work from.
    currentChoice.uuid = juce::Uuid();

    // The menu opens asynchronously, so the callback runs after the click handler has returned.
    // JUCE passes 0 when the menu is dismissed, which genreChosen and moodChosen reject.
    showMenu = [] (juce::PopupMenu menu, std::function<void (int)> callback)
    { menu.showMenuAsync (juce::PopupMenu::Options(), std::move (callback)); };

    auto& parameters = processor.getParameterManager();
    parameters.addListener (dynamicScaleLockId, this);
    parameters.addListener (scaleLockId, this);

    setUpCaption (*this, darkSideLabel, "Dark Side");
    setUpCaption (*this, lightSideLabel, "Light Side");
    // The side labels stay hidden until mouseMove finds the pointer over the track view.
    darkSideLabel.setVisible (false);
    lightSideLabel.setVisible (false);

    addAndMakeVisible (bar);
    bar.setImage (Style::ExploreArtwork::bar(), juce::RectanglePlacement::stretchToFit);
    bar.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (genreCombo);
    genreCombo.setTooltip (Tooltips::exploreGenre);
    setUpCaption (*this, genreLabel, "Genre");
    addAndMakeVisible (moodCombo);
    moodCombo.setTooltip (Tooltips::exploreMood);
    setUpCaption (*this, moodLabel, "Mood");
    addAndMakeVisible (dynamicScaleCombo);
    setUpCaption (*this, dynamicScaleLabel, "Dynamic Scale");
    addAndMakeVisible (dynamicScaleToggle);
    dynamicScaleToggle.setTooltip (Tooltips::dynamicScale);

    const auto browseScale = processor.getBrowse().getSelectedScale();
    // Stands in until the first chord has been analysed, after which updateDynamicScale replaces
    // the name.
    dynamicScaleCombo.setText (browseScale != nullptr ? browseScale->getName() : juce::String (defaultScaleName));

    dynamicScaleAttachment = std::make_unique<ButtonAttachment> (parameters, dynamicScaleLockId, dynamicScaleToggle);
    addAndMakeVisible (linkToggle);
    linkToggle.setTooltip (Tooltips::bindRow);

    const auto sections = processor.getCreateArrangementManager();

    // Without the manager the genre and mood combos are visible but have no entries or callbacks,
    // and the lock and transpose controls are not shown.
    if (sections == nullptr)
        return;

    addAndMakeVisible (scaleLockToggle);
    scaleLockToggle.setTooltip (Tooltips::lockExploreToScale);
    scaleLockAttachment = std::make_unique<ButtonAttachment> (parameters, scaleLockId, scaleLockToggle);
    setUpCaption (*this, semiLabel, "Semi");
    semiLabel.setJustificationType (juce::Justification::left);
    addAndMakeVisible (minusButton);
    minusButton.setTooltip (Tooltips::transposeExplore);
    addAndMakeVisible (plusButton);
    plusButton.setTooltip (Tooltips::transposeExplore);

    // Must run before the texts below are chosen and before showChoice, since both read the index.
    buildIndex();

    if (!genres.empty())
    {
        // Only the texts are set here; currentChoice and the Create state are left alone, so
        // opening the section does not change the stored chord set.
        genreCombo.setText (genres.front());
        const auto& entries = index[genres.front()];
        moodCombo.setText (entries.empty() ? juce::String() : getMoodName (entries.front().mood));
    }

    genreCombo.onClick = [this] { showMenu (buildGenreMenu(), [this] (int result) { genreChosen (result); }); };
    genreCombo.onPrevious = [this] { stepGenre (-1); };
    genreCombo.onNext = [this] { stepGenre (1); };
    moodCombo.onClick = [this] { showMenu (buildMoodMenu(), [this] (int result) { moodChosen (result); }); };
    moodCombo.onPrevious = [this] { stepMood (-1); };
    moodCombo.onNext = [this] { stepMood (1); };
    plusButton.onClick = [this] { transpose (1); };
    minusButton.onClick = [this] { transpose (-1); };

    if (const auto& stored = processor.getCreate().getExploreChordSetUuid(); !stored.isNull())
        showChoice (stored); // building the section leaves the clip selection alone

    if (const auto explore = sections->getExploreArrangement().lock())
    {
        trackView =
            std::make_unique<Components::ExploreTrackViewComponent> (processor, explore->getMasterTrack(), selection);
        addAndMakeVisible (*trackView);
        // The flag true includes nested children, so mouseMove is also told about movement over
        // the clips inside the track view.
        trackView->addMouseListener (this, true);
    }

    if (selection != nullptr)
        selectionObserver =
            std::make_unique<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> (this, selection);
}

// The parameter manager and the track view hold plain pointers to this listener, so it must be
// taken off both before it is destroyed.
ExploreComponent::~ExploreComponent()
{
    auto& parameters = processor.getParameterManager();
    parameters.removeListener (dynamicScaleLockId, this);
    parameters.removeListener (scaleLockId, this);

    if (trackView != nullptr)
        trackView->removeMouseListener (this);
}

//==============================================================================
juce::String ExploreComponent::getMoodName (int mood)
{
    static const std::array<juce::String, 3> names {"Bright", "Dark", "Neutral"};
    // A mood outside 0 to 2 gives an empty string.
    return mood >= 0 && mood < (int) names.size() ? names[(size_t) mood] : juce::String();
}

// Fills the map from genre to entries and the genre list. The list keeps the order in which genres
// first appear in the library, and that order also decides the menu items and the stepping. Every
// genre listed has at least one entry.
void ExploreComponent::buildIndex()
{
    std::vector<juce::String> found;

    for (const auto& set : processor.getDataLibrary().exploreSets)
    {
        if (set == nullptr)
            continue;

        const auto& genre = set->category;

        if (std::find (found.begin(), found.end(), genre) == found.end())
            found.push_back (genre);

        // Case is ignored, and a type other than bright or dark counts as neutral: "Dark" gives 1,
        // while an empty type gives 2.
        const auto type = set->type.toLowerCase();
        const int mood = type == "bright" ? 0 : (type == "dark" ? 1 : 2);
        index[genre].push_back ({set->uuid, mood, genre});
    }

    genres = std::move (found);
}

std::shared_ptr<Core::Sequencer::Arrangement> ExploreComponent::lockExploreArrangement() const
{
    const auto sections = processor.getCreateArrangementManager();
    return sections != nullptr ? sections->getExploreArrangement().lock() : nullptr;
}

// Writes the id to the state and nothing more; the texts and the clip selection follow when the
// change is reported back.
void ExploreComponent::applyCurrentChoice()
{
    if (!currentChoice.uuid.isNull())
        processor.getCreate().setExploreChordSetUuid (currentChoice.uuid);
}

//==============================================================================
juce::PopupMenu ExploreComponent::buildGenreMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // Item ids start at 1 because JUCE uses 0 for a dismissed menu; genreChosen takes the 1 off
    // again.
    for (size_t i = 0; i < genres.size(); ++i)
        menu.addItem ((int) i + 1, genres[i], true, false);

    return menu;
}

juce::PopupMenu ExploreComponent::buildMoodMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    for (int mood = 0; mood < (int) moodNames.size(); ++mood)
        menu.addItem (mood + 1, moodNames[(size_t) mood], true, false);

    return menu;
}

// Picks the first set of the genre, whatever its mood, so the mood may change along with the
// genre. An unknown genre leaves the choice as it was. The genre text is not set here: stepGenre
// sets it beforehand, and showChoice sets it for a menu choice.
void ExploreComponent::chooseGenre (const juce::String& genre)
{
    const auto found = index.find (genre);

    if (found == index.end() || found->second.empty())
        return;

    const auto& first = found->second.front();
    currentChoice = {first.uuid, first.mood, genre};
    moodCombo.setText (getMoodName (first.mood));
    applyCurrentChoice();
}

void ExploreComponent::genreChosen (int itemId)
{
    if (itemId >= 1 && itemId <= (int) genres.size())
        chooseGenre (genres[(size_t) itemId - 1]);
}

void ExploreComponent::moodChosen (int itemId)
{
    if (itemId < 1 || itemId > (int) moodNames.size() || currentChoice.genre.isEmpty())
        return;

    const auto found = index.find (currentChoice.genre);

    if (found == index.end() || (size_t) itemId - 1 >= found->second.size())
        return;

    const auto& entry = found->second[(size_t) itemId - 1];
    currentChoice.uuid = entry.uuid;
    currentChoice.mood = entry.mood;
    applyCurrentChoice();
}

void ExploreComponent::stepGenre (int direction)
{
    if (genres.empty())
        return;

    // The position is found from the shown text rather than currentChoice, so stepping also works
    // from the genre the constructor displayed.
    const auto shown = std::find (genres.begin(), genres.end(), genreCombo.getText());

    if (shown == genres.end())
        return;

    const auto count = (int) genres.size();
    // Adding count keeps the sum from going negative, as % in C++ keeps the sign. With four
    // genres, stepping back from the first gives (0 - 1 + 4) % 4 = 3, the last.
    const auto position = ((int) (shown - genres.begin()) + direction + count) % count;
    const auto& genre = genres[(size_t) position];
    genreCombo.setText (genre);
    chooseGenre (genre);
}

void ExploreComponent::stepMood (int direction)
{
    if (currentChoice.genre.isEmpty())
        return;

    const auto found = index.find (currentChoice.genre);

    if (found == index.end() || found->second.empty())
        return;

    const auto& entries = found->second;
    const auto shown =
        std::find_if (entries.begin(), entries.end(),
                      [this] (const auto& entry) { return getMoodName (entry.mood) == moodCombo.getText(); });

    if (shown == entries.end())
        return;

    const auto count = (int) entries.size();
    // Wraps within the genre's own entries: with three of them, stepping on from the last gives (2
    // + 1 + 3) % 3 = 0.
    const auto& entry = entries[(size_t) (((int) (shown - entries.begin()) + direction + count) % count)];
    currentChoice.uuid = entry.uuid;
    currentChoice.mood = entry.mood;
    moodCombo.setText (getMoodName (entry.mood));
    applyCurrentChoice();
}

// Brings currentChoice and both texts into line with an id without writing to the Create state, so
// it can answer a notification without causing another. An id not in the index changes nothing.
void ExploreComponent::showChoice (juce::Uuid uuid)
{
    if (uuid.isNull())
        return;

    for (const auto& [genre, entries] : index)
    {
        const auto entry =
            std::find_if (entries.begin(), entries.end(), [&uuid] (const auto& e) { return e.uuid == uuid; });

        if (entry == entries.end())
            continue;

        currentChoice = {entry->uuid, entry->mood, genre};
        genreCombo.setText (genre);
        moodCombo.setText (getMoodName (entry->mood));
        break;
    }
}

void ExploreComponent::exploreChordSetUuidChanged (juce::Uuid uuid)
{
    if (uuid.isNull())
        return;

    showChoice (uuid);
    selectFirstChord();
}

void ExploreComponent::selectFirstChord()
{
    if (selection == nullptr)
        return;

    // The old selection is cleared before the lookups, so it goes even when the row turns out to
    // have no clips.
    selection->clearSelection (true);
    // Held for the whole method, so the arrangement outlives the use of its master track and clip.
    const auto explore = lockExploreArrangement();
    const auto master = explore != nullptr ? explore->getMasterTrack() : nullptr;

    if (master == nullptr)
        return;

    if (const auto uids = master->getClipUids(); !uids.empty())
        if (const auto first = explore->getClip (uids.front()))
            selection->addItem (first, true);
}

//==============================================================================
void ExploreComponent::updateDynamicScale (const ClipPtr& clip)
{
    const auto explore = lockExploreArrangement();

    // Selection and playback also concern clips of other arrangements, so those are turned away by
    // comparing uids. Callers may pass a null clip.
    if (clip == nullptr || explore == nullptr || clip->getArrangement().getUid() != explore->getUid())
        return;

    const auto* sequence = clip->getNoteSequence();

    // The order of the tests matters: the optional must hold a value before it is dereferenced,
    // and the pointer inside it may still be null.
    if (sequence == nullptr || !sequence->isChord() || !sequence->getChord().has_value()
        || *sequence->getChord() == nullptr)
        return;

    const auto chord = (*sequence->getChord())->getChord (true);

    if (chord == nullptr)
        return;

    // A single chord is matched against all scales, and the first result is the one used.
    Core::MusicTheory::ScaleAnalyser analyser;
    analyser.setChords ({chord});
    analyser.analyseAllScales();
    const auto results = analyser.getResults();

    if (results == nullptr || results->empty() || results->front().getScale() == nullptr)
        return;

    const auto scale = results->front().getScale();
    // The name is shown whether or not the lock is on; the lock decides only whether the Explore
    // row is changed to that scale.
    dynamicScaleCombo.setText (scale->getName());

    if (isOn (processor.getParameterManager().getValue (dynamicScaleLockId)))
        if (const auto sections = processor.getCreateArrangementManager())
            sections->applyScaleToExplore (scale);
}

void ExploreComponent::onSelectionChanged (const ClipPtr& clip, bool selected)
{
    const auto explore = lockExploreArrangement();

    if (!selected || clip == nullptr || explore == nullptr)
        return;

    // Selecting the same clip twice in a row does not repeat the analysis.
    if (clip->getArrangement().getUid() != explore->getUid() || clip->getUid() == lastDynamicClipUid)
        return;

    lastDynamicClipUid = clip->getUid();
    updateDynamicScale (clip);
}

void ExploreComponent::onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t, std::uint32_t clipUid, int)
{
    const auto explore = lockExploreArrangement();

    // The clip lookup may fail; updateDynamicScale accepts the null result.
    if (explore != nullptr && explore->getUid() == arrangementUid)
        updateDynamicScale (explore->getClip (clipUid));
}

//==============================================================================
void ExploreComponent::parameterChanged (const juce::String& id, float)
{
    // The passed value is ignored: updateLocks reads both parameters afresh, because the handling
    // of one lock depends on the other.
    if (id != dynamicScaleLockId && id != scaleLockId)
        return;

    updateLocks();
}

// Works through the dynamic lock before the scale lock. The manager is told about a lock only when
// it differs from the remembered value, so a repeated notification does not set it again.
void ExploreComponent::updateLocks()
{
    const auto sections = processor.getCreateArrangementManager();

    if (sections == nullptr)
        return;

    auto& parameters = processor.getParameterManager();
    const bool dynamic = isOn (parameters.getValue (dynamicScaleLockId));

    if (dynamic != lastDynamicLock)
    {
        sections->setExploreDynamicScaleLock (dynamic);
        lastDynamicLock = dynamic;
    }

    // This is outside the change test, so it runs on every call with the dynamic lock off,
    // including one caused by the scale lock.
    if (!dynamic)
        sections->applySelectedScaleToExplore();

    const bool locked = isOn (parameters.getValue (scaleLockId));

    if (locked != lastScaleLock)
    {
        sections->setExploreScaleLock (locked);
        lastScaleLock = locked;

        // Turning the scale lock on while the dynamic lock is also on sends the dynamic lock
        // again, so that it is the last one set.
        if (locked && dynamic)
            sections->setExploreDynamicScaleLock (dynamic);
    }
}

void ExploreComponent::transpose (int semitones)
{
    const auto sections = processor.getCreateArrangementManager();

    if (sections == nullptr)
        return;

    sections->transposeExplore (semitones);

    // Unlocking through the manager would refill the row in the set's own key and lose the shift
    // just made, so the lock is cleared in the state alone before the toggle follows.
    if (lastScaleLock)
    {
        processor.getCreate().setExploreScaleLock (false);
        lastScaleLock = false;
    }

    // The toggle notifies so that its attached parameter goes off too. lastScaleLock is already
    // false by then, so updateLocks sees no change and does not unlock through the manager.
    scaleLockToggle.setToggleState (false, juce::sendNotification);
}

//==============================================================================
void ExploreComponent::setTopOffset (int offset)
{
    topOffset = offset;
    resized();
}

void ExploreComponent::mouseMove (const juce::MouseEvent& event)
{
    // Events arrive from this component and from those inside the track view, each in its own
    // coordinates, so the position is converted before it is compared with the view's bounds.
    const bool inside =
        trackView != nullptr && trackView->getBounds().contains (event.getEventRelativeTo (this).getPosition());
    darkSideLabel.setVisible (inside);
    lightSideLabel.setVisible (inside);
}

void ExploreComponent::paint (juce::Graphics& g) { g.fillAll (Style::Colours::panelBackground); }

void ExploreComponent::resized()
{
    const int t = topOffset;
    // Half the size of the 20 x 488 artwork, which keeps its proportions.
    bar.setBounds (851, t + 134, 10, 244);
    genreCombo.setBounds (178, t + 222, 161, 31);
    genreLabel.setBounds (124, t + 221, 55, 29);
    moodCombo.setBounds (178, t + 263, 161, 31);
    moodLabel.setBounds (124, t + 262, 55, 29);
    dynamicScaleToggle.setBounds (53, t + 304, 24, 27);
    dynamicScaleLabel.setBounds (69, t + 303, 110, 29);
    dynamicScaleCombo.setBounds (178, t + 304, 161, 31);
    linkToggle.setBounds (839, t + 235, 44, 44);
    scaleLockToggle.setBounds (890, t + 239, 35, 35);
    semiLabel.setBounds (918, t + 241, 55, 29);
    minusButton.setBounds (960, t + 243, 24, 27);
    plusButton.setBounds (985, t + 243, 24, 27);

    if (trackView != nullptr)
        trackView->setBounds (409, 64, 391, 391);

    darkSideLabel.setBounds (379, getHeight() - 100, 65, 19);
    lightSideLabel.setBounds (770, getHeight() - 100, 65, 19);
}

} // namespace Quorel::UI::Layout
