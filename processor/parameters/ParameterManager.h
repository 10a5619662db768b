#pragma once

#include "sequencer/properties/AttachmentValue.h"
#include "sequencer/properties/ParamData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace Quorel::Core::Parameters
{

/** Owns every parameter of the processor: host parameters published through a value-tree state,
    and hidden ones kept here and saved as "hidden_param" children of the same state tree.

    Values are real (never normalised) and addressed by text id, and may be set on any thread.

    Listeners and change callbacks run on the message thread: a change made there reaches the
    listeners at once, one made on any other thread through a message-thread timer that reads the
    latest value, so that no thread of the host (an audio thread or not, rendering or not) posts or
    locks here. A record's onChange runs once per delivery with the latest value, never inside the
    call that changed it. Only the records named by runCallbackOnAudioThread run their onChange on
    the audio thread, in processPendingChanges; those callbacks only store atomics that the audio
    thread reads. Nothing here posts a message, takes a lock or allocates off the message thread.
*/
class ParameterManager : public juce::AudioProcessorValueTreeState::Listener,
                         public juce::ValueTree::Listener,
                         private juce::AsyncUpdater,
                         private juce::Timer
{
public:
    /** Told of every change of one id, with the real value; message thread only.
        Implementations remove themselves before they are destroyed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (const juce::String& id, float value) = 0;
    };

    /** How many changes of any value were announced so far; any thread, lock-free. */
    juce::uint32 getChangeCount() const noexcept { return changeCount.load (std::memory_order_relaxed); }

    /** How often changes made off the message thread are looked for. */
    static constexpr int deliveryIntervalMs = 10;

    ParameterManager();
    ~ParameterManager() override;

    /** Turns the records into parameters and builds the state tree; called once. The list is
        consumed (emptied on return). */
    void createParameters (juce::Array<ParamData>& list, juce::AudioProcessor& processor,
                           const juce::Identifier& stateType, juce::UndoManager* undoManager);

    /** The real value; 0 for an unregistered id. Any thread, lock-free. */
    float getValue (const juce::String& id) const;

    /** Sets a real or int value; a 16-byte value is ignored. A valueless variant throws
        std::bad_variant_access. */
    void setValue (const juce::String& id, const AttachmentValue& value, bool notifyHost);

    /** Host values are snapped and normalised through the parameter's range; hidden values are
        stored as given once bounded (boundedValue). Unregistered ids are ignored. */
    void setParameterValue (const juce::String& id, float value, bool notifyHost);

    /** A value the record can hold, whatever was stored or typed: one that is not finite gives the
        record's default, and a switch, int or choice, or a float with a range of its own, is held to
        the range. A float record left with the default range (0 to 1, no step) keeps any finite
        value: such records carry view state (the arranger zoom goes up to 4) that the editor bounds. */
    static float boundedValue (const ParamData& record, double value) noexcept;

    /** The value cut to an int, as switch, int and choice values are read: NaN gives 0 and values
        beyond the int range the nearest end. */
    static int toInt (double value) noexcept;

    /** The registered record (label stripped), or a default record for an unregistered id. */
    const ParamData& getParamData (const juce::String& id) const;

    /** Every registered id, in registration order. */
    juce::StringArray getParameterIds() const;

    /** The host parameter of a host id; null for a hidden or unregistered id. */
    juce::RangedAudioParameter* getHostParameter (const juce::String& id) const;

    void beginGesture (const juce::String& id);
    void endGesture (const juce::String& id);

    /** Adds the listener once; null listeners and unregistered ids are ignored. */
    void addListener (const juce::String& id, Listener* listener);
    void removeListener (const juce::String& id, Listener* listener);

    /** Makes the record's onChange run on the audio thread, in processPendingChanges, instead of
        on the message thread. Only for callbacks that store atomics; message thread, after
        createParameters and before the first block. Unregistered ids are ignored. */
    void runCallbackOnAudioThread (const juce::String& id);

    /** Runs the audio-thread callbacks of the records changed since the last call; the audio
        callback calls it once per block. Takes no lock, posts nothing, does not allocate. A block
        rendered on the message thread delivers the message-thread work there first. */
    void processPendingChanges();

    /** Tells the listeners of changes made off the message thread and runs the message-thread
        callbacks that are due, each once with the latest value. Called by the manager's own
        update and timer; message thread. */
    void deliverPendingChanges();

    /** Replaces the state with a tree read from the data; returns false (and changes nothing)
        when the data holds no tree of the state's type. Message thread. */
    bool loadState (const void* data, int sizeInBytes);

    /** Writes the state tree, hidden values included, replacing the block's content. */
    void writeState (juce::MemoryBlock& destination);

    /** The same, letting the caller add its own state to the copy before it is written, so that
        the live tree is never changed from a host thread. */
    void writeState (juce::MemoryBlock& destination, const std::function<void (juce::ValueTree&)>& amendCopy);

    /** The state tree of the host parameters; other state may be kept in it. Valid once the
        parameters were created. */
    juce::ValueTree& getState();

    /** The value-tree state behind the host parameters; null before createParameters. */
    juce::AudioProcessorValueTreeState* getValueTreeState() const noexcept { return valueTreeState.get(); }

    /** Tells the listeners of a registered id (at once on the message thread, later otherwise) and
        marks its onChange as due. */
    void parameterChanged (const juce::String& id, float value) override;

    void valueTreeRedirected (juce::ValueTree& newTree) override;

    static constexpr const char* hiddenParamType = "hidden_param";
    static constexpr const char* hiddenParamNameProperty = "param_name";
    static constexpr const char* hiddenParamValueProperty = "param_val";

private:
    struct Entry;

    void addParam (ParamData record);
    Entry* find (const juce::String& id) const noexcept;
    float valueOf (const Entry& entry) const noexcept;
    void announce (Entry& entry, float value);
    /** Whether this is the message thread, without the lock the framework's own test takes. */
    static bool onMessageThread() noexcept;
    void callListeners (Entry& entry, float value);
    void storeHiddenValues (juce::ValueTree& tree) const;
    void boundRestoredValues (juce::ValueTree& tree) const;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> hostParameters;
    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::map<juce::String, std::unique_ptr<Entry>> entries;
    // Registration order, for the deliveries; fixed once createParameters returns.
    std::vector<Entry*> entryOrder;
    std::vector<Entry*> audioThreadEntries;
    std::atomic<bool> deliveryDue {false};
    std::atomic<juce::uint32> changeCount {0};
    ParamData defaultRecord;

    JUCE_DECLARE_NON_COPYABLE (ParameterManager)
};

} // namespace Quorel::Core::Parameters
