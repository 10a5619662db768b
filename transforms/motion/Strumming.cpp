/*
 * Turns a chord's simultaneous notes into a strum by spreading their starts and shading their
 * velocities from one row of a speed table. renderPattern reads the stored choices and hands them
 * to strumChord, which picks row and direction, shades the front half, reverses the list for an up
 * stroke, then spreads the starts and shades again in strike order. That order matters, because
 * the later steps work by position in the list.
 */
#include "transforms/motion/Strumming.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteSeededRandom.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Sequencer::Strumming
{
namespace
{
constexpr int randomProfile = (int) ProfileType::randomSpeed;

// Works on a 0 to 1 scale, so the result saturates at 127: velocity 100 with factor 1.5 gives 127,
// with 0.5 it gives 50.
void scaleVelocity (TransformedNote& note, double factor)
{
    const auto x = std::clamp ((float) note.velocity / 127.0f, 0.0f, 1.0f);
    const auto y = std::clamp (factor * (double) x, 0.0, 1.0);
    const auto scaled = std::round ((float) y * 127.0f);
    note.velocity = (std::uint8_t) std::clamp ((int) scaled, 0, 127);
}
} // namespace

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize,
                      ProfileType profile) :
    MotionTransform (uid, owner, undoManager, shouldSerialize)
{
    setProfile ((int) profile, ActionContext::allClear());

    static const ParameterRecord records[] = {
        TransformParameter::shared (TransformParameter::makeChoice (
            profileKey, "Profile", {"Slower", "Slow", "Medium", "Fast", "Faster", "Random Speed"}, defaultProfile)),
        TransformParameter::shared (TransformParameter::makeChoice (
            directionKey, "Direction", {"Alternate", "Down", "Up", "Random"}, defaultDirection))};

    for (const auto& record : records)
        addParameter (record);
}

const std::vector<StrumProfile>& Transform::getProfiles()
{
    static const std::vector<StrumProfile> profiles {{96.0, 0.92, 0.9, -0.04, 0.92},
                                                     {48.0, 0.92, 0.9, -0.04, 0.92},
                                                     {24.0, 1.06, 1.0, -0.04, 0.92},
                                                     {14.0, 1.02, 1.1, 0.05, 0.92},
                                                     {10.0, 0.8, 1.1, 0.2, 0.92}};
    return profiles;
}

void Transform::setProfile (int profile, const ActionContext& ctx)
{
    getProperties().set<int> (profileKey, profile, ctx);
}

// An index outside the names gives an empty string, while strumChord plays the default row for one
// outside the table.
std::string Transform::getPatternName() const
{
    const auto index = getProperties().get<int> (profileKey, defaultProfile);
    return index >= 0 && index < profileNames.size() ? profileNames[index].toStdString() : std::string();
}

bool Transform::renderPattern (std::vector<TransformedNote>& notes)
{
    int state = 0;
    return strumChord (notes, getProperties().get<int> (directionKey, defaultDirection),
                       getProperties().get<int> (profileKey, defaultProfile), getProjectTempo(), state);
}

bool Transform::strumChord (std::vector<TransformedNote>& notes, int direction, int profile, double tempo, int& state)
{
    // The signed cast lets state -1 wrap and come back: states -1, 0 and 1 start the seed at 1, 2
    // and 3. Adding the uids makes it independent of note order.
    std::uint64_t seed = (std::uint64_t) (std::int64_t) state + 2u;

    for (const auto& note : notes)
        seed += note.sourceUid;

    NoteSeededRandom random (seed);
    const auto v = (std::int32_t) (std::uint32_t) random.next();

    const auto& profiles = getProfiles();
    // v can be negative, so v % 3 spans -2 to 2 and the row 0 to 4; v = -4 gives row 1.
    auto row = profile == randomProfile ? v % 3 + 2 : profile;

    // A stored profile without a row plays the default speed.
    if (row < 0 || row >= (int) profiles.size())
        row = defaultProfile;

    const auto& speed = profiles[(size_t) row];
    // Testing against 0 also catches negative odd values, whose remainder is -1. The state left
    // behind makes the next alternating call with the same variable go the other way.
    const auto up = direction == 2 || (direction == 0 && state > 0) || (direction == 3 && v % 2 != 0);
    state = up ? -1 : 1;

    if (notes.size() > 3)
    {
        const auto half = (int) notes.size() / 2;

        // Ramps towards full velocity without reaching it: four notes and a base of 0.8 give
        // factors 0.8 and 0.9. It must precede the reversal to hit the front of the list as
        // received.
        for (int w = 0; w < half; ++w)
            scaleVelocity (notes[(size_t) w], speed.lowVelocityBase + w * (1.0 - speed.lowVelocityBase) / half);
    }

    if (up)
        std::reverse (notes.begin(), notes.end());

    applyStrumTiming (notes, speed, up, tempo);

    // Counts only the notes that survived the timing step, in strike order.
    for (size_t w = 0; w < notes.size(); ++w)
        scaleVelocity (notes[w], speed.velocityBase + (double) w * speed.velocityStep);

    return true;
}

// Each gap is the previous one times spreadRatio, and notes of non-negative length are stretched
// or cut to end with the first struck note. A negative length is kept and only the start moves.
void Transform::applyStrumTiming (std::vector<TransformedNote>& notes, const StrumProfile& profile, bool up,
                                  double tempo)
{
    // Both constants are single precision, as the stored timings were computed with them.
    const auto factor = up ? (double) 0.8f : 1.0;
    // Milliseconds become ticks at 960 per beat: 10 ms at tempo 120 is about 19.2 ticks down and
    // 15.4 up. Tempo 0 leaves all starts together.
    const auto spread = tempo == 0.0 ? 0.0 : factor * profile.spreadMs * 960.0 * (double) 0.001f * (tempo / 60.0);

    const auto firstStart = notes.empty() ? 0.0 : notes.front().start;
    const auto end = notes.empty() ? 0.0 : firstStart + notes.front().length;
    std::vector<bool> removed (notes.size(), false);
    auto position = firstStart;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        auto& note = notes[i];
        note.start = position;

        if (note.length >= 0.0)
        {
            // A note struck at or after the common end would have no length left; it is only
            // marked here, so the index still drives the gaps.
            if (end - position <= 0.0)
                removed[i] = true;
            else
                note.length = end - position;
        }

        position += std::pow (profile.spreadRatio, (double) i) * spread;
    }

    // Erasing from the back keeps the remaining indexes in step with the marks.
    for (auto i = notes.size(); i-- > 0;)
        if (removed[i])
            notes.erase (notes.begin() + (std::ptrdiff_t) i);
}

} // namespace Quorel::Core::Sequencer::Strumming
