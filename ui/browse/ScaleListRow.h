#pragma once

#include "ui/browse/DummyTooltipComponent.h"
#include "ui/browse/ScaleListRowData.h"
#include "ui/widgets/PlayToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** One reused row of the scale list: five text columns and a play toggle that previews the scale
    upward, one quarter note per degree, on a track of its own unsaved arrangement. Message thread. */
class ScaleListRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ScaleListRow (Plugin::PluginAudioProcessor& processor);
    ~ScaleListRow() override;

    void setRowData (const ScaleListRowData& data) { rowData = data; }
    const ScaleListRowData& getRowData() const noexcept { return rowData; }

    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    bool isHovered() const noexcept { return hovered; }

    /** The tooltip of the whole row, its tooltip area and its play toggle. */
    void setRowTooltips (const juce::String& text);

    /** Gives the row the notes tooltip of its data (getScaleNotesTooltip). The list has a row for
        every scale and the mouse reaches few, so the text is made when the mouse enters the row or
        the row's tooltip is asked for, unless the mouse is over the row already. */
    void setScaleNotesTooltip();

    /** Makes a pending notes tooltip first. */
    juce::String getTooltip() override;

    /** Builds the preview track once; a later call rebuilds only a track that was deleted. */
    void createPreviewTrack();

    /** Deletes the preview track (the arrangement stays) and points the toggle at nothing. */
    void deletePreviewTrack();

    std::uint32_t getPreviewArrangementUid() const noexcept { return previewArrangementUid; }
    std::uint32_t getPreviewTrackUid() const noexcept { return previewTrackUid; }
    PlayToggle& getPlayToggle() noexcept { return playToggle; }
    DummyTooltipComponent& getTooltipArea() noexcept { return tooltipArea; }

    /** Whether a search query finds a row beyond a plain prefix: contained text, "/" tokens,
        alternative type names and abbreviations such as "min" for "minor". */
    static bool matchesSearch (const ScaleListRowData& row, const juce::String& query);

    /** What one query is compared with, worked out once per keystroke rather than once per row. */
    struct SearchQuery
    {
        /** The query in lower case (UTF-8). */
        std::string text;
        /** Texts any of the row's names may contain: the query, its abbreviations spelled out and,
            for a query ending in one, the stem with the word appended. */
        std::vector<std::string> containedTexts;
        /** Texts a "/" part of the row's name may start with. */
        std::vector<std::string> tokenPrefixes;
    };

    static SearchQuery prepareQuery (const juce::String& query);
    static bool matchesSearch (const ScaleListRowData& row, const SearchQuery& query);

    /** The texts matchesSearch compares with; a row without them has them made on each call. */
    static std::shared_ptr<const ScaleListSearchTexts> makeSearchTexts (const ScaleListRowData& row);

    /** The five column texts at the x offsets the scale panel's headings use. */
    static void drawColumns (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& name,
                             const juce::String& noteMatch, const juce::String& chordMatch, const juce::String& mode,
                             const juce::String& mood);

    static juce::String getScaleNotesTooltip (const ScaleListRowData& data);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    std::function<void()> onPreviewClicked;

    static constexpr std::uint32_t previewTicksPerDegree = 960;

private:
    Plugin::PluginAudioProcessor& processor;
    ScaleListRowData rowData;
    bool selected = false, hovered = false, notesTooltipPending = false;
    DummyTooltipComponent tooltipArea;
    PlayToggle playToggle;
    std::uint32_t previewArrangementUid = 0, previewTrackUid = 0;

    void makePendingTooltip();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleListRow)
};

} // namespace Quorel::UI::Components
