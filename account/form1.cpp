/*
 * Lets the user keep a user name and password in a scrambled credentials file under the state
 * folder. Form_Load and loadPass fill the two text boxes from that file, and save_Click scrambles
 * them, writes them through writeCredentials with owner-only permissions, then unloads. Scrambling
 * and unscrambling call the yield, so other handlers run in the middle. Each such step captures
 * generation_ and a QPointer to itself, and drops its result if the dialog was deleted or unloaded
 * meanwhile; saveTicket_ does the same for overlapping saves.
 */
#include "account/form1.h"
#include "account/logging.h"

#include "account/credentials.h"
#include "account/scrambler.h"
#include "files/textfiles.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Owner read and write only: the mode a new file is created with, and the mask applied to an older
// file's mode.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Returns the widget it was given, so a member initializer can create, name and place a control in
// one expression.
template <class W>
W* placed(W* w, const char* name, QRect geometry)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* l = placed(new QLabel(text, parent), name, geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}

// The initializers run in the header's declaration order, so every control exists before the body
// wires buddies and tab order.
Form1::Form1(QString stateFolder, Yield yield, ShowError showError, const QIcon& icon)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint),
      save(placed(new QPushButton(tr("Save"), this), "save", twips::rect(1080, 2520, 1575, 375))),
      userTxt(placed(new QLineEdit(this), "userTxt", twips::rect(1080, 1440, 3135, 285))),
      passTxt(placed(new QLineEdit(this), "passTxt", twips::rect(1080, 1920, 3135, 285))),
      cancel(placed(new QPushButton(tr("Cancel"), this), "cancel",
                    twips::rect(2760, 2520, 1575, 375))),
      Label1(label(this, "Label1", tr("User Name:"), twips::rect(120, 1440, 975, 375))),
      Label2(label(this, "Label2", tr("Password:"), twips::rect(120, 1920, 975, 375))),
      // Label3 is shown exactly as the window definition gives it, spelling included.
      Label3(
          label(this, "Label3",
                tr("To avoid the inital Corvalent login process, you can store your password "
                   "in the Corvalent program. This will log you in when the program is started. "),
                twips::rect(600, 360, 3855, 855))),
      stateFolder_(std::move(stateFolder)),
      yield_(yield ? std::move(yield) : Yield([] { QCoreApplication::processEvents(); })),
      showError_(std::move(showError))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Save Password"));
    if (!icon.isNull())
        setWindowIcon(icon);
    // The window's size comes from the same twips::rect conversion as the controls, and the user
    // cannot resize it.
    setFixedSize(twips::rect(0, 0, 4680, 3195).size());

    Label3->setWordWrap(true);
    // Screen readers name each text box after its label.
    Label1->setBuddy(userTxt);
    Label2->setBuddy(passTxt);
    passTxt->setEchoMode(QLineEdit::Password);
    passTxt->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    passTxt->setAttribute(Qt::WA_InputMethodEnabled, false);

    // The tab order starts at Save, then the user name, the password and Cancel.
    setTabOrder(save, userTxt);
    setTabOrder(userTxt, passTxt);
    setTabOrder(passTxt, cancel);

    // The default box is window-modal but opened, not executed, so save_Click returns at once, and
    // the box deletes itself when it is closed.
    if (!showError_) {
        showError_ = [this](const QString& title, const QString& text) {
            auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->open();
        };
    }

    connect(save, &QPushButton::clicked, this, &Form1::save_Click);
    connect(cancel, &QPushButton::clicked, this, &Form1::cancel_Click);
}

QString Form1::credentialsPath() const { return account::credentialsPath(stateFolder_); }

void Form1::Form_Load()
{
    if (files::fileExists(credentialsPath(), false))
        loadPass();
}

void Form1::loadPass()
{
    // If Cancel is clicked while the text is being unscrambled, discardFields raises generation_
    // from 0 to 1. The captured 0 no longer matches, so the fields stay empty.
    const quint64 generation = generation_;
    const QPointer<Form1> self(this);
    const QString plain =
        EncryptDecrypt(ReadTextFileContents(credentialsPath()), account::kCredentialKey);
    if (!self || generation != generation_)
        return;
    const account::Credentials c = account::splitCredentials(plain);
    userTxt->setText(c.user);
    passTxt->setText(c.password);
}

void Form1::save_Click()
{
    const QString path = credentialsPath();
    const QString plain = account::credentialsPlaintext(userTxt->text(), passTxt->text());
    // If a second save starts during the first one's yield, it takes ticket 2. When the first
    // resumes, saveTicket_ is 2, not its own 1, so only the second save writes.
    const quint64 ticket = ++saveTicket_;
    const quint64 generation = generation_;
    const QPointer<Form1> self(this);
    // Handlers run during the yields: the dialog may be unloaded, deleted or saved again.
    const Yield yield = yield_;
    const std::optional<QString> scrambled =
        account::scramble(plain, account::kCredentialKey, yield);
    if (!self || generation != generation_ || ticket != saveTicket_)
        return;
    // An empty result is reported as a character that cannot be stored, and nothing is written.
    if (!scrambled) {
        showSaveError(tr("The user name or the password holds a character that cannot be "
                         "stored in the file %1. Nothing was saved.")
                          .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (const Status written = writeCredentials(*scrambled, path); !written) {
        showSaveError(tr("The password could not be saved to the file %1:\n%2")
                          .arg(QDir::toNativeSeparators(path), written.failure().message));
        return;
    }
    // Unloads only after a successful write; on either error the dialog stays open with its fields
    // intact.
    unload();
}

void Form1::cancel_Click() { unload(); }

Status Form1::writeCredentials(const QString& text, const QString& path)
{
    // The file must never be readable by others, not even for a moment: a new one is
    // created private before anything is written, an older one loses its group and
    // other bits first (the atomic replacement takes over the old file's mode).
    const QFileInfo info(path);
    // Only a file this call created is removed when the write fails, so an older credentials file
    // survives a failed save.
    bool created = false;
    if (!info.exists()) {
        QFile f(path);
        created = f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivate);
    } else if (info.isFile() && !QFile::setPermissions(path, info.permissions() & kPrivate)) {
        qCInfo(lcAccount) << "could not narrow the mode of" << path << "before saving";
    }
    // appendMode false: the file's whole content is replaced.
    const Status written = WriteTextFileContents(text, path, false);
    if (!written) {
        if (created)
            QFile::remove(path);
        return written;
    }
    // The text is already written when this fails, yet the save is reported as a path/file access
    // error.
    if (!QFile::setPermissions(path, kPrivate))
        return Status::fail(errors::PathFileAccess,
                            tr("Path/File access error (the file could not be made private)"));
    return {};
}

QString Form1::EncryptDecrypt(const QString& str, int key)
{
    const Yield yield = yield_;
    return account::EncryptDecrypt(str, key, yield);
}

QString Form1::ReadTextFileContents(const QString& file) { return files::readTextOrEmpty(file); }

Status Form1::WriteTextFileContents(const QString& text, const QString& filename, bool appendMode)
{
    return files::writeText(text, filename, appendMode);
}

void Form1::showModeless()
{
    // loading_ covers the stretch of Form_Load when the window is not yet visible, so a second
    // call made from a yield cannot start another load.
    if (isVisible() || loading_) {
        raise();
        activateWindow();
        return;
    }
    const quint64 generation = generation_;
    const QPointer<Form1> self(this);
    loading_ = true;
    Form_Load();
    // If the dialog was deleted during the load, no member may be touched.
    if (!self)
        return;
    loading_ = false;
    if (generation != generation_)
        return;  // unloaded while loading
    show();
    activateWindow();
}

// A hidden dialog, for example one still loading, gets no close event, so its fields are discarded
// directly.
void Form1::unload()
{
    // Closing rather than hiding, so that the run ends when this was the last window
    // (Exit closes the main window first, then this dialog).
    if (isVisible())
        close();
    else
        discardFields();
}

void Form1::discardFields()
{
    // The generation is raised first, so any load or save that is suspended in a yield drops its
    // result.
    ++generation_;
    loading_ = false;
    userTxt->clear();
    passTxt->clear();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Every way of closing (the close box, Save, Cancel, Exit) passes through here and clears both
    // fields.
    discardFields();
    QWidget::closeEvent(event);
}

void Form1::showSaveError(const QString& text)
{
    // Copied for the same reason as the yield: the default box's callable captures this dialog.
    const ShowError showError = showError_;
    showError(tr("Save Password"), text);
}

void mnuTalvernPassword_Click(Form1& form) { form.showModeless(); }
