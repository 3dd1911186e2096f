#pragma once
#include <atomic>

// An atomic that copies its value, so a record holding one keeps its default copy (and no
// field can be left out of a hand-written one). A copy is one load and one store: not atomic
// as a whole, which a settings record copied on the GUI thread does not need.
template <class T>
class CopyableAtomic : public std::atomic<T> {
public:
    using std::atomic<T>::operator=;
    constexpr CopyableAtomic(T value = T()) noexcept : std::atomic<T>(value) {}
    CopyableAtomic(const CopyableAtomic& o) noexcept : std::atomic<T>(o.load()) {}
    CopyableAtomic& operator=(const CopyableAtomic& o) noexcept
    {
        this->store(o.load());
        return *this;
    }
    bool operator==(const CopyableAtomic& o) const noexcept { return this->load() == o.load(); }
};
