/*
 * Stores named values of any type in a vector sorted by key and tells observers of changes.
 * Recorded edits go from setAny to the undo history as a PropertiesSetAction, while unrecorded
 * ones go straight to rawSet, which stores the value, raises the revision and notifies. serialize
 * and deserialize convert between the stored values and a document. Lookups are binary searches,
 * so each insertion has to keep the keys sorted and unique.
 */
#include "sequencer/properties/Properties.h"

#include "sequencer/properties/PropertiesSetAction.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <optional>

namespace Quorel::Core::Sequencer
{
namespace
{

// any_cast matches the exact type only: a stored float is not found when T is double.
template <typename T>
bool convertIfHolding (const std::any& value, SerializedData::Value& result)
{
    if (const auto* typed = std::any_cast<T> (&value))
    {
        result = *typed;
        return true;
    }

    return false;
}

// Tries the document's alternatives in order and stops at the first match. I + 1 skips alternative
// 0, which a default-constructed result already holds and which remains when no type fits.
template <size_t... I>
SerializedData::Value convertToDocument (const std::any& value, std::index_sequence<I...>)
{
    SerializedData::Value result;
    (convertIfHolding<std::variant_alternative_t<I + 1, SerializedData::Value>> (value, result) || ...);
    return result;
}

} // namespace

Properties::Properties (UndoManager* undoManager) : Undoable (undoManager) {}

Properties::~Properties() = default;

// Gives the first entry whose key is not less than the one sought. That is either the entry itself
// or the place to insert it, so callers must still compare the key.
std::vector<Properties::Entry>::iterator Properties::lowerBound (const std::string& key)
{
    return std::lower_bound (values.begin(), values.end(), key,
                             [] (const Entry& entry, const std::string& k) { return entry.first < k; });
}

std::vector<Properties::Entry>::const_iterator Properties::lowerBound (const std::string& key) const
{
    return std::lower_bound (values.begin(), values.end(), key,
                             [] (const Entry& entry, const std::string& k) { return entry.first < k; });
}

// The pointer leads into the vector, so an insertion or removal can leave it dangling.
const std::any* Properties::getAny (const std::string& key) const
{
    const auto it = lowerBound (key);
    return it != values.end() && it->first == key ? &it->second : nullptr;
}

bool Properties::contains (const std::string& key) const { return getAny (key) != nullptr; }

void Properties::set (const std::string& key, std::any value, const ActionContext& context)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setAny (key, std::move (value), context);
}

// Equal bytes leave no trace: no undo step, no new revision and no notification.
void Properties::setIfChanged (const std::string& key, std::vector<unsigned char> bytes, const ActionContext& context)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto* current = getOptional<std::vector<unsigned char>> (key); current != nullptr && *current == bytes)
        return;

    setAny (key, std::any (std::move (bytes)), context);
}

void Properties::setAny (const std::string& key, std::any value, const ActionContext& context)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // An edit that is not recorded is applied at once, as the history would apply it.
    if (!context.undoable)
    {
        rawSet (context, key, std::move (value));
        return;
    }

    // Made once: every model object sets a few properties as it is built.
    static const juce::String actionName ("Properties::setAny");
    performAction (std::make_unique<PropertiesSetAction> (context, *this, key, std::move (value)), actionName);
}

// Keys that exist only in the other map stay there. With an undoable context every key becomes an
// action of its own.
void Properties::copyTo (Properties& other, const ActionContext& context) const
{
    // Copied first, so copying a map onto itself walks a stable list.
    const auto entries = values;

    for (const auto& [key, value] : entries)
        other.setAny (key, value, context);
}

std::vector<std::string> Properties::getSortedKeys() const
{
    std::vector<std::string> keys;
    keys.reserve (values.size());

    for (const auto& entry : values)
        keys.push_back (entry.first);

    return keys;
}

SerializedData Properties::serialize() const
{
    SerializedData document;
    document.reserveCapacity (values.size());

    for (const auto& [key, value] : values)
        document.set (key, toDocumentValue (value));

    return document;
}

// Merges the document into the map: keys it does not mention keep their values, and nothing is
// recorded for undo. Observers hear nothing until the caller runs the returned function, which
// captures this and so must not outlive the map.
std::function<void()> Properties::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Room for the new keys at once, and none spare: a restored session holds thousands of maps.
    size_t added = 0;
    for (const auto& entry : data)
        added += getAny (entry.first) == nullptr ? 1 : 0;
    values.reserve (values.size() + added);

    for (const auto& [key, value] : data)
    {
        // Searched anew for each key, because an insertion shifts the entries. With keys a and c
        // stored and b and c in the data, b goes in between and c is replaced.
        auto it = lowerBound (key);

        if (it != values.end() && it->first == key)
            it->second = fromDocumentValue (value);
        else
            values.emplace (it, key, fromDocumentValue (value));
    }

    values.shrink_to_fit();
    // Raised once for the whole document, however many keys it holds.
    ++revision;

    // Reads the map when it is run, so it reports every key present then, including those the
    // document did not contain, and gives no previous value for any of them.
    return [this]
    {
        // A copy, since an observer may change the map while being told.
        const std::vector<Entry> current (values);

        for (const auto& entry : current)
            notifyObservers<Observer> ([&] (Observer* o)
                                       { o->onPropertyChanged (*this, entry.first, entry.second, std::nullopt); });
    };
}

SerializedData::Value Properties::toDocumentValue (const std::any& value)
{
    constexpr auto numTyped = std::variant_size_v<SerializedData::Value> - 1;
    return convertToDocument (value, std::make_index_sequence<numTyped> {});
}

std::any Properties::fromDocumentValue (const SerializedData::Value& value)
{
    return std::visit ([] (const auto& payload) { return std::any (payload); }, value);
}

void Properties::rawSet (const ActionContext& context, const std::string& key, const std::any& value)
{
    // The temporary selects the rvalue overload; passing value itself would call this function
    // again without end. The copy also protects a value that refers to an entry of this map.
    rawSet (context, key, std::any (value));
}

void Properties::rawSet (const ActionContext& context, const std::string& key, std::any&& value)
{
    auto it = lowerBound (key);
    std::optional<std::any> previous;

    if (it != values.end() && it->first == key)
    {
        // The old value is saved only when someone will be told. An empty previous tells observers
        // that the key is new.
        if (context.notify)
            previous = std::move (it->second);

        it->second = std::move (value);
    }
    else
    {
        // Insertion may move the whole vector, so the iterator is taken from the result for the
        // read below.
        it = values.emplace (it, key, std::move (value));
    }

    ++revision;

    // Observers get copies: one of them may set or remove this very key while being told.
    if (context.notify)
    {
        const std::string notifiedKey (key);
        const std::any stored (it->second);
        notifyObservers<Observer> ([&] (Observer* o) { o->onPropertyChanged (*this, notifiedKey, stored, previous); });
    }
}

// Acts at once whatever context.undoable says. An absent key changes neither the map nor the
// revision.
void Properties::remove (const ActionContext& context, const std::string& key)
{
    const auto it = lowerBound (key);

    if (it == values.end() || it->first != key)
        return;

    // Observers get copies, as they do of a change.
    const std::string removedKey (key);
    const std::any removed (std::move (it->second));
    // Erased before the observers are told, so one that looks the key up no longer finds it.
    values.erase (it);
    ++revision;

    if (context.notify)
        notifyObservers<Observer> ([&] (Observer* o) { o->onPropertyRemoved (*this, removedKey, removed); });
}

} // namespace Quorel::Core::Sequencer
