#pragma once

#include "sequencer/properties/ParamData.h"

#include <variant>

namespace Quorel::Core::Parameters
{

/** A value given to a parameter or an attachment. Consumers test the alternative by index:
    0 a real value, 1 a 16-byte id, 2 an int. */
using AttachmentValue = std::variant<float, BigValue, int>;

} // namespace Quorel::Core::Parameters
