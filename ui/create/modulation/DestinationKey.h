#pragma once

#include "theory/core/Note.h"
#include "theory/scales/ScalesData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The major or minor scale of a key clicked on the circle of fifths, named with the root's flat
    spelling when asked ("Bb Minor scale"); empty when the library has no such scale or its id is
    incomplete. */
Core::MusicTheory::ScalesData::ScalePtr findDestinationKeyScale (const std::shared_ptr<Core::MusicTheory::Note>& note,
                                                                 bool isMinor, bool useFlatName);

/** What the progression and secondary-scale tools do with a key clicked on their circle: its scale
    becomes the Create page's destination scale, after chosen has been told of the key, and the
    circle is refreshed. False, and nothing changed, when the key has no such scale. */
bool chooseDestinationKey (Plugin::PluginAudioProcessor& processor,
                           const std::shared_ptr<Core::MusicTheory::Note>& note, bool isMinor, bool useFlatName,
                           const std::function<void (const std::shared_ptr<Core::MusicTheory::Note>&, bool)>& chosen,
                           const std::function<void()>& refresh);

/** Puts a tool's new circle-of-fifths widget in the place of its old one; nothing for none. */
void replaceCircleOfFifths (juce::Component& tool, std::unique_ptr<juce::Component>& circle,
                            std::unique_ptr<juce::Component> replacement);

} // namespace Quorel::UI::Components
