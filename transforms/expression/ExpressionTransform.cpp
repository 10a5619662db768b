/*
 * Prepares what a transform needs to play an expression set over one chord. The uuid in the
 * pattern property ties it together: the constructor stores it, initialisation adds the parameters
 * for it, and rendering uses it to look the set up in the project's library. renderPattern checks
 * the group of notes and passes it with the set, the chord and the speed factor to renderEvents,
 * which does the real work.
 */
#include "transforms/expression/ExpressionTransform.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/patterns/ExpressionSets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorel::Core::Sequencer::Expression
{
namespace
{
constexpr double barTicks = 3840.0;
constexpr double quarterTicks = 960.0;

juce::Uuid bigValueToUuid (const Parameters::BigValue& value) { return juce::Uuid (value.data()); }
} // namespace

ExpressionTransform::ExpressionTransform (unsigned int uid, Project& owner, UndoManager& undoManager,
                                          bool shouldSerialize, const juce::Uuid& pattern) :
    MotionTransform (uid, owner, undoManager, shouldSerialize)
{
    // With the null uuid nothing is written, and unless the property is filled some other way
    // initImpl then adds no parameters.
    if (!pattern.isNull())
        getProperties().set<juce::Uuid> (patternKey, pattern, ActionContext::allClear());
}

double ExpressionTransform::getResolutionFactor (int index)
{
    switch (index)
    {
        case 0:
            return 0.5;
        case 1:
            return 0.75;
        case 3:
            return 1.5;
        case 4:
            return 2.0;
        default:
            return 1.0;
    }
}

int ExpressionTransform::getExpressionTypeIndex (const SetPointer& set)
{
    if (set == nullptr)
        return noExpressionType;

    const auto index = Data::getExpressionCategories().indexOf (set->category);
    return index < 0 ? noExpressionType : index;
}

int ExpressionTransform::blendVelocity (double eventVelocity, double referenceVelocity)
{
    // Velocities 100 and 60 give 80. With 20 and 10 the mean of 0.118 is raised to 0.3, which
    // gives 38; two full velocities are held at 0.9, which gives 114.
    const auto event = std::clamp (eventVelocity / 127.0, 0.0, 1.0);
    const auto reference = std::clamp (referenceVelocity / 127.0, 0.0, 1.0);
    const auto mean = std::clamp ((event + reference) * 0.5, 0.3, 0.9);
    return std::clamp ((int) std::round (mean * 127.0), 0, 127);
}

double ExpressionTransform::toSequencerTicks (double setTicks, const Data::ExpressionSet& set, double factor)
{
    // A set with 480 ticks per quarter turns 480 ticks into 960 at factor 1 and into 480 at factor
    // 2. Both divisors must be above zero, which MelodicTransform checks before it calls.
    return setTicks * (quarterTicks / factor) / set.ticksPerQuarter;
}

Parameters::BigValue ExpressionTransform::uuidToBigValue (const juce::Uuid& uuid)
{
    Parameters::BigValue value {};
    // The size comes from the target, so BigValue must not be larger than the 16 bytes of a uuid.
    std::memcpy (value.data(), uuid.getRawData(), value.size());
    return value;
}

const juce::StringArray& ExpressionTransform::getResolutionNames()
{
    static const juce::StringArray names {"x0.5", "x0.75", "x1", "x1.5", "x2"};
    return names;
}

Parameters::ParamData ExpressionTransform::makePatternChoice (const juce::String& id, const juce::String& name,
                                                              const std::vector<SetPointer>& sets)
{
    Parameters::ParamData record;
    record.type = Parameters::ParamData::Type::UuidChoice;
    record.id = id;
    record.name = name;
    record.isHostParameter = false;
    // The null uuid stands for no pattern, the same value getPattern returns when the property is
    // absent.
    record.defaultBigValue = uuidToBigValue (juce::Uuid::null());

    record.uuidChoices.reserve (sets.size());
    for (const auto& set : sets)
        if (set != nullptr)
            record.uuidChoices.insert ({uuidToBigValue (set->uuid), set->name});

    record.anyToBigValue = [] (const std::any& value)
    {
        // The pointer form of any_cast yields null instead of throwing, so a value of another type
        // turns into the null uuid.
        const auto* uuid = std::any_cast<juce::Uuid> (&value);
        return uuidToBigValue (uuid != nullptr ? *uuid : juce::Uuid::null());
    };
    record.bigValueToAny = [] (const Parameters::BigValue& value) { return std::any (bigValueToUuid (value)); };
    return record;
}

juce::Uuid ExpressionTransform::getPattern() const
{
    return getProperties().get<juce::Uuid> (patternKey, juce::Uuid::null());
}

ExpressionTransform::SetPointer ExpressionTransform::findExpressionSet() const
{
    return getProject().getExpressionSets().getExpressionSet (getPattern());
}

void ExpressionTransform::setExpressionType (int index)
{
    getProperties().set<int> (expressionTypeKey, index, ActionContext::allClear());
}

void ExpressionTransform::initImpl()
{
    if (const auto pattern = getPattern(); !pattern.isNull())
        initWithUuid (pattern);
}

void ExpressionTransform::initWithUuid (const juce::Uuid& pattern)
{
    const auto& library = getProject().getExpressionSets();

    // When the library does not know the pattern, the stored type stays as it was and the
    // parameters are still added.
    if (const auto set = library.getExpressionSet (pattern))
        setExpressionType (getExpressionTypeIndex (set));

    // The choice lists the project's sets, so each object has a record of its own.
    addParameter (makePatternChoice (patternKey, "ExpressionSet", library.getAllExpressions()));

    // The labels are the same for all objects, so one record is built on first use and shared,
    // unlike the pattern choice above.
    static const auto resolution = TransformParameter::shared (
        TransformParameter::makeChoice (resolutionKey, "Resolution", getResolutionNames(), defaultResolution));
    addParameter (resolution);
}

double ExpressionTransform::getResolution() const
{
    const auto factor = getResolutionFactor (getProperties().get<int> (resolutionKey, defaultResolution));
    // Index 0 gives 7680 ticks and index 4 gives 1920.
    return factor > 0.0 ? barTicks / factor : 0.0;
}

std::string ExpressionTransform::getPatternName() const
{
    const auto set = findExpressionSet();
    return set != nullptr ? set->name.toStdString() : "ERROR";
}

std::string ExpressionTransform::getMotionName() const
{
    const auto set = findExpressionSet();
    return set != nullptr ? set->category.toStdString() : "ERROR";
}

bool ExpressionTransform::renderPattern (std::vector<TransformedNote>& notes)
{
    if (getPattern().isNull())
        return false;

    const auto set = findExpressionSet();

    if (set == nullptr || notes.empty())
        return false;

    // The chord may be empty here: a group in which no note has a live chord passes the loop
    // below, so renderEvents has to accept a null chord.
    const auto chord = notes.front().chord.lock();

    // One note of another chord rejects the whole group before anything is changed.
    for (const auto& note : notes)
        if (note.chord.lock() != chord)
            return false;

    const auto factor = getResolutionFactor (getProperties().get<int> (resolutionKey, defaultResolution));
    return renderEvents (notes, set, chord, factor);
}

} // namespace Quorel::Core::Sequencer::Expression
