#pragma once

#include "ui/style/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** Colour ids of the text lists; rows copy them from their list when they are made. */
namespace ListColourIds
{
// The ids lie above the int range, as the framework's colour ids hold them.
inline constexpr int separator = static_cast<int> (0x90009000u);
inline constexpr int edgeLines = static_cast<int> (0x90009001u);
inline constexpr int selectedBackground = static_cast<int> (0x90009002u);
inline constexpr int hoveredBackground = static_cast<int> (0x90009003u);
inline constexpr int background = static_cast<int> (0x90009004u);
inline constexpr int highlightedText = static_cast<int> (0x90009005u);
inline constexpr int text = static_cast<int> (0x90009006u);
inline constexpr int dimmedText = static_cast<int> (0x90009007u);

inline constexpr int all[] = {separator,       edgeLines, selectedBackground, hoveredBackground, background,
                              highlightedText, text,      dimmedText};
} // namespace ListColourIds

/** The base of the row components of a List: a copy of the row's entry, its selection and hover
    state, and the shared drawing of a 44-pixel text row. Clicks go through it to the list box. */
template <typename Entry>
class ListRow : public juce::Component
{
public:
    using EntryType = Entry;

    explicit ListRow (juce::Component& owningList) : list (&owningList)
    {
        setInterceptsMouseClicks (false, true);

        for (const auto id : ListColourIds::all)
            setColour (id, owningList.findColour (id));
    }

    virtual void setSelected (bool shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }

    virtual bool isSelected() const { return selected; }

    /** Whether the pointer was over the row at the list's last mouse event. */
    virtual bool isMouseOverRow() const { return hovered; }

    virtual void setEntry (const Entry& newEntry) { entry = newEntry; }

    /** Told whether the row lies in the visible area of the list's viewport. */
    virtual void setShownInViewport (bool) {}

    /** Called by the list with each mouse position; repaints when the hover state changes. */
    void updateHover (bool isOver)
    {
        if (hovered != isOver)
        {
            hovered = isOver;
            repaint();
        }
    }

    const Entry& getEntry() const noexcept { return entry; }

protected:
    /** Background, lines and text of the row; returns the colour the text took. */
    juce::Colour paintTextRow (juce::Graphics& g, const juce::String& text, bool dimUnselected, int reservedRight)
    {
        const auto bounds = getLocalBounds();
        const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
        const bool over = isMouseOverRow();

        int backgroundId = selected ? ListColourIds::selectedBackground
                                    : (over ? ListColourIds::hoveredBackground : ListColourIds::background);
        int textId = selected || over ? ListColourIds::highlightedText : ListColourIds::text;

        if (dimUnselected && !selected)
        {
            backgroundId = ListColourIds::background;
            textId = ListColourIds::dimmedText;
        }

        g.setColour (findColour (backgroundId));
        g.fillRect (x + 1, y + 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2));
        g.setColour (findColour (ListColourIds::edgeLines));
        g.fillRect (x, y, w, 1);
        g.fillRect (x + w - 2, y, 1, h);
        g.setColour (findColour (ListColourIds::separator));
        g.fillRect (x, y + h - 1, w, 1);

        const auto textColour = findColour (textId);
        g.setColour (textColour);
        g.setFont (Style::getInterRegularTypeface().withPointHeight (12.0f));
        g.drawText (text, x + 20, y, juce::jmax (0, w - 20 - reservedRight), h, juce::Justification::centredLeft, true);
        return textColour;
    }

    juce::Component* const list;
    Entry entry;

private:
    bool selected = false;
    bool hovered = false;
};

} // namespace Quorel::UI::Components
