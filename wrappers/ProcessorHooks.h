#pragma once

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

/** Gives a processor the windows it asks for: its alerts and its preset save dialog open over its
    editor when one is open, else on their own, in the dialogs' look. Every plug-in entry calls it. */
void connectProcessorHooks (PluginAudioProcessor& processor);

} // namespace Quorel::Plugin
