#pragma once

#include "detection/audio/AudioAnalyser.h"

#include <atomic>
#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
}

namespace Quorel::Core::Analyser::Impl
{
/**
    The audio analyser the processor owns: writes every detected chord as a chord clip on the master track
    of the analysis arrangement, after the clips already there.

    Each model edit is its own undo step, named after its operation.
*/
class AudioAnalyser : public Core::AudioAnalyser
{
public:
    static constexpr double ticksPerQuarterNote = 960.0;
    static constexpr float defaultChordLength = 4.0f;

    AudioAnalyser();
    ~AudioAnalyser() override;

    /** Message thread. The arrangement the chords are written to; without it they are dropped. */
    void setArrangement (std::weak_ptr<Sequencer::Arrangement> arrangementToWriteTo);

    /** Any thread. Length of each written clip in quarter notes. */
    void setChordLength (float beats) noexcept { chordLength.store (beats); }
    float getChordLength() const noexcept { return chordLength.load(); }

protected:
    void onChordsDetected (bool replaceAll, const std::vector<ChordPtr>& chords) override;

private:
    std::weak_ptr<Sequencer::Arrangement> arrangement;
    std::atomic<float> chordLength {defaultChordLength};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioAnalyser)
};

} // namespace Quorel::Core::Analyser::Impl
