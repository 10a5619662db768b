#pragma once

#include "processor/parameters/ParamSet.h"

namespace Quorel::Parameters
{

/** The eleven project-wide settings of the global transforms and the keys lock. They are the
    only parameters the host sees besides the bypass, and only the motion switch is automatable. */
class GlobalParamSet : public Core::Parameters::ParamSet
{
public:
    enum Index
    {
        motionPower = 0,
        motionArpTiming,
        motionExpressionTiming,
        humanizePower,
        humanizeType,
        humanizeTiming,
        humanizeAmount,
        keysLockPower,
        keysLockType,
        voiceGroupingPower,
        voiceGroupingType,
        numParameters
    };

    /** The timing records take the shared note lengths, the voicing type the modes of the voicing
        transform. */
    GlobalParamSet();
};

} // namespace Quorel::Parameters
