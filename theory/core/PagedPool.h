#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    A growable array stored in fixed pages of 1024 entries, so that growing never moves the entries already
    stored. Used by the trie builders, whose pools reach millions of entries for large key sets.
*/
template <typename T>
class PagedPool
{
public:
    static constexpr std::size_t pageSize = 1024;

    T& operator[] (std::size_t index) noexcept { return (*pages[index / pageSize])[index % pageSize]; }
    const T& operator[] (std::size_t index) const noexcept { return (*pages[index / pageSize])[index % pageSize]; }

    std::size_t size() const noexcept { return numItems; }
    bool empty() const noexcept { return numItems == 0; }

    /** Appends a value-initialised entry and returns its index. */
    std::size_t allocate()
    {
        if (numItems == pages.size() * pageSize)
            pages.push_back (std::make_unique<Page>());

        (*this)[numItems] = T {};
        return numItems++;
    }

    void push_back (const T& value) { (*this)[allocate()] = value; }

    void clear() noexcept
    {
        pages.clear();
        numItems = 0;
    }

private:
    using Page = std::array<T, pageSize>;

    std::vector<std::unique_ptr<Page>> pages;
    std::size_t numItems = 0;
};

} // namespace Quorel::Core::MusicTheory
