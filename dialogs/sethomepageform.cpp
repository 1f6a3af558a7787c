#include "dialogs/sethomepageform.h"
#include "dialogs/logging.h"

#include "files/textfiles.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {
const QString kHomepageFile = QStringLiteral("setHomepage.txt");
const QString kExampleAddress = QStringLiteral("https://duckduckgo.com/");
}

setHomepageForm::setHomepageForm(QString stateFolder, ErrorSink showError, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      Label1(new QLabel(this)), setHomepageTextField(new QLineEdit(this)), Label2(new QLabel(this)),
      Command1(new QPushButton(this)), stateFolder_(std::move(stateFolder)),
      showError_(std::move(showError))
{
    if (!showError_) {
        showError_ = [this](const QString& title, const QString& text) {
            QMessageBox::warning(this, title, text);
        };
    }

    setWindowTitle(QStringLiteral("Set Homepage"));
    setFixedSize(twips::toPixels(4680), twips::toPixels(3090));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shown exactly as the window definition gives it, the two spaces included.
    Label1->setText(QStringLiteral(
        "Set your site browser homepage.  Users can set their site browser homepage to "
        "something other than the Corvalent instruction page here."));

    setHomepageTextField->setObjectName(QStringLiteral("setHomepageTextField"));
    setHomepageTextField->setGeometry(twips::rect(540, 1560, 3735, 285));
    setHomepageTextField->setAccessibleName(QStringLiteral("Homepage address"));

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setText(QStringLiteral("(Example: %1)").arg(kExampleAddress));

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setText(QStringLiteral("Set Homepage"));
    Command1->setGeometry(twips::rect(660, 2400, 3495, 375));
    // Enter on the focused button presses it, as in any dialog.
    Command1->setAutoDefault(true);

    fitLabels();

    setTabOrder(setHomepageTextField, Command1);
    setHomepageTextField->setFocus();

    // A plain window has no default button: Enter in the field saves, as a user expects.
    connect(setHomepageTextField, &QLineEdit::returnPressed, this,
            &setHomepageForm::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &setHomepageForm::Command1_Click);
}

// The label boxes were measured for a smaller system font than today's desktops use:
// each keeps at least its defined box and grows just enough to show its whole
// text (Label1 downwards, short of the field; Label2 sideways about its centre).
void setHomepageForm::fitLabels()
{
    const QRect box1 = twips::rect(600, 480, 3615, 615);
    const int room1 = setHomepageTextField->y() - box1.y() - 2;
    const int need1 = Label1->heightForWidth(box1.width());
    Label1->setGeometry(box1.x(), box1.y(), box1.width(),
                        std::min(room1, std::max(box1.height(), need1)));

    const QRect box2 = twips::rect(1080, 2040, 2655, 255);
    const QSize need2 = Label2->sizeHint();
    const int width2 = std::min(width(), std::max(box2.width(), need2.width()));
    const int left2 = std::clamp(box2.center().x() + 1 - width2 / 2, 0, width() - width2);
    const int room2 = Command1->y() - box2.y();
    Label2->setGeometry(left2, box2.y(), width2,
                        std::min(room2, std::max(box2.height(), need2.height())));
}

void setHomepageForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitLabels();
    QWidget::changeEvent(event);
}

QString setHomepageForm::homepageFile() const
{
    return files::appFile(stateFolder_, kHomepageFile);
}

void setHomepageForm::Form_Load()
{
    const QString path = homepageFile();
    if (files::fileExists(path, false))
        loadHomepage();
    else
        qCInfo(lcDialogs) << "no homepage file" << path << "- the field starts empty";
}

void setHomepageForm::loadHomepage()
{
    const QString path = homepageFile();
    setHomepageTextField->setText(ReadTextFileContents(path));
}

void setHomepageForm::Command1_Click()
{
    const QString path = homepageFile();
    const QString text = setHomepageTextField->text();
    const Status written = WriteTextFileContents(text, path, false);
    if (!written) {
        // The dialog stays open with what was typed, so the user can try again.
        showError_(windowTitle(),
                   tr("The homepage could not be saved to the file\n%1\n\n%2")
                       .arg(QDir::toNativeSeparators(path), written.failure().message));
        return;
    }
    unload();
}

QString setHomepageForm::ReadTextFileContents(const QString& file)
{
    return files::readTextOrEmpty(file);
}

Status setHomepageForm::WriteTextFileContents(const QString& text, const QString& filename,
                                              bool appendMode)
{
    return files::writeText(text, filename, appendMode);
}

void setHomepageForm::showModeless()
{
    if (isVisible()) {
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        return;
    }
    Form_Load();
    show();
    activateWindow();
}

void setHomepageForm::unload()
{
    // Closing rather than hiding, so that the run ends when this was the last window.
    if (isVisible())
        close();
    else
        clearFields();
}

void setHomepageForm::clearFields()
{
    setHomepageTextField->clear();
    setHomepageTextField->setFocus();
}

// Esc leaves without saving, by the close box's own way out.
void setHomepageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void setHomepageForm::closeEvent(QCloseEvent* event)
{
    clearFields();
    event->accept();
}

void mnuSetHomepage_Click(setHomepageForm& form) { form.showModeless(); }
