#include "tests/ui/instrument/InstrumentGallery.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::KeyboardStateManager;
using Quorel::UI::Testing::InstrumentGallery;

/** The 20 Hz refresh of a shown keyboard after ten keys changed: the state read and the repaint of
    those keys, painted as the window would. */
void BM_Keyboard_refresh (benchmark::State& state)
{
    InstrumentGallery gallery;
    gallery.addToDesktop (0);
    gallery.setVisible (true);
    auto& keyboard = gallery.getKeyboard();
    auto& keyStates = gallery.processor().getKeyboardStateManager();
    juce::Image canvas (juce::Image::ARGB, keyboard.getWidth(), keyboard.getHeight(), true);
    bool on = true;

    for (auto _ : state)
    {
        for (int i = 0; i < 10; ++i)
            keyStates.setKeyState (48 + 2 * i, KeyboardStateManager::highlightOwner, on);
        on = !on;
        keyboard.timerCallback();

        // The peer paints the dirty key rectangles in one pass, clipped to them.
        juce::RectangleList<int> dirty;
        for (int i = 0; i < 10; ++i)
            dirty.add (keyboard.getRectangleForKey (48 + 2 * i).getSmallestIntegerContainer());
        juce::Graphics g (canvas);
        g.reduceClipRegion (dirty);
        keyboard.paintEntireComponent (g, false);
    }
    gallery.removeFromDesktop();
}
BENCHMARK (BM_Keyboard_refresh)->Unit (benchmark::kMicrosecond);

/** A whole paint of a six-string fretboard with 16 positions a string, at the panel's size. */
void BM_Fretboard_paint (benchmark::State& state)
{
    InstrumentGallery gallery;
    auto& fretboard = gallery.getFretboard (1);
    juce::Image canvas (juce::Image::ARGB, fretboard.getWidth(), fretboard.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        fretboard.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_Fretboard_paint)->Unit (benchmark::kMicrosecond);

} // namespace
