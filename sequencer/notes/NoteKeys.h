/*
 * Spells each key of a timed note's document once, so code that writes and code that reads can
 * share it.
 */
#pragma once

/** Document keys of timed notes. */
namespace Quorel::Core::Sequencer::NoteKeys
{

inline constexpr const char* uid = "uid";
inline constexpr const char* noteKey = "noteKey";
inline constexpr const char* noteVelocity = "noteVelocity";
inline constexpr const char* timeStart = "timeStart";
inline constexpr const char* timeLength = "timeLength";

} // namespace Quorel::Core::Sequencer::NoteKeys
