#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/UidOwner.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/notes/NoteData.h"
#include "sequencer/notes/TransformedNote.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/DynamicAttachment.h"
#include "sequencer/properties/IAttachment.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/Undoable.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Project;

/** The unit that turns the notes of a clip into played notes.

    Transforms live in the project, which owns them by uid; note sequences refer to them by uid and
    run them as a chain over a list of TransformedNote. A transform keeps its settings in its own
    property map and tells its observers when the notes must be computed again.
*/
class Transform : private Utilities::NonCopyable,
                  public UidOwner<unsigned int>,
                  public Serializable,
                  public Undoable,
                  public ISubject,
                  public Parameters::IAttachment::Observer,
                  public Properties::Observer
{
public:
    class Observer : public IObserver
    {
    public:
        /** A change of the transform's settings needs a new result. */
        virtual void onTransformNeedsReapply (Transform&) {}

        /** A property changed. A removed key (the undo of its first setting) reads as its default:
            value holds the parameter's default for a published key, and is empty for any other.
        */
        virtual void onTransformPropertyChanged (Transform&, const std::string& /*key*/, const std::any& /*value*/,
                                                 const std::optional<std::any>& /*oldValue*/)
        {
        }
    };

    /** The document and factory names of the kinds. */
    struct TypeNames
    {
        static constexpr std::string_view master = "masterTransform";
        static constexpr std::string_view arpeggio = "arpeggioTransform";
        static constexpr std::string_view strumming = "strummingTransform";
        static constexpr std::string_view passage = "passageTransform";
        static constexpr std::string_view performances = "performancesTransform";
        static constexpr std::string_view melodic = "melodicTransform";
        static constexpr std::string_view rhythms = "rhythmsTransform";
        static constexpr std::string_view pitch = "pitchModifierTransform";
        static constexpr std::string_view timing = "timingModifierTransform";
        static constexpr std::string_view voicing = "voiceGroupingTransform";
        static constexpr std::string_view inversion = "inversionTransform";
        static constexpr std::string_view semitones = "semitonesModifierTransform";
        static constexpr std::string_view octaves = "octaveModifierTransform";
        static constexpr std::string_view humanize = "humanizeTransform";
        static constexpr std::string_view chordDensity = "chordDensityTransform";
        static constexpr std::string_view velocity = "velocityTransform";
        static constexpr std::string_view bassFollow = "bassFollowTransform";
        static constexpr std::string_view divisi = "divisiTransform";
        static constexpr std::string_view strummedSequences = "strummedSequencesTransform";
    };

    static constexpr auto serializeKey = "serialize";
    static constexpr auto bypassKey = "bypass";
    static constexpr auto globalKey = "global";
    static constexpr auto detachedClipKey = "detachedClip";

    Transform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);
    ~Transform() override;

    //==============================================================================
    SerializedData serialize() const override;
    std::function<void()> deserialize (const SerializedData& data) override;

    /** 2147483647 for a global transform, else 1. */
    virtual int getOrder() const;

    /** True for the kinds that reshape a chord (chord density, inversion, octaves, semitones,
        velocity, voicing); a chord sequence takes its transformed-chord snapshot after them.
    */
    virtual bool modifiesChord() const { return false; }

    virtual bool isActive() const { return true; }

    /** Runs once per object, when the transform first enters the project. */
    virtual void initImpl() {}

    virtual std::type_index getTypeInfo() const = 0;

    /** The kind's name in documents and in the factory, such as "arpeggioTransform". */
    virtual std::string_view getTypeName() const = 0;

    /** Whether the other transform's kind is a motion kind; only motion kinds answer. */
    virtual bool isMotion (const Transform& other) const;

    /** The step resolution in ticks, or -1 for none. */
    virtual double getResolution() const { return -1.0; }

    /** The span of the notes rounded up to whole steps of the resolution; empty without a resolution,
        for an empty list, or when a note has a negative length.
    */
    virtual std::optional<double> getTransformedLength (const std::vector<TransformedNote>& notes) const;

    /** Edits the list in place; as a rule true when the transform produced its result. */
    virtual bool apply (std::vector<TransformedNote>& notes) = 0;

    /** Removes this transform's effect from a note about to be created on a detached sequence. */
    virtual void revert (NoteData&) const {}

    /** (Re)binds what the transform watches from its properties; the master transform watches its
        clip's tracks. Run after the binding properties are set and after a load.
    */
    virtual void observe() {}

    /** Forgets the binding and stops watching. */
    virtual void unbind() {}

    //==============================================================================
    unsigned int getUid() const noexcept { return getId(); }

    Project& getProject() const noexcept { return project; }

    Properties& getProperties() noexcept { return properties; }
    const Properties& getProperties() const noexcept { return properties; }

    bool isGlobal() const;
    bool shouldSerialize() const;

    /** Switched off by the user, or sitting on a detached clip while not one of the kinds that stay
        active there.
    */
    bool isBypassed() const;

    bool isEffective() const { return !isBypassed() && isActive(); }

    /** Applies when effective, or always with force; false without touching the list otherwise. */
    bool applyIfEnabled (std::vector<TransformedNote>& notes, bool force = false);

    /** Runs initImpl once. */
    void initialise();
    bool isInitialised() const noexcept { return initialised; }

    /** Sets every published parameter back to its default (transaction "Transform::reset"). */
    void reset (const ActionContext& ctx);

    /** Creates a copy of this transform in the project and returns its uid, 0 when none was made. */
    unsigned int duplicate (std::optional<bool> serializeCopy, const ActionContext& ctx);

    /** The number of note sequences whose attached list holds this transform; kept by the sequences. */
    int getAttachmentCount() const noexcept { return attachmentCount; }
    void changeAttachmentCount (int delta) noexcept { attachmentCount += delta; }

    double getProjectTempo() const;
    std::pair<int, int> getProjectTimeSignature() const;

    /** Tells the observers that the notes must be computed again. */
    void notifyNeedsReapply();

    using ParameterRecord = std::shared_ptr<const Parameters::ParamData>;

    /** Publishes a property as a parameter; the record's id is the property key. A kind publishes
        the same records on every object, so it keeps them once and every object shares them.
    */
    void addParameter (ParameterRecord record);

    /** Publishes a record made for this object alone, such as a choice among the project's sets. */
    void addParameter (const Parameters::ParamData& record);

    /** The published records, in the order they were added. */
    const std::vector<ParameterRecord>& getParameterRecords() const noexcept { return parameterRecords; }

    /** The attachments controls bind to, one per record in the same order. They are made when first
        asked for, showing the properties' values, since most transforms are never shown.
    */
    const std::vector<std::shared_ptr<Parameters::DynamicAttachment>>& getParameters();

    void onAttachmentParameterChanged (Parameters::IAttachment& attachment, float value, bool isFinal) override;
    void onAttachmentParameterBigValueChanged (Parameters::IAttachment& attachment,
                                               const Parameters::BigValue& value) override;

    void onPropertyChanged (const Properties& source, const std::string& key, const std::any& value,
                            const std::optional<std::any>& oldValue) override;

    /** The key reads as its default again: the parameter follows and the observers hear a change. */
    void onPropertyRemoved (const Properties& source, const std::string& key, const std::any& oldValue) override;

    /** The kinds that stay active on a detached clip. */
    static bool staysActiveOnDetachedClip (std::string_view typeName);

private:
    /** Sets every published parameter to its default. */
    void resetParameters();

    /** Writes a parameter's value to the record's property as an edit, unless the property holds it. */
    void writeParameterValue (const Parameters::ParamData& record, float value);
    void writeParameterValue (const Parameters::ParamData& record, const Parameters::BigValue& value);

    /** Moves the parameter of the record at the index, if it was made, to the value without writing
        the property back.
    */
    void showOnParameter (size_t index, const Parameters::AttachmentValue& value);

    /** What the parameter of a record shows: the property's value, or the record's default without one. */
    Parameters::AttachmentValue shownValue (const Parameters::ParamData& record) const;

    /** Whether the value has the type that the record's converters read and write. */
    static bool holdsRecordType (const Parameters::ParamData& record, const std::any& value);

    using AttachmentObserver = ScopedObserver<Transform, Parameters::IAttachment>;

    /** The attachments made for the records so far, and their registrations. */
    struct Attachments
    {
        std::vector<std::shared_ptr<Parameters::DynamicAttachment>> parameters;
        std::vector<std::unique_ptr<AttachmentObserver>> registrations;
    };

    Project& project;
    bool attachmentFeedbackGuard = false;
    bool initialised = false;
    Properties properties;
    ScopedObserver<Transform, Properties> propertiesObserver {this, &properties};
    int attachmentCount = 0;
    mutable std::uint64_t bypassRevision = 0;
    mutable bool bypassed = false;
    std::vector<ParameterRecord> parameterRecords;
    // Made when a control first asks: most transforms are never shown.
    std::unique_ptr<Attachments> attachments;
};

} // namespace Quorel::Core::Sequencer
