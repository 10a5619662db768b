#include "sequencer/notes/Transform.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/ScopedGlobalChange.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Sequencer
{
namespace
{
// Document keys of a transform.
constexpr auto typeKey = "type";
constexpr auto transformTypeValue = "transform";
constexpr auto uidKey = "uid";
constexpr auto propertiesKey = "properties";
constexpr auto transformTypeKey = "transformType";
} // namespace

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    UidOwner<unsigned int> (uid), Undoable (&undoManager), project (owner), properties (&undoManager)
{
    properties.set<bool> (serializeKey, shouldSerialize, ActionContext::allClear());
    propertiesObserver = std::make_unique<ScopedObserver<Transform, Properties>> (this, &properties);
}

Transform::~Transform() { propertiesObserver.reset(); }

SerializedData Transform::serialize() const
{
    SerializedData data;
    data.set (typeKey, std::string (transformTypeValue));
    data.set (uidKey, getUid());
    data.set (propertiesKey, properties.serialize());
    data.set (transformTypeKey, std::string (getTypeName()));
    return data;
}

std::function<void()> Transform::deserialize (const SerializedData& data)
{
    const auto* document = data.getOptional<SerializedData> (propertiesKey);
    auto link = properties.deserialize (SerializedData::orEmpty (document));

    if (!data.contains (uidKey))
        return [] {};

    setId (data.get<unsigned int> (uidKey, 0u));
    return link;
}

int Transform::getOrder() const { return isGlobal() ? 2147483647 : 1; }

bool Transform::isMotion (const Transform&) const { return false; }

std::optional<double> Transform::getTransformedLength (const std::vector<TransformedNote>& notes) const
{
    const auto resolution = getResolution();

    if (resolution < 0.0 || notes.empty())
        return std::nullopt;

    if (std::any_of (notes.begin(), notes.end(), [] (const auto& note) { return note.length < 0.0; }))
        return std::nullopt;

    auto latestEnd = notes.front().start + notes.front().length;

    for (const auto& note : notes)
        latestEnd = std::max (latestEnd, note.start + note.length);

    if (resolution == 0.0)
        return latestEnd;

    return std::ceil (latestEnd / resolution) * resolution;
}

bool Transform::isGlobal() const { return properties.get<bool> (globalKey, false); }

bool Transform::shouldSerialize() const { return properties.get<bool> (serializeKey, true); }

bool Transform::staysActiveOnDetachedClip (std::string_view typeName)
{
    return typeName == TypeNames::master || typeName == TypeNames::octaves || typeName == TypeNames::semitones
           || typeName == TypeNames::timing || typeName == TypeNames::velocity || typeName == TypeNames::humanize;
}

bool Transform::isBypassed() const
{
    if (properties.get<bool> (detachedClipKey, false) && !staysActiveOnDetachedClip (getTypeName()))
        return true;

    return properties.get<bool> (bypassKey, false);
}

bool Transform::applyIfEnabled (std::vector<TransformedNote>& notes, bool force)
{
    if (isEffective() || force)
        return apply (notes);

    return false;
}

void Transform::initialise()
{
    if (initialised)
        return;

    initialised = true;
    initImpl();
}

void Transform::reset (const ActionContext& ctx)
{
    // Parameters are published by the kinds; what reset restores is theirs to set.
    if (ctx.newTransaction)
    {
        ScopedTransaction scope (*getUndoManager(), "Transform::reset");
        resetParameters();
    }
    else
    {
        UndoManager::ScopedSuspend suspend (getUndoManager());
        resetParameters();
    }
}

void Transform::resetParameters() {}

unsigned int Transform::duplicate (std::optional<bool> serializeCopy, const ActionContext& ctx)
{
    const auto copyUid = project.createTransform (getUid(), ctx);
    auto copy = project.getTransform (copyUid).lock();

    if (copyUid == 0 || copy == nullptr)
        return 0;

    properties.copyTo (copy->properties, ctx);

    if (serializeCopy.has_value())
        copy->properties.set<bool> (serializeKey, *serializeCopy, ActionContext {});

    copy->initialise();
    return copyUid;
}

double Transform::getProjectTempo() const { return project.getTempo(); }

std::pair<int, int> Transform::getProjectTimeSignature() const
{
    return {(int) project.getTimeSignatureNumerator(), (int) project.getTimeSignatureDenominator()};
}

void Transform::notifyNeedsReapply()
{
    notifyObservers<Observer> ([this] (Observer* observer) { observer->onTransformNeedsReapply (*this); });
}

void Transform::onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                                   const std::optional<std::any>& oldValue)
{
    ScopedGlobalChange marker (isGlobal());

    // "bypass" is published by every kind, so its change always needs a new result.
    if (key == bypassKey)
        notifyNeedsReapply();

    notifyObservers<Observer> ([this, &key, &value, &oldValue] (Observer* observer)
                               { observer->onTransformPropertyChanged (*this, key, value, oldValue); });
}

} // namespace Quorel::Core::Sequencer
