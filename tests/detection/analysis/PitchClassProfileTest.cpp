#include "detection/analysis/PitchClassProfile.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
const PitchClassProfile::Settings treble {110.0, 1760.0, false};
const PitchClassProfile::Settings bass {27.0, 227.0, true};

SpectralPeak peakAt (double frequency, double magnitude) { return {(float) frequency, (float) magnitude}; }

double centsAbove (int midiNote, double cents)
{
    return Testing::frequencyOfMidiNote (midiNote) * std::pow (2.0, cents / 1200.0);
}

TEST (PitchClassProfileTest, EachNoteLandsOnItsBinCountedFromA)
{
    const PitchClassProfile profile (treble);

    // MIDI 45 is A2 at 110 Hz, 93 is A6 at 1,760 Hz: every note between them, both ends included.
    for (int note = 45; note <= 93; ++note)
    {
        SCOPED_TRACE (note);
        PitchClassVector expected {};
        expected[(size_t) ((note - 69 + 120) % 12)] = 1.0f;

        const auto result = profile.compute ({peakAt (Testing::frequencyOfMidiNote (note), 0.2)});

        for (size_t bin = 0; bin < 12; ++bin)
            EXPECT_NEAR (result[bin], expected[bin], 1.0e-5f) << bin;
    }
}

TEST (PitchClassProfileTest, EnergyIsWeightedBySquaredCosineOfTheDetuning)
{
    const PitchClassProfile profile (treble);

    struct Case
    {
        double cents;  // detuning of the second peak from C4
        int bin;       // the bin it lands on
        double weight; // cos^2 (pi d) for its distance d in semitones
    };

    constexpr Case cases[] {{0.0, 3, 1.0},     {25.0, 3, 0.5},    {-25.0, 3, 0.5},
                            {40.0, 3, 0.0955}, {60.0, 4, 0.0955}, {50.0, 3, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);

        // A4 at magnitude 1 sets the scale; the second peak has magnitude 0.5, so energy 0.25.
        const auto result = profile.compute ({peakAt (440.0, 1.0), peakAt (centsAbove (60, c.cents), 0.5)});

        EXPECT_FLOAT_EQ (result[0], 1.0f);
        EXPECT_NEAR (result[(size_t) c.bin], 0.25 * c.weight, 1.0e-4);

        for (size_t bin = 1; bin < 12; ++bin)
        {
            const auto touched = (int) bin == c.bin || (c.cents == 50.0 && bin == 4);
            EXPECT_TRUE (touched || result[bin] == 0.0f) << bin;
        }
    }
}

TEST (PitchClassProfileTest, PeaksOutsideTheRangeAreIgnoredAndNoPeaksGiveZeros)
{
    const PitchClassProfile profile (treble);

    const auto result = profile.compute (
        {peakAt (109.9, 5.0), peakAt (110.0, 1.0), peakAt (1760.1, 5.0), peakAt (centsAbove (55, 0.0), 0.5)});
    // G3 keeps a quarter of A's energy only if neither strong A outside the range counted.
    EXPECT_FLOAT_EQ (result[0], 1.0f);
    EXPECT_NEAR (result[10], 0.25f, 1.0e-5f);

    for (const auto& peaks : {std::vector<SpectralPeak> {}, std::vector<SpectralPeak> {peakAt (50.0, 1.0)},
                              std::vector<SpectralPeak> {peakAt (440.0, 0.0)}})
        EXPECT_EQ (profile.compute (peaks), PitchClassVector {});
}

TEST (PitchClassProfileTest, BassProfileSinksItsWeakBins)
{
    // Energies 1, 0.5 and 0.9 on A, C and E (A1, C2, E2). After unit-max scaling the lift
    // sin^2 (pi x / 2) gives 1, 0.5 and 0.97553; 0.5 is below 0.6 and drops to 0.5 (0.5 / 0.6)^2.
    const PitchClassProfile profile (bass);
    const auto result =
        profile.compute ({peakAt (55.0, 1.0), peakAt (Testing::frequencyOfMidiNote (36), std::sqrt (0.5)),
                          peakAt (Testing::frequencyOfMidiNote (40), std::sqrt (0.9))});

    EXPECT_NEAR (result[0], 1.0, 1.0e-6);
    EXPECT_NEAR (result[3], 0.5 * (0.5 / 0.6) * (0.5 / 0.6), 1.0e-5);
    EXPECT_NEAR (result[7], std::pow (std::sin (0.9 * juce::MathConstants<double>::halfPi), 2.0), 1.0e-5);
    EXPECT_EQ (result[5], 0.0f);

    // The same peaks without the step keep their plain scaled energies.
    const PitchClassProfile plain ({27.0, 227.0, false});
    const auto linear =
        plain.compute ({peakAt (55.0, 1.0), peakAt (Testing::frequencyOfMidiNote (36), std::sqrt (0.5))});
    EXPECT_NEAR (linear[3], 0.5, 1.0e-5);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
