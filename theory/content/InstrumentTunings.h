#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace Quorel::Core::Data
{
/** One fretted-instrument tuning. */
struct TuningData
{
    juce::String name;
    juce::String category;
    juce::Uuid uuid;
    int id = 0;

    /** MIDI note of each open string, lowest slot first; -1 for a slot the instrument has no string in. */
    std::vector<int> openStringMIDIPitchs;
};

/** The process-wide tunings by id (iteration lists them in table order) and the id of each tuning uuid.
    Filled and emptied on the message thread, read there by the fretboard. */
extern std::map<int, TuningData> instrumentTuningsById;
extern std::map<juce::Uuid, int> instrumentTuningIdsByUuid;

/** Empties both maps and fills them from a JSON table (an array of tuning objects). Takes ownership of the
    stream. A malformed or empty table leaves both maps empty. */
void loadInstrumentTunings (std::unique_ptr<juce::InputStream> stream);

void clearInstrumentTunings();

/**
    Held by every content library. The tunings are shared by all plug-in instances of a process, so they are
    cleared only when the last holder goes, not whenever one instance closes.
*/
class InstrumentTuningsHolder
{
public:
    InstrumentTuningsHolder();
    ~InstrumentTuningsHolder();

    /** Number of holders alive in the process. */
    static int getNumHolders();

    JUCE_DECLARE_NON_COPYABLE (InstrumentTuningsHolder)
};

} // namespace Quorel::Core::Data
