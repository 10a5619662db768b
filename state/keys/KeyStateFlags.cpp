/*
 * Unpacks a key's state word into display flags, merging two bits each for highlight and sound and
 * hiding the keys-lock marks on bound keys.
 */
#include "state/keys/KeyStateFlags.h"

namespace Quorel
{

KeyStateFlags decodeKeyStateFlags (std::uint32_t keyState) noexcept
{
    const auto has = [keyState] (int owner) { return (keyState & (std::uint32_t {1} << owner)) != 0; };
    const bool bound = has (6);

    KeyStateFlags flags;
    flags.highlighted = has (4) || has (5);
    flags.sounding = has (1) || has (2);
    flags.soundingFromKeysLock = has (3);
    flags.inScale = has (0);
    flags.bound = bound;
    flags.bindZoneKey = has (7);
    flags.selectedBindZoneKey = has (8);
    // Word 0x240 has bits 6 and 9, so the key shows as bound and not silent; 0x200 alone shows it
    // as silent.
    flags.silentKey = has (9) && !bound;
    flags.movedKey = has (10) && !bound;
    flags.chordToneKey = has (11) && !bound;
    flags.noteEditSelection = has (12);
    flags.velocityEditSelection = has (13);
    flags.boundKeyHighlight = has (14);
    return flags;
}

} // namespace Quorel
