#include "ui/lists/TextList.h"

namespace Quorel::UI::Components
{

TextList::TextList (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse) {}

TextList::~TextList() = default;

TextListRow* TextList::createRowComponent() { return new TextListRow (*this); }

} // namespace Quorel::UI::Components
