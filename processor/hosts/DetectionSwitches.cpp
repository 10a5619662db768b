/*
 * Each call asks the parameter manager again; no value is kept here that could go stale.
 */
#include "processor/hosts/DetectionSwitches.h"

namespace Quorel::Plugin
{

float DetectionSwitches::getDetectRecValue() const { return parameters.getValue (detectRecId); }

int DetectionSwitches::getRecordingModeIndex() const
{
    return Core::Parameters::ParameterManager::toInt (parameters.getValue (recModesId));
}

} // namespace Quorel::Plugin
