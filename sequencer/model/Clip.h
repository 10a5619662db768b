#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/UidOwner.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class UndoManager;

/** What a clip is created with (Arrangement::ClipOptions). */
struct ClipOptions
{
    /** One of Clip::ContentType. */
    int contentType = 0;
    std::string name;
};

/** The unit of musical content of an arrangement: a note sequence and a property map.

    The arrangement owns its clips and gives each a uid; tracks place clips by uid and keep the
    position, length and content offset themselves. A clip tells its observers (the tracks that
    hold it, the arrangement, the pages) about changes of its properties and its content, and
    renders its content as MIDI for the track that holds it. It belongs to the message thread:
    debug builds assert it at every edit, notification and reading.
*/
class Clip : private Utilities::NonCopyable,
             public UidOwner<unsigned int>,
             public Serializable,
             public ISubject,
             public Properties::Observer,
             public NoteSequence::Observer
{
public:
    enum ContentType
    {
        noContent = 0,
        noteSequenceContent = 1,
        clipListContent = 2,
        emptyContent = 3
    };

    class Observer : public IObserver
    {
    public:
        virtual void onClipPropertyChanged (Clip&, const std::string& /*key*/, const std::any& /*value*/,
                                            const std::optional<std::any>& /*previousValue*/)
        {
        }

        /** The notes changed, or the clip was muted or unmuted. */
        virtual void onClipContentChanged (Clip&) {}
    };

    /** Writes "name" unrecorded; the content stays empty until setNoteSequenceContent. */
    Clip (unsigned int uid, Arrangement& arrangement, UndoManager* undoManager, const ClipOptions& options);
    ~Clip() override;

    unsigned int getUid() const noexcept { return getId(); }
    Arrangement& getArrangement() const noexcept { return arrangement; }

    Properties& getProperties() noexcept { return properties; }
    const Properties& getProperties() const noexcept { return properties; }

    /** Rebuilds the content for the clip's content type; a type without content changes nothing. */
    void setNoteSequenceContent (UndoManager* undoManager, const NoteSequence::Options& options);

    int getContentType() const noexcept { return contentType; }

    /** The held note sequence, or nullptr when the content is not one. */
    NoteSequence* getNoteSequence() noexcept;
    const NoteSequence* getNoteSequence() const noexcept;

    std::string getName() const;
    bool isMuted() const;

    /** Writes the content window [contentOffset + offsetInClip, ...) of the clip as placed on its
        track, times relative to that window's start. maxLength -1 means to the clip's end; a
        velocity of -1 keeps each note's own.
    */
    void addToMidiSequence (juce::MidiMessageSequence& sequence, float velocity, double offsetInClip,
                            double maxLength) const;

    /** Moves a detached sequence's notes later by a positive amount; anything else changes nothing.
        Returns whether notes were moved.
    */
    bool delayContent (double amount, const ActionContext& ctx);

    /** Moves a detached sequence's notes by any amount, earlier or later; the undo of a delay uses it. */
    bool shiftDetachedContent (double amount, const ActionContext& ctx);

    /** Sends onClipContentChanged to the clip's observers. */
    void notifyContentChanged();

    void onPropertyChanged (const Properties& source, const std::string& key, const std::any& value,
                            const std::optional<std::any>& previousValue) override;

    void onNoteSequenceChanged (NoteSequence& sequence) override;

    SerializedData serialize() const override;

    /** Reads uid, properties and content. A document without "uid" reads nothing; an unknown content
        type leaves the content as it was.
    */
    std::function<void()> deserialize (const SerializedData& data) override;

private:
    struct EmptyKind
    {
    };

    using Content = std::variant<std::monostate, NoteSequence, std::vector<std::shared_ptr<Clip>>, EmptyKind>;

    void releaseContent();
    void observeSequence();

    Arrangement& arrangement;
    int contentType;
    Properties properties;
    ScopedObserver<Clip, Properties> propertiesObserver {this, &properties};
    Content content;
    std::optional<ScopedObserver<Clip, NoteSequence>> sequenceObserver;
};

} // namespace Quorel::Core::Sequencer
