#pragma once

// VST2 interface for the framework's VST2 client and host, on top of Debian's fst headers.
// fst declares the speaker list of a speaker arrangement as a flexible array, while the framework
// sizes every arrangement for the customary fixed list of eight speakers and so writes past the
// end of its own allocations. The arrangement is therefore redeclared with the fixed list.
// fst's pin properties also lack the customary reserved tail, into which the framework's client
// writes one byte past the short label; a host that passes fst's smaller struct has that byte
// written past its end, so the pin properties are redeclared with the tail.
#define FST2VST 1
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

#ifndef QUOREL_VST2_SPEAKER_ARRANGEMENT
#define QUOREL_VST2_SPEAKER_ARRANGEMENT
struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    int flags;
    int arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};
#endif
