/*
 * Keeps a button in step with either a track's binding or a zone parameter. Both public
 * constructors delegate to the private one, and whether bindModel is null then decides the mode
 * for the toggle's lifetime. Clicks write to the model or the parameter, and callbacks bring
 * changes back as silent state updates.
 */
#include "ui/widgets/LinkToggle.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/style/HeaderArtwork.h"

namespace Quorel::UI::Components
{

LinkToggle::LinkToggle (Plugin::PluginAudioProcessor& processor, Bind::Model* model, std::uint32_t trackUid,
                        Bind::Zone zoneToSelect) :
    parameterManager (processor.getParameterManager()),
    bindModel (model), childTrackUid (trackUid),
    zone (zoneToSelect), images {Style::HeaderArtwork::linkOff(), Style::HeaderArtwork::linkOn()}
{
    // JUCE flips the state before onClick runs, so buttonClicked() reads the new one.
    setClickingTogglesState (true);
    onClick = [this] { buttonClicked(); };
}

LinkToggle::LinkToggle (Plugin::PluginAudioProcessor& processor, std::uint32_t trackUid) :
    LinkToggle (processor, &processor.getBindModel(), trackUid, Bind::noZone)
{
    bindObserver = std::make_unique<BindObserver> (this, bindModel);
    setToggleState (bindModel->isTrackBound (childTrackUid), juce::dontSendNotification);
}

LinkToggle::LinkToggle (Plugin::PluginAudioProcessor& processor, Bind::Zone zoneToSelect) :
    LinkToggle (processor, nullptr, 0, zoneToSelect)
{
    // Must be set before the listener is added and before parameterHoldsZone() reads the value.
    parameterId = processor.getPlaybackParamSet().getParam (::Quorel::Playback::ParamSet::bindZone).id;
    parameterManager.addListener (parameterId, this);

    // Without this test a toggle of no zone would light up whenever the parameter holds no zone.
    if (zone != Bind::noZone)
        setToggleState (parameterHoldsZone(), juce::dontSendNotification);
}

LinkToggle::~LinkToggle()
{
    // Only the zone constructor registers this listener.
    if (isZoneMode())
        parameterManager.removeListener (parameterId, this);
}

bool LinkToggle::parameterHoldsZone() const
{
    return Core::Parameters::ParameterManager::toInt (parameterManager.getValue (parameterId)) == zone;
}

void LinkToggle::buttonClicked()
{
    const bool on = getToggleState();

    if (bindModel != nullptr)
    {
        if (on)
            bindModel->bindChildTrack (childTrackUid);
        else
            bindModel->unbindChildTrack (childTrackUid);
        return;
    }

    // A toggle of zone 3 writes 3 when switched on and 0 when switched off.
    parameterManager.setValue (parameterId, Core::Parameters::AttachmentValue (on ? (int) zone : (int) Bind::noZone),
                               true);
}

void LinkToggle::parameterChanged (const juce::String& id, float value)
{
    if (zone == Bind::noZone || id != parameterId)
        return;

    // Another zone's value turns this toggle off. Staying silent keeps onClick from writing the
    // parameter back.
    setToggleState (Core::Parameters::ParameterManager::toInt (value) == zone, juce::dontSendNotification);
}

void LinkToggle::onBoundChildTracksChanged (const Bind::Model::TrackUids& boundTrackUids)
{
    if (childTrackUid == 0)
        return;

    const bool bound = boundTrackUids.count (childTrackUid) > 0;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        setToggleState (bound, juce::dontSendNotification);
        return;
    }

    // The toggle may be deleted before the call runs, hence the weak pointer; the result is
    // captured by value because the set is only a reference.
    juce::MessageManager::callAsync (
        [toggle = weakSelf, bound]
        {
            if (toggle != nullptr)
                toggle->setToggleState (bound, juce::dontSendNotification);
        });
}

void LinkToggle::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (images[getToggleState() ? 1 : 0], getLocalBounds().toFloat(),
                 juce::RectanglePlacement::fillDestination);
}

} // namespace Quorel::UI::Components
