/*
 * Decides which motion rows hold a preview clip by switching them active or inactive, while the
 * rows themselves call the create and delete functions kept here. Rows go inactive before a
 * refresh and on destruction, and showRowsIn activates those in view.
 */
#include "ui/popups/motion/PreviewList.h"

namespace Quorel::UI::Components::MotionPopUpMenu
{

PreviewList::PreviewList (Plugin::PluginAudioProcessor& processorToUse, CreateClip create, DeleteClip remove) :
    processor (processorToUse), createClip (std::move (create)), deleteClip (std::move (remove))
{
}

// Rows hand their clips back while the functions still exist.
PreviewList::~PreviewList()
{
    forEachRow ([] (PreviewListRow& row, int) { row.setActive (false); });
}

PreviewListRow* PreviewList::createRowComponent() { return new PreviewListRow (*this); }

void PreviewList::beforeRefresh()
{
    forEachRow ([] (PreviewListRow& row, int) { row.setActive (false); });
}

void PreviewList::showRowsIn (const juce::Rectangle<int>& visibleArea)
{
    forEachRow (
        [&] (PreviewListRow& row, int number)
        {
            const auto position = listBox.getRowPosition (number, true);
            // A partly visible row counts as shown. An empty visible area makes each row inactive,
            // so its clip is handed back.
            row.setActive (!visibleArea.isEmpty() && !position.isEmpty() && position.intersects (visibleArea));
        });
}

int PreviewList::getNumActiveRows() const
{
    int count = 0;
    forEachRow ([&] (PreviewListRow& row, int) { count += row.isActive() ? 1 : 0; });
    return count;
}

void PreviewList::forEachRow (const std::function<void (PreviewListRow&, int)>& function) const
{
    forEachRowComponent (function);
}

} // namespace Quorel::UI::Components::MotionPopUpMenu
