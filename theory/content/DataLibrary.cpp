/*
 * Builds the chord-set library from two sources: JSON tables for the built-in content and XML
 * files in the user and detect folders. The tables are read once into a TableContent that
 * libraries made with createWithBuiltInContent share; each library copies the set containers from
 * it and then scans its own folders. A scan runs from loadUserChordSets through
 * readUserChordSetFiles to readUserChordSet, which fills lists and uuid maps. Those maps serve the
 * lookups and also keep uuids unique among user and detect sets. Copy, rename and delete start
 * from a file path found through the maps and work on the disk, so memory follows only after a
 * rescan.
 */
#include "theory/content/DataLibrary.h"

#include "QuorelData.h"
#include "theory/content/ChordSetXml.h"
#include "theory/content/ContentTables.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/TableUuid.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

namespace Quorel::Core::Data
{
namespace
{
// The group names are compared exactly, case included, with the group keys of the chord-set table.
// commonProgressionsFolder differs: it is compared with an entry's subfolder and then becomes the
// folder of the set.
const juce::String voicingsGroup {"Voicings"};
const juce::String songSetsGroup {"Song Sets"};
const juce::String artistSetsGroup {"Artist Sets"};
const juce::String communityGroup {"Community"};
const juce::String uncommonGroup {"Uncommon"};
const juce::String commonProgressionsFolder {"Common Progressions"};
const juce::String userChordSetVoicingName {"userChordSet"};

// Moves the interval lists out of the given list, so the table entry cannot be used for its
// voicings again. {{0, 4, 7}, {0}} gives one voicing; a list without any chord gives an empty
// result, on which the callers skip the entry.
std::vector<MusicTheory::VoicingPtr> makeVoicings (std::vector<std::vector<int>>& list, const juce::String& name)
{
    std::vector<MusicTheory::VoicingPtr> voicings;
    voicings.reserve (list.size());

    // A single note is no chord; such entries are dropped.
    for (auto& intervals : list)
        if (intervals.size() >= 2)
            voicings.push_back (std::make_shared<MusicTheory::Voicing> (std::move (intervals), name, 0, 0));

    return voicings;
}

// Cuts at commas only, so a mood of two words stays whole: "Dark, Deep Blue" gives "Dark" and
// "Deep Blue". A trailing comma adds nothing, but a leading one yields an empty word, which
// fileMoods drops by its length.
juce::StringArray splitMoodWords (const juce::String& text)
{
    juce::StringArray words;
    auto rest = text.trimStart();

    while (rest.isNotEmpty())
    {
        const auto comma = rest.indexOfChar (',');
        const auto word =
            (comma >= 0 ? rest.substring (0, comma) : rest).trimCharactersAtStart (", ").trimCharactersAtEnd (", ");
        words.add (word);
        rest = comma >= 0 ? rest.substring (comma + 1).trimCharactersAtStart (", ") : juce::String();
    }

    return words;
}

// Plain text order without regard to case, not natural order: "Set 10" comes before "Set 2". Names
// that differ only in case keep the order they came in.
void sortByLowerCase (std::vector<juce::Identifier>& names)
{
    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::Identifier& a, const juce::Identifier& b)
                      { return a.toString().toLowerCase() < b.toString().toLowerCase(); });
}

/** The tag rows that describe chord sets, indexed by name so that matching a set reads only its own rows. */
struct TagIndex
{
    // Stores pointers into the given vector, which must therefore outlive the index and not be
    // changed meanwhile. Rows of the same name keep their table order.
    explicit TagIndex (const std::vector<ContentTag>& tags)
    {
        for (const auto& tag : tags)
            byName[tag.name].push_back (&tag);
    }

    std::unordered_map<juce::String, std::vector<const ContentTag*>> byName;
};

// The stream reads the bytes in place (the false argument asks for no copy), so the data must
// outlive it; the embedded tables do.
std::unique_ptr<juce::InputStream> embeddedStream (const char* data, int size)
{
    return std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
}

// Turns a plural group name into the singular that tag rows may use: "Song Sets" becomes "Song
// Set" and "Voicings" becomes "Voicing". Only a lower-case s counts, and a name without one, such
// as "Community", is returned unchanged.
juce::String cutBeforeLastS (const juce::String& group)
{
    const auto last = group.lastIndexOfChar ('s');
    return last >= 0 ? group.substring (0, last) : group;
}
} // namespace

//==============================================================================
void ChordSetFolderIndex::add (const juce::Identifier& folderName, const ChordSetPtr& set)
{
    // Each folder name is listed once, in the order of first use, while the set is filed on every
    // call. Avoiding a set filed twice in one folder is up to the caller.
    if (std::find (names.begin(), names.end(), folderName) == names.end())
        names.push_back (folderName);

    sets[folderName].push_back (set);
}

void ChordSetFolderIndex::clear()
{
    names.clear();
    sets.clear();
}

// Counts filings, not distinct sets: a set filed under two mood words counts twice.
size_t ChordSetFolderIndex::getNumSets() const
{
    size_t total = 0;
    for (const auto& [name, list] : sets)
        total += list.size();
    return total;
}

//==============================================================================
void BuiltInChordSets::clear()
{
    // Every container has to be emptied before another read. Table indices start again at 0 and
    // the maps are filled with emplace, which keeps an existing entry, so anything left here would
    // hide the new set of the same index or uuid.
    songSetIndexByUuid.clear();
    songSetsByIndex.clear();
    artistSetIndexByUuid.clear();
    artistSetsByIndex.clear();
    builtInSets.clear();
    builtInSetsByUuid.clear();
    artistFolders.clear();
    genreFolders.clear();
    moodFolders.clear();
    progressionFolders.clear();
    uncommonFolders.clear();
    exploreSets.clear();
    exploreSetsByUuid.clear();
    voicingSetScales.clear();
    voicingSetsByIndex.clear();
    voicingSetIndexByUuid.clear();
}

//==============================================================================
namespace
{
/** Fills empty built-in containers from the tag, chord-set and Explore tables. */
class ChordSetTableReader
{
public:
    // Keeps only a reference, so the target must outlive the reader.
    explicit ChordSetTableReader (BuiltInChordSets& target) : sets (target) {}

    void read (const TableText& tagText, const TableText& tableText, const TableText& exploreText)
    {
        // The groups stay in a local variable because the created sets point at their names until
        // the moods are filed.
        auto groups = readContentTable (tableText.data(), tableText.size());
        const auto created = makeChordSets (groups);

        fileMoods (created, readContentTags (tagText.data(), tagText.size()));
        // Needs the complete voicingSetsByIndex, so it runs after makeChordSets.
        findVoicingSetScales();
        readExploreTable (readContentTable (exploreText.data(), exploreText.size()));
    }

private:
    struct CreatedSet
    {
        ChordSetPtr set;
        // Points into the groups vector given to makeChordSets; that vector must neither grow nor
        // go away while this is in use.
        const juce::String* groupName;
    };

    std::vector<CreatedSet> makeChordSets (std::vector<ContentTableGroup>& groups)
    {
        std::vector<CreatedSet> created;
        int voicingIndex = 0, setIndex = 0;

        for (auto& group : groups)
        {
            for (auto& entry : group.entries)
            {
                // For an Uncommon entry, "I-IV-V Dark Night" leaves "Dark Night"; an entry without
                // a space ends up with an empty name.
                auto name = entry.name;
                auto voicings = makeVoicings (entry.voicings, entry.type);

                // Uncommon entries are named "<progression> <flavour>"; the progression is their folder.
                if (group.name == uncommonGroup)
                    name = name.contains (" ") ? name.fromFirstOccurrenceOf (" ", false, false) : juce::String();

                // Skipped before an index is drawn, so a dropped entry leaves no gap in the
                // numbering.
                if (voicings.empty())
                    continue;

                // Voicings have their own count from 0; all other groups share the second one. If
                // ten song sets come first, the next group starts at 10, so an index in
                // songSetsByIndex never occurs in artistSetsByIndex as well.
                const auto index = group.name == voicingsGroup ? voicingIndex++ : setIndex++;
                auto set = makeChordSet (name, std::move (voicings), group.name, entry.subfolder,
                                         MusicTheory::parseTableUuid (entry.uuid), index, entry.type, entry.category,
                                         entry.source, {}, {});
                // add may file a renamed replacement, but works on its own copy of the pointer.
                // The set recorded below keeps the full table name and subfolder, which the tag
                // rows are matched against.
                add (set);
                created.push_back ({std::move (set), &group.name});
            }
        }

        return created;
    }

    // Files each set under the mood words of its tag rows. A row belongs to a set when the name,
    // the group (plural or singular) and the subfolder all agree.
    void fileMoods (const std::vector<CreatedSet>& created, const std::vector<ContentTag>& tags)
    {
        const TagIndex tagIndex (tags);
        auto& moodFolders = sets.moodFolders;

        for (const auto& [set, groupName] : created)
        {
            const auto rows = tagIndex.byName.find (set->name);
            if (rows == tagIndex.byName.end())
                continue;

            const auto singular = cutBeforeLastS (*groupName);
            // Per set, so that a word repeated in several matching rows files the set only once in
            // that mood folder.
            std::set<juce::String> filedWords;

            for (const auto* row : rows->second)
            {
                if ((row->type != *groupName && row->type != singular) || row->subCategory != set->subfolder)
                    continue;

                for (const auto& word : splitMoodWords (row->moods))
                {
                    // Words of one or two characters are dropped, as is the empty word that a
                    // leading comma yields. The length is tested first, so dropped words never
                    // enter filedWords.
                    if (word.length() <= 2 || !filedWords.insert (word).second)
                        continue;

                    const juce::Identifier folderName (word);
                    // Has to be asked before add, which creates the folder's entry; afterwards the
                    // folder would always be found. The names are sorted again only when one was
                    // added, here with case taken into account.
                    const auto isNew = moodFolders.sets.find (folderName) == moodFolders.sets.end();
                    moodFolders.add (folderName, set);

                    if (isNew)
                        std::stable_sort (moodFolders.names.begin(), moodFolders.names.end(),
                                          [] (const juce::Identifier& a, const juce::Identifier& b)
                                          { return a.toString() < b.toString(); });
                }
            }
        }
    }

    // Explore sets do not pass through add: they are in no folder index, get no moods and are not
    // found by findChordSet, only through their own list and uuid map.
    void readExploreTable (std::vector<ContentTableGroup> groups)
    {
        for (auto& group : groups)
        {
            for (auto& entry : group.entries)
            {
                auto voicings = makeVoicings (entry.voicings, entry.type);

                if (voicings.empty())
                    continue;

                // The index is the size of the list before the set is appended, so it equals the
                // set's position in exploreSets.
                auto set = makeChordSet (entry.name, std::move (voicings), group.name, entry.subfolder,
                                         MusicTheory::parseTableUuid (entry.uuid), (int) sets.exploreSets.size(),
                                         entry.type, entry.category, entry.source, {}, {});
                sets.exploreSets.push_back (set);
                // With a repeated uuid the first set stays in the map, while the list holds both.
                sets.exploreSetsByUuid.emplace (set->uuid, set);
            }
        }
    }

    // Takes the pointer by value because a common progression is replaced by a set with another
    // name and folder before it is filed.
    void add (ChordSetPtr set)
    {
        if (set->subfolder == commonProgressionsFolder)
        {
            // "Coloured 1 (I-IV-I-V)" is the set "Coloured 1" in the folder of the progression I-IV-I-V.
            const auto open = set->name.indexOfChar ('(');
            // Without a closing parenthesis the progression runs to the end of the name. Without
            // an opening one it is empty, and the set is then listed but put in no progression
            // folder.
            const auto close = open >= 0 ? set->name.indexOfChar (open + 1, ')') : -1;
            const auto progression =
                open >= 0 ? set->name.substring (open + 1, close >= 0 ? close : set->name.length()) : juce::String();
            const auto shortName = set->name.upToFirstOccurrenceOf (" (", false, false);

            // Uuid and index are kept, but the folder changes from the table's group to "Common
            // Progressions". The branches below therefore leave the set out of the song and artist
            // maps, although its index came from the shared count.
            set = makeChordSet (shortName, set->voicings, commonProgressionsFolder, progression, set->uuid, set->index,
                                set->type, set->category, set->source, set->fileName, set->file);
        }

        // Voicing palettes return early and so stay out of builtInSets and its uuid map;
        // getVoicingChordSet reaches them by index.
        if (set->folder == voicingsGroup)
        {
            // The scale is found once the whole table is read (findVoicingSetScales), for all palettes at once.
            sets.voicingSetsByIndex.emplace (set->index, set);
            sets.voicingSetIndexByUuid.emplace (set->uuid, set->index);
            return;
        }

        sets.builtInSets.push_back (set);
        sets.builtInSetsByUuid.emplace (set->uuid, set);

        // An empty subfolder becomes an invalid identifier, which the branches below test. Such a
        // set can still be found by uuid, and by index where its group has an index map, but
        // appears in no folder.
        const auto subfolder = set->subfolder.isNotEmpty() ? juce::Identifier (set->subfolder) : juce::Identifier();

        if (set->folder == songSetsGroup)
        {
            if (subfolder.isValid())
                sets.genreFolders.add (subfolder, set);
            sets.songSetsByIndex.emplace (set->index, set);
            sets.songSetIndexByUuid.emplace (set->uuid, set->index);
        }
        else if (set->folder == commonProgressionsFolder)
        {
            if (subfolder.isValid())
                sets.progressionFolders.add (subfolder, set);
        }
        else if (set->folder == uncommonGroup)
        {
            if (subfolder.isValid())
                sets.uncommonFolders.add (subfolder, set);
        }
        else if (set->folder == artistSetsGroup || set->folder == communityGroup)
        {
            if (subfolder.isValid())
                sets.artistFolders.add (subfolder, set);
            sets.artistSetsByIndex.emplace (set->index, set);
            sets.artistSetIndexByUuid.emplace (set->uuid, set->index);
        }
    }

    // Gives every palette an entry in voicingSetScales: the first scale the analyser returns, or C
    // major when it returns none.
    void findVoicingSetScales()
    {
        MusicTheory::ScaleId cMajor;
        if (const auto major = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale"))
            cMajor = major->getScaleId();

        MusicTheory::ScaleAnalyser analyser;

        for (const auto& [index, set] : sets.voicingSetsByIndex)
        {
            auto scale = cMajor;

            // The analyser is reused for all palettes, so the chords of the previous one must go
            // first.
            analyser.clear();
            analyser.setChords (createChordsOfChordSet (set, 3));
            analyser.analyseMainScaleFamilies();

            if (const auto results = analyser.getResults(); results != nullptr && !results->empty())
                if (const auto& found = results->front().getScale())
                    scale = found->getScaleId();

            sets.voicingSetScales.emplace (set->index, scale);
        }
    }

    BuiltInChordSets& sets;
};
} // namespace

/** What a library reads from the guitar-position, tag, chord-set and Explore tables; never changed once read. */
struct DataLibrary::TableContent
{
    BuiltInChordSets chordSets;
    ChordPositionLibrary chordPositions;
    ChordProgressionIndex progressionIndex {juce::StringArray {"I", "II", "III", "IV", "V", "VI", "VII"}};
};

// Consumes all four streams. The result is handed out as shared content that libraries copy from,
// so everything that fills or sorts it has to happen before the return.
DataLibrary::TableContentPtr DataLibrary::readTableContent (std::unique_ptr<juce::InputStream> guitarPositions,
                                                            std::unique_ptr<juce::InputStream> contentTags,
                                                            std::unique_ptr<juce::InputStream> chordSetTable,
                                                            std::unique_ptr<juce::InputStream> exploreTable)
{
    auto content = std::make_shared<TableContent>();
    content->chordPositions.loadFromStream (std::move (guitarPositions));

    {
        // A TableText may point straight into its stream's memory. The inner block ends the views
        // before the streams are released below.
        const TableText tagText (contentTags.get()), tableText (chordSetTable.get()), exploreText (exploreTable.get());

        ChordSetTableReader (content->chordSets).read (tagText, tableText, exploreText);
    }

    contentTags.reset();
    chordSetTable.reset();
    exploreTable.reset();

    // The reader leaves genre and artist names in table order, so they are sorted once here, after
    // the last set is filed. Mood names were already sorted while filing; progression and uncommon
    // names keep table order.
    sortByLowerCase (content->chordSets.genreFolders.names);
    sortByLowerCase (content->chordSets.artistFolders.names);

    content->progressionIndex.buildOnFirstQuery (content->chordSets.songSetsByIndex,
                                                 content->chordSets.artistSetsByIndex);
    return content;
}

DataLibrary::TableContentPtr DataLibrary::getEmbeddedTableContent()
{
    // Read by the first library and kept only while some library holds it.
    static std::mutex mutex;
    static std::weak_ptr<const TableContent> shared;

    // Held during the whole read, so a second thread that asks meanwhile waits and gets the same
    // content instead of parsing the tables again.
    const std::lock_guard<std::mutex> lock (mutex);

    // Locking the weak pointer gives null on the first call and again after the last library
    // holding the content is gone; the tables are then read anew.
    if (auto content = shared.lock())
        return content;

    auto content =
        readTableContent (embeddedStream (QuorelData::guitar_positions_json, QuorelData::guitar_positions_jsonSize),
                          embeddedStream (QuorelData::content_tags_json, QuorelData::content_tags_jsonSize),
                          embeddedStream (QuorelData::chord_sets_json, QuorelData::chord_sets_jsonSize),
                          embeddedStream (QuorelData::explore_sets_json, QuorelData::explore_sets_jsonSize));
    shared = content;
    return content;
}

//==============================================================================
DataLibrary::DataLibrary (const juce::File& user, const juce::File& detect,
                          std::unique_ptr<juce::InputStream> guitarPositions,
                          std::unique_ptr<juce::InputStream> contentTags,
                          std::unique_ptr<juce::InputStream> chordSetTable,
                          std::unique_ptr<juce::InputStream> exploreTable, std::unique_ptr<juce::InputStream> tunings) :
    DataLibrary (readTableContent (std::move (guitarPositions), std::move (contentTags), std::move (chordSetTable),
                                   std::move (exploreTable)),
                 user, detect, std::move (tunings))
{
}

// The base class is initialised first and copies the containers while content is still set; only
// then is the pointer moved into tableContent. The next two members read through tableContent, so
// the class must declare it before them.
DataLibrary::DataLibrary (TableContentPtr content, const juce::File& user, const juce::File& detect,
                          std::unique_ptr<juce::InputStream> tunings) :
    BuiltInChordSets (content->chordSets),
    tableContent (std::move (content)), chordPositions (tableContent->chordPositions),
    progressionIndex (tableContent->progressionIndex)
{
    loadUserFolders (user, detect);
    loadInstrumentTunings (std::move (tunings));
}

DataLibrary::~DataLibrary() = default;

std::unique_ptr<DataLibrary> DataLibrary::createWithBuiltInContent (const juce::File& user, const juce::File& detect)
{
    return std::unique_ptr<DataLibrary> (
        new DataLibrary (getEmbeddedTableContent(), user, detect,
                         embeddedStream (QuorelData::tunings_json, QuorelData::tunings_jsonSize)));
}

// Drops the user and detect sets along with the built-in ones, but keeps the two folder paths.
void DataLibrary::clear()
{
    BuiltInChordSets::clear();
    userSubfolderNames.clear();
    userSets.clear();
    userSetsBySubfolder.clear();
    userSetsByUuid.clear();
    detectSets.clear();
    detectSetsByUuid.clear();
}

void DataLibrary::loadBuiltInChordSets (std::unique_ptr<juce::InputStream> contentTags,
                                        std::unique_ptr<juce::InputStream> chordSetTable,
                                        std::unique_ptr<juce::InputStream> exploreTable)
{
    // Also empties the user and detect sets, which are not read again here; a caller that needs
    // them has to call loadUserFolders afterwards.
    clear();

    const TableText tagText (contentTags.get()), tableText (chordSetTable.get()), exploreText (exploreTable.get());
    ChordSetTableReader (*this).read (tagText, tableText, exploreText);
}

// Searches built-in, then user, then detect sets, so a built-in set wins over a user set with the
// same uuid. Voicing palettes and Explore sets are not in these maps.
ChordSetPtr DataLibrary::findChordSet (const juce::Uuid& uuid) const
{
    for (const auto* map : {&builtInSetsByUuid, &userSetsByUuid, &detectSetsByUuid})
        if (const auto found = map->find (uuid); found != map->end())
            return found->second;

    return {};
}

ChordSetPtr DataLibrary::getExploreChordSet (const juce::Uuid& uuid) const
{
    const auto found = exploreSetsByUuid.find (uuid);
    return found != exploreSetsByUuid.end() ? found->second : ChordSetPtr();
}

ChordSetPtr DataLibrary::getVoicingChordSet (int index) const
{
    const auto found = voicingSetsByIndex.find (index);
    return found != voicingSetsByIndex.end() ? found->second : ChordSetPtr();
}

// An index that belongs to no palette gives a scale id made of two null uuids.
MusicTheory::ScaleId DataLibrary::getVoicingChordSetScale (int index) const
{
    const auto found = voicingSetScales.find (index);
    return found != voicingSetScales.end() ? found->second
                                           : MusicTheory::ScaleId {juce::Uuid::null(), juce::Uuid::null()};
}

//==============================================================================
void DataLibrary::loadUserFolders (const juce::File& user, const juce::File& detect)
{
    // The user folder goes first: when a detect file carries the uuid of a user set, the user set
    // keeps it and the detect file gets a new one.
    loadUserChordSets (0, user);
    loadUserChordSets (1, detect);
}

// Replaces all sets of one kind with what the folder holds now; kind 0 is the user folder and kind
// 1 the detect folder.
void DataLibrary::loadUserChordSets (ChordSetFolderKind kind, const juce::File& folder)
{
    if (kind == 0)
    {
        // Names are taken from the directories themselves, so a subfolder without any readable set
        // is listed too.
        userSubfolderNames.clear();

        if (folder.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
                userSubfolderNames.emplace_back (entry.getFile().getFileName());

        // Remembered so that copyChordSetFile can tell whether a copy landed inside it.
        userFolder = folder;
    }
    else if (kind == 1)
    {
        detectFolder = folder;
    }

    // The User folder's own files are read too: an import into its top level must show up.
    auto files = scanChordSetFolder (folder, kind == 0 || kind == 1);

    // Replaces the path order of the scan, so "Take (3)" comes before "Take (2)". The order also
    // decides which of two detect files with the same uuid keeps it: the one read first.
    if (kind == 1)
        std::stable_sort (files.begin(), files.end(),
                          [] (const ChordSetFile& a, const ChordSetFile& b)
                          { return compareDetectFiles (a.file, b.file); });

    readUserChordSetFiles (kind, folder, files);

    // Sorted after reading, because readUserChordSet may append folder names.
    if (kind == 0)
        sortByLowerCase (userSubfolderNames);
}

// Covers user and detect sets only; built-in uuids are not considered.
bool DataLibrary::isHeldByUserOrDetectSet (const juce::Uuid& uuid) const
{
    return userSetsByUuid.count (uuid) > 0 || detectSetsByUuid.count (uuid) > 0;
}

// A default-constructed juce::Uuid is a random one, so the loop simply draws again until the value
// is not null and not taken.
juce::Uuid DataLibrary::drawFreeUuid() const
{
    juce::Uuid uuid;
    while (uuid.isNull() || isHeldByUserOrDetectSet (uuid))
        uuid = juce::Uuid();
    return uuid;
}

void DataLibrary::readUserChordSetFiles (ChordSetFolderKind kind, const juce::File& folder,
                                         std::vector<ChordSetFile>& files)
{
    // The old sets must go before the files are read. Otherwise each file would find its own uuid
    // held from the previous scan and be given a new one on every reload.
    if (kind == 0)
    {
        userSetsByUuid.clear();
        userSets.clear();
        userSetsBySubfolder.clear();
    }
    else if (kind == 1)
    {
        detectSets.clear();
        detectSetsByUuid.clear();
    }

    for (auto& scanned : files)
    {
        if (scanned.root == nullptr)
            break;

        // One unreadable or unwritable file must not hide the ones after it.
        try
        {
            if (!scanned.root->hasTagName (ChordSetXmlNames::chordSet))
                continue;

            // A version other than "2" or "3" is tried as legacy content. When the conversion
            // returns false, the file is skipped and left as it is on disk.
            if (!isCurrentChordSetVersion (scanned.root->getStringAttribute (ChordSetXmlNames::version))
                && !scanned.convertToCurrentFormat())
                continue;

            // Taken only now, because a conversion replaces the root and may change scanned.file.
            auto& root = *scanned.root;
            auto name = root.getStringAttribute (ChordSetXmlNames::name);
            // Converted files carry no name of their own, so they are listed under their file
            // name.
            if (name.isEmpty())
                name = scanned.file.getFileNameWithoutExtension();

            const auto uuidText = root.getStringAttribute (ChordSetXmlNames::uuid);
            auto uuid = isUuidV4 (uuidText) ? readChordSetUuid (uuidText) : juce::Uuid::null();
            auto rewrite = uuid.isNull();

            // Of two files with the same uuid, such as a set duplicated in a file manager, the one
            // read later gets a new identity.
            if (rewrite || isHeldByUserOrDetectSet (uuid))
            {
                uuid = drawFreeUuid();
                rewrite = true;
            }

            if (rewrite)
            {
                root.setAttribute (ChordSetXmlNames::uuid, formatChordSetUuid (uuid));
                // Stored in the file so that the next scan finds the same uuid. The set is listed
                // from memory whether or not the write succeeds.
                writeChordSetFile (root, scanned.file);
            }

            const auto directory = scanned.file.getParentDirectory();
            // A file in the "Jazz" directory of the user folder gets the subfolder "Jazz"; one at
            // the top level gets none. Detect sets never have a subfolder.
            const auto subfolder =
                kind == 0 && directory != folder ? directory.getRelativePathFrom (folder) : juce::String();

            readUserChordSet (kind, root, subfolder, name, scanned.file.getFileName(), scanned.file);
        }
        catch (const std::exception&)
        {
            continue;
        }
    }
}

void DataLibrary::readUserChordSet (ChordSetFolderKind kind, const juce::XmlElement& root,
                                    const juce::String& subfolder, const juce::String& name,
                                    const juce::String& fileName, const juce::File& file)
{
    // The uuid is expected to be valid and free already, which readUserChordSetFiles ensures
    // before calling.
    if (!root.hasTagName (ChordSetXmlNames::chordSet) || !root.hasAttribute (ChordSetXmlNames::version)
        || !root.hasAttribute (ChordSetXmlNames::uuid)
        || !isCurrentChordSetVersion (root.getStringAttribute (ChordSetXmlNames::version)) || name.isEmpty())
        return;

    std::vector<MusicTheory::VoicingPtr> voicings;

    for (auto* chord : root.getChildWithTagNameIterator (ChordSetXmlNames::chord))
    {
        std::vector<int> intervals;

        for (auto* note : chord->getChildWithTagNameIterator (ChordSetXmlNames::note))
        {
            const auto midi = note->getIntAttribute (ChordSetXmlNames::midi);
            // Intervals count from MIDI note 60, so 64 becomes 4 and 12 becomes -48. Notes outside
            // 12..127 are left out, including those without the attribute, which read as 0.
            if (midi >= 12 && midi <= 127)
                intervals.push_back (midi - 60);
        }

        // A chord needs only one usable note here, whereas table entries need two.
        if (!intervals.empty())
            voicings.push_back (
                std::make_shared<MusicTheory::Voicing> (std::move (intervals), MusicTheory::Voicing::userName, 0, 0));
    }

    if (voicings.empty())
        return;

    // One word serves as folder, type, category and source of the set. Its index is -1, since only
    // table sets are numbered.
    const auto& word = kind == 0 ? MusicTheory::userLabel : MusicTheory::detectLabel;
    auto set = makeChordSet (name, std::move (voicings), word, subfolder,
                             readChordSetUuid (root.getStringAttribute (ChordSetXmlNames::uuid)), -1, word, word, word,
                             fileName, file);

    if (kind == 0)
    {
        userSetsByUuid.emplace (set->uuid, set);
        userSets.push_back (set);

        if (subfolder.isNotEmpty())
        {
            const juce::Identifier folderName (subfolder);
            userSetsBySubfolder[folderName].push_back (set);

            if (std::find (userSubfolderNames.begin(), userSubfolderNames.end(), folderName)
                == userSubfolderNames.end())
                userSubfolderNames.push_back (folderName);
        }
    }
    else if (kind == 1)
    {
        detectSetsByUuid.emplace (set->uuid, set);
        detectSets.push_back (set);
    }
}

// An empty file stands for every failure: a null uuid, another kind, an unknown set, or a file
// that has gone since the scan. The callers below rely on it not existing as a file.
juce::File DataLibrary::getChordSetFilePath (ChordSetFolderKind kind, const juce::Uuid& uuid) const
{
    if (uuid.isNull() || (kind != 0 && kind != 1))
        return {};

    const auto& map = kind == 0 ? userSetsByUuid : detectSetsByUuid;
    const auto found = map.find (uuid);

    if (found == map.end() || !found->second->file.existsAsFile())
        return {};

    return found->second->file;
}

// Builds the set in memory only: nothing is written and no list or map changes, so the given uuid
// is not reserved by this call.
ChordSetPtr DataLibrary::createUserChordSet (const juce::File& target, const std::vector<MusicTheory::ChordPtr>& chords,
                                             const juce::String& name, const juce::Uuid& uuid) const
{
    std::vector<MusicTheory::VoicingPtr> voicings;

    for (const auto& chord : chords)
    {
        if (chord == nullptr)
            continue;

        std::vector<int> intervals;
        for (const auto note : chord->getMidiNotes())
            intervals.push_back (note - 60);

        voicings.push_back (
            std::make_shared<MusicTheory::Voicing> (std::move (intervals), userChordSetVoicingName, 0, 0));
    }

    // A uuid already held by a user or detect set is replaced, so callers must read the identity
    // from the returned set.
    const auto identity = isHeldByUserOrDetectSet (uuid) ? drawFreeUuid() : uuid;

    return makeChordSet (name.isNotEmpty() ? name : target.getFileNameWithoutExtension(), std::move (voicings), {}, {},
                         identity, -1, {}, {}, {}, target.getFileName(), target);
}

// Copies by parsing and writing the document anew, since uuid and name may change. All checks come
// before the write, and the result is the uuid that the copy carries.
std::optional<juce::Uuid> DataLibrary::copyChordSetFile (const juce::File& source, const juce::File& destination,
                                                         const juce::String& newName, bool freshUuid, bool rescan)
{
    if (!source.existsAsFile())
        return std::nullopt;

    auto root = readChordSetXmlFile (source);

    if (!isValidChordSetXml (root.get()))
        return std::nullopt;

    // An existing file is never the target: a numbered variant is chosen instead, so the copy may
    // not be at the path given as destination.
    const auto target = makeUniqueChordSetFile (destination);

    if (target == juce::File())
        return std::nullopt;

    auto uuid = readChordSetUuid (root->getStringAttribute (ChordSetXmlNames::uuid));

    if (freshUuid)
    {
        uuid = drawFreeUuid();
        root->setAttribute (ChordSetXmlNames::uuid, formatChordSetUuid (uuid));
    }

    // The name comes from newName or the requested destination, not from the target, so a numbered
    // file still shows the name without its number.
    root->setAttribute (ChordSetXmlNames::name,
                        newName.isNotEmpty() ? newName : destination.getFileNameWithoutExtension());

    if (!writeChordSetFile (*root, target))
        return std::nullopt;

    const auto targetDirectory = target.getParentDirectory();

    // Only directories that a scan reads count: the user folder itself and its direct subfolders.
    // A copy that kept its uuid is not rescanned, because the scan could give it, or a source in
    // the same folder, a new uuid and the returned value might no longer name the copy.
    if (rescan && freshUuid && userFolder != juce::File()
        && (targetDirectory == userFolder || targetDirectory.getParentDirectory() == userFolder))
        loadUserChordSets (0, userFolder);

    return uuid;
}

std::optional<juce::Uuid> DataLibrary::copyUserChordSet (ChordSetFolderKind kind, const juce::Uuid& uuid,
                                                         const juce::File& destination, const juce::String& newName,
                                                         bool freshUuid, bool rescan)
{
    // For an unknown set the path is the empty file, which copyChordSetFile turns into an empty
    // result.
    return copyChordSetFile (getChordSetFilePath (kind, uuid), destination, newName, freshUuid, rescan);
}

// Changes the file only. The set in memory keeps its old name and path, so after a rename to
// another file name getChordSetFilePath finds nothing for this uuid until the folder is loaded
// again.
bool DataLibrary::renameUserChordSet (ChordSetFolderKind kind, const juce::Uuid& uuid,
                                      const juce::String& newName) const
{
    return renameChordSetFile (getChordSetFilePath (kind, uuid), newName);
}

// The set stays in the lists and maps until the next load of its folder; a second call for the
// same uuid returns false because the file is gone.
bool DataLibrary::deleteUserChordSet (ChordSetFolderKind kind, const juce::Uuid& uuid) const
{
    const auto file = getChordSetFilePath (kind, uuid);
    return file.existsAsFile() && file.deleteFile();
}

} // namespace Quorel::Core::Data
