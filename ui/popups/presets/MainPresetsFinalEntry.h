#pragma once

#include "processor/presets/PresetManager.h"

namespace Quorel::UI::Layout
{

/** The payload of a preset row of the presets pop-up. */
struct MainPresetsFinalEntry
{
    Plugin::PresetManager::Preset preset;
    /** Only selectable entries pass the favourites and search filters. */
    bool selectable = true;

    /** A preset's label and favourite id: "category · name", or the name alone without a category. */
    static juce::String labelOf (const Plugin::PresetManager::Preset& preset)
    {
        if (preset.getCategory().isEmpty())
            return preset.getName();

        return preset.getCategory() + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + preset.getName();
    }
};

} // namespace Quorel::UI::Layout
