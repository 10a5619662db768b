#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Project;
class Transform;

/** The kind order of a transform chain.

    A kind is named by its type name. The motion kinds count as one kind, named motionGroup, and
    divisi counts as bass follow.
*/
namespace TransformOrder
{
using KindList = std::vector<std::string_view>;

constexpr std::string_view motionGroup = "motion";

const KindList& getChordTransformOrder();
const KindList& getNoteTransformOrder();
const KindList& getDisplayTransformOrder();

/** The kinds that stay active on a detached clip. */
const KindList& getDetachedTransformTypes();

/** The pattern kinds, bass follow and divisi among them. */
const KindList& getMotionTransformTypes();
const KindList& getBassFollowTransformTypes();

/** The name the order lists know the transform's kind by. */
std::string_view getOrderKind (const Transform& transform);

/** The place of the transform's order kind in the list, or -1 when the list does not hold it. */
int getOrderPosition (const KindList& order, const Transform& transform);

} // namespace TransformOrder

/** True when both uids name transforms of the project, both kinds are in the list and a's kind comes
    first. A kind the list does not name compares false with everything, so sort with a stable sort.
*/
std::function<bool (unsigned int, unsigned int)> compareTransforms (const Project& project,
                                                                    const TransformOrder::KindList& order);

} // namespace Quorel::Core::Sequencer
