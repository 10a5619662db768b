#include "processor/hosts/BindHost.h"

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

Bind::Model::ArrangementPtr BindHost::getMainArrangement() const
{
    return processor.getFixedArrangements()[FixedArrangements::arrange];
}

Bind::Model::ArrangementPtr BindHost::getChordSetZoneArrangement() const
{
    const auto& arrangements = processor.getFixedArrangements();
    // The page may show the analysis track in place of the chord set.
    const auto& parameters = processor.getParameterManager();
    if (Core::Parameters::ParameterManager::toInt (parameters.getValue (ParameterIds::sectionATrackType)) != 0)
        if (const auto& analyse = arrangements[FixedArrangements::analyse])
            return analyse;
    return arrangements[FixedArrangements::chordSet];
}

Bind::Model::ArrangementPtr BindHost::getScaleSetArrangement() const
{
    return processor.getFixedArrangements()[FixedArrangements::scaleChordSet];
}

Bind::Model::ArrangementPtr BindHost::getSuggestArrangement() const { return processor.getSuggestArrangement(); }

std::shared_ptr<State::CreateArrangementManager> BindHost::getCreateSections() const
{
    return processor.getCreateArrangementManager();
}

void BindHost::requestBindZone (int zone)
{
    const auto& record = processor.getPlaybackParamSet().getParam (Playback::ParamSet::bindZone);
    processor.getParameterManager().setValue (record.id, Core::Parameters::AttachmentValue (static_cast<float> (zone)),
                                              true);
    // The parameter's own callback follows on the audio thread; the binding need not wait for it.
    processor.getBindModel().setBoundZone (zone);
}

} // namespace Quorel::Plugin
