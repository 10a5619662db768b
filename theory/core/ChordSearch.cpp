#include "theory/core/ChordSearch.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace Quorel::Core::MusicTheory
{

std::vector<ChordPtr> searchChordsByText (const juce::String& query, unsigned int maximum, int octave)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& library = *ChordsData::getInstance();
    const auto parsed = ChordTypeData::loadBuiltIn().parseChordQuery (query);

    std::vector<ChordPtr> result;

    const auto take = [&] (const ChordPtr& chord)
    {
        // At its octave already, the chord's MIDI notes are what setting it would rebuild.
        if (chord->getOctave() != octave)
            chord->setOctave (octave);

        result.push_back (chord);
    };

    const auto takeOnePerType = [&] (const std::vector<ChordPtr>& chords)
    {
        for (const auto& type : parsed.types)
        {
            if (result.size() >= maximum)
                return;

            // The library builds every chord on the first type of its name, which a type of the query
            // usually is: the object comparison finds the chord of that name without comparing texts.
            auto found = std::find_if (chords.begin(), chords.end(),
                                       [&type] (const auto& chord) { return chord->getType() == type; });

            if (found == chords.end())
                found = std::find_if (chords.begin(), chords.end(),
                                      [&type] (const auto& chord) { return chord->getType()->name == type->name; });

            if (found != chords.end())
                take (*found);
        }
    };

    for (const auto& [root, chords] : library.getRootIndex())
    {
        if (parsed.rootName.isEmpty())
        {
            takeOnePerType (chords);
        }
        else if (parsed.rootName == root->name || parsed.rootName == root->getFlatName()
                 || parsed.rootName == root->getSharpName())
        {
            if (parsed.types.empty())
                std::for_each (chords.begin(), chords.end(), take);
            else
                takeOnePerType (chords);
        }

        if (result.size() >= maximum)
            break;
    }

    return result;
}

} // namespace Quorel::Core::MusicTheory
