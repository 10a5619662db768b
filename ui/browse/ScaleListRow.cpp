#include "ui/browse/ScaleListRow.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "ui/style/Fonts.h"

#include <array>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;

// Preview edits stay out of the undo history.
constexpr ActionContext previewContext {.undoable = false, .newTransaction = false};

constexpr std::array<float, 5> columnOffsets {76.0f, 343.0f, 505.0f, 666.0f, 942.0f};

struct Abbreviation
{
    const char* abbreviation;
    const char* word;
};

constexpr std::array<Abbreviation, 7> abbreviations {{{"min", "minor"},
                                                      {"maj", "major"},
                                                      {"dom", "dominant"},
                                                      {"dim", "diminished"},
                                                      {"aug", "augmented"},
                                                      {"sus", "suspended"},
                                                      {"m", "minor"}}};

bool anyTokenStartsWith (const juce::String& text, const juce::String& query)
{
    for (const auto& token : juce::StringArray::fromTokens (text, "/", {}))
        if (token.trim().startsWithIgnoreCase (query))
            return true;
    return false;
}
} // namespace

ScaleListRow::ScaleListRow (Plugin::PluginAudioProcessor& owner) : processor (owner), playToggle (owner, true)
{
    setInterceptsMouseClicks (false, true);
    addMouseListener (this, true);

    tooltipArea.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (tooltipArea);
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
    previewTrackUid = 0;
}

void ScaleListRow::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void ScaleListRow::setRowTooltips (const juce::String& text)
{
    tooltipArea.setTooltip (text);
    playToggle.setTooltip (text);
    setTooltip (text);
}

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

    auto arrangement =
        previewArrangementUid != 0
            ? project->getArrangement (previewArrangementUid)
            : project->createArrangement ({"Scale Preview", "scale_preview", false, true}, previewContext);
    if (arrangement == nullptr)
        return;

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

        auto key = note->pitchClass + 48;
        if (key < previousKey)
            key += 12;
        sequence->createNote ({(std::uint8_t) key, 100, 0.0, -1.0}, previewContext);
        track->attachClip (clipUid, (double) (position * (int) previewTicksPerDegree), (double) previewTicksPerDegree,
                           previewContext);
        previousKey = key;
        ++position;
    }

    playToggle.setTrack (previewArrangementUid, previewTrackUid);
}

bool ScaleListRow::matchesSearch (const ScaleListRowData& row, const juce::String& query)
{
    if (row.scale == nullptr)
        return false;

    // Every rule ignores case, so the texts are lowered once and compared as they are.
    const auto q = query.toLowerCase();
    const auto n = row.name.toLowerCase();
    const auto f = row.scale->getNameWithFlats().toLowerCase();
    const auto s = row.scale->getNameWithSharps().toLowerCase();
    const auto anyContains = [&] (const juce::String& text)
    { return n.contains (text) || f.contains (text) || s.contains (text); };

    if (anyContains (q))
        return true;

    const bool hasSlash = n.containsChar ('/');
    if (hasSlash && anyTokenStartsWith (n, q))
        return true;

    const auto& root = *row.scale->getRootNote();
    const juce::String rootNames[] = {root.name.toLowerCase() + " ", root.getFlatName().toLowerCase() + " ",
                                      root.getSharpName().toLowerCase() + " "};
    for (const auto& altName : row.scale->getScaleType()->getAltNames())
    {
        const auto lowerAltName = altName.toLowerCase();
        for (const auto& rootName : rootNames)
            if ((rootName + lowerAltName).contains (q))
                return true;
    }

    for (const auto& [abbreviation, word] : abbreviations)
    {
        if (q.endsWith (abbreviation))
        {
            const auto stem = q.upToLastOccurrenceOf (abbreviation, false, false);
            for (const auto& candidate : {stem + word, stem + " " + word})
                if (anyContains (candidate) || (hasSlash && anyTokenStartsWith (n, candidate)))
                    return true;
        }

        if (q.contains (abbreviation) && anyContains (q.replace (abbreviation, word)))
            return true;

        if (n.contains (word) && n.replace (word, abbreviation).contains (q))
            return true;
    }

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
        g.drawText (*texts[i],
                    juce::Rectangle<float> (left, bounds.getY(), juce::jmax (0.0f, bounds.getRight() - left),
                                            bounds.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

void ScaleListRow::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ScaleListRow::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ScaleListRow::resized()
{
    const auto w = getWidth(), h = getHeight();
    tooltipArea.setBounds (0, 0, juce::jmax (0, w - h), h);
    playToggle.setBounds (3, 0, h, h);
}

void ScaleListRow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Colour highlight {0xFF2D3C52};
    const auto background = selected  ? highlight
                            : hovered ? highlight.withAlpha (0.4f)
                                      : juce::Colours::transparentBlack;
    g.setColour (background);
    g.fillRect (bounds.withHeight (juce::jmax (0.0f, bounds.getHeight() - 1.0f)));

    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRect (bounds.getX(), bounds.getBottom() - 1.0f, bounds.getWidth(), 1.0f);

    g.setColour (juce::Colours::white.withAlpha (selected || hovered ? 0.9f : 0.45f));
    drawColumns (g, bounds, rowData.name, rowData.noteMatch, rowData.chordMatch, rowData.mode, rowData.mood);
}

} // namespace Quorel::UI::Components
