#include "detection/analysis/LinearResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorel::Core::Analysis::Dsp
{
void LinearResampler::StateDeleter::operator() (SRC_STATE* s) const noexcept { src_delete (s); }

LinearResampler::LinearResampler() = default;
LinearResampler::~LinearResampler() = default;

bool LinearResampler::prepare (double inputRate, double outputRate, int maxInput)
{
    prepared = false;
    state.reset();

    if (!(std::isfinite (inputRate) && std::isfinite (outputRate) && inputRate > 0.0 && outputRate > 0.0)
        || maxInput <= 0)
        return false;

    const auto newRatio = outputRate / inputRate;

    if (src_is_valid_ratio (newRatio) == 0)
        return false;

    ratio = newRatio;
    maxInputBlock = maxInput;
    passThrough = inputRate == outputRate;

    if (!passThrough)
    {
        int error = 0;
        state.reset (src_new (SRC_LINEAR, 1, &error));

        if (state == nullptr || error != 0)
        {
            state.reset();
            return false;
        }
    }

    // The converter carries a fraction of a sample from block to block, so one block can yield one more
    // sample than its own share of the ratio; the margin covers that, rounding and a held sample.
    maxOutputBlock = (int) std::ceil ((maxInput + 1) * ratio) + 4;
    joined.assign ((size_t) maxInput + 1, 0.0f);
    prepared = true;
    reset();
    return true;
}

int LinearResampler::process (const float* input, int count, float* output) noexcept
{
    if (!prepared || input == nullptr || output == nullptr || count <= 0)
        return 0;

    count = std::min (count, maxInputBlock);

    if (passThrough)
    {
        std::memcpy (output, input, (size_t) count * sizeof (float));
        return count;
    }

    // libsamplerate's linear converter reads the sample before the block when a block holds a single
    // sample. A lone sample is therefore held back and sent with the next block, which leaves the output
    // as if the stream had come in one piece.
    if (heldSample)
    {
        joined[0] = heldValue;
        std::memcpy (joined.data() + 1, input, (size_t) count * sizeof (float));
        input = joined.data();
        ++count;
        heldSample = false;
    }
    else if (count == 1)
    {
        heldValue = input[0];
        heldSample = true;
        return 0;
    }

    int produced = 0;

    // SRC_LINEAR takes the whole block when there is room for its output, which maxOutputBlock
    // guarantees; the loop only guards against a converter that stops early.
    while (count > 0 && produced < maxOutputBlock)
    {
        SRC_DATA data {};
        data.data_in = input;
        data.input_frames = count;
        data.data_out = output + produced;
        data.output_frames = maxOutputBlock - produced;
        data.src_ratio = ratio;
        data.end_of_input = 0;

        if (src_process (state.get(), &data) != 0)
        {
            src_reset (state.get());
            break;
        }

        produced += (int) data.output_frames_gen;
        input += data.input_frames_used;
        count -= (int) data.input_frames_used;

        if (data.input_frames_used == 0 && data.output_frames_gen == 0)
            break;
    }

    return produced;
}

void LinearResampler::reset() noexcept
{
    if (state != nullptr)
        src_reset (state.get());

    heldSample = false;
}

} // namespace Quorel::Core::Analysis::Dsp
