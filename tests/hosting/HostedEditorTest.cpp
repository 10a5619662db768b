// The built plug-ins' editors as a host shows them: created by the framework's hosting, put in a
// top-level window of the host on the display, resized as the host resizes it, and looked at through
// the pixels the X server holds for that window, the plug-in's own embedded window included.

#include "HostedPlugin.h"
#include "HostedState.h"

#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedDataRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace
{

using Quorel::Testing::Deliverable;
using Quorel::Testing::HostedState;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int logicalWidth = 1292;
constexpr int logicalHeight = 545;
constexpr int minimumWidth = 600;
constexpr int minimumHeight = 253;
constexpr double aspectRatio = (double) (1292.0f / 545.0f);

/** The pixels of one top-level X window, read through a connection of the test's own. The window and
    everything inside it are redirected off screen (automatic compositing: the screen still shows them),
    so the picture is whole even while a window of a test running beside this one covers it. */
class WindowPixels
{
public:
    WindowPixels() : display (XOpenDisplay (nullptr)) {}

    ~WindowPixels()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool redirect (::Window windowToRead)
    {
        int eventBase = 0, errorBase = 0;
        if (display == nullptr || !XCompositeQueryExtension (display, &eventBase, &errorBase))
            return false;
        window = windowToRead;
        // The pointer rests in a corner the editor never reaches, so no control shows a hover.
        const auto root = DefaultRootWindow (display);
        XWarpPointer (display, None, root, 0, 0, 0, 0, DisplayWidth (display, DefaultScreen (display)) - 1,
                      DisplayHeight (display, DefaultScreen (display)) - 1);
        XCompositeRedirectWindow (display, window, CompositeRedirectAutomatic);
        XSync (display, False);
        return true;
    }

    /** Where the window's top-left corner is on the screen, as the server has placed it. */
    juce::Point<int> screenOrigin() const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    /** Whether a window manager has put the window in a frame of its own. */
    bool isFramed() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        return parent != root;
    }

    /** The area of the window as the server holds it now; invalid when it cannot be read. */
    juce::Image read (juce::Rectangle<int> area) const
    {
        XSync (display, False);
        const auto pixmap = XCompositeNameWindowPixmap (display, window);
        auto* image = XGetImage (display, pixmap, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                 (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
        juce::Image picture;
        if (image != nullptr && image->depth == 24 && image->bits_per_pixel == 32)
        {
            picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) XGetPixel (image, x, y) | 0xff000000u));
        }
        if (image != nullptr)
            XDestroyImage (image);
        XFreePixmap (display, pixmap);
        return picture;
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;

    JUCE_DECLARE_NON_COPYABLE (WindowPixels)
};

/** The host's window around a plug-in's editor, as a DAW puts one on the desktop: the editor is its
    content, and the window follows the size the editor takes. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor) :
        juce::DocumentWindow ("Hosted editor", juce::Colours::black, 0, false)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setResizable (editor.isResizable(), false);
        setTopLeftPosition (0, 0);
        addToDesktop();
    }

    ~HostWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}
};

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** How many of the picture's pixels have this colour, within a few steps per channel. */
int countOfColour (const juce::Image& picture, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            count += std::abs (c.getRed() - colour.getRed()) <= 4 && std::abs (c.getGreen() - colour.getGreen()) <= 4
                             && std::abs (c.getBlue() - colour.getBlue()) <= 4
                         ? 1
                         : 0;
        }
    return count;
}

/** The share of pixels whose largest channel differs by more than 48 between the two pictures, the
    first scaled to the second's size. */
double shareDifferingFrom (const juce::Image& picture, const juce::Image& reference)
{
    const auto scaled =
        picture.rescaled (reference.getWidth(), reference.getHeight(), juce::Graphics::highResamplingQuality);
    int differing = 0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto a = scaled.getPixelAt (x, y), r = reference.getPixelAt (x, y);
            const int difference =
                juce::jmax (std::abs (a.getRed() - r.getRed()), std::abs (a.getGreen() - r.getGreen()),
                            std::abs (a.getBlue() - r.getBlue()));
            differing += difference > 48 ? 1 : 0;
        }
    return (double) differing / (double) (reference.getWidth() * reference.getHeight());
}

/** Runs a command of the display's tools; false when it cannot be run or fails. */
bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

/** The primary display's user area, as the editor sees it. */
juce::Rectangle<int> userArea()
{
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return primary != nullptr ? primary->userArea : juce::Rectangle<int>();
}

/** The largest height the editor takes on the display: the display's width at the editor's aspect,
    at most twice the logical height and at most the display's height. */
int maximumHeightOnDisplay()
{
    const auto area = userArea();
    const auto fromWidth = (int) std::floor ((float) area.getWidth() / (1292.0f / 545.0f));
    return juce::jmax (minimumHeight, juce::jmin (fromWidth, 2 * logicalHeight, area.getHeight()));
}

/** A size the editor takes: the height at most a pixel from the one asked for, kept within the
    minimum and the display, and the width at the fixed aspect, to the rounding the framework's
    hosting and the minimum size (600 x 253 is a little wider than the aspect) leave. */
::testing::AssertionResult isEditorSizeFor (juce::Rectangle<int> size, int requestedHeight)
{
    const int height = juce::jlimit (minimumHeight, maximumHeightOnDisplay(), requestedHeight);
    const double aspect = (double) size.getWidth() / (double) juce::jmax (1, size.getHeight());
    if (std::abs (size.getHeight() - height) <= 1 && std::abs (aspect - aspectRatio) <= 0.005 * aspectRatio
        && size.getWidth() >= minimumWidth)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << size.getWidth() << " x " << size.getHeight() << " where the height "
                                         << height << " at the aspect was expected";
}

class HostedEditorTest : public ::testing::TestWithParam<Deliverable>
{
protected:
    void TearDown() override
    {
        closeEditor();
        plugin.reset();
        settle (100);
    }

    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    void load()
    {
        closeEditor();
        plugin.reset();
        plugin = Quorel::Testing::loadDeliverable (formats, GetParam(), sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    /** Creates the plug-in's editor and shows it in a window of the host. */
    void openEditor()
    {
        ASSERT_NE (plugin, nullptr);
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (*editor);
        ASSERT_NE (window->getPeer(), nullptr);
        pixels = std::make_unique<WindowPixels>();
        ASSERT_TRUE (pixels->redirect ((::Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle()))
            << "the display cannot keep a window's pixels";
        window->setVisible (true);
        // A window manager frames the window and moves it in its own time (without one, nothing does).
        for (int attempt = 0; attempt < 40 && !pixels->isFramed(); ++attempt)
            settle (50);
    }

    void closeEditor()
    {
        window.reset();
        editor.reset();
        pixels.reset();
        settle (50);
    }

    /** The editor's picture once it has stopped changing: the plug-in paints its own window in its
        own time, and until it has, the host's side of the editor shows black. Invalid when it never
        settles. */
    juce::Image steadyPicture()
    {
        juce::Image previous;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            settle (100);
            const auto area = window->getLocalArea (editor.get(), editor->getLocalBounds());
            auto current = pixels->read (area);
            if (current.isValid() && sameImages (current, previous)
                && countOfColour (current, juce::Colours::black) < current.getWidth() * 4)
                return current;
            previous = current;
        }
        ADD_FAILURE() << "the editor's picture never settled";
        return {};
    }

    /** The editor's size once the host, the plug-in and the window manager agree on it and on where
        the window is. */
    juce::Rectangle<int> steadySize()
    {
        auto previous = editor->getScreenBounds();
        for (int attempt = 0, unchanged = 0; attempt < 100; ++attempt)
        {
            settle (50);
            const auto current = editor->getScreenBounds();
            const bool fillsWindow =
                window->getContentComponent() == editor.get()
                && window->getLocalArea (editor.get(), editor->getLocalBounds()) == window->getLocalBounds();
            unchanged = current == previous && fillsWindow ? unchanged + 1 : 0;
            if (unchanged == 3)
                return current.withZeroOrigin();
            previous = current;
        }
        ADD_FAILURE() << "the window and the editor never agreed on a size";
        return editor->getLocalBounds();
    }

    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    }

    /** The scale the plug-in keeps in its session. */
    std::optional<double> savedScale()
    {
        const auto tree = HostedState::tree (HostedState::extract (GetParam().isVst3, hostState()));
        const auto scale = tree.getProperty ("local_gui_scale");
        if (!scale.isDouble())
            return std::nullopt;
        return (double) scale;
    }

    /** Opens the editor, resizes it to each height in turn, checks the size and the picture at each,
        then that the last size survives a save and a restore. */
    void resizeThroughEachHeight (const std::function<void (int)>& resizeTo)
    {
        struct ResizeCase
        {
            const char* label;
            int requestedHeight;
        };

        static constexpr ResizeCase resizes[] = {
            {"larger", 700},
            {"beyond the display", 1000},
            {"below the minimum size", 150},
            {"smaller than it opened", 400},
        };

        load();
        openEditor();
        steadySize();
        juce::Rectangle<int> size;
        for (const auto& c : resizes)
        {
            SCOPED_TRACE (c.label);
            resizeTo (c.requestedHeight);
            size = steadySize();
            EXPECT_TRUE (isEditorSizeFor (size, c.requestedHeight));
            EXPECT_TRUE (looksAsTheReferenceScaled (steadyPicture()));
        }
        expectSizeKeptThroughSaveAndRestore (size);
    }

    /** The size and the scale the plug-in saves, and what a new instance restored from that session
        opens at: the same size. */
    void expectSizeKeptThroughSaveAndRestore (juce::Rectangle<int> size)
    {
        const auto scale = savedScale();
        ASSERT_TRUE (scale.has_value()) << "no scale in the session";
        EXPECT_NEAR (*scale, (double) size.getHeight() / logicalHeight, 1.0e-4);

        const auto saved = hostState();
        load();
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        openEditor();
        // The width follows from the height at the aspect; the framework's hosting may round it the
        // other way.
        const auto restored = steadySize();
        EXPECT_EQ (restored.getHeight(), size.getHeight()) << "after the host restored the session in a new instance";
        EXPECT_NEAR (restored.getWidth(), size.getWidth(), 1);
    }

    /** Whether the picture at this size is the reference scaled: at most 6 % of its pixels, scaled to
        the reference's size, differ clearly from it. Text and lines are drawn anew at each scale, so
        their edges differ (up to 4 % at the smallest size); a part left unscaled, unpainted or out of
        place differs over far more. */
    ::testing::AssertionResult looksAsTheReferenceScaled (const juce::Image& picture)
    {
        const auto reference = juce::ImageFileFormat::loadFrom (referenceFile());
        if (!reference.isValid() || !picture.isValid())
            return ::testing::AssertionFailure() << "no picture or no reference";
        const auto share = shareDifferingFrom (picture, reference);
        if (share <= 0.06)
            return ::testing::AssertionSuccess();
        const auto actual = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("hosted-editor-" + juce::String (GetParam().label) + "-"
                                               + juce::String (picture.getHeight()) + ".png");
        Quorel::Testing::writePng (picture, actual);
        return ::testing::AssertionFailure()
               << share * 100.0 << " % of the pixels differ; the picture is in " << actual.getFullPathName();
    }

    /** Both editions show the same editor: the edition changes what is detected, not the look. */
    static juce::File referenceFile()
    {
        return juce::File (QUOREL_SOURCE_DIR).getChildFile ("tests/hosting/hosted-editor-reference.png");
    }

    const Quorel::Testing::ScopedDataRoot dataRoot;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<WindowPixels> pixels;
};

const auto deliverables = ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true});

std::string labelOf (const ::testing::TestParamInfo<Deliverable>& info) { return info.param.label; }

TEST_P (HostedEditorTest, OpensAtTheDefaultSizeAndLooksAsTheReference)
{
    load();
    openEditor();
    const auto area = userArea();
    const auto scale = juce::jmin (juce::jmin (545.0, 0.8 * area.getHeight()) / 545.0,
                                   juce::jmin (1292.0, 0.8 * area.getWidth()) / 1292.0);
    EXPECT_EQ (steadySize(), juce::Rectangle<int> ((int) (scale * logicalWidth), (int) (scale * logicalHeight)));

    const auto picture = steadyPicture();
    ASSERT_TRUE (picture.isValid());
    EXPECT_TRUE (Quorel::Testing::matchesReferenceImage (picture, referenceFile(),
                                                         "hosted-editor-" + juce::String (GetParam().label) + ".png"));
}

// A session saved at another scale opens at that scale, kept within the scale range and then within
// what the display holds.
TEST_P (HostedEditorTest, OpensAtTheScaleItsSessionHolds)
{
    struct Case
    {
        const char* label;
        double storedScale;
        int expectedHeight;
        bool growsOnceShown;
    };
    const Case cases[] = {
        {"a larger scale", 1.25, (int) (1.25 * logicalHeight), false},
        {"above the range, then above the display", 3.0, 2 * logicalHeight, false},
        {"below the range, then below the minimum size", 0.1, minimumHeight, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        load();
        const auto blank = hostState();
        auto tree = HostedState::tree (HostedState::extract (GetParam().isVst3, blank));
        ASSERT_TRUE (tree.isValid());
        tree.setProperty ("local_gui_scale", c.storedScale, nullptr);
        const auto session = HostedState::replace (GetParam().isVst3, blank, HostedState::blob (tree));
        plugin->setStateInformation (session.getData(), (int) session.getSize());

        openEditor();
        const auto size = steadySize();
        EXPECT_TRUE (isEditorSizeFor (size, c.expectedHeight));
        const auto scale = savedScale();
        ASSERT_TRUE (scale.has_value());
        EXPECT_NEAR (*scale, (double) size.getHeight() / logicalHeight, 1.0e-4);

        // The framework's VST2 wrapper on Linux resizes the plug-in's own window for an editor that
        // grows by itself (not under the pointer) only at the next pointer release: until then the
        // host's window has the new size and the plug-in still paints its first, smaller one.
        if (GetParam().isVst3 || !c.growsOnceShown)
        {
            EXPECT_TRUE (looksAsTheReferenceScaled (steadyPicture()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, HostedEditorTest, deliverables, labelOf);

/** The VST3 interface lets the host resize the plug-in's view and asks the plug-in which size it
    takes; VST2 has no such exchange (there the plug-in's own corner resizes it). */
class HostResizedEditorTest : public HostedEditorTest
{
};

TEST_P (HostResizedEditorTest, KeepsItsAspectAndItsScaleInTheSession)
{
    // A wide frame: the plug-in narrows it to its aspect.
    resizeThroughEachHeight ([this] (int height) { window->setContentComponentSize (3000, height); });
}

INSTANTIATE_TEST_SUITE_P (Deliverables, HostResizedEditorTest,
                          ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                          labelOf);

/** The user drags the editor's own corner with the pointer: real X input, so these run alone on the
    display. */
class CornerDraggedEditorTest : public HostedEditorTest
{
protected:
    void SetUp() override
    {
        if (!runTool ({"sh", "-c", "command -v xdotool"}))
            GTEST_SKIP() << "xdotool drives the pointer";
    }

    void TearDown() override
    {
        parkPointer();
        HostedEditorTest::TearDown();
    }

    static void parkPointer()
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
        runTool ({"xdotool", "mousemove", juce::String (screen.getRight() - 1), juce::String (screen.getBottom() - 1)});
    }

    /** Presses on the editor's corner and drags it so that the editor's height becomes `height`,
        moving less to the right than the aspect asks, as a hand does; the editor keeps its aspect. */
    void dragCornerTo (int height)
    {
        const auto bounds = window->getLocalArea (editor.get(), editor->getLocalBounds()) + pixels->screenOrigin();
        const juce::Point<int> grip (bounds.getRight() - 6, bounds.getBottom() - 6);
        const juce::Point<int> target (bounds.getX() + juce::roundToInt (height * aspectRatio) - 26,
                                       bounds.getY() + height - 6);
        ASSERT_TRUE (runTool ({"xdotool", "mousemove", juce::String (grip.x), juce::String (grip.y)}));
        settle (100);
        ASSERT_TRUE (runTool ({"xdotool", "mousedown", "1"}));
        settle (100);
        const auto middle = (grip + target) / 2;
        for (const auto step : {middle, target})
        {
            ASSERT_TRUE (runTool ({"xdotool", "mousemove", juce::String (step.x), juce::String (step.y)}));
            settle (150);
        }
        ASSERT_TRUE (runTool ({"xdotool", "mouseup", "1"}));
        parkPointer();
    }
};

TEST_P (CornerDraggedEditorTest, KeepsItsAspectAndItsScaleInTheSession)
{
    resizeThroughEachHeight ([this] (int height) { dragCornerTo (height); });
}

INSTANTIATE_TEST_SUITE_P (Deliverables, CornerDraggedEditorTest, deliverables, labelOf);

} // namespace
