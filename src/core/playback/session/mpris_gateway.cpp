/*
 * Publishes the current item and playback state on the D-Bus session bus and turns incoming calls
 * into control actions. Two adaptors on one exported object answer the bus by reading the
 * gateway's stored metadata and state, and the player adaptor sends button calls back through
 * press. The update methods first go through ensureRegistered, which connects on first use, then
 * store the new value and announce it with emitPlayerChanged. Storing comes before announcing
 * because the announced maps are built from the stored members.
 */
#include "mpris_gateway.h"

#include "core/build_config.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

namespace vel {

namespace {

const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // The gateway is held by reference. That works because the adaptor's parent, m_exported, is
    // itself a child of the gateway and goes away with it.
    MprisRootAdaptor(QObject *parent, const MprisDesktopMediaSessionGateway &gateway)
        : QDBusAbstractAdaptor(parent), m_gateway(gateway) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return m_gateway.options().identity; }
    QString desktopEntry() const { return QString::fromLatin1(build::kDesktopId); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }
public slots:
    // Neither is offered (CanRaise and CanQuit are false).
    void Raise() {}
    void Quit() {}

private:
    const MprisDesktopMediaSessionGateway &m_gateway;
};

// Property reads go straight to the gateway, so there is no second copy of the state to keep in
// step. The three rate properties share one getter, which pins the speed range to 1.0. The next,
// previous, play and pause capabilities all follow hasItem, so they turn false once the metadata
// is cleared.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ hasItem)
    Q_PROPERTY(bool CanGoPrevious READ hasItem)
    Q_PROPERTY(bool CanPlay READ hasItem)
    Q_PROPERTY(bool CanPause READ hasItem)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    MprisPlayerAdaptor(QObject *parent, MprisDesktopMediaSessionGateway &gateway)
        : QDBusAbstractAdaptor(parent), m_gateway(gateway) {}
    QString playbackStatus() const { return m_gateway.playbackStatus(); }
    double rate() const { return 1.0; }
    QVariantMap metadata() const { return m_gateway.metadataMap(); }
    double volume() const { return 1.0; }
    qlonglong position() const { return m_gateway.positionMicros(); }
    bool hasItem() const { return m_gateway.hasItem(); }
    bool no() const { return false; }
    bool yes() const { return true; }
public slots:
    void Play() { m_gateway.press(DesktopMediaControlAction::play); }
    void Pause() { m_gateway.press(DesktopMediaControlAction::pause); }
    // The direction is decided here from the current status, since press gets a plain play or
    // pause. Both "Paused" and "Stopped" lead to play.
    void PlayPause() {
        m_gateway.press(m_gateway.playbackStatus() == QLatin1String("Playing") ? DesktopMediaControlAction::pause
                                                                              : DesktopMediaControlAction::play);
    }
    void Next() { m_gateway.press(DesktopMediaControlAction::next); }
    void Previous() { m_gateway.press(DesktopMediaControlAction::previous); }
    // Stop, seeking and opening addresses are not offered by the desktop session.
    void Stop() {}
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}
signals:
    void Seeked(qlonglong position);

private:
    MprisDesktopMediaSessionGateway &m_gateway;
};

// Limits artwork to addresses another process can load by itself. A file URL, or an http URL
// without a host, gives false and metadataMap then leaves the artwork out.
bool isWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

MprisDesktopMediaSessionGateway::MprisDesktopMediaSessionGateway(Options options, QObject *parent)
    : DesktopMediaSessionGateway(parent), m_options(std::move(options)) {}

MprisDesktopMediaSessionGateway::~MprisDesktopMediaSessionGateway() {
    // An empty name means there is nothing to undo: either no update ever came, or
    // ensureRegistered failed and left no object registered.
    if (m_busName.isEmpty()) return;
    auto bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(m_busName);
}

bool MprisDesktopMediaSessionGateway::ensureRegistered() {
    // Registration is tried once per gateway and the result is remembered. After a failure, later
    // updates return early without touching the bus again.
    if (m_attempted) return !m_unavailable;
    m_attempted = true;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_unavailable = true;
        return false;
    }
    m_exported = new QObject(this);
    // The adaptors attach by being children of m_exported, which is where ExportAdaptors finds
    // them, so they need no member of their own. They are created before registerObject so that
    // the object is complete when it appears.
    new MprisRootAdaptor(m_exported, *this);
    new MprisPlayerAdaptor(m_exported, *this);
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), m_exported, QDBusConnection::ExportAdaptors)) {
        m_unavailable = true;
        return false;
    }
    // The object is registered before the name, so a client that reacts to the name appearing can
    // read the properties at once.
    const QString base = QStringLiteral("org.mpris.MediaPlayer2.") + m_options.busNameSuffix;
    // The plain name is tried first. If another process holds it, a process with id 4242 and the
    // default suffix asks for org.mpris.MediaPlayer2.velnoria.instance4242.
    for (const QString &name :
         {base, base + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (bus.registerService(name)) {
            m_busName = name;
            return true;
        }
    }
    // Neither name was granted, so the object is withdrawn. The destructor relies on this, because
    // it skips its cleanup while m_busName is empty.
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    m_unavailable = true;
    return false;
}

QDBusObjectPath MprisDesktopMediaSessionGateway::trackIdFor(const QString &title, const QString &artist) {
    // The line break between the parts keeps "ab" with "c" apart from "a" with "bc". Hex digits
    // are valid in an object path whatever characters the title holds. The album plays no part, so
    // equal title and artist give the same id.
    const QByteArray digest =
        QCryptographicHash::hash((title + u'\n' + artist).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDBusObjectPath(QStringLiteral("/dev/velnoria/track/t") + QString::fromLatin1(digest));
}

QVariantMap MprisDesktopMediaSessionGateway::metadataMap() const {
    // Without an item the map is empty, and clearMetadata announces exactly that.
    if (!m_metadata) return {};
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackIdFor(m_metadata->title, m_metadata->artist)));
    map.insert(QStringLiteral("xesam:title"), m_metadata->title);
    // MPRIS defines the artist as a list of strings, hence the one-element list.
    if (!m_metadata->artist.isEmpty()) map.insert(QStringLiteral("xesam:artist"), QStringList{m_metadata->artist});
    if (!m_metadata->album.isEmpty()) map.insert(QStringLiteral("xesam:album"), m_metadata->album);
    // An unknown or zero duration leaves the length out. MPRIS counts in microseconds, so 180000
    // ms becomes 180000000; the count is widened before multiplying.
    if (m_state.duration.count() > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(m_state.duration.count()) * 1000);
    if (m_metadata->artwork && isWebUrl(*m_metadata->artwork))
        map.insert(QStringLiteral("mpris:artUrl"), m_metadata->artwork->toString(QUrl::FullyEncoded));
    return map;
}

QString MprisDesktopMediaSessionGateway::playbackStatus() const {
    // The metadata decides first: with no item the status is "Stopped", even if the last state
    // said playing.
    if (!m_metadata) return QStringLiteral("Stopped");
    return m_state.playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

qlonglong MprisDesktopMediaSessionGateway::positionMicros() const {
    // Position is not part of any change announced here, so readers have to ask for it. The
    // callback gives them a moving value between two updates.
    const Millis position = m_livePosition ? m_livePosition() : m_state.position;
    return qlonglong(position.count()) * 1000;
}

void MprisDesktopMediaSessionGateway::updateMetadata(const DesktopMediaMetadata &metadata) {
    if (!ensureRegistered()) return;
    m_metadata = metadata;
    emitPlayerChanged({{QStringLiteral("Metadata"), metadataMap()}});
}

void MprisDesktopMediaSessionGateway::clearMetadata() {
    if (!ensureRegistered()) return;
    m_metadata.reset();
    // Both entries are needed, because dropping the metadata also changes the status to "Stopped".
    // m_state stays as it was.
    emitPlayerChanged({{QStringLiteral("Metadata"), metadataMap()}, {QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

void MprisDesktopMediaSessionGateway::updatePlaybackState(const DesktopMediaPlaybackState &state) {
    if (!ensureRegistered()) return;
    // Compared before m_state is overwritten. The length travels inside Metadata, so a new
    // duration must announce that map as well as the status.
    const bool lengthChanged = state.duration != m_state.duration;
    m_state = state;
    QVariantMap changed{{QStringLiteral("PlaybackStatus"), playbackStatus()}};
    if (lengthChanged) changed.insert(QStringLiteral("Metadata"), metadataMap());
    emitPlayerChanged(changed);
}

void MprisDesktopMediaSessionGateway::emitPlayerChanged(const QVariantMap &changed) {
    // QtDBus does not announce adaptor property changes itself; readers such
    // as desktop shells only refresh on this signal.
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("PropertiesChanged"));
    // The signal's arguments have a fixed order: interface, changed values, then names of
    // invalidated properties. The last list is empty because the new values are sent along.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace vel

#include "mpris_gateway.moc"
