#pragma once

namespace Quorel::Core::Sequencer
{

/** Gives a model object the uid by which other objects refer to it; 0 means none. */
template <typename IdType>
class UidOwner
{
public:
    explicit UidOwner (IdType id = IdType {}) noexcept : ownUid (id) {}

    IdType getId() const noexcept { return ownUid; }
    void setId (IdType newId) noexcept { ownUid = newId; }

protected:
    ~UidOwner() = default;
    UidOwner (const UidOwner&) = default;
    UidOwner& operator= (const UidOwner&) = default;

private:
    IdType ownUid;
};

} // namespace Quorel::Core::Sequencer
