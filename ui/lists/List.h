#pragma once

#include "ui/lists/ListRow.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Quorel::UI::Components
{

/** A scrolling list of entries filtered by a search text and a predicate, one row component per
    entry. The search text takes effect 100 ms after its last change. Message thread. */
template <typename Row>
class List : public ViewportWithScrollbar, public juce::ListBoxModel, public juce::Timer
{
public:
    using Entry = typename Row::EntryType;
    using Callback = std::function<void (std::optional<Entry>)>;

    static constexpr int rowHeight = 44;
    static constexpr int searchDelayMs = 100;

    List() : ViewportWithScrollbar (true, false)
    {
        setInterceptsMouseClicks (false, true);
        listBox.setModel (this);
        listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        listBox.setRowHeight (rowHeight);
        setViewedComponent (&listBox, false);

        setColour (ListColourIds::separator, juce::Colours::black.withAlpha (0.15f));
        setColour (ListColourIds::edgeLines, juce::Colour (0x00000000));
        setColour (ListColourIds::selectedBackground, juce::Colour (0xff5eadb2));
        setColour (ListColourIds::hoveredBackground, juce::Colour (0xff5eadb2).withAlpha (0.75f));
        setColour (ListColourIds::background, juce::Colour (0x00000000));
        setColour (ListColourIds::highlightedText, juce::Colours::black.withAlpha (0.9f));
        setColour (ListColourIds::text, juce::Colours::white.withAlpha (0.75f));
        setColour (ListColourIds::dimmedText, juce::Colours::white.withAlpha (0.2f));
    }

    ~List() override
    {
        stopTimer();
        listBox.setModel (nullptr);
    }

    /** Replaces every entry, clears the selection and refreshes at once. */
    void setEntries (std::vector<Entry> entries)
    {
        allEntries.clear();
        shownEntries.clear();
        listBox.deselectAllRows();
        lastClickedRow = -1;
        allEntries = std::move (entries);
        refresh();
    }

    /** Refreshes searchDelayMs after the last call. */
    void setSearchText (const juce::String& text)
    {
        searchText = text.toStdString();
        startTimer (searchDelayMs);
    }

    /** Takes effect at the next refresh. */
    void setFilter (std::function<bool (const Entry&)> predicate) { filter = std::move (predicate); }

    /** The entries that pass the search text (in the label, ignoring case) and the filter, in order. */
    std::vector<Entry> filterEntries() const
    {
        std::vector<Entry> result;
        const juce::String text (searchText);

        for (const auto& entry : allEntries)
            if ((text.isEmpty() || entry.label.containsIgnoreCase (text)) && (!filter || filter (entry)))
                result.push_back (entry);

        return result;
    }

    void refresh()
    {
        beforeRefresh();
        shownEntries = filterEntries();
        listBox.updateContent();

        const auto position = getViewPosition();
        visibilityChanged();
        resized();
        setViewPosition (position);
    }

    /** Selects the row (-1 none), telling onSelectionChanged only when notify is set, and scrolls
        it into view. */
    void selectRow (int row, bool notify)
    {
        {
            const juce::ScopedValueSetter<bool> quiet (suppressSelectionCallback, !notify || suppressSelectionCallback);

            if (row < 0)
                listBox.deselectAllRows();
            else
                listBox.selectRow (row, true, true);
        }

        const int top = getViewPositionY(), height = getViewHeight();

        if (row < 0)
            setViewPosition (getViewPositionX(), 0);
        else if (row * rowHeight < top)
            setViewPosition (getViewPositionX(), row * rowHeight);
        else if ((row + 1) * rowHeight > top + height)
            setViewPosition (getViewPositionX(), juce::jmax (0, rowHeight * (row + 1) - height));
    }

    const std::vector<Entry>& getShownEntries() const noexcept { return shownEntries; }
    const std::vector<Entry>& getAllEntries() const noexcept { return allEntries; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    /** The row component of a shown row, or null. */
    Row* getRowComponent (int row) const { return dynamic_cast<Row*> (listBox.getComponentForRowNumber (row)); }

    Callback onSelectionChanged, onSelectedRowClicked, onRowClicked;

    //==============================================================================
    int getNumRows() override { return (int) shownEntries.size(); }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override
    {
        if (row < 0 || row >= (int) shownEntries.size())
        {
            delete existing;
            return nullptr;
        }

        auto* rowComponent = dynamic_cast<Row*> (existing);

        if (rowComponent == nullptr)
        {
            delete existing;
            rowComponent = createRowComponent();
        }

        rowComponent->setEntry (shownEntries[(size_t) row]);
        rowComponent->setSelected (isRowSelected);
        rowComponent->repaint();
        return rowComponent;
    }

    void listBoxItemClicked (int row, const juce::MouseEvent&) override
    {
        if (onSelectedRowClicked && row == lastClickedRow)
            onSelectedRowClicked (entryAt (row));

        if (onRowClicked)
            onRowClicked (entryAt (row));

        lastClickedRow = listBox.getSelectedRow();
    }

    void selectedRowsChanged (int) override
    {
        if (!suppressSelectionCallback && onSelectionChanged)
            onSelectionChanged (entryAt (listBox.getSelectedRow()));
    }

    //==============================================================================
    void resized() override
    {
        listBox.setSize (getWidth(), juce::jmax (0, rowHeight * getNumRows()));
        ViewportWithScrollbar::resized();
    }

    void visibilityChanged() override { visibleAreaChanged (isVisible() ? getViewArea() : juce::Rectangle<int>()); }

    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        ViewportWithScrollbar::visibleAreaChanged (area);
        showRowsIn (area);
    }

    void timerCallback() override
    {
        stopTimer();
        refresh();
    }

    // Rows take no clicks, so their hover look follows the events the list sees of its children.
    void mouseEnter (const juce::MouseEvent& e) override
    {
        ViewportWithScrollbar::mouseEnter (e);
        updateHover (e);
    }

    void mouseMove (const juce::MouseEvent& e) override { updateHover (e); }

    void mouseExit (const juce::MouseEvent& e) override
    {
        ViewportWithScrollbar::mouseExit (e);
        updateHover (e);
    }

protected:
    /** Makes a new row component of this list. */
    virtual Row* createRowComponent() = 0;

    /** Called first by every refresh. */
    virtual void beforeRefresh() {}

    /** Tells each row component whether it lies in the visible area; nothing by default. */
    virtual void showRowsIn (const juce::Rectangle<int>&) {}

    std::optional<Entry> entryAt (int row) const
    {
        if (row < 0 || row >= (int) shownEntries.size())
            return std::nullopt;

        return shownEntries[(size_t) row];
    }

    /** Calls the function for every existing row component with its row number. */
    template <typename Function>
    void forEachRowComponent (Function&& function) const
    {
        for (int row = 0; row < (int) shownEntries.size(); ++row)
            if (auto* component = getRowComponent (row))
                function (*component, row);
    }

    juce::ListBox listBox;

private:
    void updateHover (const juce::MouseEvent& e)
    {
        const bool insideList = getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());

        forEachRowComponent (
            [&] (Row& row, int) {
                row.updateHover (insideList
                                 && row.getLocalBounds().contains (e.getEventRelativeTo (&row).getPosition()));
            });
    }

    std::vector<Entry> allEntries;
    std::vector<Entry> shownEntries;
    std::string searchText;
    std::function<bool (const Entry&)> filter;
    int lastClickedRow = -1;
    bool suppressSelectionCallback = false;

    JUCE_DECLARE_NON_COPYABLE (List)
};

} // namespace Quorel::UI::Components
