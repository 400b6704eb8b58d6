#pragma once
// The first-run pages' state: the page shown and finishing, which stores the
// completed flag and leaves for home or the profile hub exactly once.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vel {

class PreferencesStore;
class Router;

class OnboardingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(bool isLastPage READ isLastPage NOTIFY changed)
    Q_PROPERTY(bool finishing READ finishing NOTIFY changed)
public:
    static constexpr int kPageCount = 3;

    explicit OnboardingController(QObject *parent = nullptr);
    OnboardingController(Router &router, PreferencesStore &preferences, QObject *parent = nullptr);

    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    int pageCount() const { return kPageCount; }
    bool isLastPage() const { return m_pageIndex == kPageCount - 1; }
    bool finishing() const { return m_finishing; }

    Q_INVOKABLE void next();
    // Stores the flag and goes to "/auth" with `createProfile`, else "/";
    // later calls do nothing.
    Q_INVOKABLE void finish(bool createProfile = false);

signals:
    void changed();

private:
    Router &m_router;
    PreferencesStore &m_preferences;
    int m_pageIndex = 0;
    bool m_finishing = false;
};

} // namespace vel
