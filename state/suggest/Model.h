#pragma once

#include "state/Browse.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Quorel::Suggest
{

/**
    Proposes chords that may follow the chord last played. It keeps an arrangement of its own, identified as
    "suggest", whose master track holds a clip named "Rest" and then one four-beat clip per suggestion: the
    related chords of the played chord in the selected scale, or the chords of a random built-in chord set
    while nothing has been played.

    Played clips, scale changes and setting changes only mark the suggestions stale; a 20 Hz timer
    recomputes them while the suggest pop-up is open. The model's own writes are never recorded for undo.

    Message thread, except the setters of mode and flags, which any thread may call.
*/
class Model : public State::Browse::Listener, private juce::Timer
{
public:
    using Arrangement = Core::Sequencer::Arrangement;
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ChordList = std::vector<ChordPtr>;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    /** The values of the "suggestmode" choice. */
    enum Mode : int
    {
        tonal = 0,
        perScale = 1
    };

    static constexpr const char* arrangementIdentifier = "suggest";
    static constexpr const char* restClipName = "Rest";

    /** The name of the voicing each suggestion is given, which places its notes exactly. */
    static inline const juce::String voicingName {"detection"};

    static constexpr int maxSuggestions = 20;

    /** Every suggestion clip lasts four beats. */
    static constexpr double clipLength = 3840.0;

    static constexpr int timerIntervalMs = 50;

    /** The live playback kind that changes the current chord even while live is off. */
    static constexpr int followedPlaybackKind = 3;

    /** Creates the "suggest" arrangement with its master track, writes the first suggestions (a random
        chord set) and starts the timer. isPopUpOpen tells whether the suggest pop-up is shown; random draws
        the chord sets.
    */
    Model (Core::Sequencer::Project& project, const Core::Data::DataLibrary& library, State::Browse& browse,
           std::function<bool()> isPopUpOpen, juce::Random& random = juce::Random::getSystemRandom());

    /** Leaves the Browse listeners; the arrangement stays with the project. */
    ~Model() override;

    std::shared_ptr<Arrangement> getArrangement() const { return arrangement; }

    /** What the live playback engine plays now; clipUid is 0 while a whole track plays. Only kind 3 counts
        unless live is on; a chord clip of another arrangement becomes the current chord.
    */
    void onLivePlaybackChanged (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid, int kind);

    void selectedScaleChanged (ScalePtr newScale) override;

    /** Any thread; a change marks the suggestions stale. */
    void setMode (int newMode);
    void setMinimizeMovement (bool shouldMinimize);

    /** Any thread; follows every played clip when on, not only those of kind 3. */
    void setLive (bool shouldFollowEveryClip) noexcept { live.store (shouldFollowEveryClip); }

    int getMode() const noexcept { return mode.load(); }
    bool isMinimizingMovement() const noexcept { return minimizeMovement.load(); }
    bool isLive() const noexcept { return live.load(); }
    bool isDirty() const noexcept { return dirty.load(); }
    ChordPtr getCurrentChord() const { return currentChord; }

    /** getSuggestedChords, then writeSuggestions. */
    void recompute();

    /** The suggestions for the current chord; without one, the chords of a built-in chord set drawn anew
        on every call, at octave 3.
    */
    ChordList getSuggestedChords();

    /** At most 20 related chords of the chord in the current scale, each voiced like the chord, with
        inversion 0. An empty chord stands for the first diatonic chord on the scale's root; no scale for
        "C Major scale".
    */
    ChordList getSuggestionsForChord (ChordPtr chord) const;

    /** Replaces every clip of the arrangement with a "Rest" clip at 0 and the chords after it, one every
        four beats, unrecorded; only the last chord's edits notify.
    */
    void writeSuggestions (const ChordList& chords);

    /** Moves each current note whose pitch class has a nearest target class (not shared with the current
        notes) onto it; a class both hold stays. Sorted, without duplicates; target classes that no current
        note reaches are missing, and either list empty gives an empty result.
    */
    static std::vector<int> leadVoices (const std::vector<int>& current, const std::vector<int>& target);

    /** Recomputes when the pop-up is open and the suggestions are stale; public so that tests can tick it. */
    void timerCallback() override;

private:
    ChordList queryRelatedChords (const ChordPtr& chord, const ScalePtr& inScale) const;
    static void setExactVoicing (Core::MusicTheory::Chord& chord, const std::vector<int>& midiNotes);

    Core::Sequencer::Project& project;
    const Core::Data::DataLibrary& library;
    State::Browse& browse;
    std::function<bool()> isPopUpOpen;
    juce::Random& random;
    std::shared_ptr<Arrangement> arrangement;

    std::atomic<int> mode {tonal};
    std::atomic<bool> minimizeMovement {false};
    std::atomic<bool> live {false};
    ChordPtr currentChord;
    ScalePtr scale;
    std::atomic<bool> dirty {false};

    JUCE_DECLARE_NON_COPYABLE (Model)
};

} // namespace Quorel::Suggest
