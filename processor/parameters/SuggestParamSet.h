#pragma once

#include "processor/parameters/ParamSet.h"

namespace Quorel::Suggest
{

/** The four hidden settings of the chord suggestions: "suggestmode", "suggestautodetect", "suggestlive" and
    "suggestminimizemovement", all 0 by default.
*/
class ParamSet : public Core::Parameters::ParamSet
{
public:
    enum Index
    {
        mode = 0,
        autoDetect,
        live,
        minimizeMovement,
        numParameters
    };

    ParamSet();
};

} // namespace Quorel::Suggest
