#pragma once
// A fresh self-signed certificate for 127.0.0.1, made with openssl for one test: the
// engine remembers a user's exception for a certificate it has seen.
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;

    // Why none could be made (no TLS here, no openssl), or the empty text.
    QString make()
    {
        if (!QSslSocket::supportsSsl())
            return QStringLiteral("TLS is not available");
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            return QStringLiteral("openssl is not installed");
        QTemporaryDir keys;
        const QString certPath = keys.filePath(QStringLiteral("cert.pem"));
        const QString keyPath = keys.filePath(QStringLiteral("key.pem"));
        const int exit = QProcess::execute(
            openssl,
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "1", "-subj", "/CN=127.0.0.1", "-keyout", keyPath, "-out", certPath});
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        if (exit != 0 || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return QStringLiteral("openssl made no certificate");
        certificate = QSslCertificate(&certFile);
        key = QSslKey(&keyFile, QSsl::Ec);
        return certificate.isNull() || key.isNull()
                   ? QStringLiteral("the certificate is unreadable")
                   : QString();
    }
};
