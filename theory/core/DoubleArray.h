#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    A read-only dictionary from byte strings to values >= 0, laid out so that each step along a key is one
    XOR and one comparison. Built by DoubleArrayBuilder; unit 0 is the root. Safe to read from any thread
    once built, as nothing changes it afterwards.
*/
class DoubleArray
{
public:
    using Unit = std::uint32_t;

    static constexpr std::uint32_t root() noexcept { return 0; }

    /** Moves index to its child under label; false (index unchanged) when there is no such transition. */
    bool follow (std::uint8_t label, std::uint32_t& index) const noexcept
    {
        const auto next = index ^ offset (units[index]) ^ label;

        if (next >= units.size() || (units[next] & (isValueBit | 0xffu)) != label)
            return false;

        index = next;
        return true;
    }

    /** True when a key ends at index. */
    bool hasValue (std::uint32_t index) const noexcept { return (units[index] & hasLeafBit) != 0; }

    /** The value of the key ending at index (only meaningful when hasValue). */
    std::int32_t value (std::uint32_t index) const noexcept
    {
        return static_cast<std::int32_t> (units[index ^ offset (units[index])] & ~isValueBit);
    }

    /** The value stored for exactly this key, if any. */
    std::optional<std::int32_t> find (std::string_view key) const noexcept
    {
        if (units.empty())
            return std::nullopt;

        auto index = root();
        for (const auto character : key)
            if (!follow (static_cast<std::uint8_t> (character), index))
                return std::nullopt;

        if (!hasValue (index))
            return std::nullopt;

        return value (index);
    }

    std::size_t size() const noexcept { return units.size(); }
    bool empty() const noexcept { return units.empty(); }
    const std::vector<Unit>& getUnits() const noexcept { return units; }

    /** Offset of a unit: the offset field, shifted left by 8 when its extension flag is set. */
    static constexpr std::uint32_t offset (Unit unit) noexcept { return (unit >> 10) << ((unit & extensionBit) >> 6); }

    static constexpr Unit isValueBit = 1u << 31;
    static constexpr Unit hasLeafBit = 1u << 8;
    static constexpr Unit extensionBit = 1u << 9;

private:
    friend class DoubleArrayBuilder;

    std::vector<Unit> units;
};

} // namespace Quorel::Core::MusicTheory
