#pragma once

#include "sequencer/undo/ActionContext.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Clip;
class Project;
class Track;

/** Copied clips, kept as the clipboard's own copies in their source arrangement (on no track), so
    that later edits of the originals do not change what is copied. Message thread only.
*/
class ClipClipboard
{
public:
    struct Entry
    {
        std::shared_ptr<Clip> clip;
        unsigned int sourceTrackUid = 0;
        unsigned int clipUid = 0;

        /** The copied clip's start minus the earliest start of the copied clips. */
        double offset = 0.0;
        double length = 0.0;
        double contentOffset = 0.0;
    };

    /** How the content can be pasted onto a track. */
    enum PasteMode
    {
        /** All onto the given track: a master track of another arrangement, for clips from a master track. */
        pasteOntoTrack = 0,

        /** Each clip back onto the track it was copied from, in the source arrangement. */
        pasteOntoSourceTracks = 1,

        cannotPaste = 2
    };

    explicit ClipClipboard (Project& project);

    /** Releases the copies; they stay in their arrangement until its unused clips are cleaned up. */
    void clear();

    /** Replaces the content with copies of the clips; false (and empty) when the clips span no time,
        lie on no track, or come from several arrangements.
    */
    bool copy (const std::set<std::shared_ptr<Clip>>& clipsToCopy);

    bool isValid() const noexcept { return valid; }
    bool contains (unsigned int arrangementUid, unsigned int clipUid) const;
    unsigned int getSourceArrangementUid() const noexcept { return sourceArrangementUid; }
    double getSpan() const noexcept { return span; }
    bool areAllFromMaster() const noexcept { return allFromMaster; }
    const std::map<unsigned int, std::vector<Entry>>& getContent() const noexcept { return content; }

    int getPasteMode (const Arrangement& arrangement, unsigned int trackUid) const;

    /** cannotPaste when the project has no such arrangement. */
    int getPasteMode (unsigned int arrangementUid, unsigned int trackUid) const;

    bool canPaste (unsigned int arrangementUid, unsigned int trackUid) const;

    /** Places fresh copies of the content from time (at least 0) on, over what lay in their range, as
        one undo step "Paste Clips". False when nothing could be pasted.
    */
    bool paste (Track& target, double time, const ActionContext& ctx);

    /** Empties the clipboard when its source arrangement leaves the project. */
    void onArrangementRemoved (unsigned int arrangementUid);

private:
    void fill (const std::set<std::shared_ptr<Clip>>& clipsToCopy, const ActionContext& ctx);

    Project& project;
    bool valid = false;
    std::map<unsigned int, std::vector<Entry>> content;
    unsigned int sourceArrangementUid = 0;
    double span = 0.0;
    bool allFromMaster = true;
};

} // namespace Quorel::Core::Sequencer
