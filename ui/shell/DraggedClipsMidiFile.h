#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/timeline/DraggedItemInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Quorel::UI::Utility
{

/** The MIDI file a drag of clips out of the editor offers: one track per track of the clips, in
    ascending track uid order, the earliest clip at tick 0 and the others where they lie after it,
    at 960 ticks per quarter note. */
class DraggedClipsMidiFile
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    /** Nothing when no record names a clip that still exists. */
    static std::optional<juce::MidiFile> build (Plugin::PluginAudioProcessor& processor,
                                                const DraggedItemInfo& description);

    /** Writes the file in the system's temporary folder as "Quorel 3 Midi" and a random number;
        returns its path. The write's outcome is not checked: the path is offered in any case. */
    static juce::File writeToTemporaryFile (const juce::MidiFile& file);
};

} // namespace Quorel::UI::Utility
