/*
 * Joins a fixed version text to a build identifier that a macro definition can override.
 */
#include "ui/style/VersionText.h"

#ifndef QUOREL_BUILD_ID
#define QUOREL_BUILD_ID "0000000"
#endif

namespace Quorel::UI::Style
{

juce::String getVersionText() { return juce::String ("1.2.0 - build ") + QUOREL_BUILD_ID; }

} // namespace Quorel::UI::Style
