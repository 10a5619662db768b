#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Testing
{

/** A mouse event on a component at a point, from the given mouse source. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, bool buttonDown = true)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, position, now, 1, false);
}

inline void setParameter (Plugin::PluginAudioProcessor& processor, const char* id, float value)
{
    processor.getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
}

/** The Create page with its circle of fifths: the keyboard and the fretboard edit the selected chord. */
inline void enterChordEditMode (Plugin::PluginAudioProcessor& processor, int noteEditMode = 0)
{
    setParameter (processor, Plugin::ParameterIds::noteEditMode, (float) noteEditMode);
    setParameter (processor, Plugin::ParameterIds::createMode, 0.0f);
    setParameter (processor, Plugin::ParameterIds::mainTabs, 1.0f);
}

/** The pitches of a clip's chord notes, sorted. */
inline std::vector<int> chordKeys (const Core::Sequencer::Clip& clip)
{
    std::vector<int> keys;
    for (const auto& note : clip.getNoteSequence()->getSortedNotes())
        keys.push_back (note->key);
    std::sort (keys.begin(), keys.end());
    return keys;
}

} // namespace Quorel::UI::Testing
