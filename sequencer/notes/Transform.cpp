/*
 * Runs the settings of one step in a note chain: the property map is the single store, and
 * published records describe which keys also appear as parameters. A control's edit enters through
 * its attachment, is written to the property by writeParameterValue, and comes back through
 * onPropertyChanged, which updates the attachment under a guard and then tells the observers. Undo
 * and other direct property changes take the second half of that path. Attachments are built only
 * when getParameters is called, and until then the properties alone carry the state. Notes pass
 * through applyIfEnabled, which consults a cached bypass state.
 */
#include "sequencer/notes/Transform.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/ScopedGlobalChange.h"
#include "sequencer/notes/TransformParameter.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The tolerance grows with the values: near 1000 a difference of about 0.0001 still counts as
// equal, near 1 only about 0.0000001. A NaN compares unequal to everything, itself included.
bool approximatelyEqual (float a, float b)
{
    const auto difference = std::abs (a - b);
    return difference < std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** Recorded and announced: the announcement brings the parameter back on undo, and the feedback
    guard keeps it from writing the property again.
*/
constexpr ActionContext parameterEditContext() noexcept { return {}; }

/** An attachment's initial update reports the value the property already gives. */
bool isInitialUpdate (const Parameters::IAttachment& attachment)
{
    const auto* dynamic = dynamic_cast<const Parameters::DynamicAttachment*> (&attachment);
    return dynamic != nullptr && dynamic->isSendingInitialUpdate();
}

// One record is built on the first call and shared by every transform, so it must stay free of
// per-object state.
const Transform::ParameterRecord& bypassRecord()
{
    static const Transform::ParameterRecord record = std::make_shared<const Parameters::ParamData> (
        TransformParameter::makeBool (Transform::bypassKey, "Bypass", false));
    return record;
}
} // namespace

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    UidOwner<unsigned int> (uid), Undoable (&undoManager), project (owner), properties (&undoManager)
{
    properties.set<bool> (serializeKey, shouldSerialize, ActionContext::allClear());
    // Added before a derived constructor runs, so bypass is at index 0 and a kind's own parameters
    // follow from index 1.
    addParameter (bypassRecord());
}

// The registrations hold raw pointers to the attachments; as the later member of Attachments they
// are destroyed first, while the attachments and this observer still exist.
Transform::~Transform() { attachments.reset(); }

void Transform::addParameter (ParameterRecord record) { parameterRecords.push_back (std::move (record)); }

void Transform::addParameter (const Parameters::ParamData& record)
{
    addParameter (std::make_shared<const Parameters::ParamData> (record));
}

const std::vector<std::shared_ptr<Parameters::DynamicAttachment>>& Transform::getParameters()
{
    if (attachments == nullptr)
        attachments = std::make_unique<Attachments>();

    auto& [parameters, registrations] = *attachments;
    // Starts at the number already made, so a later call only fills the gap: with 3 records and 2
    // attachments it builds index 2. Existing attachments keep their identity, and both lists stay
    // aligned by index.
    for (auto i = parameters.size(); i < parameterRecords.size(); ++i)
    {
        auto attachment = std::make_shared<Parameters::DynamicAttachment> (getUndoManager(), *parameterRecords[i]);
        // Set before the observer is registered, so showing the stored value is not taken for an
        // edit.
        attachment->setValue (shownValue (*parameterRecords[i]), false, false);
        registrations.push_back (std::make_unique<AttachmentObserver> (this, attachment.get()));
        parameters.push_back (std::move (attachment));
    }

    return parameters;
}

Parameters::AttachmentValue Transform::shownValue (const Parameters::ParamData& record) const
{
    const auto* value = properties.getAny (record.id.toStdString());

    // A UuidChoice travels as a BigValue and the other types as a float; without a property or a
    // converter the record's default is shown.
    if (record.type == Parameters::ParamData::Type::UuidChoice)
        return value != nullptr && record.anyToBigValue ? record.anyToBigValue (*value) : record.defaultBigValue;

    return value != nullptr && record.anyToValue ? record.anyToValue (*value) : record.defaultValue;
}

SerializedData Transform::serialize() const
{
    SerializedData data;
    // The same for every kind; the concrete kind is named by the transformType key below.
    data.set (typeKey, std::string (transformTypeValue));
    data.set (uidKey, getUid());
    data.set (propertiesKey, properties.serialize());
    data.set (transformTypeKey, std::string (getTypeName()));
    return data;
}

std::function<void()> Transform::deserialize (const SerializedData& data)
{
    // A published property read with another type than its record's keeps its former value, or
    // takes the record's default when it had none of that type.
    std::vector<std::any> former (parameterRecords.size());

    // Must be copied before the load, which may replace the values.
    for (size_t i = 0; i < parameterRecords.size(); ++i)
        if (const auto* value = properties.getAny (parameterRecords[i]->id.toStdString()))
            former[i] = *value;

    const auto* document = data.getOptional<SerializedData> (propertiesKey);
    auto link = properties.deserialize (SerializedData::orEmpty (document));

    for (size_t i = 0; i < parameterRecords.size(); ++i)
    {
        const auto& record = *parameterRecords[i];
        const auto key = record.id.toStdString();
        const auto* value = properties.getAny (key);

        // An absent key is left absent, since readers already fall back to the default.
        if (value == nullptr || holdsRecordType (record, *value))
            continue;

        if (former[i].has_value() && holdsRecordType (record, former[i]))
            properties.set (key, former[i], ActionContext::allClear());
        else if (record.type == Parameters::ParamData::Type::UuidChoice && record.bigValueToAny)
            properties.set (key, record.bigValueToAny (record.defaultBigValue), ActionContext::allClear());
        else if (record.type != Parameters::ParamData::Type::UuidChoice && record.valueToAny)
            properties.set (key, record.valueToAny (record.defaultValue), ActionContext::allClear());
    }

    // Without a uid the object keeps its present id, while the properties read above stay loaded.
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

    // Ends are measured from tick 0, not from the earliest note. Seeding with the first note keeps
    // the result right even when all ends lie below zero.
    auto latestEnd = notes.front().start + notes.front().length;

    for (const auto& note : notes)
        latestEnd = std::max (latestEnd, note.start + note.length);

    // Zero means no rounding, and returning here also avoids the division by zero below.
    if (resolution == 0.0)
        return latestEnd;

    // With a resolution of 240, an end at 500 gives ceil(2.08) = 3 steps, so 720; an end at 480
    // stays 480.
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
    // Read again only after the properties changed: it is asked for every run of every chain.
    if (bypassRevision != properties.getRevision())
    {
        // On a detached clip an arpeggio is bypassed whatever its bypass key says, while for a
        // velocity transform that key alone decides.
        bypassed = (properties.get<bool> (detachedClipKey, false) && !staysActiveOnDetachedClip (getTypeName()))
                   || properties.get<bool> (bypassKey, false);
        bypassRevision = properties.getRevision();
    }

    return bypassed;
}

bool Transform::applyIfEnabled (std::vector<TransformedNote>& notes, bool force)
{
    // Force overrides both the bypass state and a kind's own isActive.
    if (isEffective() || force)
        return apply (notes);

    return false;
}

void Transform::initialise()
{
    if (initialised)
        return;

    // Set before the call, so an initImpl that leads back here returns at once instead of running
    // twice.
    initialised = true;
    initImpl();
}

// writeParameterValue uses its own edit context rather than ctx, so the choice between one undo
// step and suspended undo has to be made here, around all the writes.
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

void Transform::resetParameters()
{
    // Walks a copy of the pointers, because each write notifies observers and an added record
    // would invalidate iterators into the member list.
    for (const auto& record : std::vector (parameterRecords))
    {
        if (record->type == Parameters::ParamData::Type::UuidChoice)
            writeParameterValue (*record, record->defaultBigValue);
        else
            writeParameterValue (*record, record->defaultValue);
    }
}

// The expected type is found by converting the record's default and comparing the resulting
// std::any types. A record without that converter accepts any value.
bool Transform::holdsRecordType (const Parameters::ParamData& record, const std::any& value)
{
    if (record.type == Parameters::ParamData::Type::UuidChoice)
        return !record.bigValueToAny || record.bigValueToAny (record.defaultBigValue).type() == value.type();

    return !record.valueToAny || record.valueToAny (record.defaultValue).type() == value.type();
}

void Transform::onAttachmentParameterChanged (Parameters::IAttachment& attachment, float value, bool)
{
    if (attachmentFeedbackGuard || isInitialUpdate (attachment))
        return;

    writeParameterValue (attachment.getParamData(), value);
}

void Transform::onAttachmentParameterBigValueChanged (Parameters::IAttachment& attachment,
                                                      const Parameters::BigValue& value)
{
    if (attachmentFeedbackGuard || isInitialUpdate (attachment))
        return;

    writeParameterValue (attachment.getParamData(), value);
}

// Compares in float form, so a property holding the integer 3 is not rewritten for 3.0. A key that
// was never set is written even when the value is the default, so a reset stores defaults
// explicitly. The marker lives until return and thus covers the notifications sent during the
// write.
void Transform::writeParameterValue (const Parameters::ParamData& record, float value)
{
    const ScopedGlobalChange marker (isGlobal());

    if (!record.valueToAny)
        return;

    const auto key = record.id.toStdString();

    if (const auto* current = properties.getAny (key); current != nullptr && record.anyToValue != nullptr)
        if (approximatelyEqual (record.anyToValue (*current), value))
            return;

    // Runs before the property changes, so the callback still finds the old value there.
    if (record.onChange)
        record.onChange (value);

    properties.set (key, record.valueToAny (value), parameterEditContext());
}

// Unlike the float version this neither compares with the current value nor calls onChange; each
// call sets the property.
void Transform::writeParameterValue (const Parameters::ParamData& record, const Parameters::BigValue& value)
{
    const ScopedGlobalChange marker (isGlobal());

    if (!record.bigValueToAny)
        return;

    properties.set (record.id.toStdString(), record.bigValueToAny (value), parameterEditContext());
}

unsigned int Transform::duplicate (std::optional<bool> serializeCopy, const ActionContext& ctx)
{
    // The creation and every copied setting undo as one step.
    std::optional<ScopedTransaction> scope;

    if (ctx.newTransaction)
        scope.emplace (getUndoManager(), "Transform::duplicate");

    const auto copyUid = project.createTransform (getUid(), ctx);
    auto copy = project.getTransform (copyUid).lock();

    if (copyUid == 0 || copy == nullptr)
        return 0;

    properties.copyTo (copy->properties, ctx);

    // Comes after copyTo, which could otherwise overwrite it; without an override the flag is left
    // as the copy step gave it.
    if (serializeCopy.has_value())
        copy->properties.set<bool> (serializeKey, *serializeCopy, ActionContext {});

    // Last, so that an initImpl run from here finds the copied settings.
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
    const ScopedGlobalChange marker (isGlobal());

    // By index: the list never changes once the kind is built, and a copy would cost every load.
    for (size_t i = 0; i < parameterRecords.size(); ++i)
    {
        const auto& record = *parameterRecords[i];
        const bool isChoice = record.type == Parameters::ParamData::Type::UuidChoice;

        // A record whose converter is missing is passed over: no parameter update and no reapply,
        // though the property notification below is still sent.
        if (record.id != juce::StringRef (key.c_str()) || (isChoice ? !record.anyToBigValue : !record.anyToValue))
            continue;

        if (isChoice)
            showOnParameter (i, record.anyToBigValue (value));
        else
            showOnParameter (i, record.anyToValue (value));

        notifyNeedsReapply();
        break;
    }

    notifyObservers<Observer> ([this, &key, &value, &oldValue] (Observer* observer)
                               { observer->onTransformPropertyChanged (*this, key, value, oldValue); });
}

// Needs no converter to match a record, since the default comes from the record itself. The
// converter only supplies the value reported to observers, which stays empty for an unpublished
// key.
void Transform::onPropertyRemoved (const Properties&, const std::string& key, const std::any& removed)
{
    const ScopedGlobalChange marker (isGlobal());
    std::any defaultValue;

    for (size_t i = 0; i < parameterRecords.size(); ++i)
    {
        const auto& record = *parameterRecords[i];

        if (record.id != juce::StringRef (key.c_str()))
            continue;

        if (record.type == Parameters::ParamData::Type::UuidChoice)
        {
            if (record.bigValueToAny)
                defaultValue = record.bigValueToAny (record.defaultBigValue);

            showOnParameter (i, record.defaultBigValue);
        }
        else
        {
            if (record.valueToAny)
                defaultValue = record.valueToAny (record.defaultValue);

            showOnParameter (i, record.defaultValue);
        }

        notifyNeedsReapply();
        break;
    }

    const std::optional<std::any> oldValue (removed);
    notifyObservers<Observer> ([this, &key, &defaultValue, &oldValue] (Observer* observer)
                               { observer->onTransformPropertyChanged (*this, key, defaultValue, oldValue); });
}

void Transform::showOnParameter (size_t index, const Parameters::AttachmentValue& value)
{
    // Nothing to update before the attachment exists: getParameters reads the property when it
    // makes one.
    if (attachments == nullptr || index >= attachments->parameters.size())
        return;

    // Held: an observer told of the value may ask for the parameters, which can grow the list.
    const auto parameter = attachments->parameters[index];
    // The setValue below can call back into onAttachmentParameterChanged, which returns early
    // while the guard is set. Restoring the former value, not false, keeps an outer call guarded
    // after a nested one ends.
    const auto formerGuard = std::exchange (attachmentFeedbackGuard, true);
    parameter->setValue (value, true, true);
    attachmentFeedbackGuard = formerGuard;
}

} // namespace Quorel::Core::Sequencer
