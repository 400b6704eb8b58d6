#pragma once
// Keeps a key user's focus on the downloads page whenever the list changes
// under it or the page is built anew: the rows come and go in place, a block
// can go with the row that held the focus, a change of identity swaps the
// offline items, the list can empty. Where the focus would rest on something
// that shows no ring (the route's loader, the page, the list, a block, a
// hidden item), it goes back to the row it was on while that is listed, else
// to the nearest row (DownloadsController::focusTarget decides), else to the
// page's first focusable item.

#include "downloads_controller.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class DownloadsFocusKeeper : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The page: what lies in it, and its route's loaders above it, are what
    // the keeper looks after.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The page's list of blocks.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(vel::DownloadsController *controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit DownloadsFocusKeeper(QQuickItem *parent = nullptr);

    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);
    QQuickItem *list() const { return m_list; }
    void setList(QQuickItem *list);
    DownloadsController *controller() const { return m_controller; }
    void setController(DownloadsController *controller);

signals:
    void pageChanged();
    void listChanged();
    void controllerChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    struct Stop {
        QString sectionId;
        QString itemKey;
        QString blockKey;
    };
    void watchWindow(QQuickWindow *window);
    void onFocusChanged();
    // Where the focus stands is one of the page's bare or hidden holders.
    bool restsOnHolder(QQuickItem *focused) const;
    std::optional<Stop> stopOf(QQuickItem *focused) const;
    void schedule(int attempt);
    void place(int attempt);

    QPointer<QQuickItem> m_page;
    QPointer<QQuickItem> m_list;
    QPointer<DownloadsController> m_controller;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    // The last stop that held the focus on this page.
    std::optional<Stop> m_left;
    bool m_scheduled = false;
};

} // namespace vel
