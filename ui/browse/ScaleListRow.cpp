/*
 * Draws one scale row, previews its scale and tests rows against a search. The row data drives
 * painting, the tooltip and the preview alike. A click on the toggle runs onPreviewClicked, and
 * createPreviewTrack builds the notes and then hands the track to the toggle. An existing track is
 * never rebuilt, so it has to be deleted before the row shows another scale. Searching is static
 * and split in two: prepareQuery and makeSearchTexts do the lower-casing and the abbreviations
 * ahead of time, and matchesSearch is left with plain string comparisons.
 */
#include "ui/browse/ScaleListRow.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "ui/style/Fonts.h"

#include <algorithm>
#include <array>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;

// Preview edits stay out of the undo history.
constexpr ActionContext previewContext {.undoable = false, .newTransaction = false};

// Distances from the left edge of the bounds given to drawColumns. The first leaves room for the
// play toggle.
constexpr std::array<float, 5> columnOffsets {76.0f, 343.0f, 505.0f, 666.0f, 942.0f};

struct Abbreviation
{
    const char* abbreviation;
    const char* word;
};

// Every rule is tried, not just the first that fits: a query "dim" becomes "diminished" by its own
// rule and also "diminor" by the "m" rule. The extra text does no harm, since a row needs to match
// only one of them.
constexpr std::array<Abbreviation, 7> abbreviations {{{"min", "minor"},
                                                      {"maj", "major"},
                                                      {"dom", "dominant"},
                                                      {"dim", "diminished"},
                                                      {"aug", "augmented"},
                                                      {"sus", "suspended"},
                                                      {"m", "minor"}}};

} // namespace

ScaleListRow::ScaleListRow (Plugin::PluginAudioProcessor& owner) : processor (owner), playToggle (owner, true)
{
    setInterceptsMouseClicks (false, true);
    // Listening to the children too keeps the row hovered while the mouse is over the toggle or
    // the tooltip area.
    addMouseListener (this, true);

    tooltipArea.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (tooltipArea);
    // Added after the tooltip area, which it overlaps, so that the toggle lies in front.
    addAndMakeVisible (playToggle);

    // Builds the track before the toggle's state change starts its playback.
    playToggle.onClick = [this]
    {
        if (onPreviewClicked)
            onPreviewClicked();
    };
}

ScaleListRow::~ScaleListRow()
{
    if (previewTrackUid != 0 || previewArrangementUid != 0)
        deletePreviewTrack();
}

void ScaleListRow::deletePreviewTrack()
{
    auto* project = processor.getProject();
    auto arrangement = project != nullptr ? project->getArrangement (previewArrangementUid) : nullptr;
    if (arrangement == nullptr)
        return;

    if (previewTrackUid != 0)
        arrangement->deleteTrack (previewTrackUid, previewContext);
    playToggle.setTrack (0, 0);
    // A zero uid lets createPreviewTrack build again. The arrangement's uid is kept, so the next
    // track goes into the same arrangement.
    previewTrackUid = 0;
}

void ScaleListRow::setSelected (bool shouldBeSelected)
{
    // The list sets this at every refresh of the row, so an unchanged state must not cause a
    // repaint.
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void ScaleListRow::setRowTooltips (const juce::String& text)
{
    // An explicit text cancels a pending notes tooltip, which would otherwise replace it the next
    // time the mouse enters.
    notesTooltipPending = false;
    tooltipArea.setTooltip (text);
    playToggle.setTooltip (text);
    setTooltip (text);
}

void ScaleListRow::setScaleNotesTooltip()
{
    notesTooltipPending = true;

    // With the mouse already inside, no enter event is due that would make the text.
    if (isMouseOver (true))
        makePendingTooltip();
}

void ScaleListRow::makePendingTooltip()
{
    if (notesTooltipPending)
        setRowTooltips (getScaleNotesTooltip (rowData));
}

juce::String ScaleListRow::getTooltip()
{
    makePendingTooltip();
    return SettableTooltipClient::getTooltip();
}

// Only the commas go, so "C, D, E" reads "C D E". Without a scale the bare prefix is returned.
juce::String ScaleListRow::getScaleNotesTooltip (const ScaleListRowData& data)
{
    const juce::String prefix {"Scale Notes : "};
    return data.scale != nullptr ? prefix + data.scale->getNoteNamesText().removeCharacters (",") : prefix;
}

void ScaleListRow::createPreviewTrack()
{
    if (previewArrangementUid != 0 && previewTrackUid != 0)
        return;

    auto* project = processor.getProject();
    if (project == nullptr)
        return;

    // The arrangement is created on the first preview only; after a track was deleted, the stored
    // uid finds it again.
    auto arrangement =
        previewArrangementUid != 0
            ? project->getArrangement (previewArrangementUid)
            : project->createArrangement ({"Scale Preview", "scale_preview", false, true}, previewContext);
    if (arrangement == nullptr)
        return;

    // Both uids are stored before the checks below can return, so that deletePreviewTrack and the
    // destructor can still find what was created.
    previewArrangementUid = arrangement->getUid();
    previewTrackUid = arrangement->createTrackAtBegin ({true, rowData.name.toStdString(), {}, false}, previewContext);

    auto track = arrangement->getTrack (previewTrackUid);
    if (track == nullptr || rowData.scale == nullptr)
        return;

    setRowTooltips (getScaleNotesTooltip (rowData));

    int position = 0, previousKey = 0;
    for (const auto& note : rowData.scale->getNotes())
    {
        const auto clipUid = arrangement->createClip ({Core::Sequencer::Clip::noteSequenceContent, "Chord As Midi"},
                                                      {false, true}, previewContext);
        auto clip = arrangement->getClip (clipUid);
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        if (sequence == nullptr)
            continue;

        // Keys start in the octave from 48, and one that falls below its predecessor moves up an
        // octave, so the scale keeps rising past C. Pitch classes 9, 11, 0, 2 give 57, 59, then 48
        // raised to 60 and 50 raised to 62.
        auto key = note->pitchClass + 48;
        if (key < previousKey)
            key += 12;
        sequence->createNote ({(std::uint8_t) key, 100, 0.0, -1.0}, previewContext);
        // Clips lie end to end: the third one starts at tick 2 * 960 = 1920. The position advances
        // only after a clip is attached, so a skipped note leaves no gap.
        track->attachClip (clipUid, (double) (position * (int) previewTicksPerDegree), (double) previewTicksPerDegree,
                           previewContext);
        previousKey = key;
        ++position;
    }

    // The toggle gets the track last, when all its clips are in place.
    playToggle.setTrack (previewArrangementUid, previewTrackUid);
}

std::shared_ptr<const ScaleListSearchTexts> ScaleListRow::makeSearchTexts (const ScaleListRowData& row)
{
    const auto lower = [] (const juce::String& text) { return text.toLowerCase().toStdString(); };
    auto texts = std::make_shared<ScaleListSearchTexts>();
    const auto name = row.name.toLowerCase();
    texts->name = name.toStdString();
    // A row without a scale can be found only by the start of its name.
    if (row.scale == nullptr)
        return texts;

    texts->flatName = lower (row.scale->getNameWithFlats());
    texts->sharpName = lower (row.scale->getNameWithSharps());
    if (name.containsChar ('/'))
        for (const auto& token : juce::StringArray::fromTokens (name, "/", {}))
            texts->slashTokens.push_back (token.trim().toStdString());

    const auto& root = *row.scale->getRootNote();
    // With the root C# and an alternative name "Aeolian" this leads to "c# aeolian" and "db
    // aeolian". Spellings that coincide are stored twice, which costs a comparison but changes no
    // result.
    const std::string rootNames[] = {lower (root.name) + " ", lower (root.getFlatName()) + " ",
                                     lower (root.getSharpName()) + " "};
    for (const auto& altName : row.scale->getScaleType()->getAltNames())
        for (const auto& rootName : rootNames)
            texts->rootedAltNames.push_back (rootName + lower (altName));

    // Each rule starts from the full name, so "a minor" gives both "a min" and "a m", and two
    // different abbreviations are never combined in one text.
    for (const auto& [abbreviation, word] : abbreviations)
        if (name.contains (word))
            texts->abbreviatedNames.push_back (name.replace (word, abbreviation).toStdString());
    return texts;
}

ScaleListRow::SearchQuery ScaleListRow::prepareQuery (const juce::String& query)
{
    SearchQuery prepared;
    const auto q = query.toLowerCase();
    prepared.text = q.toStdString();
    // Different rules can yield the same text; keeping one copy saves comparisons on every row.
    const auto addOnce = [] (std::vector<std::string>& texts, const juce::String& text)
    {
        if (std::find (texts.begin(), texts.end(), text.toStdString()) == texts.end())
            texts.push_back (text.toStdString());
    };
    addOnce (prepared.containedTexts, q);
    addOnce (prepared.tokenPrefixes, q);
    for (const auto& [abbreviation, word] : abbreviations)
    {
        if (q.endsWith (abbreviation))
        {
            // For "cmin" the stem is "c", which gives "cminor" and "c minor". The second form
            // finds names with a space that the user left out.
            const auto stem = q.upToLastOccurrenceOf (abbreviation, false, false);
            for (const auto& candidate : {stem + word, stem + " " + word})
            {
                addOnce (prepared.containedTexts, candidate);
                addOnce (prepared.tokenPrefixes, candidate);
            }
        }
        // Covers an abbreviation anywhere in the query, so "a min pent" also looks for "a minor
        // pent". These texts are not used as prefixes of the "/" parts.
        if (q.contains (abbreviation))
            addOnce (prepared.containedTexts, q.replace (abbreviation, word));
    }
    return prepared;
}

bool ScaleListRow::matchesSearch (const ScaleListRowData& row, const juce::String& query)
{
    return matchesSearch (row, prepareQuery (query));
}

bool ScaleListRow::matchesSearch (const ScaleListRowData& row, const SearchQuery& query)
{
    if (row.scale == nullptr)
        return false;

    // When the row has no prepared texts, this pointer owns the temporary ones and must outlive
    // the reference below.
    const auto made = row.search == nullptr ? makeSearchTexts (row) : nullptr;
    const auto& texts = row.search != nullptr ? *row.search : *made;
    const auto contains = [] (const std::string& text, const std::string& part)
    { return text.find (part) != std::string::npos; };

    // An empty query is contained in every name, so it matches each row that has a scale.
    for (const auto& text : query.containedTexts)
        if (contains (texts.name, text) || contains (texts.flatName, text) || contains (texts.sharpName, text))
            return true;

    // For "C#/Db minor" the query "dbm" gets here as "db minor" and matches the start of the
    // second part.
    for (const auto& token : texts.slashTokens)
        for (const auto& prefix : query.tokenPrefixes)
            if (token.starts_with (prefix))
                return true;

    // Alternative names are compared with the query as typed, without spelling out its
    // abbreviations.
    for (const auto& rooted : texts.rootedAltNames)
        if (contains (rooted, query.text))
            return true;

    for (const auto& abbreviated : texts.abbreviatedNames)
        if (contains (abbreviated, query.text))
            return true;

    return false;
}

void ScaleListRow::drawColumns (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& name,
                                const juce::String& noteMatch, const juce::String& chordMatch, const juce::String& mode,
                                const juce::String& mood)
{
    g.setFont (Style::getInterRegularTypeface().withPointHeight (12.0f));
    const std::array<const juce::String*, 5> texts {&name, &noteMatch, &chordMatch, &mode, &mood};
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto left = bounds.getX() + columnOffsets[i];
        // Each text may run to the right edge, not just to the next column. In bounds 600 wide,
        // the third column gets 95 and the fourth, at 666, is clamped to zero instead of going
        // negative.
        g.drawText (*texts[i],
                    juce::Rectangle<float> (left, bounds.getY(), juce::jmax (0.0f, bounds.getRight() - left),
                                            bounds.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

void ScaleListRow::mouseEnter (const juce::MouseEvent&)
{
    // Also runs for the children, before the tooltip window asks the one under the mouse.
    makePendingTooltip();
    hovered = true;
    repaint();
}

void ScaleListRow::mouseExit (const juce::MouseEvent&)
{
    // Moving from one child to another also comes through here; the enter event that follows sets
    // the flag again.
    hovered = false;
    repaint();
}

void ScaleListRow::resized()
{
    const auto w = getWidth(), h = getHeight();
    tooltipArea.setBounds (0, 0, juce::jmax (0, w - h), h);
    // At the list's row height of 44 the toggle spans x 3 to 47, clear of the first column at 76.
    playToggle.setBounds (3, 0, h, h);
}

void ScaleListRow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Colour highlight {0xFF2D3C52};
    // Selection wins over hovering, which shows the same colour at less than half strength.
    const auto background = selected  ? highlight
                            : hovered ? highlight.withAlpha (0.4f)
                                      : juce::Colours::transparentBlack;
    g.setColour (background);
    // The bottom pixel is left out for the separator line, which is translucent and would
    // otherwise blend with the highlight.
    g.fillRect (bounds.withHeight (juce::jmax (0.0f, bounds.getHeight() - 1.0f)));

    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRect (bounds.getX(), bounds.getBottom() - 1.0f, bounds.getWidth(), 1.0f);

    g.setColour (juce::Colours::white.withAlpha (selected || hovered ? 0.9f : 0.45f));
    drawColumns (g, bounds, rowData.name, rowData.noteMatch, rowData.chordMatch, rowData.mode, rowData.mood);
}

} // namespace Quorel::UI::Components
