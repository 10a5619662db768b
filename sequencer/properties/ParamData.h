#pragma once

#include <juce_core/juce_core.h>

#include <tsl/ordered_map.h>

#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace Quorel::Core::Parameters
{

/** A 16-byte value: a uuid, or an int carried in the first four bytes. */
using BigValue = std::array<unsigned char, 16>;

struct BigValueHash
{
    size_t operator() (const BigValue& value) const noexcept;
};

/** Items identified by 16-byte ids; iteration follows insertion order. */
using UuidChoices = tsl::ordered_map<BigValue, juce::String, BigValueHash>;

/** A float that can be written on one thread and read on others, and still be copied as a value. */
class RelaxedAtomicFloat
{
public:
    RelaxedAtomicFloat (float initial = 0.0f) noexcept : value (initial) {}
    RelaxedAtomicFloat (const RelaxedAtomicFloat& other) noexcept : value (other.load()) {}
    RelaxedAtomicFloat& operator= (const RelaxedAtomicFloat& other) noexcept { return operator= (other.load()); }

    RelaxedAtomicFloat& operator= (float newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    float load() const noexcept { return value.load (std::memory_order_relaxed); }
    operator float() const noexcept { return load(); }

private:
    std::atomic<float> value;
};

struct ParamData;

namespace Detail
{

/** The fields of a parameter record; ParamData adds the copy rules. */
struct ParamDataFields
{
    /** Which host parameter class a record becomes. */
    enum class Type : int32_t
    {
        Bool = 0,
        Int = 1,
        Float = 2,
        Choice = 3,
        /** A choice among items keyed by 16-byte ids (uuidChoices); never published to the host. */
        UuidChoice = 4
    };

    using ValueToText = std::function<juce::String (float value, int maximumLength, const ParamData& record)>;
    using TextToValue = std::function<float (const juce::String& text)>;
    using BoolToText = std::function<juce::String (bool value, int maximumLength)>;
    using TextToBool = std::function<bool (const juce::String& text)>;
    using IntToText = std::function<juce::String (int value, int maximumLength, const ParamData& record)>;
    using TextToInt = std::function<int (const juce::String& text, const ParamData& record)>;
    using TextToBigValue = std::function<BigValue (const juce::String& text)>;
    using BigValueToText = std::function<juce::String (const BigValue& value)>;
    using BigValueToInt = std::function<int (const BigValue& value)>;
    using IntToBigValue = std::function<BigValue (int value)>;
    using ChangeCallback = std::function<void (float value)>;
    using AnyToValue = std::function<float (const std::any& value)>;
    using ValueToAny = std::function<std::any (float value)>;
    using AnyToBigValue = std::function<BigValue (const std::any& value)>;
    using BigValueToAny = std::function<std::any (const BigValue& value)>;

    Type type = Type::Float;
    juce::String name;
    juce::String id;
    /** Unit appended by the default valueToText; stripped when the manager registers the record. */
    juce::String label;
    juce::StringArray choices;
    UuidChoices uuidChoices;
    juce::NormalisableRange<float> range;
    float defaultValue = 0.0f;
    BigValue defaultBigValue {};
    bool isHostParameter = true;
    /** Cleared when the record stands for several targets whose values differ. */
    bool hasSingleValue = true;

    ValueToText valueToText;
    TextToValue textToValue;
    BoolToText boolToText;
    TextToBool textToBool;
    IntToText intToText;
    TextToInt textToInt;
    TextToBigValue textToBigValue;
    BigValueToText bigValueToText;
    BigValueToInt bigValueToInt;
    IntToBigValue intToBigValue;

    bool isMeta = false;
    bool isAutomatable = true;
    int32_t versionHint = 1;
    /** A juce::AudioProcessorParameter::Category value. */
    int32_t category = 0;

    /** Runs on the audio thread, at most once per block, after the value changed. */
    ChangeCallback onChange;

    AnyToValue anyToValue;
    ValueToAny valueToAny;
    AnyToBigValue anyToBigValue;
    BigValueToAny bigValueToAny;

    /** The last real value seen on the audio thread. */
    RelaxedAtomicFloat currentValue;
    BigValue currentBigValue {};
};

} // namespace Detail

/** Describes one parameter: identity, kind, range, defaults, text conversions and change callback.

    Records are plain values. The default uuid conversions look up the uuidChoices of the record
    that holds them, so a copy converts with its own table.
*/
struct ParamData : Detail::ParamDataFields
{
    ParamData();
    ParamData (const ParamData& other);
    ParamData (ParamData&& other);
    ParamData& operator= (const ParamData& other);
    ParamData& operator= (ParamData&& other);
    ~ParamData() = default;

private:
    void bindUuidConversions() noexcept;
};

} // namespace Quorel::Core::Parameters
