#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/notes/Transform.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string_view>

namespace Quorel::Core::Sequencer
{
/** A transform of the kind the type name names, neither initialised nor added anywhere; empty for
    a name no kind answers to. The pattern identifier is read by the pattern kinds only.
*/
std::shared_ptr<Transform> makeTransform (Project& project, UndoManager& undoManager, std::string_view typeName,
                                          unsigned int uid, const juce::Uuid& pattern, bool serialize);

/** Stamps out copies of a prototype transform with new uids. */
class TransformFactory : public Serializable, private Utilities::NonCopyable
{
public:
    using OnCreate = std::function<void (std::shared_ptr<Transform>)>;

    TransformFactory (Project& project, OnCreate onCreate, std::shared_ptr<Transform> prototype);

    const std::shared_ptr<Transform>& getPrototype() const noexcept { return prototype; }

    /** A copy of the prototype under the uid, initialised; empty without a prototype. */
    std::shared_ptr<Transform> create (Project& project, unsigned int uid, bool serialize);

    SerializedData serialize() const override;

    /** Nothing changes until the link step runs; a document naming no kind keeps the prototype. */
    std::function<void()> deserialize (const SerializedData& data) override;

private:
    Project& project;
    OnCreate onCreate;
    std::shared_ptr<Transform> prototype;
};

} // namespace Quorel::Core::Sequencer
