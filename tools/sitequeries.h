#pragma once
// The two site queries: the address box's text, posted as a form to the service's
// findAddNewLinks page in the service pane, which then comes to the front.
#include "core/status.h"

#include <QObject>
#include <QPointer>

class AddressBox;
class BrowserPane;
class TabStrip;

namespace tools {

inline constexpr char kSiteInfoPrefix[] = "searchType=0&keyword=";
inline constexpr char kLinksToUrlPrefix[] = "searchType=1&keyword=";
inline constexpr char kQueryPage[] = "/ca/features/findAddNewLinks.cfm";

// The body as sent: the prefix, then the text form-encoded.
Result<QString> siteQueryBody(const char* prefix, const QString& text);

class SiteQueries : public QObject {
    Q_OBJECT
public:
    SiteQueries(QString serviceHome, AddressBox* Urlbox, BrowserPane* Web2, TabStrip* TabStrip1,
                QObject* parent = nullptr);

    Status mnuSnipe_Click();
    Status mnuLinksToURL_Click();

private:
    Status sendQuery(const char* prefix);
    Status postQuery(const char* prefix);

    QString serviceHome_;
    QPointer<AddressBox> Urlbox;
    QPointer<BrowserPane> Web2;
    QPointer<TabStrip> TabStrip1;
};

}
