// Journeys through the real standalone application: it is started as a program of its own under the
// display, driven by real X input (xdotool), looked at through window dumps (xwd), closed through the
// window manager, and judged by what its window showed and by the state it saved.

#include "wrappers/standalone/StandaloneSettings.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifndef QUOREL_STANDALONE_BINARY
#error "QUOREL_STANDALONE_BINARY names the standalone application"
#endif

namespace
{

struct Rgb
{
    int red = 0, green = 0, blue = 0;
    bool operator== (const Rgb&) const = default;

    static Rgb of (std::uint32_t argb)
    {
        return {(int) ((argb >> 16) & 0xff), (int) ((argb >> 8) & 0xff), (int) (argb & 0xff)};
    }
};

struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct Point
{
    int x = 0, y = 0;
};

/** Runs a command and returns its output; empty when it failed. */
juce::String run (const juce::StringArray& command, int timeoutMs = 10000)
{
    juce::ChildProcess process;
    if (!process.start (command))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return process.getExitCode() == 0 ? output : juce::String();
}

/** A window's picture as xwd dumps it, read as 32-bit pixels. */
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    Rgb at (int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return {};
        return Rgb::of (pixels[(size_t) (y * width + x)]);
    }

    /** How many pixels of the area differ from the colour by more than the tolerance per channel. */
    int countDifferent (Area area, Rgb colour, int tolerance = 12) const
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                const auto c = at (x, y);
                if (std::abs (c.red - colour.red) > tolerance || std::abs (c.green - colour.green) > tolerance
                    || std::abs (c.blue - colour.blue) > tolerance)
                    ++count;
            }
        return count;
    }

    /** How many pixels of the area differ between two pictures. */
    int countChanged (const Screenshot& other, Area area) const
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                count += at (x, y) == other.at (x, y) ? 0 : 1;
        return count;
    }

    static std::optional<Screenshot> ofWindow (const juce::String& window)
    {
        juce::ChildProcess process;
        if (!process.start (juce::StringArray {"xwd", "-silent", "-id", window}))
            return std::nullopt;
        juce::MemoryBlock dump;
        {
            juce::MemoryOutputStream out (dump, false);
            char buffer[65536];
            for (;;)
            {
                const auto read = process.readProcessOutput (buffer, (int) sizeof (buffer));
                if (read <= 0)
                    break;
                out.write (buffer, (size_t) read);
            }
        }
        process.waitForProcessToFinish (10000);

        const auto* bytes = static_cast<const std::uint8_t*> (dump.getData());
        const auto field = [&] (int index)
        {
            const auto* p = bytes + 4 * index;
            return (std::uint32_t) p[0] << 24 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | p[3];
        };
        if (dump.getSize() < 100 || field (1) != 7 || field (2) != 2 || field (11) != 32)
            return std::nullopt;

        Screenshot shot;
        shot.width = (int) field (4);
        shot.height = (int) field (5);
        const auto bytesPerLine = field (12);
        const auto byteOrder = field (7);
        const auto offset = (size_t) field (0) + 12 * (size_t) field (19);
        if (offset + (size_t) bytesPerLine * (size_t) shot.height > dump.getSize())
            return std::nullopt;

        shot.pixels.resize ((size_t) shot.width * (size_t) shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const auto* p = bytes + offset + (size_t) y * bytesPerLine + 4 * (size_t) x;
                shot.pixels[(size_t) (y * shot.width + x)] =
                    byteOrder == 0 ? ((std::uint32_t) p[2] << 16 | (std::uint32_t) p[1] << 8 | p[0])
                                   : ((std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | p[3]);
            }
        return shot;
    }
};

/** The standalone application in a home of its own: started, its window found, driven and closed. */
class StandaloneJourney : public ::testing::Test
{
protected:
    static constexpr Rgb headerBand {0x1c, 0x1c, 0x1c};

    void SetUp() override
    {
        if (run ({"sh", "-c", "command -v xdotool && command -v xwd && command -v wmctrl"}).isEmpty())
            GTEST_SKIP() << "xdotool, xwd and wmctrl drive the journeys";

        home.createDirectory();
        juce::StringArray command {"env", "HOME=" + home.getFullPathName(),
                                   "QUOREL_DATA_ROOT=" + home.getFullPathName(), QUOREL_STANDALONE_BINARY};
        ASSERT_TRUE (app.start (command, 0));
        ASSERT_TRUE (findWindow()) << "the application's window did not appear";
        ASSERT_TRUE (findEditor()) << "the editor was not found in the window";
    }

    void TearDown() override
    {
        if (app.isRunning())
            app.kill();
        app.waitForProcessToFinish (5000);
        home.deleteRecursively();
    }

    bool findWindow()
    {
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            const auto list = juce::StringArray::fromLines (run ({"wmctrl", "-lp"}));
            for (const auto& line : list)
            {
                const auto parts = juce::StringArray::fromTokens (line, " ", "");
                juce::StringArray fields;
                for (const auto& part : parts)
                    if (part.isNotEmpty())
                        fields.add (part);
                if (fields.size() > 2 && isOurs (fields[2]))
                {
                    window = fields[0];
                    return true;
                }
            }
            juce::Thread::sleep (100);
        }
        return false;
    }

    /** The window belongs to the application started here (env hands over to it, same process). */
    bool isOurs (const juce::String& windowPid) const
    {
        // A file of /proc has no size, so it is read to its end.
        std::ifstream stream (("/proc/" + windowPid + "/environ").toStdString(), std::ios::binary);
        const std::string environment ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
        return environment.find (home.getFullPathName().toStdString()) != std::string::npos;
    }

    /** The editor's top-left in the window: where the header band starts, two pixels inside it. */
    bool findEditor()
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (const auto shot = screenshot())
            {
                const auto band = headerBand;
                // The band shows from the editor's rows 2 to 48, above the page.
                for (int y = 1; y + 46 < shot->height; ++y)
                    if (shot->countDifferent ({600, y, 1, 46}, band, 2) == 0
                        && shot->countDifferent ({600, y - 1, 1, 1}, band, 2) == 1)
                    {
                        for (int x = 0; x < 600; ++x)
                            if (shot->countDifferent ({x, y + 40, 1, 1}, band, 2) == 0)
                            {
                                editor = {x - 2, y - 2};
                                return true;
                            }
                    }
            }
            juce::Thread::sleep (100);
        }
        return false;
    }

    std::optional<Screenshot> screenshot() const { return Screenshot::ofWindow (window); }

    /** A point of the editor (in its 1292 x 545 layout) on the screen. */
    Point onScreen (Point inEditor) const
    {
        const auto info = run ({"xwininfo", "-id", window});
        const auto value = [&info] (const char* key)
        { return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue(); };
        return {value ("Absolute upper-left X:") + editor.x + inEditor.x,
                value ("Absolute upper-left Y:") + editor.y + inEditor.y};
    }

    void click (Point inEditor)
    {
        const auto at = onScreen (inEditor);
        run ({"xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "1"});
        juce::Thread::sleep (400);
    }

    void keys (const juce::StringArray& args)
    {
        juce::StringArray command {"xdotool"};
        command.addArray (args);
        run (command);
        juce::Thread::sleep (300);
    }

    /** Closes the window as a user does; the application stores its state and quits. */
    juce::ValueTree closeAndReadSavedState()
    {
        run ({"wmctrl", "-i", "-c", window});
        app.waitForProcessToFinish (20000);

        for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "Quorel Dizadada.settings"))
            if (const auto settings = Quorel::Standalone::StandaloneSettings::open (file.getParentDirectory()))
            {
                juce::MemoryBlock state;
                if (state.fromBase64Encoding (
                        settings->getValue (Quorel::Standalone::StandaloneSettings::filterStateKey)))
                    return juce::ValueTree::readFromData (state.getData(), state.getSize());
            }
        return {};
    }

    /** Every property of the tree and its children as "key=value". */
    static juce::StringArray propertiesOf (const juce::ValueTree& tree)
    {
        juce::StringArray all;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            all.add (tree.getPropertyName (i).toString() + "="
                     + tree.getProperty (tree.getPropertyName (i)).toString());
        for (const auto& child : tree)
            all.addArray (propertiesOf (child));
        return all;
    }

    /** The value of a parameter in a saved state, host or hidden; -1 when it is not there. */
    static float parameterOf (const juce::ValueTree& state, const juce::String& id)
    {
        // Host parameters are saved as "id" and "value", hidden ones as "param_name" and "param_val".
        if (state.getProperty ("id").toString() == id)
            return (float) state.getProperty ("value");
        if (state.getProperty ("param_name").toString() == id)
            return (float) state.getProperty ("param_val");
        for (const auto& child : state)
            if (const auto value = parameterOf (child, id); value >= 0.0f)
                return value;
        return -1.0f;
    }

    /** The first value of the property anywhere in the tree. */
    static juce::String propertyOf (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        if (tree.hasProperty (key))
            return tree.getProperty (key).toString();
        for (const auto& child : tree)
            if (const auto value = propertyOf (child, key); value.isNotEmpty())
                return value;
        return {};
    }

    const juce::File home = juce::File::createTempFile ("journey-home");
    juce::ChildProcess app;
    juce::String window;
    Point editor;
};

TEST_F (StandaloneJourney, TheSettingsMenuOpensTheSettingsWhereTheBindOctaveIsRaised)
{
    const auto before = screenshot();
    ASSERT_TRUE (before.has_value());

    click ({1254 + 14, 11 + 14});
    // The main menu: New Session, Reset to Default Size, Help Menu, Settings Menu, ...
    keys ({"key", "Down", "Down", "Down", "Down", "Return"});
    juce::Thread::sleep (500);
    const auto open = screenshot();
    ASSERT_TRUE (open.has_value());
    EXPECT_GT (open->countChanged (*before, {editor.x + 400, editor.y + 200, 400, 200}), 20000)
        << "the settings pop-up covers the page";

    // The "Bind Octave" row's right arrow, then its value field.
    const Area value {editor.x + 900, editor.y + 296, 60, 24};
    click ({979, 308});
    const auto raised = screenshot();
    ASSERT_TRUE (raised.has_value());
    EXPECT_GT (raised->countChanged (*open, value), 10) << "the row shows the new octave";

    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid()) << "the application saved no state";
    EXPECT_EQ (parameterOf (saved, "bind_octave"), 3.0f);
}

TEST_F (StandaloneJourney, ChoosingAScaleInTheListMakesItTheCurrentScale)
{
    const auto before = screenshot();
    ASSERT_TRUE (before.has_value());
    const Area field {editor.x + 190, editor.y + 150, 140, 26};

    // The second row of the scale list.
    click ({200, 300});
    const auto after = screenshot();
    ASSERT_TRUE (after.has_value());

    EXPECT_GT (after->countChanged (*before, field), 50) << "the current-scale field shows another name";

    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid()) << "the application saved no state";
    EXPECT_TRUE (propertyOf (saved, "SelectedScaleUuid").isNotEmpty()) << "the chosen scale is saved";
}

TEST_F (StandaloneJourney, TheScaleWhiteKeysSwitchTurnsTheKeysLockOn)
{
    // A scale first: the second row of the list.
    click ({200, 300});
    const auto before = screenshot();
    ASSERT_TRUE (before.has_value());

    const Area switchArea {editor.x + 1058, editor.y + 141, 120, 18};
    click ({1066, 149});
    const auto after = screenshot();
    ASSERT_TRUE (after.has_value());
    EXPECT_GT (after->countChanged (*before, switchArea), 10) << "the switch and its caption light up";

    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (parameterOf (saved, "global_keys_lock_power"), 1.0f);
}

} // namespace
