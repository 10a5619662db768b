#pragma once

#include <juce_core/juce_core.h>

#include <samplerate.h>

#include <memory>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/**
    Streaming sample-rate conversion by linear interpolation (libsamplerate's SRC_LINEAR converter).

    Blocks of any size up to the one given to prepare are converted one after the other as a single
    continuous stream; the output length follows the rate ratio over the whole stream, not per block.
    Equal rates pass the samples through unchanged.
*/
class LinearResampler
{
public:
    LinearResampler();
    ~LinearResampler();

    /** Sets the rates and the largest input block, and starts a new stream. Returns false, and outputs
        nothing until a later successful call, for rates that are not positive or too far apart. */
    bool prepare (double inputRate, double outputRate, int maxInputBlock);

    bool isPrepared() const noexcept { return prepared; }

    /** Output rate divided by input rate. */
    double getRatio() const noexcept { return ratio; }

    /** The most samples one call of process can write. */
    int getMaxOutputBlock() const noexcept { return maxOutputBlock; }

    /** Converts the next count samples of the stream (at most the prepared block size; the rest are
        ignored) into output, which must have room for getMaxOutputBlock() samples. Returns how many
        samples were written. */
    int process (const float* input, int count, float* output) noexcept;

    /** Starts a new stream with the same rates. */
    void reset() noexcept;

private:
    struct StateDeleter
    {
        void operator() (SRC_STATE* state) const noexcept;
    };

    std::unique_ptr<SRC_STATE, StateDeleter> state;
    std::vector<float> joined;
    float heldValue = 0.0f;
    bool heldSample = false;
    double ratio = 1.0;
    int maxInputBlock = 0;
    int maxOutputBlock = 0;
    bool passThrough = false;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (LinearResampler)
};

} // namespace Quorel::Core::Analysis::Dsp
