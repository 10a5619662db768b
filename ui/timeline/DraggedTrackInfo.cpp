/*
 * Converts a list of dragged tracks to and from a binary drag description. toVar writes the
 * records at position 0 and the vertical image offset at 1, and fromVar reads them by the same
 * positions, so the two must change together.
 */
#include "ui/timeline/DraggedTrackInfo.h"

#include "ui/timeline/DragDescriptionTree.h"

namespace Quorel::UI::Utility
{
namespace Tree = DragDescriptionTree;

juce::var DraggedTrackInfo::toVar() const
{
    juce::Array<juce::var> records;

    for (const auto& item : items)
        records.add (juce::Array<juce::var> {Tree::uidToVar (item.arrangementUid), Tree::uidToVar (item.trackUid)});

    return Tree::write (treeType, dataProperty, juce::Array<juce::var> {records, (double) imageOffsetY});
}

bool DraggedTrackInfo::isDraggedTrackInfo (const juce::var& description)
{
    const auto tree = Tree::read (description);
    return tree.isValid() && tree.hasType (treeType);
}

DraggedTrackInfo DraggedTrackInfo::fromVar (const juce::var& description)
{
    juce::var data;
    const auto records = Tree::records (description, treeType, dataProperty, &data);

    if (!records.isArray())
        return {};

    DraggedTrackInfo info;

    for (const auto& element : *records.getArray())
    {
        // One short record drops the whole list, including the records already read; elements past
        // the second are ignored.
        if (!element.isArray() || element.size() < 2)
            return {};

        info.items.push_back ({Tree::uidFromVar (Tree::at (element, 0)), Tree::uidFromVar (Tree::at (element, 1))});
    }

    info.imageOffsetY = (float) Tree::at (data, 1);
    return info;
}

} // namespace Quorel::UI::Utility
