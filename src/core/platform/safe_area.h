#pragma once
// Extra insets the content must keep clear of, for hosts whose system insets
// the toolkit does not report. A desktop window has none.

#include <QMarginsF>
#include <QObject>

namespace vel {

class SafeAreaInsetSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QMarginsF insets() const = 0;

signals:
    void insetsChanged();
};

// This platform: always zero, never changes.
class ZeroSafeAreaInsetSource final : public SafeAreaInsetSource {
    Q_OBJECT
public:
    using SafeAreaInsetSource::SafeAreaInsetSource;
    QMarginsF insets() const override { return {}; }
};

} // namespace vel
