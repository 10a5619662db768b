#pragma once

#include "playback/live/LivePlaybackEngine.h"
#include "processor/parameters/ButtonAttachment.h"
#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/Create.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/create/explore/ExploreTrackViewComponent.h"
#include "ui/create/highlight/HighlightCombo.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/LinkToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::UI::Layout
{

/** One built-in Explore chord set as the section walks them. */
struct ExploreSetEntry
{
    juce::Uuid uuid;
    /** 0 bright, 1 dark, 2 neutral. */
    int mood = 2;
    juce::String genre;
};

/**
    The Explore section of the Create page: walks the built-in Explore chord sets by genre and mood
    (with wrap-round), shows the chosen set as a star of chord blocks, locks its chords to the
    current scale or to a dynamic scale (the best fit of the last chord selected or previewed) and
    transposes them by semitones. The chosen set is the Create state's; the locks are parameters.
    Message thread.
*/
class ExploreComponent : public juce::Component,
                         public Core::Parameters::ParameterManager::Listener,
                         public State::Create::Observer,
                         public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                         public ::Quorel::Playback::LivePlaybackEngine::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;
    /** Shows a menu and calls back with the chosen item id (0 when dismissed). */
    using MenuShower = std::function<void (juce::PopupMenu, std::function<void (int)>)>;

    static constexpr const char* dynamicScaleLockId = "explore_dynamic_scale_lock";
    static constexpr const char* scaleLockId = "explore_scale_lock";
    static constexpr const char* defaultScaleName = "C Major";

    ExploreComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ExploreComponent() override;

    /** 0 with the instrument panel shown, 52 with it collapsed. */
    void setTopOffset (int offset);
    int getTopOffset() const noexcept { return topOffset; }

    static juce::String getMoodName (int mood);

    /** The genre and mood menus, and what their choices do. */
    juce::PopupMenu buildGenreMenu() const;
    juce::PopupMenu buildMoodMenu() const;
    void genreChosen (int itemId);
    void moodChosen (int itemId);

    void exploreChordSetUuidChanged (juce::Uuid uuid) override;
    void onSelectionChanged (const ClipPtr& clip, bool selected) override;
    void onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t trackUid, std::uint32_t clipUid,
                                int kind) override;
    void parameterChanged (const juce::String& id, float value) override;

    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    Components::HighlightCombo& getGenreCombo() noexcept { return genreCombo; }
    Components::HighlightCombo& getMoodCombo() noexcept { return moodCombo; }
    Components::HighlightCombo& getDynamicScaleCombo() noexcept { return dynamicScaleCombo; }
    Components::IconToggle& getDynamicScaleToggle() noexcept { return dynamicScaleToggle; }
    Components::IconToggle& getScaleLockToggle() noexcept { return scaleLockToggle; }
    Components::IconButton& getMinusButton() noexcept { return minusButton; }
    Components::IconButton& getPlusButton() noexcept { return plusButton; }
    Components::LinkToggle& getLinkToggle() noexcept { return linkToggle; }
    juce::Label& getDarkSideLabel() noexcept { return darkSideLabel; }
    juce::Label& getLightSideLabel() noexcept { return lightSideLabel; }
    Components::ExploreTrackViewComponent* getTrackView() noexcept { return trackView.get(); }
    const std::vector<juce::String>& getGenres() const noexcept { return genres; }
    const ExploreSetEntry& getCurrentChoice() const noexcept { return currentChoice; }

    /** Shows the genre and mood menus; the framework's asynchronous menu unless replaced. */
    MenuShower showMenu;

private:
    /** Shows the set's genre and mood in the combos. */
    void showChoice (juce::Uuid uuid);
    /** Selects the first chord of the section, alone. */
    void selectFirstChord();
    void buildIndex();
    void applyCurrentChoice();
    void chooseGenre (const juce::String& genre);
    void stepGenre (int direction);
    void stepMood (int direction);
    void transpose (int semitones);
    void updateDynamicScale (const ClipPtr& clip);
    void updateLocks();
    std::shared_ptr<Core::Sequencer::Arrangement> lockExploreArrangement() const;

    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<State::Create::Observer, State::Create> createObserver;
    std::unique_ptr<Components::ExploreTrackViewComponent> trackView;
    juce::ImageComponent bar;
    juce::Label genreLabel, moodLabel, dynamicScaleLabel;
    Components::HighlightCombo genreCombo {false, true}, moodCombo {false, true}, dynamicScaleCombo {false, false};
    Components::IconToggle dynamicScaleToggle;
    std::unique_ptr<ButtonAttachment> dynamicScaleAttachment;
    Components::IconToggle scaleLockToggle;
    std::unique_ptr<ButtonAttachment> scaleLockAttachment;
    Components::LinkToggle linkToggle;
    juce::Label darkSideLabel, lightSideLabel;
    int topOffset = 0;
    std::map<juce::String, std::vector<ExploreSetEntry>> index;
    std::vector<juce::String> genres;
    const std::array<juce::String, 3> moodNames {"Bright", "Dark", "Neutral"};
    ExploreSetEntry currentChoice;
    juce::Label semiLabel;
    Components::IconButton minusButton, plusButton;
    std::unique_ptr<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    ClipSelection* selection;
    bool lastDynamicLock = false, lastScaleLock = false;
    Core::Sequencer::ScopedObserver<::Quorel::Playback::LivePlaybackEngine::Observer,
                                    ::Quorel::Playback::LivePlaybackEngine>
        liveObserver;
    unsigned int lastDynamicClipUid = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExploreComponent)
};

} // namespace Quorel::UI::Layout
