/*
 * Implements the engine's prompts with modal Qt dialogs: a print dialog that fills a
 * high-resolution printer, the standard save-file dialog, a login form for a site or a proxy, and
 * a Yes/No certificate question. The print, login and certificate dialogs are made on the heap and
 * go through runDialog. It execs the dialog and reads the answer only if the dialog still exists,
 * then deletes it; a dialog that went with its parent yields a value-initialised answer, which
 * here means false.
 */
#include "engine/dialogprompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Every string of this file is translated under the one context "DialogPrompts".
QString tr(const char* text) { return QCoreApplication::translate("DialogPrompts", text); }

// Runs a dialog made on the heap and deletes it. Should its parent go while the dialog's own
// event loop runs, the dialog goes with it and counts as cancelled: one on the stack would be
// deleted twice.
template <class Dialog, class Answer>
auto runDialog(Dialog* made, Answer answer) -> decltype(answer(*made, 0))
{
    const QPointer<Dialog> dialog(made);
    const int result = dialog->exec();
    // A value-initialised answer: false for the bool answers here, so a dialog that vanished reads
    // as cancelled.
    if (!dialog)
        return decltype(answer(*made, 0))();
    // The answer is read before the delete, because askCredentials's lambda reads line edits that
    // are the dialog's children and go with it.
    const auto answered = answer(*dialog, result);
    delete dialog;
    return answered;
}

}

std::unique_ptr<QPrinter> DialogPrompts::askPrinter(QWidget* parent)
{
    // The print dialog configures this printer in place; it reaches the caller only when accepted,
    // and is freed here otherwise.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const bool accepted =
        runDialog(new QPrintDialog(printer.get(), parent),
                  [](QPrintDialog&, int result) { return result == QDialog::Accepted; });
    if (!accepted)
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
    // An empty proxyHost means the site itself asks; any other value switches the title and the
    // message to the proxy wording.
    const bool proxy = !proxyHost.isEmpty();
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("loginDialog"));
    dialog->setWindowTitle(proxy ? tr("Proxy Authentication Required")
                                 : tr("Authentication Required"));
    auto* userEdit = new QLineEdit(dialog);
    userEdit->setObjectName(QStringLiteral("userEdit"));
    auto* passwordEdit = new QLineEdit(dialog);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto* form = new QFormLayout(dialog);
    const QString text =
        proxy ? tr("The proxy %1 asks for a user name and password (%2) to open %3.")
                    .arg(proxyHost, realm, url.host())
              : tr("%1 asks for a user name and password (%2).").arg(url.host(), realm);
    auto* message = new QLabel(text, dialog);
    // Plain text, so markup in a realm or host name is shown as written rather than rendered.
    message->setTextFormat(Qt::PlainText);
    form->addRow(message);
    form->addRow(tr("User name:"), userEdit);
    form->addRow(tr("Password:"), passwordEdit);
    form->addRow(buttons);

    // The outputs are written only on OK; on cancel, or when the dialog vanished, user and
    // password keep their old values.
    return runDialog(dialog, [&](QDialog&, int result) {
        if (result != QDialog::Accepted)
            return false;
        *user = userEdit->text();
        *password = passwordEdit->text();
        return true;
    });
}

bool DialogPrompts::askCertificateException(QWidget* parent, const QUrl& url,
                                            const QString& description)
{
    const QString text =
        tr("The certificate of %1 is not trusted:\n%2\n\nGo on to this site anyway?")
            .arg(url.host(), description);
    auto* box = new QMessageBox(QMessageBox::Question, tr("Certificate Error"), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    // With No as the default, Enter without a choice refuses the exception.
    box->setDefaultButton(QMessageBox::No);
    return runDialog(box, [](QMessageBox& answered, int) {
        // Only a click on Yes answers true; any other way out of the box counts as No.
        return answered.clickedButton() == answered.button(QMessageBox::Yes);
    });
}
