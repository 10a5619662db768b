#pragma once

#include "detection/DetectionParameters.h"
#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/ProcessorParameters.h"

namespace Quorel::Plugin
{

/** "detect_rec" and "rec_modes" as the analysers read them. */
class DetectionSwitches : public Core::Analysis::DetectionParameters
{
public:
    explicit DetectionSwitches (const Core::Parameters::ParameterManager& manager) : parameters (manager) {}

    float getDetectRecValue() const override;
    int getRecordingModeIndex() const override;

    // Built here, on the message thread, so that the audio thread never makes a string.
    const juce::String detectRecId {ParameterIds::detectRec};
    const juce::String recModesId {ParameterIds::recModes};

private:
    const Core::Parameters::ParameterManager& parameters;
};

} // namespace Quorel::Plugin
