/*
 * Checks, one table row at a time, how a key's 32-bit state word turns into separate flags. Each
 * row gives the owner bits that are set and the complete expected flag set, so a flag that appears
 * unasked fails as well as one that is missing.
 */
#include "state/keys/KeyStateFlags.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace Quorel
{
namespace
{

// Builds a state word from owner numbers, one bit each: {6, 9} gives 64 + 512 = 576. The shifted
// one is unsigned, so 31 is a valid shift too.
std::uint32_t word (std::initializer_list<int> owners)
{
    std::uint32_t bits = 0;
    for (const auto owner : owners)
        bits |= std::uint32_t {1} << owner;
    return bits;
}

TEST (KeyStateFlags, DecodesEachOwnerBit)
{
    struct Row
    {
        const char* name;
        std::uint32_t state;
        KeyStateFlags expected;
    };
    const auto flags = [] (auto set)
    {
        KeyStateFlags f;
        set (f);
        return f;
    };
    // Bit 6 takes precedence: with it set, bits 9, 10 and 11 no longer raise their flags. Bits 1
    // and 2 share one flag, as do 4 and 5.
    const Row rows[] = {
        {"nothing", 0, {}},
        {"scale", word ({0}), flags ([] (auto& f) { f.inScale = true; })},
        {"live engine sounds", word ({1}), flags ([] (auto& f) { f.sounding = true; })},
        {"arrangement sounds", word ({2}), flags ([] (auto& f) { f.sounding = true; })},
        {"keys lock sounds", word ({3}), flags ([] (auto& f) { f.soundingFromKeysLock = true; })},
        {"highlight", word ({4}), flags ([] (auto& f) { f.highlighted = true; })},
        {"second highlight alone", word ({5}), flags ([] (auto& f) { f.highlighted = true; })},
        {"zone selector keys", word ({7, 8}), flags ([] (auto& f) { f.bindZoneKey = f.selectedBindZoneKey = true; })},
        {"silent", word ({9}), flags ([] (auto& f) { f.silentKey = true; })},
        {"silent but bound", word ({6, 9}), flags ([] (auto& f) { f.bound = true; })},
        {"moved and chord tone", word ({10, 11}), flags ([] (auto& f) { f.movedKey = f.chordToneKey = true; })},
        {"moved and chord tone but bound", word ({6, 10, 11}), flags ([] (auto& f) { f.bound = true; })},
        {"edit selections", word ({12, 13}),
         flags ([] (auto& f) { f.noteEditSelection = f.velocityEditSelection = true; })},
        {"bound-key highlight", word ({14}), flags ([] (auto& f) { f.boundKeyHighlight = true; })},
        {"bits above the owners", word ({15, 31}), {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (decodeKeyStateFlags (row.state) == row.expected);
    }
}

} // namespace
} // namespace Quorel
