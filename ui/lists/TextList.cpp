/*
 * Supplies the rows of a text list and loads the arrow drawing that they copy when they are
 * constructed.
 */
#include "ui/lists/TextList.h"

#include "ui/style/Artwork.h"

namespace Quorel::UI::Components
{

TextList::TextList (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), chevron (Style::Artwork::menuSubMenuArrow())
{
}

TextList::~TextList() = default;

TextListRow* TextList::createRowComponent() { return new TextListRow (*this); }

} // namespace Quorel::UI::Components
