#include "sequencer/properties/Properties.h"

#include "sequencer/properties/PropertiesSetAction.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <optional>

namespace Quorel::Core::Sequencer
{
namespace
{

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

bool Properties::contains (const std::string& key) const { return values.find (key) != values.end(); }

void Properties::set (const std::string& key, std::any value, const ActionContext& context)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setAny (key, std::move (value), context);
}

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

    std::sort (keys.begin(), keys.end());
    return keys;
}

SerializedData Properties::serialize() const
{
    // In ascending key order, as getSortedKeys gives them, without copying the keys.
    std::vector<const std::pair<const std::string, std::any>*> sorted;
    sorted.reserve (values.size());

    for (const auto& entry : values)
        sorted.push_back (&entry);

    std::sort (sorted.begin(), sorted.end(), [] (const auto* a, const auto* b) { return a->first < b->first; });

    SerializedData document;
    document.reserveCapacity (sorted.size());

    for (const auto* entry : sorted)
        document.set (entry->first, toDocumentValue (entry->second));

    return document;
}

std::function<void()> Properties::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto& [key, value] : data)
        values.insert_or_assign (key, fromDocumentValue (value));

    ++revision;

    return [this]
    {
        // A copy, since an observer may change the map while being told.
        const std::vector<std::pair<std::string, std::any>> current (values.begin(), values.end());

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
    rawSet (context, key, std::any (value));
}

void Properties::rawSet (const ActionContext& context, const std::string& key, std::any&& value)
{
    auto it = values.find (key);
    std::optional<std::any> previous;

    if (it != values.end())
    {
        if (context.notify)
            previous = std::move (it->second);

        it->second = std::move (value);
    }
    else
    {
        it = values.emplace (key, std::move (value)).first;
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

void Properties::remove (const ActionContext& context, const std::string& key)
{
    auto it = values.find (key);

    if (it == values.end())
        return;

    // Observers get copies, as they do of a change.
    const std::string removedKey (key);
    const std::any removed (std::move (it->second));
    values.erase (it);
    ++revision;

    if (context.notify)
        notifyObservers<Observer> ([&] (Observer* o) { o->onPropertyRemoved (*this, removedKey, removed); });
}

} // namespace Quorel::Core::Sequencer
