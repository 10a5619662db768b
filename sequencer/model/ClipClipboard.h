#pragma once

#include "sequencer/undo/ActionContext.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Clip;
class Project;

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
