/*
 * Turns the clip records of a drag into a MIDI file and writes it to the temporary folder. A first
 * pass resolves the records to clips, groups them by track and finds the earliest start; a second
 * pass writes one sequence per track, shifted by that start. The shift needs the first pass to be
 * complete, as the last record may hold the earliest clip.
 */
#include "ui/shell/DraggedClipsMidiFile.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"

#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Quorel::UI::Utility
{

std::optional<juce::MidiFile> DraggedClipsMidiFile::build (Plugin::PluginAudioProcessor& processor,
                                                           const DraggedItemInfo& description)
{
    using namespace Core::Sequencer;
    auto* main = processor.getMainArrangement();
    auto* project = processor.getProject();

    struct Placed
    {
        std::shared_ptr<Clip> clip;
        double start = 0.0;
    };

    std::set<std::shared_ptr<Clip>> seen;
    std::map<unsigned int, std::vector<Placed>> byTrack;
    auto earliest = std::numeric_limits<double>::max();

    for (const auto& item : description.items)
    {
        // Keeps a project arrangement alive while the raw pointer below is in use.
        std::shared_ptr<Arrangement> owned;
        Arrangement* arrangement = nullptr;

        if (main != nullptr && main->getUid() == item.arrangementUid)
            arrangement = main;
        else if (project != nullptr && (owned = project->getArrangement (item.arrangementUid)) != nullptr)
            arrangement = owned.get();

        if (arrangement == nullptr)
            continue;

        const auto clip = arrangement->getClip (item.clipUid);
        // A clip listed twice is taken once, so its notes are not doubled.
        if (clip == nullptr || !seen.insert (clip).second)
            continue;

        const auto trackUid = arrangement->getTrackUidOfClip (item.clipUid);
        const auto track = arrangement->getTrack (trackUid);
        if (track == nullptr)
            continue;

        const auto start = track->getClipStart (item.clipUid);
        earliest = juce::jmin (earliest, start);
        byTrack[trackUid].push_back ({clip, start});
    }

    if (byTrack.empty())
        return std::nullopt;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);

    for (const auto& [trackUid, clips] : byTrack)
    {
        juce::MidiMessageSequence sequence;

        for (const auto& placed : clips)
        {
            juce::MidiMessageSequence notes;
            placed.clip->addToMidiSequence (notes, -1.0f, 0.0, -1.0);
            // Relative placing: clips starting at 1920 and 3840 land at 0 and 1920.
            sequence.addSequence (notes, placed.start - earliest);
        }

        // A note that ends where the next starts must not end it in a receiver that sorts offs last.
        for (auto* event : sequence)
            if (event->message.isNoteOff (true))
                event->message.setTimeStamp (juce::jmax (0.0, event->message.getTimeStamp() - 1.0));

        // Moving the note-offs can change the order of events, so the sequence is sorted before
        // each note-on is linked to its note-off again.
        sequence.sort();
        sequence.updateMatchedPairs();
        file.addTrack (sequence);
    }

    return file;
}

juce::File DraggedClipsMidiFile::writeToTemporaryFile (const juce::MidiFile& file)
{
    const auto target =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("Quorel 3 Midi" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()))
            .withFileExtension (".mid")
            .getNonexistentSibling (false);

    juce::FileOutputStream stream (target, 16384);
    if (stream.openedOk())
    {
        stream.setPosition (0);
        stream.truncate();
        // Type 1 keeps the tracks separate and plays them together.
        file.writeTo (stream, 1);
    }

    return target;
}

} // namespace Quorel::UI::Utility
