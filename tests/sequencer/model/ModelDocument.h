#pragma once

#include "sequencer/document/SerializedData.h"
#include "sequencer/model/Project.h"

#include <algorithm>
#include <set>
#include <vector>

namespace Quorel::Core::Sequencer::ModelTesting
{

/** The project's document without its master transforms.

    A master transform is made whenever a clip is placed on a track and dropped when it is taken
    off, so an undone and redone placement carries one with a new uid. Which clips have one follows
    from the tracks' placements, which the document keeps; everything else is compared as written.
*/
inline SerializedData documentOf (const Project& project)
{
    auto document = project.serialize();
    std::set<unsigned int> masterUids;

    if (auto* transforms = document.getOptional<std::vector<SerializedData>> ("transforms"))
    {
        for (const auto& transform : *transforms)
            if (transform.get<std::string> ("transformType") == "masterTransform")
                masterUids.insert (transform.get<unsigned int> ("uid"));

        transforms->erase (
            std::remove_if (transforms->begin(), transforms->end(),
                            [] (const auto& transform)
                            { return transform.template get<std::string> ("transformType") == "masterTransform"; }),
            transforms->end());
    }

    if (auto* arrangements = document.getOptional<std::vector<SerializedData>> ("arrangements"))
        for (auto& arrangement : *arrangements)
            if (auto* clips = arrangement.getOptional<std::vector<SerializedData>> ("clips"))
                for (auto& clip : *clips)
                    if (auto* content = clip.getOptional<SerializedData> ("clipContent"))
                        if (auto* attached = content->getOptional<std::vector<unsigned int>> ("attachedTransforms"))
                            attached->erase (std::remove_if (attached->begin(), attached->end(),
                                                             [&] (auto uid) { return masterUids.count (uid) > 0; }),
                                             attached->end());

    return document;
}

} // namespace Quorel::Core::Sequencer::ModelTesting
