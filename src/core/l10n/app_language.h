#pragma once
// The language the interface speaks now. The settings service sets it when it
// hydrates and when the user switches; texts, digits, dates and the layout
// direction follow it.

#include <QObject>
#include <QString>

namespace vel {

class AppLanguage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
public:
    // The stored code as it is ("en", "fa", or whatever a damaged file holds).
    QString code() const { return m_code; }
    // "fa" for Persian, "en" for everything else: a damaged code never breaks
    // a text lookup.
    QString resolvedCode() const { return isPersian() ? QStringLiteral("fa") : QStringLiteral("en"); }
    bool isPersian() const { return m_code == QLatin1String("fa"); }
    void setCode(const QString &code);

signals:
    void codeChanged(const QString &code);

private:
    QString m_code = QStringLiteral("fa");
};

// The one instance.
AppLanguage &appLanguage();

} // namespace vel
