#pragma once

#include "playback/engine/PlaybackEngine.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/SelectedItem.h"
#include "ui/arrange/PluginCombo.h"
#include "ui/timeline/SyncedSelectable.h"
#include "ui/widgets/IconToggle.h"

#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>
#include <vector>

class ButtonAttachment;

namespace Quorel::UI::Components
{
class RotarySlider;
class SliderAttachedLabel;
class VerticalSliderWithMeter;
} // namespace Quorel::UI::Components

namespace Quorel::UI::Layout
{

/** The Arrange page's mixer: a strip per track of the main arrangement, in track order, then a
    strip per bus engine. Each strip is 149 px wide and controls one playback engine: volume with a
    meter, pan, solo, mute, the instrument (track strips) and five insert slots, whose combos can be
    dragged onto other slots to move or copy what they hold. Message thread. */
class MixersComponent : public juce::Component
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using Engine = ::Quorel::Playback::PlaybackEngine;

    static constexpr int channelWidth = 149;

    /** One strip. */
    class Channel : public juce::DragAndDropTarget,
                    public Engine::Observer,
                    public Core::Sequencer::Track::Observer,
                    public virtual juce::Component
    {
    public:
        static constexpr int deleteTrackItem = 1;
        /** dropIndex while an instrument hovers over the instrument combo. */
        static constexpr int instrumentDrop = -2;

        /** A bus strip. */
        Channel (Plugin::PluginAudioProcessor& processor, Engine& engine);
        /** A track strip. */
        Channel (Plugin::PluginAudioProcessor& processor, const TrackPtr& track);
        ~Channel() override;

        std::function<void()> onDeleteTrack;
        /** Starts the framework drag of a slot; replaced by tests, which cannot drag. */
        std::function<void (const juce::var& description, juce::Component& source, juce::Point<int> imageOffset)>
            startDrag;

        bool isBusStrip() const noexcept { return isBus; }
        /** The strip's engine while it exists; null once the engine manager has deleted it. */
        Engine* getEngine() const noexcept
        {
            return engineObserver.has_value() && engineObserver->isSubjectAlive() ? engine : nullptr;
        }
        TrackPtr getTrack() const { return track.lock(); }
        int getDropIndex() const noexcept { return dropIndex; }
        bool doesDropReplace() const noexcept { return dropReplaces; }
        bool isHovered() const noexcept { return hovered; }

        const juce::Label& getNameLabel() const noexcept { return nameLabel; }
        Components::VerticalSliderWithMeter* getVolumeSlider() const noexcept { return volumeSlider.get(); }
        Components::RotarySlider* getPanSlider() const noexcept { return panSlider.get(); }
        Components::IconToggle& getSoloToggle() noexcept { return soloToggle; }
        Components::IconToggle& getMuteToggle() noexcept { return muteToggle; }
        Components::PluginCombo* getInstrumentCombo() const noexcept { return instrumentCombo.get(); }
        Components::PluginCombo* getInsertCombo (int slot) const;

        /** The strip's menu: "Delete Track", enabled on a track strip that is not the master's. */
        juce::PopupMenu buildPopUpMenu (bool isMaster) const;
        void createPopUpMenu (bool isMaster);
        void handleMenu (int result);
        /** Hands a pop-up request of a slot to the editor. */
        void setPopUpHandler (const Components::PluginCombo::PopUpHandler& handler);

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;

        void onInsertsChanged (Engine&, const juce::String& identifier, int slot, const juce::String& name) override;
        void onTrackPropertyChanged (Core::Sequencer::Track&, const std::string& key, const std::any&,
                                     const std::optional<std::any>&) override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;

    protected:
        /** Whether the strip draws its selected look. */
        virtual bool showsSelected() const { return false; }
        Plugin::PluginAudioProcessor& getProcessor() const noexcept { return processor; }

    private:
        void build (Engine* engineToUse);
        float levelOf (int channel) const;

        Plugin::PluginAudioProcessor& processor;
        std::weak_ptr<Core::Sequencer::Track> track;
        std::optional<Core::Sequencer::ScopedObserver<Engine::Observer, Engine>> engineObserver;
        std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
            trackObserver;
        Engine* engine = nullptr;
        juce::Label nameLabel;
        std::unique_ptr<Components::VerticalSliderWithMeter> volumeSlider;
        std::unique_ptr<Components::SliderAttachedLabel> volumeLabel;
        std::unique_ptr<Components::RotarySlider> panSlider;
        std::unique_ptr<Components::SliderAttachedLabel> panLabel;
        Components::IconToggle soloToggle;
        std::unique_ptr<ButtonAttachment> soloAttachment;
        Components::IconToggle muteToggle;
        std::unique_ptr<ButtonAttachment> muteAttachment;
        std::unique_ptr<Components::PluginCombo> instrumentCombo;
        std::array<std::unique_ptr<Components::PluginCombo>, Engine::numInserts> insertCombos;
        int dropIndex = -1;
        bool dropReplaces = false;
        bool hovered = false;
        bool isBus = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Channel)
    };

    /** The strip of a track; selects its track on any press. */
    class TrackChannel : public Channel, public Utility::SyncedSelectable<TrackPtr>
    {
    public:
        TrackChannel (Plugin::PluginAudioProcessor& processor, const TrackPtr& track,
                      Utility::SelectedItem<TrackPtr>* selectedTrack);

        void mouseDown (const juce::MouseEvent&) override;

    protected:
        bool showsSelected() const override { return isSelected(); }
    };

    /** The strip of a bus engine. */
    class BusChannel : public Channel
    {
    public:
        BusChannel (Plugin::PluginAudioProcessor& processor, Engine& engine);
    };

    MixersComponent (Plugin::PluginAudioProcessor& processor, Utility::SelectedItem<TrackPtr>* selectedTrack);
    ~MixersComponent() override;

    std::function<void()> onDeleteTrack;
    /** Hands the slots' pop-up requests to the editor. */
    Components::PluginCombo::PopUpHandler showPopUp;

    /** Rebuilds the strips: the tracks in order, then the buses. */
    void refreshChannels();
    void createChannel (const TrackPtr& track);

    int getNumChannels() const noexcept { return (int) channels.size(); }
    Channel* getChannel (int index) const;
    /** The width that shows every strip whole. */
    int getContentWidth() const noexcept { return channelWidth * getNumChannels(); }

    void resized() override;

private:
    void addChannel (std::unique_ptr<Channel> channel);

    Plugin::PluginAudioProcessor& processor;
    std::vector<std::unique_ptr<Channel>> channels;
    Utility::SelectedItem<TrackPtr>* selectedTrack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixersComponent)
};

} // namespace Quorel::UI::Layout
