#pragma once

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Testing
{

/** A prepared standalone processor (its own clock, 120 bpm, 48 kHz) whose main master track holds
    one one-beat chord clip, and an empty user track "Keys". Audio blocks are rendered by hand. */
struct PreviewProcessor
{
    static constexpr int blockSize = 512;
    /** A little more than the one-beat track (24000 samples). */
    static constexpr int blocksPastTheTrack = 50;

    PreviewProcessor()
    {
        {
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
        }
        processor->prepareToPlay (48000.0, blockSize);
        processor->getParameterManager().setValue ("bpm", Core::Parameters::AttachmentValue (120), false);
        midi.ensureSize (4096);

        auto& main = *processor->getMainArrangement();
        mainUid = main.getUid();
        masterUid = main.getMasterTrack()->getUid();
        keysUid = main.createTrack ({false, "Keys"}, Core::Sequencer::ActionContext::notifyOnly());
        chordUid = addChordClip (masterUid);
        render (1);
    }

    /** A one-beat C major chord at the start of the track. */
    unsigned int addChordClip (unsigned int trackUid)
    {
        auto& main = *processor->getMainArrangement();
        const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                          Core::Sequencer::ActionContext::allClear());
        for (const int key : {60, 64, 67})
            main.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, 960.0},
                                                               {.undoable = false, .newTransaction = false});
        main.getTrack (trackUid)->attachClip (uid, 0.0, 960.0, Core::Sequencer::ActionContext::notifyOnly());
        return uid;
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }

    /** Renders a few blocks and lets the live engine tell its observers what it plays now. */
    ::Quorel::Playback::LivePlaybackEngine::PlayingState advance (int blocks = 2)
    {
        render (blocks);
        live().publishNow();
        return live().getPlayingState();
    }

    ::Quorel::Playback::LivePlaybackEngine& live() { return processor->getLivePlaybackEngine(); }
    Core::Parameters::ParameterManager& parameters() { return processor->getParameterManager(); }
    int bindZone() { return (int) parameters().getValue ("bind_zone"); }

    /** The framework tells the standalone application by its application factory. */
    using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

    std::unique_ptr<Plugin::PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
    unsigned int mainUid = 0, masterUid = 0, keysUid = 0, chordUid = 0;
};

/** A left or right click of a visible button, through its mouse handlers. */
inline void click (juce::Button& button, bool rightButton = false)
{
    button.setVisible (true);
    const auto now = juce::Time::getCurrentTime();
    const auto mods = juce::ModifierKeys (rightButton ? juce::ModifierKeys::rightButtonModifier
                                                      : juce::ModifierKeys::leftButtonModifier);
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &button, &button, now, centre, now, 1, false);
    auto& component = static_cast<juce::Component&> (button);
    component.mouseDown (press);
    component.mouseUp (press);
}

} // namespace Quorel::UI::Testing
