#pragma once
// The address box's Enter key and the six events of the site-browser pane. They keep the
// address box, its history list, status panel 1 and the caption in step with the pane.
// The service pane is never watched.
#include "core/status.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AddressBox;
class BrowserPane;
class PaneDecision;
class QUrl;

namespace browsing {

// Shown exactly as the window definition gives it, spelling included.
inline constexpr char kCaption[] = "Dure Rudaruza RAZ udi Zuv IRA Radu";
inline constexpr char kOpeningPage[] = "Opening Page.....";
inline constexpr char kDownloadFinished[] = "Download Finished...";
inline constexpr char kBeginningDownload[] = "Beginning Download.....";
inline constexpr char kDocumentFinished[] = "Document Finished.";

class PageEvents : public QObject {
    Q_OBJECT
public:
    using TextSetter = std::function<void(const QString&)>;
    PageEvents(BrowserPane* Web, AddressBox* Urlbox, TextSetter setStatusMessage,
               TextSetter setCaption, QObject* parent = nullptr);

    // Connects the handlers below to the address box's KeyPress and the site-browser
    // pane's six events, and to nothing else.
    void wireEvents();

    // Only Enter (13) does anything: open the box's text, then append it to the list.
    Status Urlbox_KeyPress(int& KeyAscii);
    void Web_StatusTextChange(const QString& Text);
    void Web_DownloadBegin();
    void Web_DownloadComplete();
    void Web_FileDownload(PaneDecision& Cancel);
    void Web_NavigateComplete2(const QUrl& URL);
    void Web_DocumentComplete(const QUrl& URL);

private:
    QPointer<BrowserPane> Web;
    QPointer<AddressBox> Urlbox;
    TextSetter setStatusMessage_;
    TextSetter setCaption_;
};

}
