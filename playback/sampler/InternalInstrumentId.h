#pragma once

#include <string>

namespace Quorel::Core::Sampler
{

/** Built-in sounds are named by "QUOREL3-INTERNAL-" and their bank id; other texts name hosted
    plug-ins. */
inline constexpr const char* internalInstrumentPrefix = "QUOREL3-INTERNAL-";

std::string makeInternalInstrumentId (int bankId);
bool isInternalInstrumentId (const std::string& identifier);

/** The bank id of a built-in instrument id; 0 for any other text or a prefix without a number. */
int getInternalSoundIndex (const std::string& identifier);

} // namespace Quorel::Core::Sampler
