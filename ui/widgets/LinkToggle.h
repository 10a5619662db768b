#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/bind/Model.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The on/off button of the binding of incoming MIDI notes to chords. In track mode it binds one
    child track (Bind::Model); in zone mode it selects one zone of the "bind_zone" parameter.
    The mode is fixed at construction. Message thread; model notifications from other threads are
    moved to it. */
class LinkToggle : public juce::ToggleButton,
                   public Core::Parameters::ParameterManager::Listener,
                   public Bind::Model::Observer
{
public:
    /** Track mode: on while the child track is bound. */
    LinkToggle (Plugin::PluginAudioProcessor& processor, std::uint32_t childTrackUid);

    /** Zone mode: on while "bind_zone" holds the zone; a toggle of no zone (0) follows nothing. */
    LinkToggle (Plugin::PluginAudioProcessor& processor, Bind::Zone zone);

    /** A plain int would silently pick track mode: say Bind::Zone or pass an unsigned track uid. */
    LinkToggle (Plugin::PluginAudioProcessor&, int) = delete;

    ~LinkToggle() override;

    bool isZoneMode() const noexcept { return bindModel == nullptr; }

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    // Any thread.
    void parameterChanged (const juce::String& id, float value) override;
    void onBoundKeysChanged (const Bind::Model::Keys&) override {}
    void onBoundChildTracksChanged (const Bind::Model::TrackUids& boundTrackUids) override;

private:
    using BindObserver = Core::Sequencer::ScopedObserver<LinkToggle, Bind::Model>;

    LinkToggle (Plugin::PluginAudioProcessor& processor, Bind::Model* model, std::uint32_t trackUid, Bind::Zone zone);

    void buttonClicked();
    bool parameterHoldsZone() const;

    Core::Parameters::ParameterManager& parameterManager;
    Bind::Model* bindModel;
    const std::uint32_t childTrackUid;
    const Bind::Zone zone;
    juce::String parameterId;
    std::unique_ptr<BindObserver> bindObserver;
    juce::Image images[2];

    // Made here, on the message thread, so that other threads only ever copy it.
    const juce::Component::SafePointer<LinkToggle> weakSelf {this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkToggle)
};

} // namespace Quorel::UI::Components
