/*
 * Collects the notes of an arrangement track by track and saves them as a MIDI file.
 * exportArrangement chooses the range in ticks, render calls renderTrack for each track that is
 * not null, and write puts the finished file on disk. No state is kept between calls: each step
 * works on its arguments alone. Times are absolute arrangement ticks until renderTrack shifts them
 * to count from the range start.
 */
#include "processor/export/MidiFileExport.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

#include <algorithm>

namespace Quorel::Plugin
{

namespace
{
constexpr int fileBufferBytes = 16384;
constexpr int midiFileType = 1;
} // namespace

// The search starts from 0.0, so the result is never negative. exportArrangement takes 0 as a sign
// that there is nothing to write.
double MidiFileExport::getContentEnd (const Core::Sequencer::Arrangement& arrangement)
{
    double end = 0.0;
    for (const auto& track : arrangement.getTracks())
        if (track != nullptr)
            end = std::max (end, track->getContentEnd());
    return end;
}

juce::MidiMessageSequence MidiFileExport::renderTrack (const Core::Sequencer::Track& track, double startTicks,
                                                       double endTicks)
{
    const double rangeLength = endTicks - startTicks;
    const auto& arrangement = track.getArrangement();
    juce::MidiMessageSequence notes;

    for (const auto clipUid : track.getClipUidsInInterval (startTicks, rangeLength, clipGrid))
    {
        const auto clip = arrangement.getClip (clipUid);
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        const auto meta = track.getClipMeta (clipUid);

        // Both are needed below: the sequence supplies the notes, the meta the clip's place on the
        // track.
        if (sequence == nullptr || !meta.has_value())
            continue;

        // From the clip's content offset, as the clip plays, and ending a tick before its end.
        juce::MidiMessageSequence clipNotes;
        // A clip of 3840 ticks passes 3839; the floor at 0 keeps a clip shorter than a tick from
        // passing a negative length.
        sequence->addToMidiSequence (clipNotes, std::max (meta->timeInterval.length - 1.0, 0.0), false,
                                     meta->contentOffset, -1.0f);
        // Moves the notes from clip time to range time. With a range from 960, a note at 480 in a
        // clip starting at 0 lands at -480, and the loop below drops it.
        notes.addSequence (clipNotes, meta->timeInterval.start - startTicks);
    }

    // The loop below finds each note's end through noteOffObject, which is set here.
    notes.updateMatchedPairs();

    // Whole notes only: a note that starts outside the range is left out with its note-off.
    juce::MidiMessageSequence result;
    for (const auto* event : notes)
    {
        const auto& noteOn = event->message;
        const double onTime = noteOn.getTimeStamp();

        // Note-offs are skipped here because each is fetched through its note-on.
        if (!noteOn.isNoteOn() || onTime < 0.0 || onTime >= rangeLength)
            continue;

        auto noteOff = event->noteOffObject != nullptr
                           ? event->noteOffObject->message
                           : juce::MidiMessage::noteOff (noteOn.getChannel(), noteOn.getNoteNumber());
        // With a range of 1920 ticks, a note-off at 2400 is pulled to 1920 and written at 1919; a
        // note without a note-off ends there too.
        const double offTime =
            event->noteOffObject != nullptr ? std::min (noteOff.getTimeStamp(), rangeLength) : rangeLength;
        noteOff.setTimeStamp (std::max (offTime - 1.0, 0.0));

        result.addEvent (noteOn);
        result.addEvent (noteOff);
    }

    result.sort();
    // addEvent stored copies of the messages, so the links between note-ons and note-offs have to
    // be made again.
    result.updateMatchedPairs();
    return result;
}

juce::MidiFile MidiFileExport::render (const Core::Sequencer::Arrangement& arrangement, double startTicks,
                                       double endTicks, bool singleTrack)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    juce::MidiMessageSequence merged;

    for (const auto& track : arrangement.getTracks())
    {
        if (track == nullptr)
            continue;

        const auto sequence = renderTrack (*track, startTicks, endTicks);
        // No shift is needed, since renderTrack already counts from the range start for every
        // track.
        if (singleTrack)
            merged.addSequence (sequence, 0.0);
        else
            file.addTrack (sequence);
    }

    if (singleTrack)
    {
        merged.sort();
        merged.updateMatchedPairs();
        file.addTrack (merged);
    }

    return file;
}

bool MidiFileExport::write (const juce::MidiFile& file, const juce::File& target)
{
    // The temporary file is deleted when this object goes out of scope, so an early return leaves
    // the target as it was.
    const juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream stream (temporary.getFile(), fileBufferBytes);
        if (!stream.openedOk() || !file.writeTo (stream, midiFileType))
            return false;

        // Pushes the buffered bytes out before the status is read; otherwise a late failure, such
        // as a full disk, could go unnoticed.
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    // The inner scope has closed the stream by now; on Windows an open handle could block the
    // replacement.
    return temporary.overwriteTargetFileWithTemporary();
}

bool MidiFileExport::exportArrangement (const Core::Sequencer::Arrangement& arrangement,
                                        std::pair<float, float> loopQuarterNotes, const MidiExportSettings& settings)
{
    double start = 0.0, end = 0.0;
    if (const auto [loopStart, loopEnd] = loopQuarterNotes; settings.loopRange && loopStart < loopEnd)
    {
        // A loop from 4 to 8 quarter notes becomes ticks 3840 to 7680.
        start = loopStart * ticksPerQuarterNote;
        end = loopEnd * ticksPerQuarterNote;
    }
    else
    {
        end = getContentEnd (arrangement);
        if (!(end > 0.0))
            return false;
    }

    return write (render (arrangement, start, end, settings.singleTrack), settings.outputFile);
}

} // namespace Quorel::Plugin
