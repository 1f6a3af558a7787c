#include "browsing/pageevents.h"
#include "browsing/logging.h"

#include "platform/addressbox.h"
#include "platform/browserpane.h"

namespace browsing {

PageEvents::PageEvents(BrowserPane* web, AddressBox* urlbox, TextSetter setStatusMessage,
                       TextSetter setCaption, QObject* parent)
    : QObject(parent), Web(web), Urlbox(urlbox), setStatusMessage_(std::move(setStatusMessage)),
      setCaption_(std::move(setCaption))
{}

void PageEvents::wireEvents()
{
    // A handler may change the key code it is passed: a direct connection only.
    connect(Urlbox, &AddressBox::KeyPress, this, &PageEvents::Urlbox_KeyPress,
            Qt::DirectConnection);
    connect(Web, &BrowserPane::linkHovered, this, &PageEvents::Web_StatusTextChange);
    connect(Web, &BrowserPane::loadStarted, this, &PageEvents::Web_DownloadBegin);
    connect(Web, &BrowserPane::loadFinished, this, &PageEvents::Web_DownloadComplete);
    // The decision is passed by reference too.
    connect(Web, &BrowserPane::downloadRequested, this, &PageEvents::Web_FileDownload,
            Qt::DirectConnection);
    connect(Web, &BrowserPane::urlChanged, this, &PageEvents::Web_NavigateComplete2);
    connect(Web, &BrowserPane::documentLoaded, this, &PageEvents::Web_DocumentComplete);
}

Status PageEvents::Urlbox_KeyPress(int& KeyAscii)
{
    if (KeyAscii != 13 || !Web || !Urlbox)
        return {};
    if (Status opened = Web->Navigate(Urlbox->text()); !opened) {
        qCInfo(lcBrowsing) << "address box: the site-browser pane refused the typed address"
                           << opened.failure();
        return opened;
    }
    Urlbox->appendItem(Urlbox->text());
    return {};
}

void PageEvents::Web_StatusTextChange(const QString& Text) { setStatusMessage_(Text); }

void PageEvents::Web_DownloadBegin() { setStatusMessage_(QString::fromLatin1(kOpeningPage)); }

void PageEvents::Web_DownloadComplete()
{
    setStatusMessage_(QString::fromLatin1(kDownloadFinished));
}

void PageEvents::Web_FileDownload(PaneDecision& /*Cancel: never used, the download goes ahead*/)
{
    setStatusMessage_(QString::fromLatin1(kBeginningDownload));
}

// The event's own URL may be a frame's; the box shows the whole page's address.
void PageEvents::Web_NavigateComplete2(const QUrl& /*URL*/)
{
    if (!Web || !Urlbox)
        return;
    setCaption_(QString::fromLatin1(kCaption));
    setStatusMessage_(Web->LocationURL());
    // What the user is typing is never overwritten by a page that finishes meanwhile.
    if (!Urlbox->isBeingEdited())
        Urlbox->setText(Web->LocationURL());
}

void PageEvents::Web_DocumentComplete(const QUrl& /*URL*/)
{
    if (!Urlbox)
        return;
    setCaption_(QString::fromLatin1(kCaption));
    setStatusMessage_(QString::fromLatin1(kDocumentFinished));
    Urlbox->appendItem(Urlbox->text());
}

}
