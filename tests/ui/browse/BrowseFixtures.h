#pragma once

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/detection/audio/EngineTestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// What the Browse tests and benchmarks build: mouse events, detection files, a bounded wait.
namespace Quorel::UI::Testing
{

/** A left-button mouse event at a position in the component's coordinates; the gesture began on
    `origin` (the component itself by default). */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::Component* origin = nullptr, bool dragged = false,
                                      juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
            1.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            origin != nullptr ? origin : &component,
            now,
            dragged ? downPosition : position,
            now,
            1,
            dragged};
}

/** The progression the Browse tests detect: C, Am, F and G, as root pitch class and intervals. */
inline const std::vector<Core::Analysis::Testing::SynthChord> progression {
    {0, {0, 4, 7}}, {9, {0, 3, 7}}, {5, {0, 4, 7}}, {7, {0, 4, 7}}};

/** A type-1 MIDI file with one track playing the chords one after another, a beat each at 960 ticks
    per quarter. */
inline bool writeMidiProgression (const juce::File& file,
                                  const std::vector<Core::Analysis::Testing::SynthChord>& chords = progression)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;
    for (const auto& chord : chords)
    {
        for (const int interval : chord.intervals)
        {
            const int key = 60 + chord.root + interval;
            track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), tick);
            track.addEvent (juce::MidiMessage::noteOff (1, key), tick + 900.0);
        }
        tick += 960.0;
    }
    track.updateMatchedPairs();
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    midiFile.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midiFile.writeTo (stream, 1);
}

/** A mono WAV file of the chords as organ tones, two seconds each. */
inline bool writeWavProgression (const juce::File& file)
{
    constexpr double rate = 44100.0;
    return Core::Analysis::Testing::writeAudioFile (
        file, {Core::Analysis::Testing::synthesise (progression, 2.0, rate)}, rate);
}

/** Runs the message loop until the condition holds, for at most the given time. */
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** The chord names of the analysis arrangement's master track, in start order. */
inline juce::StringArray detectedChordNames (Plugin::PluginAudioProcessor& processor)
{
    juce::StringArray names;
    const auto analysis = processor.getAnalyseArrangement().lock();
    const auto track = analysis != nullptr ? analysis->getMasterTrack() : nullptr;
    if (track == nullptr)
        return names;
    for (const auto uid : track->getClipUids())
    {
        const auto clip = analysis->getClip (uid);
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        const auto chord = sequence != nullptr && sequence->getChord().has_value() && *sequence->getChord() != nullptr
                               ? (*sequence->getChord())->getChord (true)
                               : nullptr;
        names.add (chord != nullptr ? chord->getName (false) : juce::String ("?"));
    }
    return names;
}

/** A folder of its own under the temporary folder, deleted with the object: test processes run in parallel. */
struct ScopedTemporaryFolder
{
    ScopedTemporaryFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("browse-" + juce::Uuid().toString());
        folder.createDirectory();
    }
    ~ScopedTemporaryFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

} // namespace Quorel::UI::Testing
