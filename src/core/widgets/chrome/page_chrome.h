/*
 * Declares the objects QML binds to for window titles, sidebar state and fixed chrome sizes. Calls
 * from QML update a few stored members, and a notify signal then makes the bindings read the
 * getters again. What follows from the window width or the location is computed on reading and not
 * stored, so bindings stay current only because those signals are sent. The create() functions of
 * the two singletons hand every engine the same C++ owned object, while sidebar models are
 * separate objects that may share a router.
 */
#pragma once
// The holders behind the page chrome and the sidebar:
//
// ChromeRules (QML singleton): the pure rules for bindings —
//   brandedTitle(title), cappedColumnWidth(width), sidebarOuterWidth(expanded,
//   inset), sidebarPanelWidth(outer, inset), sidebarShowsLabels(expanded,
//   panelWidth), sidebarAnimationMs(reducedMotion), edgeStripWidth,
//   pageColumnMaxWidth, dismissOpacity(progress), trimmedName(text),
//   metrics (fixed sizes)
// DocumentTitleStack (QML singleton): the live DocumentTitle views, most
//   recent last; `windowTitle` is what the window shows —
//   push(title or undefined) -> handle, setTitle(handle, title), remove(handle)
// NavSidebarModel (QML element): the shell's sidebar state for a window
//   width — windowWidth (in), shown, expanded, canToggle, userCollapsed,
//   selectedIndex (from the router's location), toggle(), select(index)

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

// Used here only as pointers in the create() signatures, so a declaration is enough.
class QQmlEngine;
class QJSEngine;

namespace vel {

// Held by reference only; the source file includes the full type.
class Router;

// Sizes and alphas of the chrome and the sheets that neither the theme nor
// the kit's metrics carry (ChromeRules.metrics in QML).
struct ChromeMetricsValues {
    // A metric takes two lines that must agree: the property here and the member with its value
    // below. A member without a property stays invisible to QML. The properties are CONSTANT and
    // have no notify signal, so a value that varied at run time would not reach existing bindings.
    Q_GADGET
    QML_VALUE_TYPE(chromeMetrics)
    Q_PROPERTY(qreal sidebarPanelRadius MEMBER sidebarPanelRadius CONSTANT)
    Q_PROPERTY(qreal sidebarContentPaddingH MEMBER sidebarContentPaddingH CONSTANT)
    Q_PROPERTY(qreal sidebarContentPaddingV MEMBER sidebarContentPaddingV CONSTANT)
    Q_PROPERTY(qreal sidebarHeaderGap MEMBER sidebarHeaderGap CONSTANT)
    Q_PROPERTY(qreal sidebarEntryGap MEMBER sidebarEntryGap CONSTANT)
    Q_PROPERTY(qreal sidebarFooterGap MEMBER sidebarFooterGap CONSTANT)
    Q_PROPERTY(qreal sidebarFooterMaxShare MEMBER sidebarFooterMaxShare CONSTANT)
    Q_PROPERTY(qreal sidebarFooterReserve MEMBER sidebarFooterReserve CONSTANT)
    Q_PROPERTY(qreal sidebarEntryPaddingH MEMBER sidebarEntryPaddingH CONSTANT)
    Q_PROPERTY(qreal sidebarEntryPaddingV MEMBER sidebarEntryPaddingV CONSTANT)
    Q_PROPERTY(qreal sidebarEntryRadius MEMBER sidebarEntryRadius CONSTANT)
    Q_PROPERTY(qreal sidebarEntryAlpha MEMBER sidebarEntryAlpha CONSTANT)
    Q_PROPERTY(qreal sidebarHeaderIconSize MEMBER sidebarHeaderIconSize CONSTANT)
    Q_PROPERTY(qreal sidebarHeaderIconAlpha MEMBER sidebarHeaderIconAlpha CONSTANT)
    Q_PROPERTY(qreal sidebarHeaderInnerGap MEMBER sidebarHeaderInnerGap CONSTANT)
    Q_PROPERTY(qreal sidebarSubtitleGap MEMBER sidebarSubtitleGap CONSTANT)
    Q_PROPERTY(qreal sidebarSubtitleIndent MEMBER sidebarSubtitleIndent CONSTANT)
    Q_PROPERTY(qreal sidebarSubtitleAlpha MEMBER sidebarSubtitleAlpha CONSTANT)
    Q_PROPERTY(qreal sidebarToggleAlpha MEMBER sidebarToggleAlpha CONSTANT)
    Q_PROPERTY(qreal sidebarCollapsedHeaderHeight MEMBER sidebarCollapsedHeaderHeight CONSTANT)
    Q_PROPERTY(qreal sidebarEntryIconSize MEMBER sidebarEntryIconSize CONSTANT)
    Q_PROPERTY(qreal sidebarEntryIconGap MEMBER sidebarEntryIconGap CONSTANT)
    Q_PROPERTY(qreal titleLargeSize MEMBER titleLargeSize CONSTANT)
    Q_PROPERTY(qreal headlineSmallSize MEMBER headlineSmallSize CONSTANT)
    Q_PROPERTY(qreal labelMediumSize MEMBER labelMediumSize CONSTANT)
    Q_PROPERTY(qreal labelSmallSize MEMBER labelSmallSize CONSTANT)
    Q_PROPERTY(qreal bodyLargeSize MEMBER bodyLargeSize CONSTANT)
    Q_PROPERTY(qreal headerStartInset MEMBER headerStartInset CONSTANT)
    Q_PROPERTY(qreal headerVerticalInset MEMBER headerVerticalInset CONSTANT)
    Q_PROPERTY(qreal headerEndInset MEMBER headerEndInset CONSTANT)
    Q_PROPERTY(qreal headerGap MEMBER headerGap CONSTANT)
    Q_PROPERTY(qreal offlineTopGap MEMBER offlineTopGap CONSTANT)
    Q_PROPERTY(qreal offlineIconSize MEMBER offlineIconSize CONSTANT)
    Q_PROPERTY(qreal offlineGap MEMBER offlineGap CONSTANT)
    Q_PROPERTY(qreal offlinePaddingH MEMBER offlinePaddingH CONSTANT)
    Q_PROPERTY(qreal offlinePaddingV MEMBER offlinePaddingV CONSTANT)
    Q_PROPERTY(qreal offlineRadius MEMBER offlineRadius CONSTANT)
    Q_PROPERTY(qreal tilePaddingH MEMBER tilePaddingH CONSTANT)
    Q_PROPERTY(qreal tilePaddingV MEMBER tilePaddingV CONSTANT)
    Q_PROPERTY(qreal tileIconSize MEMBER tileIconSize CONSTANT)
    Q_PROPERTY(qreal tileIconGap MEMBER tileIconGap CONSTANT)
    Q_PROPERTY(qreal checkSize MEMBER checkSize CONSTANT)
    Q_PROPERTY(qreal headingGap MEMBER headingGap CONSTANT)
    Q_PROPERTY(qreal switchWidth MEMBER switchWidth CONSTANT)
    Q_PROPERTY(qreal switchHeight MEMBER switchHeight CONSTANT)
    Q_PROPERTY(qreal switchThumbInset MEMBER switchThumbInset CONSTANT)
    Q_PROPERTY(qreal playlistListMaxShare MEMBER playlistListMaxShare CONSTANT)
    Q_PROPERTY(qreal hintAlpha MEMBER hintAlpha CONSTANT)
    Q_PROPERTY(qreal hintPaddingH MEMBER hintPaddingH CONSTANT)
    Q_PROPERTY(qreal hintPaddingTop MEMBER hintPaddingTop CONSTANT)
    Q_PROPERTY(qreal hintPaddingBottom MEMBER hintPaddingBottom CONSTANT)
    Q_PROPERTY(qreal groupRadius MEMBER groupRadius CONSTANT)
    Q_PROPERTY(qreal nameFieldHeight MEMBER nameFieldHeight CONSTANT)
public:
    // These initialisers are the values QML gets, since ChromeRules::metrics() returns a
    // default-built copy.
    qreal sidebarPanelRadius = 28;
    qreal sidebarContentPaddingH = 8;
    qreal sidebarContentPaddingV = 24;
    qreal sidebarHeaderGap = 12;
    qreal sidebarEntryGap = 8;
    qreal sidebarFooterGap = 16;
    qreal sidebarFooterMaxShare = 0.6;
    qreal sidebarFooterReserve = 48;
    qreal sidebarEntryPaddingH = 16;
    qreal sidebarEntryPaddingV = 12;
    qreal sidebarEntryRadius = 16;
    qreal sidebarEntryAlpha = 0.6;
    qreal sidebarHeaderIconSize = 26;
    qreal sidebarHeaderIconAlpha = 0.85;
    qreal sidebarHeaderInnerGap = 8;
    qreal sidebarSubtitleGap = 16;
    qreal sidebarSubtitleIndent = 16;
    qreal sidebarSubtitleAlpha = 0.55;
    qreal sidebarToggleAlpha = 0.7;
    qreal sidebarCollapsedHeaderHeight = 44;
    // Together with the horizontal paddings this fills the collapsed panel: 8 + 16 + 24 + 16 + 8 =
    // 72, the value of kSidebarCollapsedWidth. Changing one of them upsets that sum.
    qreal sidebarEntryIconSize = 24;
    qreal sidebarEntryIconGap = 12;
    qreal titleLargeSize = 22;
    qreal headlineSmallSize = 24;
    qreal labelMediumSize = 12;
    qreal labelSmallSize = 11;
    qreal bodyLargeSize = 16;
    qreal headerStartInset = 8;
    qreal headerVerticalInset = 8;
    qreal headerEndInset = 16;
    qreal headerGap = 8;
    qreal offlineTopGap = 8;
    qreal offlineIconSize = 14;
    qreal offlineGap = 6;
    qreal offlinePaddingH = 12;
    qreal offlinePaddingV = 6;
    qreal offlineRadius = 16;
    qreal tilePaddingH = 16;
    qreal tilePaddingV = 12;
    qreal tileIconSize = 22;
    qreal tileIconGap = 16;
    qreal checkSize = 20;
    qreal headingGap = 8;
    qreal switchWidth = 58;
    qreal switchHeight = 26;
    qreal switchThumbInset = 3;
    qreal playlistListMaxShare = 0.4;
    qreal hintAlpha = 0.54;
    qreal hintPaddingH = 4;
    qreal hintPaddingTop = 12;
    qreal hintPaddingBottom = 4;
    qreal groupRadius = 14;
    qreal nameFieldHeight = 48;
};

// Holds no state: its methods are static, so C++ can call them without an instance, and they
// mostly forward to the functions and constants in vel::chrome. Bindings and C++ code thus get
// their numbers from the same place. Change a rule there, not here.
class ChromeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal edgeStripWidth READ edgeStripWidth CONSTANT)
    Q_PROPERTY(qreal pageColumnMaxWidth READ pageColumnMaxWidth CONSTANT)
    Q_PROPERTY(qreal sidebarMargin READ sidebarMargin CONSTANT)
    Q_PROPERTY(vel::ChromeMetricsValues metrics READ metrics CONSTANT)
public:
    // The engine calls this to obtain the singleton. Each call returns the same object, which the
    // caller must not delete.
    static ChromeRules *create(QQmlEngine *, QJSEngine *);

    static qreal edgeStripWidth();
    static qreal pageColumnMaxWidth();
    static qreal sidebarMargin();
    // By value, so a caller that alters its copy affects nobody else.
    static ChromeMetricsValues metrics() { return {}; }
    Q_INVOKABLE static QString brandedTitle(const QString &title);
    Q_INVOKABLE static qreal cappedColumnWidth(qreal availableWidth);
    Q_INVOKABLE static qreal sidebarOuterWidth(bool expanded, qreal leadingInset);
    Q_INVOKABLE static qreal sidebarPanelWidth(qreal outerWidth, qreal leadingInset);
    Q_INVOKABLE static bool sidebarShowsLabels(bool expanded, qreal panelWidth);
    // A duration of 0 with reduced motion, otherwise 220 milliseconds.
    Q_INVOKABLE static int sidebarAnimationMs(bool reducedMotion);
    Q_INVOKABLE static qreal dismissOpacity(qreal progress);
    // A typed name without its surrounding white space ("" for none).
    Q_INVOKABLE static QString trimmedName(const QString &text);

private:
    // Private on purpose for QML: a public default constructor would be preferred over create(),
    // and each engine would then build its own object.
    ChromeRules() = default;
};

// Views can leave in any order, so entries are found by handle and not simply popped. For example,
// push("A") returns 1 and push("B") returns 2, and the window shows "B". After setTitle(1, "C") it
// still shows "B"; remove(2) then brings up "C", and remove(1) the default title.
class DocumentTitleStack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)
    Q_PROPERTY(QString defaultTitle READ defaultTitle NOTIFY windowTitleChanged)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
public:
    using DefaultTitle = std::function<QString()>;

    // `defaultTitle` names the product in the language in force; it is read
    // again on refreshDefault().
    explicit DocumentTitleStack(DefaultTitle defaultTitle, QObject *parent = nullptr);
    // Follows the application's language.
    static DocumentTitleStack &instance();
    // The constructor needs an argument, so the engine has to come through here. It returns the
    // object of instance(), which lets C++ and QML share one stack.
    static DocumentTitleStack *create(QQmlEngine *, QJSEngine *);

    QString windowTitle() const { return m_windowTitle; }
    QString defaultTitle() const { return m_defaultTitle; }
    // Counts entries without a title too, so a depth above 0 does not mean a view has named the
    // window.
    int depth() const { return static_cast<int>(m_entries.size()); }

    // A null or undefined title is absent: the default title stands for it.
    Q_INVOKABLE int push(const QVariant &title);
    // `handle` comes from push(); one that is unknown or already removed is ignored.
    Q_INVOKABLE void setTitle(int handle, const QVariant &title);
    // Every push() needs its remove(), or the entry of a view long gone goes on deciding the title
    // whenever it is the last one.
    Q_INVOKABLE void remove(int handle);
    // Not callable from QML. The shared stack runs it on a language change; whoever builds a
    // separate stack has to call it.
    void refreshDefault();

signals:
    // Serves both title properties, so it can arrive while windowTitle is unchanged.
    // refreshDefault() may send it twice in a row.
    void windowTitleChanged();
    // Sent after the entries have changed but before the title is worked out again, so a handler
    // still reads the previous windowTitle.
    void depthChanged();

private:
    struct Entry {
        int handle;
        // None stands for the default title, whereas an empty string is shown as it is.
        std::optional<QString> title;
    };
    static std::optional<QString> titleOf(const QVariant &value);
    void apply();

    // May be an empty function; the default title is then an empty string.
    DefaultTitle m_defaultSource;
    // The last answer of m_defaultSource, kept so that apply() need not ask again for each title
    // change.
    QString m_defaultTitle;
    // In order of push(); apply() reads only the last element.
    std::vector<Entry> m_entries;
    // Only counts up, so the handle of a removed entry does not come to name a newer one.
    int m_nextHandle = 1;
    // The title last announced. apply() compares against it to avoid signalling the same title
    // twice.
    QString m_windowTitle;
};

// Turns a window width and one user choice into the sidebar's state. Below 600 the rail is hidden;
// at 800 it is shown collapsed with no toggle; from 1024 it is expanded unless the user collapsed
// it. The width has to be fed in by the view, since the model does not watch a window itself.
class NavSidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(bool userCollapsed READ userCollapsed NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool canToggle READ canToggle NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
public:
    // Over the application's router.
    explicit NavSidebarModel(QObject *parent = nullptr);
    // Keeps a reference, so the router must outlive the model.
    explicit NavSidebarModel(Router &router, QObject *parent = nullptr);

    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    bool userCollapsed() const { return m_userCollapsed; }
    bool shown() const;
    bool expanded() const;
    bool canToggle() const;
    int selectedIndex() const;

    // Flips the user's collapsed flag; only where the window is wide enough
    // to offer the toggle.
    Q_INVOKABLE void toggle();
    // Goes to the entry's section unless the location is its root already.
    Q_INVOKABLE void select(int index);

signals:
    // One signal for the five properties that depend on the width or the flag. It can fire when
    // some of them are unchanged, as when the width goes from 700 to 800.
    void changed();
    // Tied to the router's location and not to the index, so it also comes on a move from
    // "/library/a" to "/library/b", where the index stays 2.
    void selectedIndexChanged();

private:
    Router &m_router;
    // At 0 until the view sets it, so shown() is false at first.
    qreal m_windowWidth = 0;
    // The user's choice, not what is on screen: in a narrow window expanded() is false even while
    // this is false.
    bool m_userCollapsed = false;
};

} // namespace vel
