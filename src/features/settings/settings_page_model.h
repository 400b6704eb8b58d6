#pragma once
// The settings page's rows as values: each setting's label, icon, current
// value text, unavailable reason and the values its sheet offers, and the
// setter a choice goes to. Rebuilt whenever the settings or the language
// change; the page keeps no state of its own.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class AppLocalizations;
class SettingsService;

class SettingsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Per block: [{focusId, kind ("picker"|"toggle"), label, icon, value, checked, description, reason}]
    Q_PROPERTY(QVariantList appearanceRows READ appearanceRows NOTIFY changed)
    Q_PROPERTY(QVariantList playbackRows READ playbackRows NOTIFY changed)
    Q_PROPERTY(QVariantList downloadRows READ downloadRows NOTIFY changed)
    Q_PROPERTY(QVariantList accessibilityRows READ accessibilityRows NOTIFY changed)
    Q_PROPERTY(QVariantList privacyRows READ privacyRows NOTIFY changed)
public:
    // Over the app's settings.
    explicit SettingsPageModel(QObject *parent = nullptr);
    SettingsPageModel(SettingsService &settings, QObject *parent);

    QVariantList appearanceRows() const { return rowsOf(1); }
    QVariantList playbackRows() const { return rowsOf(2); }
    QVariantList downloadRows() const { return rowsOf(3); }
    QVariantList accessibilityRows() const { return rowsOf(4); }
    QVariantList privacyRows() const { return rowsOf(5); }

    // One row by focus id (the same map as in the lists); empty when unknown.
    Q_INVOKABLE QVariantMap row(const QString &focusId) const;
    // What the row's sheet shows: {title, labels, currentIndex (-1: none marked)}.
    Q_INVOKABLE QVariantMap picker(const QString &focusId) const;
    // The sheet's choice: calls the row's setter with the offered value at
    // `index`, also when it is the current one. Ignored for a row with a reason.
    Q_INVOKABLE void choose(const QString &focusId, int index);
    Q_INVOKABLE void setToggle(const QString &focusId, bool value);

signals:
    void changed();

private:
    struct Option {
        QVariant value;
        QString label;
    };
    struct Row;
    QVariantList rowsOf(int block) const;
    QList<Row> rows() const;
    std::optional<Row> find(const QString &focusId) const;

    SettingsService &m_settings;
};

} // namespace vel
