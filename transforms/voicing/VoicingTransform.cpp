#include "transforms/voicing/VoicingTransform.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>

namespace Quorel::Core::Sequencer::Voicing
{
namespace
{
/** "Open 3 Voicing" is listed after "Open 2 Voicing". */
constexpr int displayOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 9, 10, 11, 12, 13, 14};
} // namespace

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
    auto record = TransformParameter::makeChoice (modeKey, "Voicing", getModeNames(), 0);
    record.uuidChoices.clear();

    for (const auto mode : displayOrder)
        record.uuidChoices.insert ({TransformParameter::indexToBigValue (mode), getModeNames()[mode]});

    addParameter (record);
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

    if (const auto* stored = getProperties().getOptional<int> (modeKey); stored != nullptr && *stored == (int) mode)
        return;

    getProperties().setAny (modeKey, std::any ((int) mode), ctx);
}

void Transform::captureExtractedVoicing() { extractedVoicing = getProject().getExtractedVoicing(); }

void Transform::onAttachmentParameterBigValueChanged (Parameters::IAttachment& attachment,
                                                      const Parameters::BigValue& value)
{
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

    // Runs of notes that share one chord; a run without a live chord passes through unchanged,
    // so a clip's own notes survive a voicing that has nothing to do with them.
    const auto scale = MusicTheory::ScalesData::loadBuiltIn().findScale (getProject().getScaleId());
    std::vector<TransformedNote> result;
    result.reserve (notes.size());
    bool voiced = true;
    size_t i = 0;

    while (i < notes.size())
    {
        const auto chord = notes[i].chord.lock();
        auto end = i + 1;

        while (end < notes.size() && notes[end].chord.lock() == chord)
            ++end;

        std::vector<TransformedNote> group (notes.begin() + (std::ptrdiff_t) i, notes.begin() + (std::ptrdiff_t) end);
        voiced = voiceGroup (group, mode, scale) && voiced;
        result.insert (result.end(), group.begin(), group.end());
        i = end;
    }

    notes = std::move (result);
    return voiced;
}

bool Transform::voiceGroup (std::vector<TransformedNote>& group, int mode,
                            const std::shared_ptr<MusicTheory::Scale>& scale) const
{
    const auto chord = group.front().chord.lock();

    if (chord == nullptr || scale == nullptr)
        return false;

    // A chord the library cannot name keeps its notes rather than falling silent.
    const auto context = makeVoicingContext (*chord, scale);

    if (context.chord == nullptr)
        return false;

    auto pitches = Voicing::voiceChord (context, *chord, extractedVoicing, mode);
    pitches.erase (std::remove_if (pitches.begin(), pitches.end(), [] (int pitch) { return pitch < 12 || pitch > 127; }),
                   pitches.end());

    int sum = 0;

    for (const auto& note : group)
        sum += note.velocity;

    const auto average = (std::uint8_t) (sum / (int) group.size());
    const auto first = group.front();

    for (size_t k = 0; k < pitches.size(); ++k)
    {
        if (k >= group.size())
            group.push_back (first);

        group[k].key = (std::uint8_t) pitches[k];
        group[k].velocity = average;
    }

    group.resize (pitches.size(), first);
    return true;
}

SerializedData Transform::serialize() const
{
    auto data = Sequencer::Transform::serialize();
    data.set (extractedVoicingKey, extractedVoicing.serialize());
    return data;
}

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
