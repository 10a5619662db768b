/*
 * Gives property names, document fields and type words one shared spelling. Project writes and
 * reads its documents through the same constants, so changing a string's text makes values stored
 * under the old one unreachable. Some texts differ from the name of their constant.
 */
#pragma once

/** Property and document keys of clips, tracks, arrangements, scenes and the project. */
namespace Quorel::Core::Sequencer::ModelKeys
{

// Property keys.
inline constexpr const char* name = "name";
inline constexpr const char* clipMute = "clipMute";
inline constexpr const char* isMaster = "isMaster";
inline constexpr const char* detached = "detached";
inline constexpr const char* isChord = "isChord";
inline constexpr const char* identifier = "identifier";
inline constexpr const char* serialize = "serialize";
inline constexpr const char* applyMotionGlobalTransform = "applyMotionGlobalTransform";
inline constexpr const char* nextSceneNumber = "nextSceneNumber";
inline constexpr const char* boundScene = "boundScene";
// Holds two UUIDs as one text, root note first and scale type second: 32 hex digits, a comma and
// 32 more, 65 characters in all.
inline constexpr const char* scaleId = "scaleId";
inline constexpr const char* global = "global";
// Read as a juce::Uuid when Project makes a new transform from an existing one.
inline constexpr const char* pattern = "pattern";

// Document keys.
inline constexpr const char* type = "type";
inline constexpr const char* uid = "uid";
inline constexpr const char* properties = "properties";
inline constexpr const char* clipContentType = "clipContentType";
inline constexpr const char* clipContent = "clipContent";
inline constexpr const char* defaultTransformFactory = "defaultTransformFactory";
// Has the same text as transforms below, so the two cannot stand side by side in one document.
inline constexpr const char* factoryTransforms = "transforms";
inline constexpr const char* attachedClips = "attachedClips";
inline constexpr const char* clipMetaData = "clipMetaData";
inline constexpr const char* timeInterval = "timeInterval";
inline constexpr const char* contentOffset = "contentOffset";
inline constexpr const char* clips = "clips";
inline constexpr const char* tracks = "tracks";
inline constexpr const char* scenes = "scenes";
inline constexpr const char* sceneName = "sceneName";
inline constexpr const char* sceneStartTime = "sceneStartTime";
inline constexpr const char* sceneEndTime = "sceneEndTime";
inline constexpr const char* transforms = "transforms";
// Read before the transform exists, since it decides which kind is made.
inline constexpr const char* transformType = "transformType";
inline constexpr const char* arrangements = "arrangements";
inline constexpr const char* extractedVoicing = "extractedVoicing";

// Values of "type" and "clipContentType".
inline constexpr const char* clipType = "clip";
inline constexpr const char* trackType = "track";
inline constexpr const char* arrangementType = "arrangement";
inline constexpr const char* projectType = "project";
inline constexpr const char* noteSequenceContent = "noteSequence";

} // namespace Quorel::Core::Sequencer::ModelKeys
