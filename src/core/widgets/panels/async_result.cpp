/*
 * Holds the outcome of one attempt and works out what a view shows for it. AsyncResult goes from
 * pending to succeeded or failed and signals the change; AsyncViewState listens and works out its
 * branch again when the result, the initial data or the isEmpty callback changes. A watched task
 * settles through the same resolve and reject calls.
 */
#include "core/widgets/panels/async_result.h"

#include "core/widgets/kit/kit_rules.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <exception>

namespace vel {

AsyncResult::AsyncResult(QObject *parent) : QObject(parent) {}

void AsyncResult::resolve(const QVariant &value) {
    if (m_state != State::pending) return;
    m_state = State::succeeded;
    // Null is treated like undefined: the result succeeds but has no value.
    m_hasValue = value.isValid() && !value.isNull();
    m_value = m_hasValue ? value : QVariant();
    emit changed();
}

void AsyncResult::resolveWithoutValue() { resolve(QVariant()); }

void AsyncResult::reject(const QVariant &error) {
    if (m_state != State::pending) return;
    m_state = State::failed;
    m_error = error;
    emit changed();
}

void AsyncResult::reset() {
    // Counts up even when nothing else changes, because a task may still be running: one watched
    // at attempt 0 finds 1 here and its outcome is dropped.
    ++m_attempt;
    if (m_state == State::pending && !m_hasValue && !m_error.isValid()) return;
    m_state = State::pending;
    m_hasValue = false;
    m_value.clear();
    m_error.clear();
    emit changed();
}

void AsyncResult::watch(QCoro::Task<QVariant> task) { (void)run(std::move(task), QPointer<AsyncResult>(this), m_attempt); }

// The result may be destroyed while the task is suspended, so after co_await only self is used,
// and checked first, never this.
QCoro::Task<> AsyncResult::run(QCoro::Task<QVariant> task, QPointer<AsyncResult> self, int attempt) {
    // Nothing may escape a detached task: every failure becomes the error.
    try {
        QVariant value = co_await std::move(task);
        if (self && self->m_attempt == attempt) self->resolve(value);
    } catch (const std::exception &e) {
        if (self && self->m_attempt == attempt) self->reject(QString::fromUtf8(e.what()));
    } catch (...) {
        if (self && self->m_attempt == attempt) self->reject(QStringLiteral("unknown error"));
    }
}

AsyncViewState::AsyncViewState(QObject *parent) : QObject(parent) {}

void AsyncViewState::setResult(AsyncResult *result) {
    if (result == m_result) return;
    disconnect(m_connection);
    m_result = result;
    if (m_result) m_connection = connect(m_result, &AsyncResult::changed, this, &AsyncViewState::update);
    emit resultChanged();
    update();
}

void AsyncViewState::setInitialData(const QVariant &data) {
    m_initialData = data;
    emit initialDataChanged();
    update();
}

void AsyncViewState::setIsEmpty(const QJSValue &isEmpty) {
    m_isEmpty = isEmpty;
    emit isEmptyChanged();
    update();
}

bool AsyncViewState::callIsEmpty(const QVariant &data) const {
    QJSEngine *engine = qjsEngine(this);
    QJSValue fn = m_isEmpty;
    const QJSValue out = fn.call({engine ? engine->toScriptValue(data) : QJSValue()});
    if (out.isError()) {
        qWarning("vel.kit: isEmpty failed: %s", qPrintable(out.toString()));
        // A callback that throws counts as "not empty".
        return false;
    }
    return out.toBool();
}

void AsyncViewState::update() {
    const bool failed = m_result && m_result->state() == AsyncResult::State::failed;
    const bool settled = m_result && m_result->state() == AsyncResult::State::succeeded;
    QVariant data;
    bool hasData = false;
    // Success without a value does not fall back to the initial data; that serves only while
    // pending or after a failure.
    if (settled) {
        hasData = m_result->hasValue();
        data = m_result->value();
    } else if (m_initialData.isValid() && !m_initialData.isNull()) {
        hasData = true;
        data = m_initialData;
    }
    std::function<bool()> isEmpty;
    // Captures the local data by reference, so it must not be kept beyond this call.
    if (m_isEmpty.isCallable()) isEmpty = [this, &data] { return callIsEmpty(data); };
    const AsyncBranch branch = kit::asyncViewBranch(failed, hasData, isEmpty);
    const QVariant error = failed ? m_result->error() : QVariant();
    const QVariant shown = branch == AsyncBranch::content || branch == AsyncBranch::empty ? data : QVariant();
    // Several inputs can change without altering the outcome; changed goes out only when branch,
    // data or error differs.
    if (branch == m_branch && shown == m_data && error == m_error) return;
    m_branch = branch;
    m_data = shown;
    m_error = error;
    emit changed();
}

} // namespace vel
