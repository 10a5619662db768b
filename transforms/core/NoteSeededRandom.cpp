/*
 * Produces a repeatable stream of numbers: the constructor spreads the seed over the state and
 * discards twenty outputs to mix it. All draws advance that one state, so changing their order or
 * number changes every later value.
 */
#include "transforms/core/NoteSeededRandom.h"

#include <bit>
#include <cstring>

namespace Quorel::Core::Sequencer
{
NoteSeededRandom::NoteSeededRandom (std::uint64_t seed) : a (0xf1ea5eedu), b (seed), c (seed), d (seed)
{
    for (int i = 0; i < 20; ++i)
        next();
}

std::uint64_t NoteSeededRandom::next()
{
    const auto e = a - std::rotl (b, 7);
    a = b ^ std::rotl (c, 13);
    b = c + std::rotl (d, 37);
    c = d + e;
    d = e + a;
    return d;
}

float NoteSeededRandom::nextUnitFloat()
{
    // The 23 bits left by the shift become the mantissa of a float in [1, 2).
    const auto bits = (std::uint32_t) ((std::uint32_t) next() >> 9) | 0x3f800000u;
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value - 1.0f;
}

std::uint64_t NoteSeededRandom::nextIndex (std::uint64_t count)
{
    const auto low = (std::int32_t) (std::uint32_t) next();
    return (std::uint64_t) (std::int64_t) low % count;
}

} // namespace Quorel::Core::Sequencer
