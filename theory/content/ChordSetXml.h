#pragma once

#include "theory/content/ChordSet.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::Core::Data
{
/** Element and attribute names of chord-set files, and the versions this build reads and writes. */
namespace ChordSetXmlNames
{
inline const juce::String chordSet {"CHORDSET"};
inline const juce::String chord {"CHORD"};
inline const juce::String note {"NOTE"};
inline const juce::String midi {"MIDI"};
inline const juce::String version {"version"};
inline const juce::String uuid {"uuid"};
inline const juce::String name {"name"};
inline const juce::String voicings {"VOICINGS"};
inline const juce::String intervals {"INTERVALS"};
inline const juce::String writtenVersion {"2"};
inline const juce::String fileExtension {".xml"};
} // namespace ChordSetXmlNames

/** True when the text is a dashed version-4 UUID (hex digits in either case). */
bool isUuidV4 (const juce::String& text);

/** True for "2" and "3", the versions of the current form. */
bool isCurrentChordSetVersion (const juce::String& version);

/** The strict check applied before a file is imported or copied: a "CHORDSET" root of version 2 or 3 with a
    uuid, at least one chord, every chord with at least one note, and every note's "MIDI" a plain decimal
    0..127 ("060", "+60" and "60.0" fail). */
bool isValidChordSetXml (const juce::XmlElement* root);

/** Reads a file with SafeXmlReader; a file that is refused is logged with the reason and gives nothing. */
std::unique_ptr<juce::XmlElement> readChordSetXmlFile (const juce::File& file);

/** Reads a file and applies isValidChordSetXml; unreadable or foreign files give false. */
bool isChordSetXml (const juce::File& file);

/** The current form of a set (version 2); chords without notes in MIDI range are left out, and the name is
    written only when it differs from the file's own name. Nothing for an empty pointer. */
std::unique_ptr<juce::XmlElement> createChordSetXml (const ConstChordSetPtr& set);

/** True when a legacy root holds at least one "INTERVALS" element under a "VOICINGS" child. */
bool hasLegacyChordContent (const juce::XmlElement& legacyRoot);

/** The current form of a legacy interval file, with a fresh identity; the legacy name is not copied. */
std::unique_ptr<juce::XmlElement> convertLegacyChordSetXml (const juce::XmlElement& legacyRoot);

/** The identity of a uuid text with its dashes removed; null when the text is not 32 hex digits. */
juce::Uuid readChordSetUuid (const juce::String& text);

/** The dashed lower-case form written into files. */
juce::String formatChordSetUuid (const juce::Uuid& uuid);

} // namespace Quorel::Core::Data
