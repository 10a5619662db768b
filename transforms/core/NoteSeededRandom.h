#pragma once

#include <cstddef>
#include <cstdint>

namespace Quorel::Core::Sequencer
{
/** A small fast 64-bit generator seeded from note data, so that the same notes always vary the same
    way.
*/
class NoteSeededRandom
{
public:
    explicit NoteSeededRandom (std::uint64_t seed);

    std::uint64_t next();

    /** In [0, 1). */
    float nextUnitFloat();

    /** The low 32 bits read as a signed value, widened with sign, modulo count. */
    std::uint64_t nextIndex (std::uint64_t count);

private:
    std::uint64_t a, b, c, d;
};

} // namespace Quorel::Core::Sequencer
