#pragma once

#include <cstdint>

namespace Quorel::Core::Sequencer
{

/** The value record a note sequence creates notes from, and on which a transform's revert works. */
struct NoteData
{
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    double start = 0.0;

    /** In ticks; -1 means the note lasts to the end of its clip. */
    double length = 0.0;
};

} // namespace Quorel::Core::Sequencer
