#include "platform/statusbar.h"

#include "platform/twips.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {
constexpr int kPicture = 20;
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), picture_(new QLabel)
{
    setSizeGripEnabled(false);
    // 255 twips is 17 pixels, too low for panel 1's 20-pixel picture: the bar grows
    // just enough to show it whole (the panes end well above it either way).
    setFixedHeight(std::max(twips::toPixels(255), kPicture + 2));

    // Panel 1 stretches with the window; its own width is 8350 twips, at least 490.
    auto* first = new QWidget;
    first->setObjectName(QStringLiteral("StatusBar1.panel1"));
    first->setMinimumWidth(twips::toPixels(490));
    auto* row = new QHBoxLayout(first);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(3);
    picture_->setFixedSize(kPicture, kPicture);
    picture_->setScaledContents(true);
    row->addWidget(picture_);
    auto* text = new QLabel;
    // Panel 1 shows what pages supply (a hovered link): never read as markup.
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text, 1);
    panels_ << text;
    addPermanentWidget(first, 1);

    const struct {
        const char* name;
        int widthTwips;
        const char* caption;
    } fixed[] = {
        {"StatusBar1.panel2", 1440, ""},
        {"StatusBar1.panel3", 540, "NUM"},
        {"StatusBar1.panel4", 540, "CAPS"},
        {"StatusBar1.panel5", 540, "INS"},
    };
    for (const auto& p : fixed) {
        auto* label = new QLabel(QString::fromLatin1(p.caption));
        label->setObjectName(QString::fromLatin1(p.name));
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(twips::toPixels(p.widthTwips));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(p.caption[0] ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        addPermanentWidget(label);
        panels_ << label;
    }
    text->setObjectName(QStringLiteral("StatusBar1.panel1.text"));
}

void StatusBar::setPanelPicture(const QPixmap& picture) { picture_->setPixmap(picture); }

void StatusBar::setPanelText(int index, const QString& text)
{
    if (QLabel* p = panel(index))
        p->setText(text);
}

QString StatusBar::panelText(int index) const
{
    QLabel* p = panel(index);
    return p ? p->text() : QString();
}

QLabel* StatusBar::panel(int index) const
{
    return index >= 1 && index <= panels_.size() ? panels_[index - 1] : nullptr;
}

void StatusBar::setLockStates(bool numLock, bool capsLock, bool insert)
{
    panels_[2]->setEnabled(numLock);
    panels_[3]->setEnabled(capsLock);
    panels_[4]->setEnabled(insert);
}
