#pragma once

#include "transforms/motion/MotionTransform.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorel::Core::Sequencer::Strumming
{
enum class ProfileType : int
{
    slower = 0,
    slow,
    medium,
    fast,
    faster,
    randomSpeed
};

/** One speed of strum: the gaps between the notes and the velocity shaping along the strum. */
struct StrumProfile
{
    /** The first gap in milliseconds. */
    double spreadMs;

    /** The factor between successive gaps. */
    double spreadRatio;

    /** Strummed note w is scaled by velocityBase + w x velocityStep. */
    double velocityBase;
    double velocityStep;

    /** The first factor of the ramp over the lower half of a chord of more than three notes. */
    double lowVelocityBase;
};

/** Plays each chord as a guitar-like strum: the notes start one after another at gaps given in
    milliseconds at the project tempo, all end where the chord ends, and their velocities are shaped
    along the strum.
*/
class Transform : public MotionTransform
{
public:
    static constexpr auto profileKey = "profile";
    static constexpr auto directionKey = "direction";

    static constexpr int defaultProfile = (int) ProfileType::slow;
    static constexpr int defaultDirection = 1;

    Transform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize,
               ProfileType profile = ProfileType::slow);

    /** The speed rows of the plain profiles, slower to faster. */
    static const std::vector<StrumProfile>& getProfiles();

    void setProfile (int profile, const ActionContext& ctx);

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::strumming; }
    std::string getPatternName() const override;
    std::string getMotionName() const override { return "Strum"; }
    bool sustainsChord() const override { return true; }
    bool keepsSourceNotes() const override { return false; }
    bool extendsToClipEnd() const override { return false; }
    bool dropsShortTailNotes() const override { return true; }
    double getDefaultOffsetTicks() const override { return -240.0; }

    /** One strum per chord group, each a down stroke unless the direction says otherwise. */
    bool renderPattern (std::vector<TransformedNote>& notes) override;

    /** Strums one chord. Direction 0 alternates with the state, which is shared by consecutive
        strums; profile 5 picks a speed at random. A profile without a row plays the default one.
    */
    static bool strumChord (std::vector<TransformedNote>& notes, int direction, int profile, double tempo, int& state);

    /** Spreads the starts from the first note's; every note ends where the first one ended, and a
        note left without length is removed.
    */
    static void applyStrumTiming (std::vector<TransformedNote>& notes, const StrumProfile& profile, bool up,
                                  double tempo);

private:
    juce::StringArray profileNames {"Slower", "Slow", "Medium", "Fast", "Faster", "Random"};
};

} // namespace Quorel::Core::Sequencer::Strumming
