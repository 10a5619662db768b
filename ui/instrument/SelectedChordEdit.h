#pragma once

#include "state/selection/MultiSelectedItem.h"

#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::Core::Sequencer
{
class Clip;
}

namespace Quorel::UI::Components
{

/** The chord clip an instrument's edit click changes: the one selected clip of the main
    arrangement. On an empty main track the click first adds a one-note chord and selects it; that
    chord is edited from the next click on. */
class SelectedChordEdit
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    static ClipPtr clipToEdit (Plugin::PluginAudioProcessor& processor,
                               UI::Utility::MultiSelectedItem<ClipPtr>& selection, int note);
};

} // namespace Quorel::UI::Components
