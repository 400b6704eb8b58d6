#pragma once
// The certificate authorities the service's TLS trusts (the system's plus the
// build's extra CA: the emulator's certificate in the local profile), for the
// API client and for libmpv. libmpv takes one CA file ("tls-ca-file"), so a
// build with an extra CA writes both into one bundle in the app's cache folder
// and points libmpv at it; a build without one uses the system's bundle as it is.

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace vel {

// The certificates of the build's extra CA file (VEL_EXTRA_CA_FILE); none when
// the build names none or the file holds no certificate.
QList<QSslCertificate> buildExtraCaCertificates();

// The system's CA certificates, read once per process: parsing the whole
// store takes longer than a window's first frame, and the API client, the
// configuration resolver, the error reports and libmpv's bundle all need it.
// The first caller waits for a read begun by preloadSystemCaCertificates(),
// or reads the store itself when none was begun.
QList<QSslCertificate> systemCaCertificates();
// Begins that read on a worker thread, so that it runs beside the start-up's
// own work; calling it again, or after the read, does nothing.
void preloadSystemCaCertificates();

// The system's CA certificates plus `extra`, without duplicates.
QList<QSslCertificate> serviceCaCertificates(const QList<QSslCertificate> &extra);
inline QList<QSslCertificate> serviceCaCertificates() { return serviceCaCertificates(buildExtraCaCertificates()); }

// The system's PEM bundle file; empty when none of the usual places has one.
QString systemCaBundleFile();

// Where mediaCaFileIn() writes the combined bundle inside `cacheDir`.
QString serviceCaBundlePath(const QString &cacheDir);

// Writes `certificates` as one PEM bundle to `path`, readable and writable by
// the user only, atomically (a reader sees the old file or the new one). False
// with a reason in `error` when it could not.
bool writeCaBundle(const QString &path, const QList<QSslCertificate> &certificates, QString *error = nullptr);

// The CA file for https media with the given extra CAs: without any, the
// system's bundle; else the combined bundle written to `cacheDir`, or the
// system's bundle (with a warning) when it cannot be written. Writes every time.
QString mediaCaFileIn(const QString &cacheDir, const QList<QSslCertificate> &extra);

// mediaCaFileIn() for the app's cache folder (QStandardPaths::CacheLocation)
// and the build's extra CA, worked out on the first call and kept for the rest
// of the process.
QString serviceMediaCaFile();

} // namespace vel
