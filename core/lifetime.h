// Whether the object that started a coroutine still exists when the coroutine resumes. A
// coroutine suspended on a worker, the disk or a dialog may resume after its owner was
// destroyed (the window closed while work was in flight); it takes a Watch before its first
// suspension and, after each one, stops at once when the watch reports the owner gone.
#pragma once

#include <memory>
#include <utility>

namespace cw {

class Lifetime {
public:
    class Watch {
    public:
        explicit operator bool() const { return !owner_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const bool> owner) : owner_(std::move(owner)) {}
        std::weak_ptr<const bool> owner_;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return Watch(token_); }

private:
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

}  // namespace cw
