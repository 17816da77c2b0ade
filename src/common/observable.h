// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The change contract shared by the settings store and the analyzer:
//
//   owner.objectWillChange  fires (without a value) before any property changes,
//   then every subscriber of the property receives the new value synchronously,
//   then the value is stored, and last the owner's didSet step (persistence) runs.
//
// A subscriber that reads the property from inside its delivery therefore still
// sees the old value. Every assignment notifies, also one of an equal value.
// Subscribing delivers the current value at once. Subscriptions are handles
// that unsubscribe when dropped; they may outlive the property safely.

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

namespace detail {

// A list of callbacks that tolerates subscribing and unsubscribing from inside
// a delivery: removal only blanks a slot while a delivery runs, and slots added
// during a delivery wait for the next one.
template <typename... Args>
class SubscriberList : public std::enable_shared_from_this<SubscriberList<Args...>> {
public:
    using Callback = std::function<void(Args...)>;

    Subscription add(Callback callback)
    {
        const std::uint64_t id = ++m_lastId;
        m_slots.push_back({id, std::make_shared<const Callback>(std::move(callback))});
        std::weak_ptr<SubscriberList> weak = this->shared_from_this();
        return Subscription([weak, id] {
            if (auto list = weak.lock())
                list->remove(id);
        });
    }

    void deliver(Args... args)
    {
        ++m_depth;
        const std::size_t count = m_slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Hold a reference: the callback may drop its own subscription while it runs.
            if (std::shared_ptr<const Callback> callback = m_slots[i].callback)
                (*callback)(args...);
        }
        if (--m_depth == 0 && m_blanked) {
            std::erase_if(m_slots, [](const Slot &slot) { return !slot.callback; });
            m_blanked = false;
        }
    }

private:
    struct Slot {
        std::uint64_t id;
        std::shared_ptr<const Callback> callback;
    };

    void remove(std::uint64_t id)
    {
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if (it->id != id)
                continue;
            if (m_depth > 0) {
                it->callback = nullptr;
                m_blanked = true;
            } else {
                m_slots.erase(it);
            }
            return;
        }
    }

    std::vector<Slot> m_slots;
    std::uint64_t m_lastId = 0;
    int m_depth = 0;
    bool m_blanked = false;
};

} // namespace detail

// The owner-wide "about to change" notification.
class ChangeNotifier {
public:
    Subscription subscribe(std::function<void()> callback) { return m_list->add(std::move(callback)); }
    void send() { m_list->deliver(); }

private:
    std::shared_ptr<detail::SubscriberList<>> m_list = std::make_shared<detail::SubscriberList<>>();
};

template <typename T>
class Observable {
public:
    using DidSet = std::function<void(const T &)>;

    Observable(ChangeNotifier &owner, T initial, DidSet didSet = {})
        : m_owner(owner), m_value(std::move(initial)), m_didSet(std::move(didSet))
    {
    }
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &get() const { return m_value; }
    operator const T &() const { return m_value; }

    void set(T value)
    {
        m_owner.send();
        m_subscribers->deliver(value);
        m_value = std::move(value);
        if (m_didSet)
            m_didSet(m_value);
    }
    Observable &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Sets the value without telling anyone: only for an owner's own
    // initialisation, before anybody can have subscribed.
    void setSilently(T value) { m_value = std::move(value); }

    Subscription subscribe(std::function<void(const T &)> callback)
    {
        callback(m_value);
        return m_subscribers->add(std::move(callback));
    }

private:
    ChangeNotifier &m_owner;
    T m_value;
    DidSet m_didSet;
    std::shared_ptr<detail::SubscriberList<const T &>> m_subscribers =
        std::make_shared<detail::SubscriberList<const T &>>();
};
