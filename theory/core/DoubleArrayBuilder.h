#pragma once

#include "theory/core/DoubleArray.h"
#include "theory/core/WordGraph.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    Lays a WordGraph out as a DoubleArray. States that the graph shares are placed once and linked from every
    parent whose offset can reach them.
*/
class DoubleArrayBuilder
{
public:
    explicit DoubleArrayBuilder (const WordGraph& graph);

    /** Fills target; returns false (target unchanged) when an offset does not fit. numUnusedUnits, when
        given, receives the number of units no transition uses. */
    bool build (DoubleArray& target, std::size_t* numUnusedUnits = nullptr);

private:
    static constexpr std::uint32_t blockSize = 256;
    static constexpr std::uint32_t numUnfixedBlocks = 16;
    static constexpr std::uint32_t offsetLimit = 1u << 29;
    static constexpr std::uint32_t upperMask = ~((1u << 21) - 1);
    static constexpr std::uint32_t lowerMask = 0xff;

    struct Extra
    {
        std::uint32_t prev = 0, next = 0;
        bool isFixed = false, isUsed = false;
    };

    using ExtraBlock = std::array<Extra, blockSize>;

    Extra& extra (std::uint32_t index) noexcept
    {
        return extras[(index / blockSize) % numUnfixedBlocks][index % blockSize];
    }

    std::uint32_t numUnits() const noexcept { return static_cast<std::uint32_t> (units.size()); }
    std::uint32_t numBlocks() const noexcept { return numUnits() / blockSize; }

    bool buildFrom (std::uint32_t graphIndex, std::uint32_t arrayIndex);
    std::uint32_t arrangeChildren (std::uint32_t graphIndex, std::uint32_t arrayIndex);
    std::uint32_t findGoodPosition (std::uint32_t arrayIndex);
    bool isGoodPosition (std::uint32_t arrayIndex, std::uint32_t position);
    void reserveUnit (std::uint32_t index);
    void expand();
    void fixBlock (std::uint32_t block);
    void fixAllBlocks();

    bool setOffset (std::uint32_t index, std::uint32_t offset) noexcept;
    void setLabel (std::uint32_t index, std::uint8_t label) noexcept;
    void setValue (std::uint32_t index, std::int32_t value) noexcept;
    void setHasLeaf (std::uint32_t index) noexcept;

    std::uint32_t findLink (std::uint32_t graphIndex) const noexcept;
    void insertLink (std::uint32_t graphIndex, std::uint32_t position);
    std::size_t linkSlot (std::uint32_t graphIndex) const noexcept;

    const WordGraph& graph;
    std::vector<DoubleArray::Unit> units;
    std::vector<ExtraBlock> extras;
    std::vector<std::uint8_t> labels;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> linkTable;
    std::uint32_t firstFreeUnit = 0;
    std::size_t numUnusedUnits = 0;
};

} // namespace Quorel::Core::MusicTheory
