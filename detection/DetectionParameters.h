#pragma once

namespace Quorel::Core::Analysis
{

/** The processor's two detection switches as the analysers read them: "detect_rec" (on above 0.5)
    and "rec_modes" (the index of "Detect MIDI" or "Detect Audio").

    The processor implements it over its parameter manager; the analysers never see the manager.
*/
class DetectionParameters
{
public:
    static constexpr int detectMidi = 0;
    static constexpr int detectAudio = 1;

    virtual ~DetectionParameters() = default;

    /** The real value of "detect_rec". */
    virtual float getDetectRecValue() const = 0;

    /** The choice index of "rec_modes". */
    virtual int getRecordingModeIndex() const = 0;

    /** True when detection records and the chosen mode is the given one. */
    bool isRecording (int mode) const { return getDetectRecValue() > 0.5f && getRecordingModeIndex() == mode; }
};

} // namespace Quorel::Core::Analysis
