#pragma once

#include "ui/style/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::UI::Utility
{

/** One owner's file dialog: opens a juce::FileChooser asynchronously, in the look of the dialogs,
    and hands the chosen location (an empty URL for a cancel) to a callback on a later turn of the
    message loop, once the dialog is gone and the windows it covered are painted again; never after
    this object. Tests set answer to choose without a dialog. The chooser lives here until the next
    open or release, so a dialog never outlives its owner. */
class FileDialog
{
public:
    struct Options
    {
        juce::String title;
        juce::File initialLocation;
        juce::String patterns;
        int flags = 0;
        juce::Component* parent = nullptr;
    };

    using Done = std::function<void (const juce::URL& chosen)>;

    FileDialog() = default;

    /** Answers instead of a dialog when set. */
    std::function<void (const Options&, Done)> answer;

    /** Replaces any earlier chooser with a new one and launches it. */
    void open (const Options& options, Done done);

    /** Deletes the chooser. Call it from the completion only after it no longer needs the chooser. */
    void release() { chooser.reset(); }

    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }
    const Options& getLastOptions() const noexcept { return lastOptions; }

    /** The local file of a chosen location, or none for a cancel or a location that is no file. */
    static juce::File fileOf (const juce::URL& chosen);

    /** The look the dialog is drawn in. */
    juce::LookAndFeel& getLookAndFeel() noexcept { return look; }

private:
    // Declared before the chooser, whose dialog uses it until it goes.
    Style::DialogLookAndFeel look;
    std::unique_ptr<juce::FileChooser> chooser;
    /** A choice posted after its dialog closed is dropped once this dialog is gone. */
    std::shared_ptr<int> lifetime = std::make_shared<int> (0);
    Options lastOptions;

    JUCE_DECLARE_NON_COPYABLE (FileDialog)
};

} // namespace Quorel::UI::Utility
