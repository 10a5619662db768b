#pragma once

#include "tests/transforms/PatternFixture.h"
#include "tests/transforms/TransformsFixture.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer::Testing
{
/** The transforms fixture over the fixture pattern library. */
class PatternTransformsFixture : public TransformsFixture
{
protected:
    using SetPointer = PatternFixture::SetPointer;

    PatternTransformsFixture() { expressionSets = PatternFixture::load(); }

    SetPointer pattern (const juce::String& name) const { return PatternFixture::named (expressionSets, name); }

    /** A transform of kind T for the named pattern, created and initialised by the project. */
    template <typename T>
    std::shared_ptr<T> makeFor (const juce::String& name)
    {
        return makeFor<T> (pattern (name)->uuid);
    }

    template <typename T>
    std::shared_ptr<T> makeFor (const juce::Uuid& uuid)
    {
        const auto uid = project.createTransform<T> (true, ActionContext::allClear(), uuid);
        return std::dynamic_pointer_cast<T> (project.getTransform (uid).lock());
    }

    static std::shared_ptr<Chord> chordOf (const std::vector<std::uint8_t>& keys)
    {
        return std::make_shared<Chord> (keys);
    }

    /** Notes of the keys, all from start to start + length, linked to the chord. */
    static std::vector<TransformedNote> chordNotes (const std::shared_ptr<Chord>& chord, const std::vector<int>& keys,
                                                    double start, double length, std::vector<int> velocities = {})
    {
        std::vector<NoteSpec> specs;

        for (size_t i = 0; i < keys.size(); ++i)
            specs.push_back ({start, length, keys[i], i < velocities.size() ? velocities[i] : 100});

        return notesOf (specs, chord);
    }

    /** The first count entries. */
    template <typename T>
    static std::vector<T> firstOf (std::vector<T> values, size_t count)
    {
        values.resize (std::min (count, values.size()));
        return values;
    }

    static std::vector<int> velocitiesOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<int> velocities;

        for (const auto& note : notes)
            velocities.push_back (note.velocity);

        return velocities;
    }
};

} // namespace Quorel::Core::Sequencer::Testing
