#pragma once

#include <array>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/**
    The four-term Blackman-Harris window with 92 dB side-lobe rejection:

        w(n) = a0 - a1 cos (2 pi n / (N - 1)) + a2 cos (4 pi n / (N - 1)) - a3 cos (6 pi n / (N - 1))

    symmetric over n = 0 .. N - 1, then scaled so that its values sum to 2. With that scale a sine of
    amplitude A centred on a spectrum bin shows magnitude A there.
*/
class BlackmanHarrisWindow
{
public:
    static constexpr std::array<double, 4> coefficients {0.35875, 0.48829, 0.14128, 0.01168};

    /** size must be at least 2. */
    explicit BlackmanHarrisWindow (int size);

    int getSize() const noexcept { return (int) values.size(); }

    const std::vector<float>& getValues() const noexcept { return values; }

    /** output[n] = input[n] * w(n) for getSize() samples; output may be input. */
    void apply (const float* input, float* output) const noexcept;

private:
    std::vector<float> values;
};

} // namespace Quorel::Core::Analysis::Dsp
