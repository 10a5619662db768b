/*
 * Gives a transform its place in a chain. Its type name is first folded into an order kind, so
 * that related pattern kinds share one slot, and that kind is then looked up in a fixed list for
 * chords, notes or display. The comparison function wraps this lookup as a less-than on uids,
 * resolving them through the project each time it is called.
 */
#include "sequencer/notes/TransformOrder.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/Transform.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
namespace TransformOrder
{
namespace
{
using Names = Transform::TypeNames;

bool contains (const KindList& list, std::string_view kind)
{
    return std::find (list.begin(), list.end(), kind) != list.end();
}

/** The position in the list, or -1. */
int positionOf (const KindList& list, std::string_view kind)
{
    const auto it = std::find (list.begin(), list.end(), kind);
    return it != list.end() ? (int) std::distance (list.begin(), it) : -1;
}
} // namespace

// Positions count from 0: bass follow is at 7, just ahead of the motion group at 8. Timing is not
// listed, so its position is -1.
const KindList& getChordTransformOrder()
{
    static const KindList order {Names::master,  Names::semitones, Names::velocity,     Names::voicing,
                                 Names::octaves, Names::inversion, Names::chordDensity, Names::bassFollow,
                                 motionGroup,    Names::pitch,     Names::humanize};
    return order;
}

// Here the motion group (3) precedes bass follow (8), the reverse of the chord order. Chord
// density is not listed and gets -1.
const KindList& getNoteTransformOrder()
{
    static const KindList order {Names::master,     Names::voicing,   Names::semitones, motionGroup,
                                 Names::timing,     Names::inversion, Names::octaves,   Names::pitch,
                                 Names::bassFollow, Names::humanize,  Names::velocity};
    return order;
}

const KindList& getDisplayTransformOrder()
{
    // Velocity has no place in this list, so it gets -1.
    static const KindList order {Names::master,       Names::humanize, motionGroup,      Names::timing,
                                 Names::bassFollow,   Names::octaves,  Names::inversion, Names::semitones,
                                 Names::chordDensity, Names::pitch,    Names::voicing};
    return order;
}

const KindList& getDetachedTransformTypes()
{
    static const KindList kinds {Names::master, Names::octaves,  Names::semitones,
                                 Names::timing, Names::velocity, Names::humanize};
    return kinds;
}

const KindList& getMotionTransformTypes()
{
    static const KindList kinds {Names::arpeggio,          Names::strumming,  Names::passage,
                                 Names::performances,      Names::rhythms,    Names::melodic,
                                 Names::strummedSequences, Names::bassFollow, Names::divisi};
    return kinds;
}

const KindList& getBassFollowTransformTypes()
{
    static const KindList kinds {Names::bassFollow, Names::divisi};
    return kinds;
}

std::string_view getOrderKind (const Transform& transform)
{
    const auto kind = transform.getTypeName();

    // Must be tested before the motion list, which also holds bass follow and divisi. With the
    // tests swapped, divisi would become motionGroup and take 8 instead of 7 in the chord order.
    if (contains (getBassFollowTransformTypes(), kind))
        return Names::bassFollow;

    if (contains (getMotionTransformTypes(), kind))
        return motionGroup;

    return kind;
}

int getOrderPosition (const KindList& order, const Transform& transform)
{
    return positionOf (order, getOrderKind (transform));
}

} // namespace TransformOrder

std::function<bool (unsigned int, unsigned int)> compareTransforms (const Project& project,
                                                                    const TransformOrder::KindList& order)
{
    // Both arguments are captured by reference, so the project and the list must outlive the
    // returned function. The static lists above do; a temporary list would not.
    return [&project, &order] (unsigned int a, unsigned int b)
    {
        const auto first = project.getTransform (a).lock();
        const auto second = project.getTransform (b).lock();

        if (first == nullptr || second == nullptr)
            return false;

        const auto firstPosition = TransformOrder::getOrderPosition (order, *first);
        const auto secondPosition = TransformOrder::getOrderPosition (order, *second);
        // Without the checks against 0, an unlisted kind at -1 would sort ahead of master at 0.
        // Two motion kinds, such as arpeggio and strumming, share a position, so neither comes
        // first.
        return firstPosition >= 0 && secondPosition >= 0 && firstPosition < secondPosition;
    };
}

} // namespace Quorel::Core::Sequencer
