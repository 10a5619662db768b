/*
 * Pulls one frame per step from the source and turns it into two profiles and the silence flags of
 * that same frame.
 */
#include "detection/analysis/ChromaChain.h"

namespace Quorel::Core::Analysis::Dsp
{
ChromaChain::ChromaChain (int inputCapacity) : source (inputCapacity) {}

bool ChromaChain::process (ChromaFrame& result)
{
    if (!source.nextFrame())
        return false;

    analyser.analyse (source.getFrame(), result.treble, result.bass);
    result.silent = source.getSilenceFlags();
    return true;
}

} // namespace Quorel::Core::Analysis::Dsp
