/*
 * Supplies the default text and number conversions of a parameter record and keeps its uuid
 * lookups tied to the right record. The constructor installs the conversions as function objects,
 * two of which point back to the record to search its uuidChoices. Every copy, move and assignment
 * therefore transfers the fields first and then calls bindUuidConversions.
 */
#include "sequencer/properties/ParamData.h"

namespace Quorel::Core::Parameters
{
namespace
{

// The uuid conversions hold a pointer to their record; ParamData re-points them after every copy
// or move, so that each record converts with its own uuidChoices.
struct TextToBigValueLookup
{
    const ParamData* owner = nullptr;

    BigValue operator() (const juce::String& text) const
    {
        // Searches in insertion order, so the first of two items with equal text wins. Text that
        // matches none gives an all-zero id.
        for (const auto& [key, itemText] : owner->uuidChoices)
            if (itemText == text)
                return key;

        return {};
    }
};

struct BigValueToTextLookup
{
    const ParamData* owner = nullptr;

    juce::String operator() (const BigValue& value) const
    {
        const auto found = owner->uuidChoices.find (value);
        return found != owner->uuidChoices.end() ? found->second : juce::String();
    }
};

} // namespace

// 64-bit FNV-1a: each byte is mixed in by exclusive or before the multiplication, whose overflow
// wraps as unsigned arithmetic does.
size_t BigValueHash::operator() (const BigValue& value) const noexcept
{
    uint64_t hash = 14695981039346656037ull;
    for (auto byte : value)
    {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return static_cast<size_t> (hash);
}

ParamData::ParamData()
{
    // One decimal place, then the label with no space between: 2.54 with the label dB gives 2.5dB.
    valueToText = [] (float value, int, const ParamData& record) { return juce::String (value, 1) + record.label; };
    textToValue = [] (const juce::String& text) { return text.getFloatValue(); };
    boolToText = [] (bool value, int) { return juce::String (value ? "On" : "Off"); };
    // The match is exact and case-sensitive; other text means false.
    textToBool = [] (const juce::String& text) { return text == "On" || text == "Y"; };

    intToText = [] (int value, int, const ParamData& record)
    {
        // With three choices, 1 gives the second text, -1 an empty string and 3 the text 3.
        if (record.type == Type::Choice && value < record.choices.size())
            return value >= 0 ? record.choices[value] : juce::String();

        return juce::String (value);
    };

    // An Int record reads the number typed by the user, like a Choice without a matching text.
    textToInt = [] (const juce::String& text, const ParamData& record)
    {
        if (record.type == Type::Choice)
        {
            const auto index = record.choices.indexOf (text);
            // The typed number is not checked against the number of choices.
            return index >= 0 ? index : text.getIntValue();
        }

        return record.type == Type::Int ? text.getIntValue() : 0;
    };

    textToBigValue = TextToBigValueLookup {this};
    bigValueToText = BigValueToTextLookup {this};

    bigValueToInt = [] (const BigValue& value)
    {
        // The lowest byte comes first, matching intToBigValue: 258 is stored as 2, 1, 0, 0 and
        // read back as 2 + 256. The other twelve bytes are ignored.
        const auto bits = static_cast<uint32_t> (value[0]) | (static_cast<uint32_t> (value[1]) << 8)
                          | (static_cast<uint32_t> (value[2]) << 16) | (static_cast<uint32_t> (value[3]) << 24);
        return static_cast<int> (bits);
    };

    intToBigValue = [] (int value)
    {
        const auto bits = static_cast<uint32_t> (value);
        BigValue result {};
        for (size_t i = 0; i < 4; ++i)
            result[i] = static_cast<unsigned char> ((bits >> (8 * i)) & 0xff);
        return result;
    };

    // Placeholders that ignore their argument. anyToValue, valueToAny and onChange stay empty
    // here, and calling an empty std::function throws, so test them before use.
    anyToBigValue = [] (const std::any&) { return BigValue {}; };
    bigValueToAny = [] (const BigValue&) { return std::any(); };
}

ParamData::ParamData (const ParamData& other) : ParamDataFields (other) { bindUuidConversions(); }

ParamData::ParamData (ParamData&& other) : ParamDataFields (std::move (other)) { bindUuidConversions(); }

ParamData& ParamData::operator= (const ParamData& other)
{
    ParamDataFields::operator= (other);
    bindUuidConversions();
    return *this;
}

ParamData& ParamData::operator= (ParamData&& other)
{
    ParamDataFields::operator= (std::move (other));
    bindUuidConversions();
    return *this;
}

// target returns null when a conversion was replaced by another callable, which is then left as it
// is. Without this step a copied lookup would still read the source record, even after that record
// is gone.
void ParamData::bindUuidConversions() noexcept
{
    if (auto* lookup = textToBigValue.target<TextToBigValueLookup>())
        lookup->owner = this;

    if (auto* lookup = bigValueToText.target<BigValueToTextLookup>())
        lookup->owner = this;
}

} // namespace Quorel::Core::Parameters
