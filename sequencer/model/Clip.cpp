/*
 * Keeps a clip's content in a variant and passes changes of its note sequence and properties on to
 * the clip's observers. The content is built either by setNoteSequenceContent or by deserialize,
 * and both then observe the new sequence, so that its changes arrive in onNoteSequenceChanged.
 * Whatever replaces the content goes through releaseContent first, which ends that observation.
 * Placement is not stored here: rendering to MIDI asks the arrangement for the clip's track and
 * takes length and content offset from there.
 */
#include "sequencer/model/Clip.h"

#include "sequencer/document/LinkSteps.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Track.h"

#include <juce_events/juce_events.h>

namespace Quorel::Core::Sequencer
{

// Stores the content type only; the content itself is created later by setNoteSequenceContent or
// deserialize.
Clip::Clip (unsigned int uid, Arrangement& owner, UndoManager* undoManager, const ClipOptions& options) :
    UidOwner<unsigned int> (uid), arrangement (owner), contentType (options.contentType), properties (undoManager)
{
    properties.set (ModelKeys::name, options.name, ActionContext::allClear());
}

Clip::~Clip() { releaseContent(); }

void Clip::releaseContent()
{
    // The observer refers to the sequence inside the variant, so it must end before the next line
    // destroys that sequence.
    sequenceObserver.reset();
    content.emplace<std::monostate>();
}

void Clip::observeSequence()
{
    sequenceObserver.reset();

    if (auto* sequence = getNoteSequence())
        sequenceObserver.emplace (this, sequence);
}

// Rebuilds the content for the current contentType, discarding the old one. Pointers obtained from
// getNoteSequence before the call are invalid afterwards. Without an undo manager, a note sequence
// uses the arrangement's.
void Clip::setNoteSequenceContent (UndoManager* undoManager, const NoteSequence::Options& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (contentType)
    {
        case noteSequenceContent:
            releaseContent();
            content.emplace<NoteSequence> (
                arrangement, undoManager != nullptr ? *undoManager : *arrangement.getUndoManager(), options);
            observeSequence();
            break;

        case clipListContent:
            releaseContent();
            content.emplace<std::vector<std::shared_ptr<Clip>>>();
            break;

        case emptyContent:
            releaseContent();
            content.emplace<EmptyKind>();
            break;

        default:
            break;
    }
}

// Null while the variant holds another kind of content, so callers check the result.
NoteSequence* Clip::getNoteSequence() noexcept { return std::get_if<NoteSequence> (&content); }

const NoteSequence* Clip::getNoteSequence() const noexcept { return std::get_if<NoteSequence> (&content); }

std::string Clip::getName() const { return properties.get<std::string> (ModelKeys::name, {}); }

bool Clip::isMuted() const { return properties.get<bool> (ModelKeys::clipMute, false); }

//==============================================================================
void Clip::addToMidiSequence (juce::MidiMessageSequence& sequence, float velocity, double offsetInClip,
                              double maxLength) const
{
    const auto* noteSequence = getNoteSequence();

    if (contentType != noteSequenceContent || noteSequence == nullptr)
        return;

    // A clip placed on several tracks is rendered with the placement on the first listed one; an
    // unplaced clip adds nothing.
    const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (getUid()));

    if (track == nullptr)
        return;

    // What remains of the placed clip after the offset: length 16 and offset 4 leave 12, which a
    // maxLength of 8 cuts to 8. A maxLength of -1 sets no limit.
    auto length = track->getClipLength (getUid()) - offsetInClip;

    if (maxLength != -1.0)
        length = std::min (length, maxLength);

    // The window is counted in the content's own time: a content offset of 2 and an offsetInClip
    // of 4 start it at 6.
    const auto windowStart = track->getClipContentOffset (getUid()) + offsetInClip;

    if (!noteSequence->getTransformedNotes().empty())
        noteSequence->addToMidiSequence (sequence, length, false, windowStart, velocity);
}

// Accepts positive amounts only; zero or a negative amount returns false and changes nothing.
bool Clip::delayContent (double amount, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return amount > 0.0 && shiftDetachedContent (amount, ctx);
}

bool Clip::shiftDetachedContent (double amount, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* sequence = getNoteSequence();

    if (amount == 0.0 || sequence == nullptr || sequence->getNotes().empty() || !sequence->isDetached())
        return false;

    // Every note gets the same amount and the other deltas are zero, so the notes keep their
    // spacing.
    sequence->changeDelta (sequence->getSortedNotes(), 0, 0, amount, 0.0, ctx);
    return true;
}

void Clip::notifyContentChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD

    notifyObservers<Clip::Observer> ([this] (Clip::Observer* observer) { observer->onClipContentChanged (*this); });
}

//==============================================================================
void Clip::onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                              const std::optional<std::any>& previousValue)
{
    notifyObservers<Clip::Observer> ([&] (Clip::Observer* observer)
                                     { observer->onClipPropertyChanged (*this, key, value, previousValue); });

    // Muting counts as a content change too, so observers get a second call, after the property
    // one.
    if (key == ModelKeys::clipMute)
        notifyContentChanged();
}

void Clip::onNoteSequenceChanged (NoteSequence&) { notifyContentChanged(); }

//==============================================================================
SerializedData Clip::serialize() const
{
    SerializedData data;
    data.reserveCapacity (5);
    data.set (ModelKeys::type, std::string (ModelKeys::clipType));
    data.set (ModelKeys::uid, getUid());
    data.set (ModelKeys::properties, properties.serialize());

    // Every clip names its content a note sequence: a clip of another kind reads back as an empty one.
    data.set (ModelKeys::clipContentType, std::string (ModelKeys::noteSequenceContent));

    if (const auto* sequence = getNoteSequence(); sequence != nullptr && contentType == noteSequenceContent)
        data.set (ModelKeys::clipContent, sequence->serialize());

    return data;
}

std::function<void()> Clip::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!data.contains (ModelKeys::uid))
        return [] {};

    // The uid read replaces the one given at construction.
    setId (data.get<unsigned int> (ModelKeys::uid, 0u));

    const auto contentTypeName = data.get<std::string> (ModelKeys::clipContentType, {});
    const auto* contentDocument = data.getOptional<SerializedData> (ModelKeys::clipContent);

    std::vector<std::function<void()>> linkSteps;
    linkSteps.reserve (2);

    // With any other type name, the existing content and contentType stay as they are.
    if (contentTypeName == ModelKeys::noteSequenceContent)
    {
        contentType = noteSequenceContent;
        releaseContent();
        auto& sequence = content.emplace<NoteSequence> (arrangement, *arrangement.getUndoManager(),
                                                        NoteSequence::Options {false, false});
        linkSteps.push_back (sequence.deserialize (SerializedData::orEmpty (contentDocument)));
    }

    const auto* propertiesDocument = data.getOptional<SerializedData> (ModelKeys::properties);

    // The property step runs too, as for tracks and arrangements, so the clip's observers hear the
    // loaded properties once the whole tree exists.
    linkSteps.push_back (properties.deserialize (SerializedData::orEmpty (propertiesDocument)));

    // Reading told the content nothing, so the clip may observe it from here on.
    observeSequence();
    // The sequence's link step comes before the properties' one; neither takes effect until the
    // caller runs the returned function.
    return LinkSteps::runInOrder (std::move (linkSteps));
}

} // namespace Quorel::Core::Sequencer
