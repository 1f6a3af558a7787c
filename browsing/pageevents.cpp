/*
 * Handles the site-browser pane's events and the address box's key press. Status-bar and caption
 * text goes out through two callbacks. Enter in the box sends the typed text to Web and adds it to
 * the history only when the pane accepts it. Each finished navigation shows the pane's LocationURL
 * in the box, and each finished document appends the box's text to the history.
 */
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

Status PageEvents::Urlbox_KeyPress(int& KeyAscii)
{
    // 13 is the carriage-return code sent by Enter. Every other key, and a missing pane or box,
    // returns success without doing anything.
    if (KeyAscii != 13 || !Web || !Urlbox)
        return {};
    if (Status opened = Web->Navigate(Urlbox->text()); !opened) {
        qCInfo(lcBrowsing) << "address box: the site-browser pane refused the typed address"
                           << opened.failure();
        return opened;
    }
    // Appending only after Navigate accepts the text keeps refused addresses out of the history.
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
    Urlbox->setText(Web->LocationURL());
}

void PageEvents::Web_DocumentComplete(const QUrl& /*URL*/)
{
    if (!Urlbox)
        return;
    setCaption_(QString::fromLatin1(kCaption));
    setStatusMessage_(QString::fromLatin1(kDocumentFinished));
    // Appends whatever the box holds at this point, which after Web_NavigateComplete2 is the
    // pane's LocationURL.
    Urlbox->appendItem(Urlbox->text());
}

}
