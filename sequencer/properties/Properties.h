#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/undo/ActionContext.h"
#include "sequencer/undo/Undoable.h"

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** The string-keyed map of loosely typed values that every model object carries.

    Setting a value is an undoable edit, and observers hear of every change with the old and the
    new value. Only the types of the document's variant survive serialisation; any other type is
    written as std::monostate.

    Stored keys come from files and from other instances, so a typed read of a key that holds
    another type gives the caller's default (or nullptr) instead of throwing, and a typed set over
    such a key replaces the value.

    Setting and reading belong to the message thread, which debug builds assert.
*/
class Properties : public Serializable, public ISubject, public Undoable, private Utilities::NonCopyable
{
public:
    class Observer : public IObserver
    {
    public:
        /** oldValue is empty when the key did not exist before, and for the announcements made
            after loading.
        */
        virtual void onPropertyChanged (const Properties& properties, const std::string& key, const std::any& newValue,
                                        const std::optional<std::any>& oldValue)
        {
            juce::ignoreUnused (properties, key, newValue, oldValue);
        }

        /** The key is gone: undoing its first setting removed it, so readers fall back to their
            defaults. Told only when the undone edit notified.
        */
        virtual void onPropertyRemoved (const Properties& properties, const std::string& key, const std::any& oldValue)
        {
            juce::ignoreUnused (properties, key, oldValue);
        }
    };

    explicit Properties (UndoManager* undoManager);
    ~Properties() override;

    bool contains (const std::string& key) const;

    /** The stored value, or the default when the key is absent or holds another type. */
    template <typename T>
    T get (const std::string& key, T defaultValue) const
    {
        if (const auto* value = getOptional<T> (key))
            return *value;

        return defaultValue;
    }

    /** A pointer to the stored value; nullptr when the key is absent or holds another type. */
    template <typename T>
    const T* getOptional (const std::string& key) const
    {
        const auto* value = getAny (key);
        return value != nullptr ? std::any_cast<T> (value) : nullptr;
    }

    /** The stored value whatever its type; nullptr when the key is absent. The pointer lasts until
        the next key is added or removed.
    */
    const std::any* getAny (const std::string& key) const;

    /** Sets the value unless the key already holds an equal value of the same type, in which
        case nothing is recorded and nobody is told.
    */
    template <typename T>
    void set (const std::string& key, T value, const ActionContext& context)
    {
        if (const auto* current = getOptional<T> (key); current != nullptr && *current == value)
            return;

        setAny (key, std::any (std::move (value)), context);
    }

    /** Always sets, without comparing. */
    void set (const std::string& key, std::any value, const ActionContext& context);

    void set (const std::string& key, const char* value, const ActionContext& context)
    {
        set (key, std::string (value), context);
    }

    /** The byte-vector setter: sets only when the key is absent or the bytes differ. */
    void setIfChanged (const std::string& key, std::vector<unsigned char> bytes, const ActionContext& context);

    /** Records a PropertiesSetAction under "Properties::setAny". */
    void setAny (const std::string& key, std::any value, const ActionContext& context);

    /** Sets every entry of this map on the other one, one action per key; keys that only the
        other map has stay.
    */
    void copyTo (Properties& other, const ActionContext& context) const;

    /** Sets every entry of the other map on this one. */
    void copyFrom (const Properties& other, const ActionContext& context) { other.copyTo (*this, context); }

    /** Takes the key out without recording it; observers hear onPropertyRemoved when the context
        notifies. Undo steps use it to give back a key that was never set.
    */
    void remove (const ActionContext& context, const std::string& key);

    /** All keys in ascending byte order. */
    std::vector<std::string> getSortedKeys() const;

    size_t size() const noexcept { return values.size(); }

    /** Changes whenever a value is set, removed or read from a document, notified or not; never 0. */
    std::uint64_t getRevision() const noexcept { return revision; }

    /** A flat document, one entry per property. */
    SerializedData serialize() const override;

    /** Reads the entries over the current ones without recording or notifying; the link step
        then announces every property once, with an empty old value.
    */
    std::function<void()> deserialize (const SerializedData& data) override;

    /** The document value a property value is written as. */
    static SerializedData::Value toDocumentValue (const std::any& value);

    /** The property value a document value is read as; alternative 0 gives std::monostate. */
    static std::any fromDocumentValue (const SerializedData::Value& value);

private:
    friend class PropertiesSetAction;

    using Entry = std::pair<std::string, std::any>;

    /** The first entry whose key is not below the key. */
    std::vector<Entry>::iterator lowerBound (const std::string& key);
    std::vector<Entry>::const_iterator lowerBound (const std::string& key) const;

    void rawSet (const ActionContext& context, const std::string& key, const std::any& value);
    void rawSet (const ActionContext& context, const std::string& key, std::any&& value);

    // In ascending key order. A model object holds a handful of keys, and thousands of objects are
    // alive at once, so a sorted vector, without a node or a bucket per key.
    std::vector<Entry> values;
    std::uint64_t revision = 1;
};

} // namespace Quorel::Core::Sequencer
