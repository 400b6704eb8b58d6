#pragma once
// A pending result that a page shows through AsyncView, and the choice of what
// the view shows for it: loading, error, empty or the content.
//
// QML: `AsyncResult { id: r }` with r.resolve(value), r.resolveWithoutValue(),
// r.reject(error), r.reset(); state/hasValue/value/error.
// `AsyncViewState { result: r; initialData: ...; isEmpty: function(d) {...} }`
// gives branch (KitEnums.AsyncBranch), data and error.

#include "core/widgets/kit/kit_enums.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace vel {

class AsyncResult : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(QVariant value READ value NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
public:
    enum class State { pending, succeeded, failed };
    Q_ENUM(State)

    explicit AsyncResult(QObject *parent = nullptr);

    State state() const { return m_state; }
    bool hasValue() const { return m_hasValue; }
    QVariant value() const { return m_value; }
    QVariant error() const { return m_error; }

    // Each settles a pending result once; later calls do nothing until reset.
    // An invalid (undefined) value completes without a value.
    Q_INVOKABLE void resolve(const QVariant &value);
    Q_INVOKABLE void resolveWithoutValue();
    Q_INVOKABLE void reject(const QVariant &error);
    // Pending again, for a new attempt.
    Q_INVOKABLE void reset();

    // Settles from a task: its value, or its failure's message as the error.
    void watch(QCoro::Task<QVariant> task);

signals:
    void changed();

private:
    QCoro::Task<> run(QCoro::Task<QVariant> task, QPointer<AsyncResult> self, int attempt);

    State m_state = State::pending;
    bool m_hasValue = false;
    QVariant m_value;
    QVariant m_error;
    // Outcomes of a task started before the last reset are dropped.
    int m_attempt = 0;
};

class AsyncViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vel::AsyncResult *result READ result WRITE setResult NOTIFY resultChanged)
    Q_PROPERTY(QVariant initialData READ initialData WRITE setInitialData NOTIFY initialDataChanged)
    Q_PROPERTY(QJSValue isEmpty READ isEmpty WRITE setIsEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(vel::KitEnums::AsyncBranch branch READ branch NOTIFY changed)
    Q_PROPERTY(QVariant data READ data NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
public:
    explicit AsyncViewState(QObject *parent = nullptr);

    AsyncResult *result() const { return m_result; }
    void setResult(AsyncResult *result);
    QVariant initialData() const { return m_initialData; }
    void setInitialData(const QVariant &data);
    QJSValue isEmpty() const { return m_isEmpty; }
    void setIsEmpty(const QJSValue &isEmpty);

    AsyncBranch branch() const { return m_branch; }
    QVariant data() const { return m_data; }
    QVariant error() const { return m_error; }

signals:
    void resultChanged();
    void initialDataChanged();
    void isEmptyChanged();
    void changed();

private:
    void update();
    bool callIsEmpty(const QVariant &data) const;

    QPointer<AsyncResult> m_result;
    QMetaObject::Connection m_connection;
    QVariant m_initialData;
    QJSValue m_isEmpty;
    AsyncBranch m_branch = AsyncBranch::loading;
    QVariant m_data;
    QVariant m_error;
};

} // namespace vel
