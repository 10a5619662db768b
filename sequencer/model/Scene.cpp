/*
 * Turns a scene into a keyed document and back; uid, name, start and length make the round trip,
 * while the arrangement pointer stays as it was.
 */
#include "sequencer/model/Scene.h"

#include "sequencer/model/ModelKeys.h"

namespace Quorel::Core::Sequencer
{

SerializedData Scene::serialize() const
{
    SerializedData data;
    data.set (ModelKeys::uid, uid);
    data.set (ModelKeys::sceneName, name.toStdString());
    data.set (ModelKeys::sceneStartTime, start);
    data.set (ModelKeys::sceneEndTime, length);
    return data;
}

void Scene::deserialize (const SerializedData& data)
{
    uid = data.get<unsigned int> (ModelKeys::uid, 0u);
    const auto text = data.get<std::string> (ModelKeys::sceneName);
    // The explicit byte count spares any need for a terminator.
    name = juce::String::fromUTF8 (text.data(), (int) text.size());
    start = data.get<double> (ModelKeys::sceneStartTime, 0.0);
    length = data.get<double> (ModelKeys::sceneEndTime, 0.0);
}

} // namespace Quorel::Core::Sequencer
