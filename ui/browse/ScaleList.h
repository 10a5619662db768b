#pragma once

#include "theory/scales/AnalyseResult.h"
#include "ui/browse/ScaleListRowData.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The scrolling list of scales that match the analysis, with a debounced search (prefix matches
    first, then fuzzy ones) and a selection that survives rebuilds and searches. New rows are shown by
    the row components already there: only a row whose content changed is refreshed. Message thread. */
class ScaleList : public ViewportWithScrollbar, public juce::ListBoxModel, public juce::Timer
{
public:
    explicit ScaleList (Plugin::PluginAudioProcessor& processor);
    ~ScaleList() override;

    /** Appends a row without refreshing: a of b recorded notes and c of d recorded chords fit the scale. */
    void addRow (const std::shared_ptr<Core::MusicTheory::Scale>& scale, const juce::String& name, unsigned int a,
                 unsigned int b, unsigned int c, unsigned int d, const juce::String& mode,
                 const juce::StringArray& styles);
    void clearRows();

    /** A row as addRow makes it. */
    static ScaleListRowData makeRow (const std::shared_ptr<Core::MusicTheory::Scale>& scale, const juce::String& name,
                                     unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                                     const juce::String& mode, const juce::StringArray& styles);

    /** Replaces every row and refreshes the list, keeping the selected scale's row selected (silently)
        when it is among them. */
    void setRows (std::vector<ScaleListRowData> rows);

    /** Filters after a 100 ms pause; every call restarts the wait. */
    void setSearchText (const std::string& text);
    const std::string& getSearchText() const noexcept { return searchText; }

    /** Reapplies the search and lays out the shown rows. */
    void refreshList();

    std::shared_ptr<Core::MusicTheory::Scale> getScaleForRow (int row) const;
    const std::vector<ScaleListRowData>& getShownRows() const noexcept { return shownRows; }
    const std::shared_ptr<Core::MusicTheory::Scale>& getSelectedScale() const noexcept { return selectedScale; }

    /** Selects one row (scrolling to it, deselecting the others) with onRowSelected called or not;
        a negative row deselects every row and forgets the remembered scale. */
    void selectRowSilently (int row, bool notify);

    juce::ListBox& getListBox() noexcept { return listBox; }

    static constexpr int rowHeight = 44;
    static constexpr int searchDelayMs = 100;

    std::function<void (int)> onRowSelected;
    /** Set and called by the owner; the list itself never calls it. */
    std::function<void (std::vector<Core::MusicTheory::AnalyseResult>)> onAnalyseResults;

    void resized() override;
    void timerCallback() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    void applySearch();
    void layOutListBox();

    Plugin::PluginAudioProcessor& processor;
    juce::ListBox listBox;
    std::vector<ScaleListRowData> allRows;
    std::vector<ScaleListRowData> shownRows;
    bool notify = true;
    std::shared_ptr<Core::MusicTheory::Scale> selectedScale;
    std::string searchText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleList)
};

} // namespace Quorel::UI::Components
