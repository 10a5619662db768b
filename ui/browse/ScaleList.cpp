#include "ui/browse/ScaleList.h"

#include "ui/browse/ScaleListRow.h"

namespace Quorel::UI::Components
{
namespace
{
juce::String upperCaseMoods (const juce::StringArray& styles)
{
    return styles.joinIntoString (juce::String (" ") + juce::String::charToString (0x00B7) + " ").toUpperCase();
}

/** lowerQuery is in lower case, as the row's search texts are. */
bool startsWithQuery (const ScaleListRowData& row, const std::string& lowerQuery)
{
    const auto& texts = *row.search;
    return texts.name.starts_with (lowerQuery)
           || (row.scale != nullptr
               && (texts.flatName.starts_with (lowerQuery) || texts.sharpName.starts_with (lowerQuery)));
}
} // namespace

ScaleList::ScaleList (Plugin::PluginAudioProcessor& owner) :
    ViewportWithScrollbar (true, false, {}), processor (owner), listBox ({}, nullptr)
{
    setViewedComponent (&listBox, false);
    listBox.setModel (this);
    listBox.setMouseMoveSelectsRows (false);
    listBox.setRowHeight (rowHeight);
    // This viewport scrolls the list box, which is as tall as its rows. A scroll bar of its own would
    // come and go while a new row count and the height that follows it differ, and every row would be
    // laid out anew each time.
    listBox.getViewport()->setScrollBarsShown (false, false);
    setInterceptsMouseClicks (false, true);
    setThumbHandlesEnabled (false);
}

ScaleList::~ScaleList()
{
    stopTimer();
    listBox.setModel (nullptr);
}

ScaleListRowData ScaleList::makeRow (const std::shared_ptr<Core::MusicTheory::Scale>& scale, const juce::String& name,
                                     unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                                     const juce::String& mode, const juce::StringArray& styles)
{
    return {scale,
            name,
            juce::String (a) + "/" + juce::String (b),
            juce::String (c) + "/" + juce::String (d),
            mode.toUpperCase(),
            upperCaseMoods (styles),
            {}};
}

void ScaleList::addRow (const std::shared_ptr<Core::MusicTheory::Scale>& scale, const juce::String& name,
                        unsigned int a, unsigned int b, unsigned int c, unsigned int d, const juce::String& mode,
                        const juce::StringArray& styles)
{
    allRows.push_back (makeRow (scale, name, a, b, c, d, mode, styles));
}

void ScaleList::setRows (std::vector<ScaleListRowData> rows)
{
    allRows = std::move (rows);
    refreshList();
}

void ScaleList::clearRows()
{
    allRows.clear();
    shownRows.clear();
    listBox.deselectAllRows();
}

void ScaleList::setSearchText (const std::string& text)
{
    searchText = text;
    stopTimer();
    startTimer (searchDelayMs);
}

void ScaleList::timerCallback()
{
    stopTimer();
    refreshList();
}

void ScaleList::refreshList()
{
    applySearch();
    listBox.updateContent();
    layOutListBox();
}

void ScaleList::resized() { layOutListBox(); }

void ScaleList::layOutListBox()
{
    // The list box shows every row at once; laid out before the list has a width, it would make
    // all the rows only to lay them out again once it has one.
    if (getWidth() == 0)
        return;

    listBox.setBounds (getLocalBounds().withHeight (juce::jmax (0, rowHeight * (int) shownRows.size())));
    ViewportWithScrollbar::resized();
}

void ScaleList::applySearch()
{
    if (searchText.empty())
    {
        shownRows = allRows;
    }
    else
    {
        const auto query = ScaleListRow::prepareQuery (juce::String (searchText));
        const auto& lowerQuery = query.text;
        shownRows.clear();
        std::vector<const ScaleListRowData*> rest;
        for (auto& row : allRows)
        {
            // Made at the first search rather than for every row when the list is filled.
            if (row.search == nullptr)
                row.search = ScaleListRow::makeSearchTexts (row);
            if (startsWithQuery (row, lowerQuery))
                shownRows.push_back (row);
            else
                rest.push_back (&row);
        }

        for (const auto* row : rest)
            if (ScaleListRow::matchesSearch (*row, query))
                shownRows.push_back (*row);
    }

    if (selectedScale == nullptr)
        return;

    // The list box accepts a selection only within the row count it was last told.
    listBox.updateContent();

    bool found = false;
    for (size_t i = 0; i < shownRows.size(); ++i)
    {
        if (shownRows[i].scale != nullptr && shownRows[i].scale->getScaleId() == selectedScale->getScaleId())
        {
            selectRowSilently ((int) i, false);
            found = true;
        }
    }
    if (!found)
        listBox.deselectAllRows();
}

int ScaleList::getNumRows() { return (int) shownRows.size(); }

void ScaleList::paintListBoxItem (int, juce::Graphics& g, int, int, bool) { g.fillAll (juce::Colour (0xFF1F1F1F)); }

juce::Component* ScaleList::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    if (!juce::isPositiveAndBelow (row, (int) shownRows.size()))
    {
        delete existing;
        return nullptr;
    }

    auto* component = dynamic_cast<ScaleListRow*> (existing);
    if (component == nullptr)
    {
        delete existing;
        component = new ScaleListRow (processor);
        component->onPreviewClicked = [component] { component->createPreviewTrack(); };
    }
    component->setSelected (selected);

    // The list box asks for every row at each update and each change of the selection; a row that
    // shows what it showed keeps its preview, its tooltip and its picture.
    const auto& data = shownRows[(size_t) row];
    if (existing == component && component->getRowData().showsSameAs (data))
        return component;

    // A reused component never keeps the preview of the row it showed before.
    if (component->getPreviewTrackUid() != 0)
        component->deletePreviewTrack();

    component->setRowData (data);
    component->setScaleNotesTooltip();
    component->repaint();
    return component;
}

void ScaleList::selectedRowsChanged (int lastRowSelected)
{
    if (juce::isPositiveAndBelow (lastRowSelected, (int) shownRows.size()))
        selectedScale = shownRows[(size_t) lastRowSelected].scale;

    if (notify && onRowSelected)
        onRowSelected (lastRowSelected);
}

std::shared_ptr<Core::MusicTheory::Scale> ScaleList::getScaleForRow (int row) const
{
    return juce::isPositiveAndBelow (row, (int) shownRows.size()) ? shownRows[(size_t) row].scale : nullptr;
}

void ScaleList::selectRowSilently (int row, bool shouldNotify)
{
    const auto previous = notify;
    notify = shouldNotify;
    if (row < 0)
    {
        // An explicit "no row" also forgets the sticky selection.
        selectedScale = nullptr;
        listBox.deselectAllRows();
    }
    else
    {
        listBox.selectRow (row, false, true);
    }
    notify = previous;
}

} // namespace Quorel::UI::Components
