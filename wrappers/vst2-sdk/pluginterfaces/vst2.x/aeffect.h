#pragma once

// VST2 interface for the framework's VST2 client and host, on top of Debian's fst headers.
// fst declares the speaker list of a speaker arrangement as a flexible array, while the framework
// sizes every arrangement for the customary fixed list of eight speakers and so writes past the
// end of its own allocations. The arrangement is therefore redeclared with the fixed list.
#define FST2VST 1
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

#ifndef QUOREL_VST2_SPEAKER_ARRANGEMENT
#define QUOREL_VST2_SPEAKER_ARRANGEMENT
struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
#endif
