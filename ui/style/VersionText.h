#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::UI::Style
{

/** "1.2.0 - build " and the build identifier: seven lower-case hexadecimal digits, the commit the
    build was configured from ("0000000" outside a git checkout). */
juce::String getVersionText();

} // namespace Quorel::UI::Style
