// Journeys through the real standalone application: it is started as a program of its own under the
// display, driven by real X input (xdotool), looked at through window dumps (xwd), closed through the
// window manager, and judged by what its window showed and by the state it saved.

#include "detection/DetectedChordClip.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ActionContext.h"
#include "tests/support/BenchmarkSession.h"
#include "tests/support/ScopedDataRoot.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "ui/browse/ScaleListRow.h"
#include "ui/style/Fonts.h"
#include "wrappers/standalone/StandaloneSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

#ifndef QUOREL_STANDALONE_BINARY
#error "QUOREL_STANDALONE_BINARY names the standalone application"
#endif

namespace
{
using Quorel::Standalone::StandaloneSettings;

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

    /** The brightest pixel of the area, as the mean of its channels (0 to 255). */
    int brightestIn (Area area) const
    {
        int brightest = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                const auto c = at (x, y);
                brightest = std::max (brightest, (c.red + c.green + c.blue) / 3);
            }
        return brightest;
    }

    /** How many pixels of the area differ between two pictures by more than the tolerance. */
    int countDiffering (const Screenshot& other, Area area, int tolerance) const
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                const auto a = at (x, y), b = other.at (x, y);
                if (std::abs (a.red - b.red) > tolerance || std::abs (a.green - b.green) > tolerance
                    || std::abs (a.blue - b.blue) > tolerance)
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

    juce::Image toImage() const
    {
        juce::Image image (juce::Image::RGB, std::max (1, width), std::max (1, height), false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto c = at (x, y);
                image.setPixelAt (x, y,
                                  juce::Colour ((juce::uint8) c.red, (juce::uint8) c.green, (juce::uint8) c.blue));
            }
        return image;
    }

    /** Writes the picture as a PNG into the working folder, to be looked at when a journey fails. */
    void save (const juce::String& name) const { savePng (toImage(), name); }

    static void savePng (const juce::Image& image, const juce::String& name)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("journey-" + name + ".png");
        file.deleteFile();
        if (auto stream = file.createOutputStream())
        {
            juce::PNGImageFormat().writeImageToStream (image, *stream);
            std::cout << "picture written to " << file.getFullPathName() << std::endl;
        }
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
        // xwd packs the pixels in 3 bytes instead of 4 when other windows overlap the one dumped.
        if (dump.getSize() < 100 || field (1) != 7 || field (2) != 2 || (field (11) != 32 && field (11) != 24))
            return std::nullopt;

        Screenshot shot;
        shot.width = (int) field (4);
        shot.height = (int) field (5);
        const auto bytesPerPixel = (size_t) field (11) / 8;
        const auto bytesPerLine = field (12);
        const auto byteOrder = field (7);
        const auto offset = (size_t) field (0) + 12 * (size_t) field (19);
        if (offset + (size_t) bytesPerLine * (size_t) shot.height > dump.getSize()
            || bytesPerPixel * (size_t) shot.width > bytesPerLine)
            return std::nullopt;

        shot.pixels.resize ((size_t) shot.width * (size_t) shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const auto* p = bytes + offset + (size_t) y * bytesPerLine + bytesPerPixel * (size_t) x;
                const auto* last = p + bytesPerPixel - 1;
                shot.pixels[(size_t) (y * shot.width + x)] =
                    byteOrder == 0 ? ((std::uint32_t) p[2] << 16 | (std::uint32_t) p[1] << 8 | p[0])
                                   : ((std::uint32_t) last[-2] << 16 | (std::uint32_t) last[-1] << 8 | last[0]);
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
        prepare();
        if (IsSkipped() || HasFatalFailure())
            return;

        juce::StringArray command {"env", "HOME=" + home.getFullPathName(),
                                   "QUOREL_DATA_ROOT=" + home.getFullPathName()};
        command.addArray (extraEnvironment);
        command.addArray (launcher());
        command.add (QUOREL_STANDALONE_BINARY);
        ASSERT_TRUE (app.start (command, 0));
        ASSERT_TRUE (findWindow()) << "the application's window did not appear";
        ASSERT_TRUE (findEditor()) << "the editor was not found in the window";
        // The first picture of the editor need not be the last one of the start: the notification
        // bar comes a moment later (later still on a loaded machine) and moves the editor down. The
        // window is read, and clicked, once the bar shows and the window has stopped changing.
        screenshotWhen (
            [] (const Screenshot& shot)
            {
                const auto found = editorIn (shot);
                return found.has_value() && shot.brightestIn (shellButtonsAbove (*found).back().second) > 170;
            },
            10000);
        settledScreenshot();
        ASSERT_TRUE (findEditor()) << "the editor was not found in the settled window";
    }

    void TearDown() override
    {
        if (app.isRunning())
            app.kill();
        app.waitForProcessToFinish (5000);
        home.deleteRecursively();
    }

    /** Runs before the application starts, with its home made: a journey's own set-up. */
    virtual void prepare() {}

    /** What the application is started through (nothing: it is started itself). */
    virtual juce::StringArray launcher() const { return {}; }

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
                if (const auto found = editorIn (*shot))
                {
                    editor = *found;
                    return true;
                }
            juce::Thread::sleep (100);
        }
        return false;
    }

    static std::optional<Point> editorIn (const Screenshot& shot)
    {
        const auto band = headerBand;
        // The band shows from the editor's rows 2 to 48, above the page.
        for (int y = 1; y + 46 < shot.height; ++y)
            if (shot.countDifferent ({600, y, 1, 46}, band, 2) == 0
                && shot.countDifferent ({600, y - 1, 1, 1}, band, 2) == 1)
            {
                // The window's frame holds pixels of the band's colour too: the band is the
                // first long run of it.
                for (int x = 1; x < 600; ++x)
                    if (shot.countDifferent ({x, y + 40, 40, 1}, band, 2) == 0
                        && shot.countDifferent ({x - 1, y + 40, 1, 1}, band, 2) == 1)
                        return Point {x - 2, y - 2};
            }
        return std::nullopt;
    }

    std::optional<Screenshot> screenshot() const { return Screenshot::ofWindow (window); }

    /** Dumps the window until a dump satisfies the condition, for up to the given time (a loaded
        machine draws late); the last dump either way. */
    std::optional<Screenshot> screenshotWhen (const std::function<bool (const Screenshot&)>& condition,
                                              int timeoutMs = 15000) const
    {
        return dumpWhen ([this] { return screenshot(); }, condition, timeoutMs);
    }

    static std::optional<Screenshot> dumpWhen (const std::function<std::optional<Screenshot>()>& dump,
                                               const std::function<bool (const Screenshot&)>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        auto shot = dump();
        while (!(shot.has_value() && condition (*shot)) && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep (150);
            shot = dump();
        }
        return shot;
    }

    /** Dumps the window until the area differs from the earlier dump in more than the given number
        of pixels, for up to 15 s; the last dump either way. */
    std::optional<Screenshot> screenshotOnceChanged (const Screenshot& earlier, Area area, int pixels) const
    {
        return screenshotWhen ([&] (const Screenshot& shot) { return shot.countChanged (earlier, area) > pixels; });
    }

    /** Dumps a window until three dumps in a row are the same, for up to 10 s: it has drawn what it
        had to draw and takes input where it shows its controls. The last dump either way. */
    static std::optional<Screenshot> settled (const juce::String& windowId, int timeoutMs = 10000)
    {
        std::optional<Screenshot> previous;
        int same = 0;
        return dumpWhen ([&windowId] { return Screenshot::ofWindow (windowId); },
                         [&] (const Screenshot& shot)
                         {
                             const bool unchanged = previous.has_value() && previous->width == shot.width
                                                    && previous->height == shot.height
                                                    && previous->pixels == shot.pixels;
                             same = unchanged ? same + 1 : 0;
                             previous = shot;
                             return same >= 2;
                         },
                         timeoutMs);
    }

    std::optional<Screenshot> settledScreenshot() const { return settled (window); }

    /** Where a window's top-left lies on the screen. */
    static Point positionOf (const juce::String& windowId)
    {
        const auto info = run ({"xwininfo", "-id", windowId});
        const auto value = [&info] (const char* key)
        { return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue(); };
        return {value ("Absolute upper-left X:"), value ("Absolute upper-left Y:")};
    }

    /** A point of the window (its own pixels, title bar included) on the screen. */
    Point windowOnScreen (Point inWindow) const
    {
        const auto origin = positionOf (window);
        return {origin.x + inWindow.x, origin.y + inWindow.y};
    }

    void clickOnScreen (Point at)
    {
        // Without "--sync", which waits for the pointer to move and so stalls when it is already
        // there; the server takes the move before the click all the same.
        run ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "sleep", "0.2", "click", "1"});
        juce::Thread::sleep (400);
    }

    /** The windows of the application started here with the given name, other than its main window
        (menus are not managed by the window manager, so X is asked directly). */
    juce::StringArray otherWindowsNamed (const juce::String& pattern) const
    {
        juce::StringArray found;
        for (const auto& id : juce::StringArray::fromLines (run ({"xdotool", "search", "--name", pattern})))
        {
            const auto decimal = id.trim();
            if (decimal.isEmpty() || decimal.getLargeIntValue() == window.getHexValue64())
                continue;
            const auto pid = run ({"xprop", "-id", decimal, "_NET_WM_PID"}).fromFirstOccurrenceOf ("=", false, false);
            if (pid.trim().isNotEmpty() && isOurs (pid.trim()))
                found.add (decimal);
        }
        return found;
    }

    /** Waits, for up to 20 s, for a window of ours named by the pattern to appear. */
    juce::String waitForWindowNamed (const juce::String& pattern) const
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        do
        {
            if (const auto found = otherWindowsNamed (pattern); !found.isEmpty())
                return found[0];
            juce::Thread::sleep (100);
        } while (juce::Time::getMillisecondCounter() < end);
        return {};
    }

    /** Waits, for up to 20 s, until no window of ours is named by the pattern. */
    bool waitForNoWindowNamed (const juce::String& pattern) const
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (!otherWindowsNamed (pattern).isEmpty())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (100);
        }
        return true;
    }

    /** The window's own controls: the "Options" button in the title bar, then the notification
        bar's "Settings..." and "Close" buttons above the editor's right end. */
    std::vector<std::pair<const char*, Area>> shellButtons() const { return shellButtonsAbove (editor); }

    static std::vector<std::pair<const char*, Area>> shellButtonsAbove (Point editorAt)
    {
        const int barTop = editorAt.y - 30;
        const int closeX = editorAt.x + 1292 - 5 - 70;
        return {{"Options", {8, 6, 60, 16}},
                {"Settings...", {closeX - 10 - 70, barTop + 5, 70, 20}},
                {"Close", {closeX, barTop + 5, 70, 20}}};
    }

    /** A point of the editor (in its 1292 x 545 layout) on the screen. */
    Point onScreen (Point inEditor) const
    {
        const auto info = run ({"xwininfo", "-id", window});
        const auto value = [&info] (const char* key)
        { return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue(); };
        return {value ("Absolute upper-left X:") + editor.x + inEditor.x,
                value ("Absolute upper-left Y:") + editor.y + inEditor.y};
    }

    void click (Point inEditor) { clickOnScreen (onScreen (inEditor)); }

    /** Opens the editor's main menu and waits until it shows, drawn in full, so that it takes the
        keys. It opens inside the editor, below its button at the right end of the header. */
    bool openMainMenu()
    {
        const auto closed = settledScreenshot();
        if (!closed.has_value())
            return false;
        const Area items {editor.x + 1100, editor.y + 60, 180, 140};
        click ({1254 + 14, 11 + 14});
        const auto open = screenshotOnceChanged (*closed, items, 5000);
        if (!open.has_value() || open->countChanged (*closed, items) <= 5000)
            return false;
        settledScreenshot();
        return true;
    }

    /** Moves the pointer into the screen's corner, so that no key or control shows it over itself. */
    void parkPointer()
    {
        run ({"xdotool", "mousemove", "0", "0"});
        juce::Thread::sleep (300);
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
    /** Variables the application starts with, besides its home ("NAME=value"). */
    juce::StringArray extraEnvironment;
    juce::ChildProcess app;
    juce::String window;
    Point editor;
};

TEST_F (StandaloneJourney, TheSettingsMenuOpensTheSettingsWhereTheBindOctaveIsRaised)
{
    const auto before = screenshot();
    ASSERT_TRUE (before.has_value());

    ASSERT_TRUE (openMainMenu()) << "the main menu did not open";
    // The main menu: New Session, Reset to Default Size, Help Menu, Settings Menu, ...
    keys ({"key", "Down", "Down", "Down", "Down", "Return"});
    const Area page {editor.x + 400, editor.y + 200, 400, 200};
    ASSERT_TRUE (screenshotOnceChanged (*before, page, 20000).has_value());
    // The pop-up takes the click on its arrow once it is laid out and drawn in full.
    const auto open = settledScreenshot();
    ASSERT_TRUE (open.has_value());
    EXPECT_GT (open->countChanged (*before, page), 20000) << "the settings pop-up covers the page";

    // The "Bind Octave" row's right arrow, then its value field.
    const Area value {editor.x + 900, editor.y + 296, 60, 24};
    click ({979, 308});
    const auto raised = screenshotOnceChanged (*open, value, 10);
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
    const auto after = screenshotOnceChanged (*before, field, 50);
    ASSERT_TRUE (after.has_value());

    EXPECT_GT (after->countChanged (*before, field), 50) << "the current-scale field shows another name";

    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid()) << "the application saved no state";
    EXPECT_TRUE (propertyOf (saved, "SelectedScaleUuid").isNotEmpty()) << "the chosen scale is saved";
}

TEST_F (StandaloneJourney, NewSessionTakesTheOldScalesMarksOffTheKeyboard)
{
    // The blue bars at the foot of the keys of the current scale.
    const Area bars {editor.x, editor.y + 534, 1292, 9};
    const Rgb scaleBlue {0x55, 0x92, 0xe3};
    const auto marks = [&] (const Screenshot& shot)
    { return bars.width * bars.height - shot.countDifferent (bars, scaleBlue, 40); };

    // A scale first: the second row of the list.
    click ({200, 300});
    parkPointer();
    screenshotWhen ([&] (const Screenshot& shot) { return marks (shot) > 500; });
    const auto chosen = settledScreenshot();
    ASSERT_TRUE (chosen.has_value());
    ASSERT_GT (marks (*chosen), 500) << "the chosen scale's keys are marked";

    // The main menu's first item.
    ASSERT_TRUE (openMainMenu()) << "the main menu did not open";
    keys ({"key", "Down", "Return"});
    parkPointer();
    auto fresh = screenshotOnceChanged (*chosen, bars, 500);
    ASSERT_TRUE (fresh.has_value());
    EXPECT_LT (marks (*fresh), 50) << "the old scale's marks stay after New Session";
    if (marks (*fresh) >= 50)
        fresh->save ("new-session");
}

TEST_F (StandaloneJourney, TheScaleWhiteKeysSwitchTurnsTheKeysLockOn)
{
    // A scale first: the second row of the list; the switch is compared once the choice shows.
    const auto unchosen = screenshot();
    ASSERT_TRUE (unchosen.has_value());
    click ({200, 300});
    screenshotOnceChanged (*unchosen, {editor.x + 190, editor.y + 150, 140, 26}, 50);
    const auto before = settledScreenshot();
    ASSERT_TRUE (before.has_value());

    const Area switchArea {editor.x + 1058, editor.y + 141, 120, 18};
    click ({1066, 149});
    const auto after = screenshotOnceChanged (*before, switchArea, 10);
    ASSERT_TRUE (after.has_value());
    EXPECT_GT (after->countChanged (*before, switchArea), 10) << "the switch and its caption light up";

    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (parameterOf (saved, "global_keys_lock_power"), 1.0f);
}

TEST_F (StandaloneJourney, TheWindowsOwnButtonsReadAsEnabled)
{
    parkPointer();
    const auto shot = settledScreenshot();
    ASSERT_TRUE (shot.has_value());

    // Light text on a filled button; the editor's dim outline look left them near the background.
    for (const auto& [name, area] : shellButtons())
    {
        SCOPED_TRACE (name);
        EXPECT_GT (shot->brightestIn (area), 170) << "the caption stands out";
        EXPECT_GT (shot->countDifferent (area, headerBand, 12), area.width * area.height / 2) << "the button is filled";
    }
}

TEST_F (StandaloneJourney, TheOptionsMenuShowsNoWhiteCornersAndLeavesNothingBehindTheFileDialog)
{
    parkPointer();
    const auto before = settledScreenshot();
    ASSERT_TRUE (before.has_value());

    clickOnScreen (windowOnScreen ({38, 14}));
    const auto menu = waitForWindowNamed ("^menu$");
    ASSERT_TRUE (menu.isNotEmpty()) << "the Options menu did not open";
    // Read once drawn in full, which is also when it takes the keys.
    const auto menuShot = settled (menu);
    ASSERT_TRUE (menuShot.has_value());
    const Rgb white {255, 255, 255};
    for (const auto& corner : {Point {0, 0}, Point {menuShot->width - 1, 0}, Point {0, menuShot->height - 1},
                               Point {menuShot->width - 1, menuShot->height - 1}})
    {
        SCOPED_TRACE (juce::String (corner.x) + ", " + juce::String (corner.y));
        EXPECT_EQ (menuShot->countDifferent ({corner.x, corner.y, 1, 1}, white, 80), 1) << "a white corner";
    }

    const auto menuOrigin = positionOf (menu), windowOrigin = positionOf (window);
    const Area covered {menuOrigin.x - windowOrigin.x, menuOrigin.y - windowOrigin.y, menuShot->width,
                        menuShot->height};

    // "Save current state..." (or "Load a saved state...", when the pointer already lit the first
    // item) opens a file dialog.
    keys ({"key", "Down", "Down", "Return"});
    const auto dialog = waitForWindowNamed ("^(Save current state|Load a saved state)$");
    ASSERT_TRUE (dialog.isNotEmpty()) << "the file dialog did not open";
    const auto dialogShot = settled (dialog);
    ASSERT_TRUE (dialogShot.has_value());

    // Below the title bar, where the Options button's hover look cannot reach, the window shows
    // what it showed before the menu opened (the dialog opens further right, over the editor).
    const auto dialogOrigin = positionOf (dialog);
    Area below = covered;
    below.y = std::max (covered.y, editor.y - 30);
    below.height = covered.y + covered.height - below.y;
    below.width = std::min (below.width, dialogOrigin.x - windowOrigin.x - below.x);
    ASSERT_GT (below.width * below.height, 1000) << "the menu and the dialog leave too little to compare";
    const auto after =
        screenshotWhen ([&] (const Screenshot& shot)
                        { return shot.countDiffering (*before, below, 24) < below.width * below.height / 50; });
    ASSERT_TRUE (after.has_value());
    const auto remnant = after->countDiffering (*before, below, 24);
    EXPECT_LT (remnant, below.width * below.height / 50) << "the closed menu is still painted behind the dialog";
    if (remnant >= below.width * below.height / 50)
        after->save ("behind-file-dialog");

    // The dialog's buttons read as enabled: "Cancel" lies in the bottom row, left of "Save" and of the
    // light resize corner.
    EXPECT_GT (
        dialogShot->brightestIn ({dialogShot->width / 2, dialogShot->height - 40, dialogShot->width * 3 / 10, 32}), 170)
        << "the Cancel button's caption stands out";

    run ({"wmctrl", "-i", "-c", dialog});
}

/** The application started on the settings a run before it saved, holding a session of 64 tracks of
    64 clips (some 25 MB of settings) and an audio set-up of its own. */
class StandaloneJourneyWithALargeSession : public StandaloneJourney
{
protected:
    void prepare() override
    {
        {
            const Quorel::Testing::ScopedDataRoot scratch;
            Quorel::Plugin::PluginAudioProcessor processor (Quorel::Plugin::Edition::midi());
            Quorel::Testing::fillBenchmarkSession (processor, 64, 64);
            processor.getStateInformation (session);
        }

        ASSERT_TRUE (settingsFolder().createDirectory());
        juce::PropertiesFile settings (StandaloneSettings::makeOptions (settingsFolder()));
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", deviceName);
        setup.setAttribute ("audioDeviceRate", 44100.0);
        settings.setValue ("audioSetup", &setup);
        settings.setValue (StandaloneSettings::filterStateKey, session.toBase64Encoding());
        ASSERT_TRUE (settings.save());
    }

    juce::File settingsFolder() const
    {
        return home.getChildFile ("AppData").getChildFile (StandaloneSettings::applicationName);
    }

    static constexpr const char* deviceName = "Quorel journey output";
    juce::MemoryBlock session;
};

TEST_F (StandaloneJourneyWithALargeSession, TheSessionAndTheDeviceSetUpComeBackAtTheNextStart)
{
    const auto file = StandaloneSettings::makeOptions (settingsFolder()).getDefaultFile();
    ASSERT_GT (file.getSize(), 20 * 1024 * 1024) << "the session is as large as the one a user saved";

    // Started on the file (in SetUp); closed, the application writes it again from what it holds.
    run ({"wmctrl", "-i", "-c", window});
    ASSERT_TRUE (app.waitForProcessToFinish (60000));

    juce::String notice;
    const auto settings = StandaloneSettings::open (settingsFolder(), &notice);
    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (notice.isEmpty()) << notice;
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr) << "the device set-up is kept";
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), deviceName);

    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (settings->getValue (StandaloneSettings::filterStateKey)));
    EXPECT_GT (saved.getSize(), session.getSize() * 9 / 10) << "the session came back and was saved again";
    EXPECT_TRUE (settingsFolder().findChildFiles (juce::File::findFiles, false, "*unreadable*").isEmpty());
}

/** The application started on a settings file it cannot read, as another program might leave it. */
class StandaloneJourneyOnUnreadableSettings : public StandaloneJourneyWithALargeSession
{
protected:
    void prepare() override
    {
        ASSERT_TRUE (settingsFolder().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (unreadable, false, false, nullptr));
    }

    juce::File settingsFile() const { return StandaloneSettings::makeOptions (settingsFolder()).getDefaultFile(); }

    static constexpr const char* unreadable = "<PROPERTIES><VALUE name=\"filterState\" val=\"12.ABC";
};

TEST_F (StandaloneJourneyOnUnreadableSettings, TheFileIsKeptAsideAndTheNextCloseSavesAFreshOne)
{
    const auto aside = settingsFolder().getChildFile ("Quorel Dizadada (unreadable).settings");
    EXPECT_EQ (aside.loadFileAsString(), unreadable) << "the file is kept as it was, under another name";

    const auto saved = closeAndReadSavedState();
    EXPECT_TRUE (saved.isValid()) << "the session is saved to a settings file of its own";
    EXPECT_EQ (aside.loadFileAsString(), unreadable);
}

/** The application started in a folder that holds a MIDI file of C, Am, F and G, one chord a beat,
    each chord's notes starting together: the Detect panel's file dialog opens in that folder. */
class StandaloneJourneyWithAProgression : public StandaloneJourney
{
protected:
    void prepare() override
    {
        juce::MidiMessageSequence track;
        const std::vector<std::vector<int>> chords {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        for (size_t i = 0; i < chords.size(); ++i)
            for (const auto key : chords[i])
            {
                track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 960.0 * (double) i);
                track.addEvent (juce::MidiMessage::noteOff (1, key), 960.0 * (double) i + 900.0);
            }
        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        juce::FileOutputStream out (progression());
        ASSERT_TRUE (out.openedOk() && midi.writeTo (out));
    }

    juce::StringArray launcher() const override
    {
        return {"sh", "-c", "cd \"$0\" && exec \"$1\"", home.getFullPathName()};
    }

    juce::File progression() const { return home.getChildFile ("progression.mid"); }

    /** The dialog as it was drawn before the file was chosen, and where it was. */
    struct ChosenInDialog
    {
        Screenshot shot;
        Point origin;
    };

    /** Opens the file dialog with the Detect panel's folder button, types the name of a file of the
        home into it and opens the file; nothing when the dialog did not open. */
    std::optional<ChosenInDialog> chooseInDetectDialog (const juce::String& fileName)
    {
        click ({322, 87});
        const auto dialog = waitForWindowNamed ("^Select a file$");
        if (dialog.isEmpty())
            return std::nullopt;
        // Read, and typed into, once drawn in full.
        const auto dialogShot = settled (dialog);
        if (!dialogShot.has_value())
            return std::nullopt;

        // The file name field lies above the buttons' row; the file is chosen by its name, then opened.
        const auto dialogOrigin = positionOf (dialog);
        clickOnScreen ({dialogOrigin.x + 160, dialogOrigin.y + dialogShot->height - 61});
        keys ({"type", "--delay", "20", fileName});
        // "Open", right of "Cancel" in the bottom row.
        run ({"xdotool", "mousemove", juce::String (dialogOrigin.x + dialogShot->width - 56),
              juce::String (dialogOrigin.y + dialogShot->height - 25), "sleep", "0.2", "click", "1"});
        waitForNoWindowNamed ("^Select a file$");
        return ChosenInDialog {*dialogShot, dialogOrigin};
    }

    /** How many pixels of a scale-list row differ from the row drawn with these texts, at the best of
        the positions a few pixels around the expected one. */
    int rowMismatch (const Screenshot& shot, int row, const juce::String& name, const juce::String& notes,
                     const juce::String& chords, bool selected) const
    {
        const int top = editor.y + firstRowTop + row * rowHeight;
        const auto background = shot.at (editor.x + 300, top + 4);
        juce::Image expected (juce::Image::RGB, 700, rowHeight, false);
        {
            juce::Graphics g (expected);
            g.fillAll (juce::Colour ((juce::uint8) background.red, (juce::uint8) background.green,
                                     (juce::uint8) background.blue));
            g.setColour (juce::Colours::white.withAlpha (selected ? 0.9f : 0.45f));
            Quorel::UI::Components::ScaleListRow::drawColumns (g, {0.0f, 0.0f, 1292.0f, (float) rowHeight}, name, notes,
                                                               chords, {}, {});
        }
        int best = 700 * rowHeight;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
            {
                int count = 0;
                for (int y = 4; y < rowHeight - 4; ++y)
                    for (int x = 50; x < 660; ++x)
                    {
                        const auto want = expected.getPixelAt (x, y);
                        const auto got = shot.at (editor.x + x + dx, top + y + dy);
                        if (std::abs (got.red - want.getRed()) > 40 || std::abs (got.green - want.getGreen()) > 40
                            || std::abs (got.blue - want.getBlue()) > 40)
                            ++count;
                    }
                best = std::min (best, count);
            }
        return best;
    }

    /** The scale list's first row, below the current-scale panel and the column headings. */
    static constexpr int firstRowTop = 233;
    static constexpr int rowHeight = 44;
};

TEST_F (StandaloneJourneyWithAProgression, AFileOfCAmFAndGRanksCMajorAndAMinorFirstOnEveryChord)
{
    parkPointer();
    const auto chosen = chooseInDetectDialog (progression().getFileName());
    ASSERT_TRUE (chosen.has_value()) << "the file dialog did not open";
    const auto* dialogShot = &chosen->shot;
    const auto dialogOrigin = chosen->origin;
    const auto windowOrigin = positionOf (window);
    EXPECT_GT (
        dialogShot->brightestIn ({dialogShot->width / 2, dialogShot->height - 40, dialogShot->width * 3 / 10, 32}), 170)
        << "the Cancel button's caption stands out";

    // Once the dialog has closed, the editor shows again where it was.
    int same = 0, compared = 0;
    const auto countSame = [&] (const Screenshot& shot)
    {
        same = compared = 0;
        for (int y = 0; y < dialogShot->height; y += 2)
            for (int x = 0; x < dialogShot->width; x += 2)
            {
                const int wx = dialogOrigin.x - windowOrigin.x + x, wy = dialogOrigin.y - windowOrigin.y + y;
                if (wx < 0 || wy < 0 || wx >= shot.width || wy >= shot.height)
                    continue;
                ++compared;
                same += shot.at (wx, wy) == dialogShot->at (x, y) ? 1 : 0;
            }
    };
    const auto after = screenshotWhen (
        [&] (const Screenshot& shot)
        {
            countSame (shot);
            return compared > 1000 && same < compared / 3;
        });
    ASSERT_TRUE (after.has_value());
    countSame (*after);
    ASSERT_GT (compared, 1000) << "the dialog opened outside the window";
    EXPECT_TRUE (otherWindowsNamed ("^Select a file$").isEmpty()) << "the dialog did not close";
    EXPECT_LT (same, compared / 3) << "the closed dialog is still painted over the editor";
    if (same >= compared / 3)
        after->save ("after-file-dialog");

    // The scale list ranks the scales on all four chords: C major and A minor hold all seven notes
    // and all four chords.
    const auto ranked = screenshotWhen (
        [&] (const Screenshot& shot)
        {
            return std::min (rowMismatch (shot, 0, "C Major scale", "7/7", "4/4", true),
                             rowMismatch (shot, 0, "A Minor scale", "7/7", "4/4", true))
                   < 40;
        },
        20000);
    ASSERT_TRUE (ranked.has_value());
    const bool cFirst = rowMismatch (*ranked, 0, "C Major scale", "7/7", "4/4", true)
                        < rowMismatch (*ranked, 0, "A Minor scale", "7/7", "4/4", true);
    const juce::String first = cFirst ? "C Major scale" : "A Minor scale",
                       second = cFirst ? "A Minor scale" : "C Major scale";
    const auto firstRow = rowMismatch (*ranked, 0, first, "7/7", "4/4", true);
    EXPECT_LT (firstRow, 40) << "the first row is not " << first << " 7/7 4/4";
    EXPECT_GT (rowMismatch (*ranked, 0, first, "5/5", "3/3", true), firstRow + 20)
        << "the row is not told apart from a ranking on three chords";
    EXPECT_LT (rowMismatch (*ranked, 1, second, "7/7", "4/4", false), 40) << "the second row is not " << second;
    if (firstRow >= 40)
        ranked->save ("ranked");

    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid());
    EXPECT_TRUE (propertyOf (saved, "SelectedScaleUuid").isNotEmpty()) << "the best scale became the current one";
}

TEST_F (StandaloneJourneyWithAProgression, ADamagedFileChosenAfterwardsKeepsTheChordsAndTheRankingAndSaysSo)
{
    const auto damaged = home.getChildFile ("damaged.mid");
    ASSERT_TRUE (damaged.replaceWithText ("MThd this is not really a MIDI file"));
    parkPointer();
    ASSERT_TRUE (chooseInDetectDialog (progression().getFileName()).has_value());
    const auto isRanked = [this] (const Screenshot& shot)
    {
        return std::min (rowMismatch (shot, 0, "C Major scale", "7/7", "4/4", true),
                         rowMismatch (shot, 0, "A Minor scale", "7/7", "4/4", true))
               < 40;
    };
    ASSERT_TRUE (screenshotWhen (isRanked, 20000).has_value());
    parkPointer();
    const auto before = settledScreenshot();
    ASSERT_TRUE (before.has_value() && isRanked (*before)) << "the progression is detected and ranked";

    ASSERT_TRUE (chooseInDetectDialog (damaged.getFileName()).has_value());
    parkPointer();
    // The status line, over the detected chords: some 11,000 of its pixels change when it shows.
    const Area status {editor.x + 442, editor.y + 67, 300, 38};
    const auto after = screenshotOnceChanged (*before, status, 2000);
    ASSERT_TRUE (after.has_value());
    EXPECT_GT (after->countChanged (*before, status), 2000) << "the panel says the file could not be read";
    EXPECT_TRUE (isRanked (*after)) << "the ranking stays on the four chords";
    if (after->countChanged (*before, status) <= 2000 || !isRanked (*after))
        after->save ("damaged-file-chosen");
}

/** The settings of a standalone that quit with C, F and G detected and A minor chosen over the
    ranking's C major, made by a processor of the test's own. */
class StandaloneJourneyAfterAScaleWasChosen : public StandaloneJourney
{
protected:
    void prepare() override
    {
        Quorel::Plugin::PluginAudioProcessor session (Quorel::Plugin::Edition::midi());
        const auto analysis = session.getAnalyseArrangement().lock();
        ASSERT_NE (analysis, nullptr);
        const auto& chords = *Quorel::Core::MusicTheory::ChordsData::getInstance();
        for (const auto& [root, type] : {std::pair {"C", "maj"}, {"F", "maj"}, {"G", "maj"}})
            Quorel::Core::Analysis::appendDetectedChordClip (*analysis, *analysis->getMasterTrack(),
                                                             *chords.getChordByName (root, type), 3840.0,
                                                             Quorel::Core::Sequencer::ActionContext {});
        session.getAnalysisAutoDetect()->handleUpdateNowIfNeeded();
        const auto ranked = session.getBrowse().getSelectedScale();
        ASSERT_NE (ranked, nullptr);
        ASSERT_EQ (ranked->getName(), "C Major scale");

        const auto chosen = Quorel::Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("A Minor scale");
        session.getBrowse().setSelectedScale (chosen->getScaleId());
        chosenText = Quorel::State::Browse::scaleIdToText (chosen->getScaleId());

        juce::MemoryBlock state;
        session.getStateInformation (state);
        const auto settings =
            StandaloneSettings::open (home.getChildFile ("AppData").getChildFile (StandaloneSettings::applicationName));
        ASSERT_NE (settings, nullptr);
        settings->setValue (StandaloneSettings::filterStateKey, state.toBase64Encoding());
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    juce::String chosenText;
};

TEST_F (StandaloneJourneyAfterAScaleWasChosen, TheChosenScaleIsStillTheCurrentOneAfterTheNextStart)
{
    const auto saved = closeAndReadSavedState();
    ASSERT_TRUE (saved.isValid()) << "the application saved no state";
    EXPECT_EQ (propertyOf (saved, "SelectedScaleUuid"), chosenText) << "the ranking took the chosen scale's place";
}

/** A JACK server of its own on the dummy driver (no sound card), so that the application's audio
    callback runs; its name keeps parallel runs apart. Stopped, and waited for, when it goes. */
class JackServer
{
public:
    JackServer() : name ("quorel-journey-" + juce::String ((int) getpid())) {}

    ~JackServer()
    {
        if (pid <= 0)
            return;
        // A server killed before it has taken itself out of JACK's registry stays there for good,
        // and a full registry starts no more servers: it is given time to finish, even on a loaded
        // machine.
        ::kill (pid, SIGTERM);
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
                return;
            juce::Thread::sleep (100);
        }
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    static bool isInstalled() { return run ({"sh", "-c", "command -v jackd && command -v jack_lsp"}).isNotEmpty(); }

    /** Starts the server and waits until it answers. */
    bool start()
    {
        std::vector<std::string> args {
            "jackd", "--no-realtime", "--name", name.toStdString(), "-d", "dummy", "-r", "48000", "-p", "256"};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto spawned = posix_spawnp (&pid, "jackd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
        {
            pid = 0;
            return false;
        }

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (run ({"env", "JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1", "jack_lsp"})
                    .contains ("system:playback_1"))
                return true;
            juce::Thread::sleep (100);
        }
        return false;
    }

    const juce::String name;

private:
    pid_t pid = 0;
};

/** The application on a running JACK server: its settings name JACK as the audio device, so the
    processor gets blocks and the detector hears what the keyboard plays. */
class StandaloneJourneyOnJack : public StandaloneJourney
{
protected:
    void prepare() override
    {
        if (!JackServer::isInstalled())
            GTEST_SKIP() << "jackd and jack_lsp (Debian's jackd2) run the audio device of this journey";
        ASSERT_TRUE (jack.start()) << "the JACK server " << jack.name << " did not start";

        const auto folder = home.getChildFile ("AppData").getChildFile (StandaloneSettings::applicationName);
        ASSERT_TRUE (folder.createDirectory());
        juce::PropertiesFile settings (StandaloneSettings::makeOptions (folder));
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 256);
        settings.setValue ("audioSetup", &setup);
        ASSERT_TRUE (settings.save());

        extraEnvironment.add ("JACK_DEFAULT_SERVER=" + jack.name);
        extraEnvironment.add ("JACK_NO_START_SERVER=1");
    }

    /** The header's chord label as the editor draws it with the given text, on the given background. */
    static juce::Image renderChordLabel (const juce::String& text, juce::Colour background)
    {
        juce::Label label;
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.4f));
        label.setFont (Quorel::UI::Style::getInterMediumTypeface().withPointHeight (15.0f));
        label.setText (text, juce::dontSendNotification);
        label.setBounds (0, 0, chordLabelArea.width, chordLabelArea.height);

        juce::Image image (juce::Image::RGB, chordLabelArea.width, chordLabelArea.height, false);
        juce::Graphics g (image);
        g.fillAll (background);
        label.paintEntireComponent (g, false);
        return image;
    }

    /** How many pixels of the label's area in the picture differ from the rendered text, at the
        best of the positions a few pixels around the expected one (the editor's top-left is found
        from its picture). */
    int mismatchWith (const Screenshot& shot, const juce::String& text) const
    {
        const Point expectedAt {editor.x + chordLabelArea.x, editor.y + chordLabelArea.y};
        const auto corner = shot.at (expectedAt.x, expectedAt.y);
        const auto expected = renderChordLabel (
            text, juce::Colour ((juce::uint8) corner.red, (juce::uint8) corner.green, (juce::uint8) corner.blue));
        int best = chordLabelArea.width * chordLabelArea.height;
        for (int dy = -searchRadius; dy <= searchRadius; ++dy)
            for (int dx = -searchRadius; dx <= searchRadius; ++dx)
            {
                int count = 0;
                for (int y = 0; y < chordLabelArea.height; ++y)
                    for (int x = 0; x < chordLabelArea.width; ++x)
                    {
                        const auto want = expected.getPixelAt (x, y);
                        const auto got = shot.at (expectedAt.x + dx + x, expectedAt.y + dy + y);
                        if (std::abs (got.red - want.getRed()) > 24 || std::abs (got.green - want.getGreen()) > 24
                            || std::abs (got.blue - want.getBlue()) > 24)
                            ++count;
                    }
                best = std::min (best, count);
            }
        return best;
    }

    static constexpr int searchRadius = 4;

    /** The detected-chord label: the header's transport and tempo area, which it replaces. */
    static constexpr Area chordLabelArea {731, 9, 202, 31};

    JackServer jack;
};

TEST_F (StandaloneJourneyOnJack, AChordHeldOnTheOnScreenKeyboardIsNamedInTheHeader)
{
    // A click gives the keyboard the keys; its computer-keyboard row starts at C: "a" C, "d" E, "g" G.
    click ({24, 530});
    const auto idle = settledScreenshot();
    ASSERT_TRUE (idle.has_value());

    run ({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
    const auto held = screenshotWhen ([&] (const Screenshot& shot) { return mismatchWith (shot, "C maj") < 20; });
    run ({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
    ASSERT_TRUE (held.has_value());

    const auto named = mismatchWith (*held, "C maj");
    EXPECT_LT (named, 20) << "the header does not name the held chord C maj (editor found at " << editor.x << ", "
                          << editor.y << ")";
    if (named >= 20)
    {
        held->save ("chord-held");
        const auto corner = held->at (editor.x + chordLabelArea.x, editor.y + chordLabelArea.y);
        Screenshot::savePng (
            renderChordLabel ("C maj", juce::Colour ((juce::uint8) corner.red, (juce::uint8) corner.green,
                                                     (juce::uint8) corner.blue)),
            "chord-expected");
    }
    EXPECT_GT (mismatchWith (*held, "C min"), named + 20) << "the label is not told apart from another name";
    EXPECT_GT (mismatchWith (*idle, "C maj"), named + 20) << "the name showed before the chord was played";

    const auto released =
        screenshotWhen ([&] (const Screenshot& shot) { return mismatchWith (shot, "C maj") > named + 20; });
    ASSERT_TRUE (released.has_value());
    EXPECT_GT (mismatchWith (*released, "C maj"), named + 20) << "the name stays after the keys are released";
}

/** The application started as the README's run command starts it: through scripts/with-display,
    which starts it on the display there is. */
class StandaloneJourneyAsRun : public StandaloneJourney
{
protected:
    juce::StringArray launcher() const override { return {QUOREL_SOURCE_DIR "/scripts/with-display"}; }
};

TEST_F (StandaloneJourneyAsRun, TheWindowShowsTheEditorOfTheReferencePicture)
{
    const auto reference =
        juce::ImageFileFormat::loadFrom (juce::File (QUOREL_SOURCE_DIR "/tests/ui/shell/editor-reference.png"));
    ASSERT_TRUE (reference.isValid());
    ASSERT_EQ (reference.getWidth(), 1292);
    parkPointer();
    const auto shot = settledScreenshot();
    ASSERT_TRUE (shot.has_value());

    // The reference holds a session with detected chords and a chosen scale; these parts of the
    // editor do not depend on the session.
    static const struct
    {
        const char* name;
        Area area;
    } parts[] = {
        {"header, logo to transport", {0, 0, 700, 48}}, {"header, meter and menus", {940, 0, 352, 48}},
        {"page titles and icons", {0, 48, 180, 158}},   {"detection source", {180, 60, 190, 50}},
        {"scale table's header", {0, 205, 1292, 25}},   {"keyboard panel", {0, 445, 1292, 100}},
    };

    for (const auto& part : parts)
    {
        SCOPED_TRACE (part.name);
        int differing = 0;
        for (int y = part.area.y; y < part.area.y + part.area.height; ++y)
            for (int x = part.area.x; x < part.area.x + part.area.width; ++x)
            {
                const auto want = reference.getPixelAt (x, y);
                const auto got = shot->at (editor.x + x, editor.y + y);
                if (std::abs (got.red - want.getRed()) > 24 || std::abs (got.green - want.getGreen()) > 24
                    || std::abs (got.blue - want.getBlue()) > 24)
                    ++differing;
            }
        EXPECT_LE (differing, part.area.width * part.area.height / 200);
        if (differing > part.area.width * part.area.height / 200)
            shot->save ("as-run");
    }
}

} // namespace
