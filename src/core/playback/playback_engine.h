#pragma once
// The contract between the playback controller and whatever decodes media:
// the controller loads a source, starts, pauses and seeks it, sets volume,
// speed and subtitles, and observes five values and four event streams.

#include "core/models/media_source.h"
#include "core/playback/listenable.h"
#include "core/playback/playback_error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace vel {

class PlaybackEngine : public QObject {
    Q_OBJECT
public:
    using Micros = std::chrono::microseconds;

    using QObject::QObject;
    ~PlaybackEngine() override = default;

    // Current playback position.
    virtual const Listenable<Micros> &positionListenable() const = 0;
    // Length of the loaded media; zero until one is known.
    virtual const Listenable<Micros> &durationListenable() const = 0;
    // The engine is waiting for data.
    virtual const Listenable<bool> &bufferingListenable() const = 0;
    // Playback rate; 1.0 is normal.
    virtual const Listenable<double> &speedListenable() const = 0;
    // 0.0 to 1.0.
    virtual const Listenable<double> &volumeListenable() const = 0;

    // Which addresses the engine may open, streams and subtitle tracks alike:
    // the owner of the engine decides where media may come from. Without one,
    // every address the engine can handle is opened.
    using AddressPolicy = std::function<bool(const QUrl &address)>;
    void setAddressPolicy(AddressPolicy policy) { m_addressPolicy = std::move(policy); }

    // Replaces the loaded media and completes once it is open and positioned at
    // `startAt`; never starts playback. The position shows `startAt` and the
    // duration the source's length at once. A source without any address stops
    // the engine. A source with an address the policy refuses fails with a
    // PlaybackFailure (noUrl) before anything is opened or changed.
    QCoro::Task<> load(MediaSource source, Micros startAt) {
        checkAddresses(source);
        co_await loadSource(std::move(source), startAt);
    }
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seek(Micros position) = 0;
    // Clamped to 0.0..1.0; does not wait and does not report failures.
    virtual void setVolume(double volume) = 0;
    // Not clamped; does not wait and does not report failures.
    virtual void setSpeed(double rate) = 0;
    // The full text of a subtitle, or none to switch subtitles off.
    virtual QCoro::Task<> setSubtitle(std::optional<QString> text) = 0;
    // A subtitle loaded from an address, with its language when known. An
    // address the policy refuses fails with a PlaybackFailure (noUrl) and
    // leaves the subtitles as they were.
    QCoro::Task<> setSubtitleUri(QUrl uri, std::optional<QString> language) {
        checkAddress(uri, "subtitle");
        co_await loadSubtitleUri(std::move(uri), std::move(language));
    }

protected:
    // load() once the policy let every address of the source through.
    virtual QCoro::Task<> loadSource(MediaSource source, Micros startAt) = 0;
    // setSubtitleUri() once the policy let the address through.
    virtual QCoro::Task<> loadSubtitleUri(QUrl uri, std::optional<QString> language) = 0;

signals:
    // The loaded media played to its end.
    void completedStream();
    // The engine failed; the controller's error coordinator decides what next.
    void errorStream(const vel::PlaybackError &error);
    // A non-fatal notice for the user.
    void noticeStream(const QString &text);
    // The platform refused to start playback.
    void playBlockedStream();

private:
    void checkAddresses(const MediaSource &source) const {
        for (const std::optional<QUrl> *address : {&source.videoUrl(), &source.audioUrl()})
            if (*address) checkAddress(**address, "stream");
    }
    void checkAddress(const QUrl &address, const char *what) const {
        if (!m_addressPolicy || m_addressPolicy(address)) return;
        // Names the kind of address only: a path or a signed query is no text for a log.
        const QString kind = address.scheme().isEmpty() ? QStringLiteral("a path") : address.scheme() + QLatin1Char(':');
        throw PlaybackFailure(PlaybackError(QStringLiteral("refused %1 address (%2)").arg(QLatin1String(what), kind),
                                            PlaybackErrorCode::noUrl));
    }

    AddressPolicy m_addressPolicy;
};

} // namespace vel
