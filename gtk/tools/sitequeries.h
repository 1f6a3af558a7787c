#pragma once
// The two site queries: the address box's text (or, from a page's context menu, a link's
// or the page's address), posted as a form to the service's findAddNewLinks page in the
// service pane, which then comes to the front.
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

enum class SiteQuery { SiteInfo, LinksToUrl };

class SiteQueries : public QObject {
    Q_OBJECT
public:
    SiteQueries(QString serviceHome, AddressBox* Urlbox, BrowserPane* Web2, TabStrip* TabStrip1,
                QObject* parent = nullptr);

    Status mnuSnipe_Click();
    Status mnuLinksToURL_Click();
    // The same query for this text in place of the address box's: the same body, page,
    // and tab change after it.
    Status sendFor(SiteQuery query, const QString& text);

private:
    Status sendQuery(SiteQuery query, const QString* text);
    Status postQuery(SiteQuery query, const QString* text);

    QString serviceHome_;
    QPointer<AddressBox> Urlbox;
    QPointer<BrowserPane> Web2;
    QPointer<TabStrip> TabStrip1;
};

}
