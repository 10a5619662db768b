/*
 * Carries a clip drag as plain uids, so the description holds no clip pointers. The constructor
 * turns the anchor and the selection into records with the anchor in front. toVar packs them
 * through DragDescriptionTree and fromVar unpacks them by position, so the two must change
 * together.
 */
#include "ui/timeline/DraggedItemInfo.h"

#include "sequencer/model/Arrangement.h"
#include "ui/timeline/DragDescriptionTree.h"

namespace Quorel::UI::Utility
{
namespace Tree = DragDescriptionTree;

DraggedItemInfo::DraggedItemInfo (const std::shared_ptr<Core::Sequencer::Clip>& anchor,
                                  const std::set<std::shared_ptr<Core::Sequencer::Clip>>& selection, float offsetX,
                                  bool external) :
    imageOffsetX (offsetX),
    isExternal (external)
{
    if (anchor == nullptr)
        return;

    auto recordOf = [] (const Core::Sequencer::Clip& clip)
    {
        auto& arrangement = clip.getArrangement();
        return Record {arrangement.getUid(), arrangement.getTrackUidOfClip (clip.getUid()), clip.getUid()};
    };

    items.push_back (recordOf (*anchor));

    for (const auto& clip : selection)
        if (clip != nullptr)
        {
            const auto record = recordOf (*clip);

            // An anchor that is also in the selection is not added twice. Both uids count: clip 5
            // of arrangement 1 and clip 5 of arrangement 2 are different clips.
            if (record.clipUid != items.front().clipUid || record.arrangementUid != items.front().arrangementUid)
                items.push_back (record);
        }
}

juce::var DraggedItemInfo::toVar() const
{
    juce::Array<juce::var> records;

    for (const auto& item : items)
        records.add (juce::Array<juce::var> {Tree::uidToVar (item.arrangementUid), Tree::uidToVar (item.trackUid),
                                             Tree::uidToVar (item.clipUid)});

    // The position is the format: 0 holds the records, 1 the external flag, 2 the image offset.
    return Tree::write (treeType, dataProperty, juce::Array<juce::var> {records, isExternal, (double) imageOffsetX});
}

bool DraggedItemInfo::isDraggedItemInfo (const juce::var& description)
{
    // Only the tree's type is tested, so fromVar can still give an empty result for a description
    // accepted here.
    const auto tree = Tree::read (description);
    return tree.isValid() && tree.hasType (treeType);
}

DraggedItemInfo DraggedItemInfo::fromVar (const juce::var& description)
{
    juce::var data;
    const auto records = Tree::records (description, treeType, dataProperty, &data);

    if (!records.isArray())
        return {};

    DraggedItemInfo info;

    for (const auto& element : *records.getArray())
    {
        // One short record rejects the whole description, so a caller never gets part of a
        // selection.
        if (!element.isArray() || element.size() < 3)
            return {};

        info.items.push_back ({Tree::uidFromVar (Tree::at (element, 0)), Tree::uidFromVar (Tree::at (element, 1)),
                               Tree::uidFromVar (Tree::at (element, 2))});
    }

    // Missing elements come back as void vars, which convert to 0 and false.
    info.imageOffsetX = (float) Tree::at (data, 2);
    info.isExternal = (bool) Tree::at (data, 1);
    return info;
}

} // namespace Quorel::UI::Utility
