// What a store function found: the value, no row, or a failed call. The three differ for the
// caller: no row is an answer, a failure is not (the session has shown its report).
#pragma once

#include <utility>

namespace novarel {

enum class CallStatus { Ok, NoRow, Failed };

template <class T> class Loaded {
public:
    static Loaded Found(T value) { return Loaded(CallStatus::Ok, std::move(value)); }
    static Loaded NoRow() { return Loaded(CallStatus::NoRow, T{}); }
    static Loaded Failed() { return Loaded(CallStatus::Failed, T{}); }

    CallStatus Status() const { return m_status; }
    bool Ok() const { return m_status == CallStatus::Ok; }
    bool IsNoRow() const { return m_status == CallStatus::NoRow; }
    bool IsFailed() const { return m_status == CallStatus::Failed; }
    explicit operator bool() const { return Ok(); }

    // The value found; a default value for no row or a failure.
    const T& Value() const { return m_value; }
    T& Value() { return m_value; }
    const T* operator->() const { return &m_value; }
    const T& operator*() const { return m_value; }

private:
    Loaded(CallStatus status, T value) : m_status(status), m_value(std::move(value)) {}
    CallStatus m_status;
    T m_value;
};

} // namespace novarel
