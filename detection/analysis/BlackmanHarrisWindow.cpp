/*
 * Fills a table of window weights once, in the constructor, so that apply costs one multiplication
 * per sample.
 */
#include "detection/analysis/BlackmanHarrisWindow.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Analysis::Dsp
{
BlackmanHarrisWindow::BlackmanHarrisWindow (int size) : values ((size_t) std::max (2, size))
{
    jassert (size >= 2);

    const auto n = values.size();
    const auto step = juce::MathConstants<double>::twoPi / (double) (n - 1);
    std::vector<double> exact (n);
    double sum = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto phase = step * (double) i;
        exact[i] = coefficients[0] - coefficients[1] * std::cos (phase) + coefficients[2] * std::cos (2.0 * phase)
                   - coefficients[3] * std::cos (3.0 * phase);
        sum += exact[i];
    }

    // A sine of amplitude A centred on a bin reaches A / 2 times the sum of the weights there, so
    // a sum of 2 makes it read A.
    for (size_t i = 0; i < n; ++i)
        values[i] = (float) (exact[i] * 2.0 / sum);
}

void BlackmanHarrisWindow::apply (const float* input, float* output) const noexcept
{
    for (size_t i = 0; i < values.size(); ++i)
        output[i] = input[i] * values[i];
}

} // namespace Quorel::Core::Analysis::Dsp
