#pragma once

#include <cstdint>

namespace Quorel
{

/** What the keyboard painter shows of one key. */
struct KeyStateFlags
{
    bool highlighted = false;
    bool sounding = false;
    bool soundingFromKeysLock = false;
    bool inScale = false;
    bool bound = false;
    bool bindZoneKey = false;
    bool selectedBindZoneKey = false;

    /** The keys-lock marks give way to a bound key. */
    bool silentKey = false;
    bool movedKey = false;
    bool chordToneKey = false;

    bool noteEditSelection = false;
    bool velocityEditSelection = false;
    bool boundKeyHighlight = false;

    bool operator== (const KeyStateFlags&) const = default;
};

/** The display flags of a key's state word, bit n being owner n of the keyboard state. */
KeyStateFlags decodeKeyStateFlags (std::uint32_t keyState) noexcept;

} // namespace Quorel
