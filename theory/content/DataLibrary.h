#pragma once

#include "theory/content/ChordPositionLibrary.h"
#include "theory/content/ChordProgressionIndex.h"
#include "theory/content/ChordSet.h"
#include "theory/content/ChordSetFile.h"
#include "theory/content/ContentTables.h"
#include "theory/content/InstrumentTunings.h"
#include "theory/scales/ScaleAnalyser.h"
#include "theory/scales/ScaleId.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::Core::Data
{
/** Folder names in order of first appearance, and the sets filed under each name in load order. */
struct ChordSetFolderIndex
{
    std::vector<juce::Identifier> names;
    std::map<juce::Identifier, std::vector<ChordSetPtr>> sets;

    void add (const juce::Identifier& folderName, const ChordSetPtr& set);
    void clear();

    /** Number of sets over all folders. */
    size_t getNumSets() const;
};

/** 0 is the User folder, 1 the Detect folder; any other value is neither. */
using ChordSetFolderKind = int;

/** The chord-set containers read from the tag, chord-set and Explore tables. */
struct BuiltInChordSets
{
    std::map<juce::Uuid, int> songSetIndexByUuid;
    std::map<int, ChordSetPtr> songSetsByIndex;
    std::map<juce::Uuid, int> artistSetIndexByUuid;
    std::map<int, ChordSetPtr> artistSetsByIndex;
    std::vector<ChordSetPtr> builtInSets;
    std::map<juce::Uuid, ChordSetPtr> builtInSetsByUuid;
    ChordSetFolderIndex artistFolders;
    ChordSetFolderIndex genreFolders;
    ChordSetFolderIndex moodFolders;
    ChordSetFolderIndex progressionFolders;
    ChordSetFolderIndex uncommonFolders;
    std::vector<ChordSetPtr> exploreSets;
    std::map<juce::Uuid, ChordSetPtr> exploreSetsByUuid;
    std::map<int, MusicTheory::ScaleId> voicingSetScales;
    std::map<int, ChordSetPtr> voicingSetsByIndex;
    std::map<juce::Uuid, int> voicingSetIndexByUuid;

    void clear();
};

/**
    The content library: every chord set the user can browse (the built-in groups, the Explore and Voicings
    palettes, the User and Detect folders), grouped as the Browse page shows them, with the guitar positions,
    the instrument tunings and the chord progression index.

    Built once by the processor from the embedded tables; message thread only. Maps keep the first set
    inserted for a uuid. The built-in containers never change after construction; the User and Detect
    containers are replaced on every load of their folder.

    What the tables give (the chord sets, the guitar positions and the progression index) is the same for
    every library made from the embedded tables, and costly to build, so those libraries share it: it is built
    by the first of them (the progression index's tries on its first query) and released with the last. Each
    library holds its own copy of the containers, so emptying or reloading one library's never touches
    another's; the sets themselves are immutable and shared.
*/
class DataLibrary : public BuiltInChordSets
{
public:
    /** Builds everything from the embedded tables (the streams are consumed and released in every case) and
        the two folders; an empty folder path loads nothing for that kind. */
    DataLibrary (const juce::File& userFolder, const juce::File& detectFolder,
                 std::unique_ptr<juce::InputStream> guitarPositions, std::unique_ptr<juce::InputStream> contentTags,
                 std::unique_ptr<juce::InputStream> chordSetTable, std::unique_ptr<juce::InputStream> exploreTable,
                 std::unique_ptr<juce::InputStream> tunings);

    /** A library of the tables compiled into the program, sharing their content with every other such library
        alive in the process. */
    static std::unique_ptr<DataLibrary> createWithBuiltInContent (const juce::File& userFolder,
                                                                  const juce::File& detectFolder);

    ~DataLibrary();

    /** Rebuilds every chord-set container from the tag, chord-set and Explore tables. */
    void loadBuiltInChordSets (std::unique_ptr<juce::InputStream> contentTags,
                               std::unique_ptr<juce::InputStream> chordSetTable,
                               std::unique_ptr<juce::InputStream> exploreTable);

    /** Empties every chord-set container, the user and Detect ones included. */
    void clear();

    /** A built-in set, else a User set, else a Detect set with that uuid; Voicings and Explore sets are not
        looked up here. */
    ChordSetPtr findChordSet (const juce::Uuid& uuid) const;

    ChordSetPtr getExploreChordSet (const juce::Uuid& uuid) const;
    ChordSetPtr getVoicingChordSet (int index) const;

    /** The scale found for a Voicings set, or an id of two null uuids. */
    MusicTheory::ScaleId getVoicingChordSetScale (int index) const;

    //==============================================================================
    // User and Detect folders

    /** Rebuilds the sets of one kind from a folder, repairing missing or clashing identities in the files
        and converting legacy interval files. */
    void loadUserChordSets (ChordSetFolderKind kind, const juce::File& folder);

    /** The existing file of a User (0) or Detect (1) set, else the empty file. */
    juce::File getChordSetFilePath (ChordSetFolderKind kind, const juce::Uuid& uuid) const;

    /** A set made from chords (offsets from middle C), not stored here; its identity is the given one unless a
        User or Detect set holds it. */
    ChordSetPtr createUserChordSet (const juce::File& target, const std::vector<MusicTheory::ChordPtr>& chords,
                                    const juce::String& name, const juce::Uuid& uuid) const;

    /** Copies a valid chord-set file to a non-existing variant of the destination, renamed (to the destination's
        name when newName is empty), with a fresh identity when asked; rescans the User folder when asked and
        the copy lies directly in it. Returns the copy's identity, or nothing on failure. */
    std::optional<juce::Uuid> copyChordSetFile (const juce::File& source, const juce::File& destination,
                                                const juce::String& newName, bool freshUuid, bool rescan);

    std::optional<juce::Uuid> copyUserChordSet (ChordSetFolderKind kind, const juce::Uuid& uuid,
                                                const juce::File& destination, const juce::String& newName,
                                                bool freshUuid, bool rescan);

    bool renameUserChordSet (ChordSetFolderKind kind, const juce::Uuid& uuid, const juce::String& newName) const;
    bool deleteUserChordSet (ChordSetFolderKind kind, const juce::Uuid& uuid) const;

    //==============================================================================
    MusicTheory::ScaleAnalyser scaleAnalyser;
    std::vector<juce::Identifier> userSubfolderNames;
    std::vector<ChordSetPtr> userSets;
    std::map<juce::Identifier, std::vector<ChordSetPtr>> userSetsBySubfolder;
    std::map<juce::Uuid, ChordSetPtr> userSetsByUuid;
    std::vector<ChordSetPtr> detectSets;
    std::map<juce::Uuid, ChordSetPtr> detectSetsByUuid;
    juce::File detectFolder;
    juce::File userFolder;
    InstrumentTuningsHolder instrumentTunings;

private:
    struct TableContent;
    using TableContentPtr = std::shared_ptr<const TableContent>;

    static TableContentPtr readTableContent (std::unique_ptr<juce::InputStream> guitarPositions,
                                             std::unique_ptr<juce::InputStream> contentTags,
                                             std::unique_ptr<juce::InputStream> chordSetTable,
                                             std::unique_ptr<juce::InputStream> exploreTable);
    static TableContentPtr getEmbeddedTableContent();

    DataLibrary (TableContentPtr content, const juce::File& userFolder, const juce::File& detectFolder,
                 std::unique_ptr<juce::InputStream> tunings);

    // Declared before the references into it, so that it is set first.
    const TableContentPtr tableContent;

public:
    /** Read-only; shared with the other libraries of the embedded tables. */
    const ChordPositionLibrary& chordPositions;
    const ChordProgressionIndex& progressionIndex;

private:
    void loadUserFolders (const juce::File& user, const juce::File& detect);
    void readUserChordSetFiles (ChordSetFolderKind kind, const juce::File& folder, std::vector<ChordSetFile>& files);
    void readUserChordSet (ChordSetFolderKind kind, const juce::XmlElement& root, const juce::String& subfolder,
                           const juce::String& name, const juce::String& fileName, const juce::File& file);
    bool isHeldByUserOrDetectSet (const juce::Uuid& uuid) const;
    juce::Uuid drawFreeUuid() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataLibrary)
};

} // namespace Quorel::Core::Data
