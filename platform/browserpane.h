#pragma once
// The embedded browser component as the windows see it: a handful of operations and
// the six page events. Implemented on Qt WebEngine (webenginepane.h) and, for tests,
// by a recording fake.
#include "core/status.h"
#include "platform/downloaditem.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

class BrowserPane : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BrowserPane() override = default;

    virtual QWidget* widget() = 0;

    // The text is read as a browser's address bar reads it. The empty text is
    // "nothing to open": no load and no failure. A text that cannot become a URL
    // is refused with a failure.
    virtual Status Navigate(const QString& address) = 0;
    // A POST of postData to url; headers holds "Name: value" lines ended by CR LF.
    // Flags and target frame are accepted as the component took them (0 and "").
    virtual Status Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                             const QByteArray& postData, const QString& headers) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    // Prints the shown page after the print prompt; does nothing without a document.
    virtual void PrintWithPrompt() = 0;
    virtual bool hasDocument() const = 0;
    // The address of the top-level document, fully encoded.
    virtual QString LocationURL() const = 0;
    // Stops loading and lets go of the page and its renderer; the pane stays usable
    // as an object but shows nothing afterwards.
    virtual void release() = 0;

    // Find in page, case-insensitive. A new text selects its first match; the same text
    // again moves to the next match, or with backward to the previous one. Every search
    // answers with FindTextFinished. stopFinding clears the highlight.
    virtual void findText(const QString& text, bool backward) = 0;
    virtual void stopFinding() = 0;
    // The page zoom, 1.0 being 100 %; it lasts across the pane's loads. Ctrl with the
    // mouse wheel over the page steps it too (platform/zoomsteps.h).
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    // Keeps the top `height` pixels of widget() free of the page, for a bar shown there
    // (the find bar): the page moves down and gets shorter, so nothing of it lies under
    // the bar. 0 gives the room back. widget() itself keeps its place and size.
    virtual void reservePageTop(int height) = 0;

signals:
    void StatusTextChange(const QString& text);
    void DownloadBegin();
    void DownloadComplete();
    // A file download is about to start; a handler may set Cancel to true. Cancel is
    // passed out by reference: connect with Qt::DirectConnection only.
    void FileDownload(bool& Cancel);
    void NavigateComplete2(const QString& url);
    void DocumentComplete(const QString& url);

    // activeMatch counts from 1; both are 0 when the text is not on the page.
    void FindTextFinished(int activeMatch, int numberOfMatches);
    // A download the user accepted is under way. The item is the pane's child until a
    // receiver takes it (setParent).
    void DownloadAccepted(DownloadItem* item);
    // The page's renderer crashed or was killed: the pane shows nothing until Refresh.
    void RendererGone();
};
