/*
 * Applies a voicing mode to a clip's notes, one chord at a time. apply() splits the notes into
 * runs that share a chord, asks pitchesOf for each run's pitches and writes them back, in place
 * when the counts match and into a new list otherwise. The mode lives in the properties, whereas
 * the captured voicing is a member that has to be filled before the extracted mode is rendered.
 * The project's scale is cached and looked up again when its text changes.
 */
#include "transforms/voicing/VoicingTransform.h"

#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>
#include <optional>

namespace Quorel::Core::Sequencer::Voicing
{
namespace
{
/** "Open 3 Voicing" is listed after "Open 2 Voicing". */
constexpr int displayOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 9, 10, 11, 12, 13, 14};
} // namespace

// The position of a name is its mode value, so the order has to follow the Mode enum; the listing
// order comes from displayOrder.
const juce::StringArray& Transform::getModeNames()
{
    static const juce::StringArray names {
        "None",           "Dynamic",        "Dynamic +1 Oct", "Dynamic +2 Oct",     "Grouping C1-B2",
        "Grouping C2-B3", "Grouping C3-B4", "Open 1 Voicing", "Open 2 Voicing",     "Guitar Voicing",
        "Drop 2 Voicing", "Drop 3 Voicing", "Drop 4 Voicing", "Drop 2 & 3 Voicing", "Extracted",
        "Open 3 Voicing"};
    return names;
}

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Sequencer::Transform (uid, owner, undoManager, shouldSerialize)
{
    // The record is built once and shared by the instances. Its choices are refilled in display
    // order while each name keeps the value of its mode: the tenth entry is "Open 3 Voicing" with
    // value 15.
    static const auto voicing = []
    {
        auto record = TransformParameter::makeChoice (modeKey, "Voicing", getModeNames(), 0);
        record.uuidChoices.clear();

        for (const auto mode : displayOrder)
            record.uuidChoices.insert ({TransformParameter::indexToBigValue (mode), getModeNames()[mode]});

        return TransformParameter::shared (std::move (record));
    }();
    addParameter (voicing);
}

int Transform::getMode() const { return getProperties().get<int> (modeKey, 0); }

void Transform::setMode (Mode mode, bool refresh, const ActionContext& ctx)
{
    if (refresh)
    {
        captureExtractedVoicing();

        // The captured voicing changed while the stored mode stays the same.
        if (getMode() == (int) Mode::extracted && mode == Mode::extracted)
            notifyNeedsReapply();
    }

    // Tests the stored value rather than getMode(), so choosing None is still written when nothing
    // is stored yet, although getMode() already answers 0.
    if (const auto* stored = getProperties().getOptional<int> (modeKey); stored != nullptr && *stored == (int) mode)
        return;

    getProperties().setAny (modeKey, std::any ((int) mode), ctx);
}

void Transform::captureExtractedVoicing() { extractedVoicing = getProject().getExtractedVoicing(); }

void Transform::onAttachmentParameterBigValueChanged (Parameters::IAttachment& attachment,
                                                      const Parameters::BigValue& value)
{
    // The capture has to come before the base call, which passes the change on. Choosing
    // "Extracted" again while it is already the mode keeps the earlier capture.
    if (attachment.getParamData().id == modeKey && TransformParameter::bigValueToIndex (value) == (int) Mode::extracted
        && getMode() != (int) Mode::extracted)
        captureExtractedVoicing();

    Sequencer::Transform::onAttachmentParameterBigValueChanged (attachment, value);
}

std::vector<int> Transform::voiceChord (const Chord& chord, const Data& voicing,
                                        const std::shared_ptr<MusicTheory::Scale>& scale, int mode)
{
    return Voicing::voiceChord (chord, voicing, scale, mode);
}

bool Transform::apply (std::vector<TransformedNote>& notes)
{
    const auto mode = getMode();

    if (notes.empty() || mode == 0)
        return true;

    // Runs of notes that share one chord. A run without a live chord, or one that cannot be
    // voiced, keeps its notes, so a clip's own notes survive a voicing that has nothing to do
    // with them.
    struct Run
    {
        size_t begin, end;
        std::optional<std::vector<int>> pitches;
    };

    const auto& scale = getProjectScale();
    // Compares which chord the weak pointers belong to without locking them. Notes that never had
    // a chord compare equal and form one run, and so do neighbours whose shared chord has expired.
    const auto sameChord = [] (const TransformedNote& a, const TransformedNote& b)
    { return !a.chord.owner_before (b.chord) && !b.chord.owner_before (a.chord); };

    std::vector<Run> runs;
    runs.reserve (notes.size());
    bool voiced = true;
    bool sameCounts = true;
    size_t total = 0;

    for (size_t i = 0; i < notes.size();)
    {
        auto end = i + 1;

        while (end < notes.size() && sameChord (notes[end], notes[i]))
            ++end;

        // The first note speaks for the whole run. No value means the run keeps its notes, whereas
        // an empty list counts as voiced and removes them.
        auto& run = runs.emplace_back (Run {i, end, pitchesOf (notes[i], scale, mode)});
        voiced = voiced && run.pitches.has_value();
        total += run.pitches ? run.pitches->size() : end - i;
        sameCounts = sameCounts && (!run.pitches || run.pitches->size() == end - i);
        i = end;
    }

    // The division rounds down: 100, 90 and 85 give 91. A run holds at least one note, so the
    // divisor is not zero.
    const auto averageVelocity = [&notes] (const Run& run)
    {
        int sum = 0;

        for (auto k = run.begin; k < run.end; ++k)
            sum += notes[k].velocity;

        return (std::uint8_t) (sum / (int) (run.end - run.begin));
    };

    // Most modes keep the note count: the notes are rewritten where they are.
    if (sameCounts)
    {
        for (const auto& run : runs)
        {
            if (!run.pitches)
                continue;

            // Taken before the loop, which overwrites the velocities it is made from.
            const auto average = averageVelocity (run);

            for (size_t k = 0; k < run.pitches->size(); ++k)
            {
                notes[run.begin + k].key = (std::uint8_t) (*run.pitches)[k];
                notes[run.begin + k].velocity = average;
            }
        }

        return voiced;
    }

    std::vector<TransformedNote> result;
    result.reserve (total);

    for (const auto& run : runs)
    {
        if (!run.pitches)
        {
            result.insert (result.end(), notes.begin() + (std::ptrdiff_t) run.begin,
                           notes.begin() + (std::ptrdiff_t) run.end);
            continue;
        }

        // Extra pitches are played by copies of the run's first note.
        const auto average = averageVelocity (run);

        for (size_t k = 0; k < run.pitches->size(); ++k)
        {
            // A run of three notes voiced to five pitches uses its three notes and then the first
            // one twice more; with fewer pitches the last notes fall away. Apart from key and
            // velocity, the copy keeps its source note's values.
            auto& note = result.emplace_back (notes[run.begin + k < run.end ? run.begin + k : run.begin]);
            note.key = (std::uint8_t) (*run.pitches)[k];
            note.velocity = average;
        }
    }

    notes = std::move (result);
    return voiced;
}

const std::shared_ptr<MusicTheory::Scale>& Transform::getProjectScale()
{
    // The scale is stored as text; it is read again only when the text changes.
    static const std::string none;
    const auto* text = getProject().getProperties().getOptional<std::string> (ModelKeys::scaleId);
    const auto& current = text != nullptr ? *text : none;

    // The flag forces the first lookup, since a project without scale text would otherwise match
    // the initially empty projectScaleText. A scale that was not found is remembered as well.
    if (!projectScaleRead || current != projectScaleText)
    {
        projectScaleText = current;
        projectScale = MusicTheory::ScalesData::loadBuiltIn().findScale (Project::scaleIdFromText (current));
        projectScaleRead = true;
    }

    return projectScale;
}

std::optional<std::vector<int>> Transform::pitchesOf (const TransformedNote& first,
                                                      const std::shared_ptr<MusicTheory::Scale>& scale, int mode) const
{
    const auto chord = first.chord.lock();

    if (chord == nullptr || scale == nullptr)
        return std::nullopt;

    // A chord the library cannot name keeps its notes rather than falling silent.
    const auto context = makeVoicingContext (*chord, scale);

    // voiceChord would answer an empty list here, and apply() would take that as voiced and delete
    // the run.
    if (context.chord == nullptr)
        return std::nullopt;

    auto pitches = Voicing::voiceChord (context, extractedVoicing, mode);
    // This range lets apply() narrow the pitches to eight bits without loss. It can shorten the
    // list, so apply() compares counts only afterwards.
    pitches.erase (
        std::remove_if (pitches.begin(), pitches.end(), [] (int pitch) { return pitch < 12 || pitch > 127; }),
        pitches.end());
    return pitches;
}

SerializedData Transform::serialize() const
{
    auto data = Sequencer::Transform::serialize();
    data.set (extractedVoicingKey, extractedVoicing.serialize());
    return data;
}

// Restores in two steps: the data now, the links when the returned function is called, base first.
// Either link may be empty, and calling an empty std::function throws, hence the checks. After a
// capture from the project there is no voicing link.
std::function<void()> Transform::deserialize (const SerializedData& data)
{
    auto baseLink = Sequencer::Transform::deserialize (data);
    std::function<void()> voicingLink;

    if (const auto* stored = data.getOptional<SerializedData> (extractedVoicingKey))
        voicingLink = extractedVoicing.deserialize (*stored);
    else
        captureExtractedVoicing();

    return [baseLink = std::move (baseLink), voicingLink = std::move (voicingLink)]
    {
        if (baseLink)
            baseLink();

        if (voicingLink)
            voicingLink();
    };
}

} // namespace Quorel::Core::Sequencer::Voicing
