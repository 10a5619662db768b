#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Scale;
}

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Chord;
class Project;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Playback
{

/** One chord clip of a master track, with what the keys lock derives from it. */
struct KeyChordInfo
{
    unsigned int clipUid = 0;
    unsigned int arrangementUid = 0;
    std::vector<unsigned char> notes;
    /** Seven notes stacked in thirds on the chord's root. */
    std::vector<unsigned char> extensions;
    std::shared_ptr<Core::MusicTheory::Scale> scale;
    std::vector<juce::String> names;
    double start = 0.0;
    double end = 0.0;
};

/** The chord clips of every arrangement's master track, for lookups from the audio thread.

    Built and updated on the message thread; the map is guarded by a spin lock that the audio thread
    tries once per lookup, so a busy index answers nothing for that call. Results are copies.
*/
class MasterTrackChordIndex
{
public:
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    explicit MasterTrackChordIndex (Core::Sequencer::Track::Observer& owner);
    ~MasterTrackChordIndex();

    //==============================================================================
    // Message thread.
    void bindProject (Core::Sequencer::Project* project);
    /** Registers the owner on the master track of every arrangement of the bound project. */
    void observeMasterTracks();
    void rebuild (const ScalePtr& browseScale);
    void addOrUpdateClip (unsigned int clipUid, const Core::Sequencer::Track& track,
                          const Core::Sequencer::Arrangement& arrangement, const ScalePtr& browseScale);
    void removeClip (unsigned int clipUid, unsigned int arrangementUid);
    void moveClip (unsigned int clipUid, unsigned int arrangementUid, double start, double end);

    //==============================================================================
    // Audio thread (any thread); ticks.
    std::optional<KeyChordInfo> findAt (double position, unsigned int arrangementUid) const;
    std::optional<KeyChordInfo> tryFind (unsigned int clipUid, unsigned int arrangementUid) const;
    std::optional<KeyChordInfo> first (unsigned int arrangementUid) const;
    std::optional<double> nextChangeAfter (double position, unsigned int arrangementUid) const;

    /** Copy the entry at a position, of a clip, or the first one, into target, unless target (when
        not empty) already holds that chord; true when they copied. They copy into the target's own
        storage, so they allocate nothing once it has room for the entry. */
    bool copyAt (double position, unsigned int arrangementUid, KeyChordInfo& target, bool targetEmpty) const noexcept;
    bool copyClip (unsigned int clipUid, unsigned int arrangementUid, KeyChordInfo& target,
                   bool targetEmpty) const noexcept;
    bool copyFirst (unsigned int arrangementUid, KeyChordInfo& target, bool targetEmpty) const noexcept;

    /** Fills an entry from a chord and the Browse scale; false when the chord has no notes. */
    static bool fill (KeyChordInfo& entry, const Core::Sequencer::Chord& chord, const ScalePtr& browseScale);

private:
    using EntryMap = std::map<unsigned int, std::vector<KeyChordInfo>>;

    std::optional<KeyChordInfo> makeEntry (unsigned int clipUid, const Core::Sequencer::Track& track,
                                           const Core::Sequencer::Arrangement& arrangement,
                                           const ScalePtr& browseScale) const;

    template <typename Predicate>
    bool copyMatching (unsigned int arrangementUid, KeyChordInfo& target, bool targetEmpty,
                       Predicate&& matches) const noexcept;

    template <typename Function>
    auto tryRead (Function&& function) const -> decltype (function (std::declval<const EntryMap&>()));

    Core::Sequencer::Track::Observer& owner;
    Core::Sequencer::Project* project = nullptr;
    std::vector<
        std::unique_ptr<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>>
        registrations;
    mutable juce::SpinLock lock;
    EntryMap entries;
    bool published = false;

    JUCE_DECLARE_NON_COPYABLE (MasterTrackChordIndex)
};

} // namespace Quorel::Playback
