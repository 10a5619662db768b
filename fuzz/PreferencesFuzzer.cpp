// Writes arbitrary bytes as the preferences file and loads it, as every start-up does, then reads
// and changes a value so that the loaded tree is used and saved.

#include "fuzz/FuzzEnvironment.h"
#include "processor/preferences/Preferences.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Quorel::Fuzzing::bringUpFramework();

    const auto file = Quorel::Fuzzing::writeTemporaryFile (data, size, ".pref");
    Quorel::Preferences preferences (file, nullptr);

    const auto velocity = preferences.getValue ("globalPlayback_defaultVelocity", 110);
    (void) static_cast<double> (velocity);
    (void) preferences.getValue ("show_tooltips", false).toString();

    {
        const juce::ScopedWriteLock lock (preferences.getLock());
        preferences.getTree().setProperty ("local_gui_scale", 1.0, nullptr);
    }

    preferences.useTimeSlice();
    return 0;
}
