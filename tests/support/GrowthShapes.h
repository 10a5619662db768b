#pragma once

#include <benchmark/benchmark.h>

namespace Quorel::Testing
{

/** The session grown by tracks: 4 to 256 tracks of 64 clips, as {tracks, clips a track}. */
inline void growByTracks (benchmark::internal::Benchmark* b)
{
    for (const int tracks : {4, 16, 64, 256})
        b->Args ({tracks, 64});
}

/** Grown by tracks, then by song length: 16 tracks of 16 to 1,024 clips. */
inline void growByTracksAndLength (benchmark::internal::Benchmark* b)
{
    growByTracks (b);
    for (const int clips : {16, 256, 1024})
        b->Args ({16, clips});
}

} // namespace Quorel::Testing
