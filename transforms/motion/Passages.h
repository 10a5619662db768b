#pragma once

#include "theory/core/Note.h"
#include "theory/patterns/ExpressionSet.h"
#include "transforms/motion/MotionTransform.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer::Passages
{
/** Plays a passage of the pattern library over each chord: hits on the passage's chord voices sound
    the clip's chord, single voices its notes of the same voice, and runs above or below the voices
    walk the chord's tones from its top or bottom note.
*/
class Transform : public MotionTransform
{
public:
    using Event = Data::ExpressionEvent;
    using Passage = Data::ExpressionSet;

    static constexpr auto patternKey = "pattern";
    static constexpr auto resolutionKey = "resolution";

    static constexpr int defaultResolution = 2;

    /** Stores the passage unless it is the null uuid. */
    Transform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize,
               const juce::Uuid& pattern);

    /** Runs of consecutive events with equal starts, each run ordered by pitch. */
    static std::vector<std::vector<Event>> groupEventsByStart (const std::vector<Event>& events);

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::passage; }

    /** 960 ticks divided by the speed factor of "resolution". */
    double getResolution() const override;

    /** The passage's name; "ERROR" when the library has none for the pattern. */
    std::string getPatternName() const override;
    std::string getMotionName() const override { return "Passage"; }

    void initImpl() override;

    bool renderPattern (std::vector<TransformedNote>& notes) override;

    /** The passage over one chord group; false for a group of fewer than three notes, a group
        without its root's pitch class, or a passage that gives no voices or no timing.
    */
    static bool renderPassage (std::vector<TransformedNote>& notes, const MusicTheory::Note& root,
                               const Passage& passage, double speed);

    /** The library's passage for the pattern property; empty when it has none. */
    std::shared_ptr<Passage> findPassage() const;
};

} // namespace Quorel::Core::Sequencer::Passages
