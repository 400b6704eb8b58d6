#pragma once
// An observable single value that notifies only when it changes. Holders hand
// out a const reference: listeners read value() and connect to changed(); only
// the owner can set.

#include <QObject>

#include <utility>

namespace vel {

class ListenableBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

template<typename T>
class Listenable final : public ListenableBase {
public:
    explicit Listenable(T initial) : m_value(std::move(initial)) {}

    const T &value() const { return m_value; }

    // Emits changed() when `value` differs from the current one; true then.
    bool set(T value) {
        if (value == m_value) return false;
        m_value = std::move(value);
        emit changed();
        return true;
    }

private:
    T m_value;
};

} // namespace vel
