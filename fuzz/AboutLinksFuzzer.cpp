// Writes arbitrary bytes as the preferences file and loads it, then takes each web link of the about
// pop-up from it ("about_link_..." and the four the pop-up asks for) as a click on its button does, and
// checks it as the launcher would be given it. Every string taken from the file must be well-formed
// UTF-8 by then, so no string function reads past it.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/WellFormedText.h"
#include "processor/preferences/Preferences.h"
#include "ui/popups/about/ExternalOpener.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Quorel::Fuzzing::bringUpFramework();

    const auto file = Quorel::Fuzzing::writeTemporaryFile (data, size, ".pref");
    Quorel::Preferences preferences (file, nullptr);

    {
        const juce::ScopedReadLock lock (preferences.getLock());
        Quorel::Fuzzing::requireWellFormed (preferences.getTree());
    }

    juce::StringArray keys {"about_link_video_tutorials", "about_link_community_forum", "about_link_support",
                            "about_link_account"};
    {
        const juce::ScopedReadLock lock (preferences.getLock());
        for (int i = 0; i < preferences.getTree().getNumProperties(); ++i)
            if (const auto name = preferences.getTree().getPropertyName (i).toString(); name.startsWith ("about_link_"))
                keys.addIfNotAlreadyThere (name);
    }

    for (const auto& key : keys)
    {
        const auto address = preferences.getValue (juce::Identifier (key), "https://quorel.example/").toString();
        Quorel::Fuzzing::requireWellFormed (address);
        (void) Quorel::UI::Utility::ExternalOpener::isOpenableWebAddress (address);
    }

    return 0;
}
