#include "engine/dialogprompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DialogPrompts", text); }

}

std::unique_ptr<QPrinter> DialogPrompts::askPrinter(QWidget* parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

QString DialogPrompts::askSavePath(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, tr("Save File"), suggestedPath);
}

bool DialogPrompts::askCredentials(QWidget* parent, const QUrl& url, const QString& realm,
                                   const QString& proxyHost, QString* user, QString* password)
{
    const bool proxy = !proxyHost.isEmpty();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("loginDialog"));
    dialog.setWindowTitle(proxy ? tr("Proxy Authentication Required")
                                : tr("Authentication Required"));
    auto* userEdit = new QLineEdit(&dialog);
    userEdit->setObjectName(QStringLiteral("userEdit"));
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* form = new QFormLayout(&dialog);
    const QString text =
        proxy ? tr("The proxy %1 asks for a user name and password (%2) to open %3.")
                    .arg(proxyHost, realm, url.host())
              : tr("%1 asks for a user name and password (%2).").arg(url.host(), realm);
    auto* message = new QLabel(text, &dialog);
    message->setTextFormat(Qt::PlainText);
    form->addRow(message);
    form->addRow(tr("User name:"), userEdit);
    form->addRow(tr("Password:"), passwordEdit);
    form->addRow(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    *user = userEdit->text();
    *password = passwordEdit->text();
    return true;
}

bool DialogPrompts::askCertificateException(QWidget* parent, const QUrl& url,
                                            const QString& description)
{
    const QString text =
        tr("The certificate of %1 is not trusted:\n%2\n\nGo on to this site anyway?")
            .arg(url.host(), description);
    return QMessageBox::question(parent, tr("Certificate Error"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}
