/*
 * Checks how notes and time intervals are written to a SerializedData document and read back. The
 * cases run from a full binary round trip, through values stored under a different type, to a
 * document that lacks the uid. Reading does not convert: a value of another numeric type or a
 * string gives zero, while a missing uid leaves the old one in place.
 */
#include "sequencer/notes/Note.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sequencer
{
namespace
{

TEST (NoteTest, WritesFiveKeysAndReadsThemBack)
{
    const Note note (7, 960.0, 480.0, 60, 100);
    const auto data = note.serialize();

    EXPECT_EQ (data.size(), 5u);
    EXPECT_EQ (data.at ("uid"), SerializedData::Value (7u));
    // The cast selects the byte alternative. A plain 60 is an int, which is a different value here
    // and would not read back as a key.
    EXPECT_EQ (data.at ("noteKey"), SerializedData::Value (static_cast<unsigned char> (60)));
    EXPECT_EQ (data.at ("noteVelocity"), SerializedData::Value (static_cast<unsigned char> (100)));
    EXPECT_EQ (data.at ("timeStart"), SerializedData::Value (960.0));
    EXPECT_EQ (data.at ("timeLength"), SerializedData::Value (480.0));

    Note loaded;
    // deserialize returns a further step, which the trailing parentheses run at once. The tests
    // below drop it and still find the fields set.
    loaded.deserialize (SerializedData::fromBinary (data.toBinary()))();
    EXPECT_EQ (loaded.getId(), 7u);
    EXPECT_EQ (loaded.key, 60);
    EXPECT_EQ (loaded.velocity, 100);
    EXPECT_EQ (loaded.start, 960.0);
    EXPECT_EQ (loaded.length, 480.0);
}

TEST (NoteTest, ReadsEachKeyOnlyAsItsOwnAlternative)
{
    struct Case
    {
        const char* name;
        const char* key;
        SerializedData::Value stored;
        SerializedData::Value read;
    };

    // A value of another alternative reads as zero; only that field changes.
    const Case cases[] = {
        {"uid as a string", "uid", std::string ("7"), 0u},
        {"noteKey as an int", "noteKey", 60, static_cast<unsigned char> (0)},
        {"noteVelocity as an unsigned int", "noteVelocity", 100u, static_cast<unsigned char> (0)},
        {"timeStart as a float", "timeStart", 960.0f, 0.0},
        {"timeLength as an int", "timeLength", 480, 0.0},
    };

    const auto original = Note (7, 960.0, 480.0, 60, 100).serialize();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = original;
        data.set (c.key, c.stored);

        // These starting values differ from both the original note and zero, so a field that
        // deserialize skipped would show up in the comparison.
        Note note (9, 1.0, 1.0, 1, 1);
        note.deserialize (data);

        auto expected = original;
        expected.set (c.key, c.read);
        EXPECT_EQ (note.serialize(), expected);
    }
}

TEST (NoteTest, DocumentWithoutUidLeavesTheUidUnchanged)
{
    SerializedData data;
    data.set ("noteKey", static_cast<unsigned char> (60));

    Note note (41, 0.0, 0.0, 0, 0);
    note.deserialize (data);
    EXPECT_EQ (note.getId(), 41u);
    EXPECT_EQ (note.key, 60);
}

TEST (NoteTest, TimeIntervalReadsOnlyDoubles)
{
    SerializedData data;
    // A float is not widened to double, so start drops from 5.0 to 0.0. The length of -1.0 is a
    // double and is taken as it stands, without clamping.
    data.set ("timeStart", 960.0f);
    data.set ("timeLength", -1.0);

    TimeInterval interval (5.0, 5.0);
    interval.deserialize (data);
    EXPECT_EQ (interval.start, 0.0);
    EXPECT_EQ (interval.length, -1.0);
}

} // namespace
} // namespace Quorel::Core::Sequencer
