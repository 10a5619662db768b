/*
 * Reads a pattern library from a JSON file and turns it into the in-memory expression sets that
 * transform tests run on. Loading parses the file once and sends each row through one row reader;
 * ordinary sets also get a node in the expressions tree that carries their uuid, while passages go
 * into a list only. Tests then look a pattern up by name in the loaded library. A file that is not
 * a JSON object, an unknown scale or an unknown name throws, so a test stops at the cause.
 */
#pragma once

#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace Quorel::Core::Sequencer::Testing
{
/** The pattern library of tests/transforms/PatternFixture.json: one folder per category under the
    expressions tree, and the passages.
*/
class PatternFixture
{
public:
    using SetPointer = std::shared_ptr<Data::ExpressionSet>;

    static Data::ExpressionSets load()
    {
        const auto json = juce::JSON::parse (juce::File (QUOREL_PATTERN_FIXTURE).loadFileAsString());

        // A missing file reads as an empty string, which parses to no object, so it ends here too.
        if (!json.isObject())
            throw std::runtime_error ("The pattern fixture cannot be read");

        juce::ValueTree expressions ("Expressions");
        Data::ExpressionSets::SetList sets, passages;

        for (const auto& row : *json["sets"].getArray())
        {
            auto set = readSet (row, false);
            // Rows of one category share its node and its "Fixture" folder, since an existing
            // child is returned instead of a second one.
            auto category = expressions.getOrCreateChildWithName (juce::Identifier (set->category), nullptr);
            auto folder = category.getOrCreateChildWithName ("Fixture", nullptr);
            // Spaces and parentheses are not valid in an Identifier: "Slow (Low)" becomes SlowLow.
            // The set itself keeps its full name.
            juce::ValueTree node (juce::Identifier (set->name.removeCharacters (" ()")));
            node.setProperty (Data::ExpressionSets::uuidProperty, set->uuid.toDashedString(), nullptr);
            folder.appendChild (node, nullptr);
            // The move empties the pointer, so this has to follow the last use of the set.
            sets.push_back (std::move (set));
        }

        for (const auto& row : *json["passages"].getArray())
            passages.push_back (readSet (row, true));

        return {expressions, juce::ValueTree ("Moods"), juce::ValueTree ("Genres"), sets, passages};
    }

    /** The set of the library with this name; throws when there is none. */
    static SetPointer named (const Data::ExpressionSets& library, const juce::String& name)
    {
        // Expressions are searched first, so they win over a passage of the same name.
        for (const auto& list : {library.getAllExpressions(), library.getPassages()})
            for (const auto& set : list)
                if (set != nullptr && set->name == name)
                    return set;

        throw std::runtime_error ("No fixture pattern is named " + name.toStdString());
    }

private:
    static SetPointer readSet (const juce::var& row, bool isPassage)
    {
        auto set = std::make_shared<Data::ExpressionSet>();
        set->uuid = juce::Uuid (row["uuid"].toString());
        set->name = row["name"].toString();
        set->category = row["category"].toString();
        set->ticksPerQuarter = (int) row["ticksPerQuarter"];
        set->spanTicks = (int) row["spanTicks"];
        set->octave = (int) row["octave"];

        // The voices must be read before the events, which look up their pitch or voice in this
        // list.
        for (const auto& pitch : *row["voices"].getArray())
            set->voicePitches.push_back ((int) pitch);

        for (const auto& cells : *row["events"].getArray())
        {
            Data::ExpressionEvent event;
            // The size is read before the push, so ids count from 0 in file order.
            event.id = (int) set->events.size();
            event.start = (int) cells[1];
            event.length = (double) cells[2];
            event.velocity = (int) cells[3];

            if (isPassage)
            {
                // A passage row stores the pitch, and the voice is its position in the list: with
                // voices 48, 55, 60, pitch 55 gives voice 1.
                event.pitch = (int) cells[0];
                event.voice = juce::jmax (0, (int) std::distance (set->voicePitches.begin(),
                                                                  std::find (set->voicePitches.begin(),
                                                                             set->voicePitches.end(), event.pitch)));
            }
            else
            {
                event.voice = (int) cells[0];
                // The first cell is a voice index here; at() throws for one that has no pitch.
                event.pitch = set->voicePitches.at ((size_t) event.voice);
            }

            set->events.push_back (event);
        }

        if (row.hasProperty ("scale"))
        {
            const auto scale = MusicTheory::ScalesData::loadBuiltIn().getScaleByName (row["scale"].toString());

            if (scale == nullptr)
                throw std::runtime_error ("Unknown fixture scale " + row["scale"].toString().toStdString());

            set->scaleId = scale->getScaleId();
        }

        // The variant is a nested row whose events name voices, even inside a passage.
        if (row.hasProperty ("minorVariant"))
            set->minorVariant = readSet (row["minorVariant"], false);

        return set;
    }
};

} // namespace Quorel::Core::Sequencer::Testing
