#include "tools/sitequeries.h"
#include "tools/logging.h"

#include "account/formpost.h"
#include "platform/addressbox.h"
#include "platform/browserpane.h"
#include "platform/panes.h"
#include "platform/tabstrip.h"

namespace tools {

Result<QString> siteQueryBody(const char* prefix, const QString& text)
{
    // The keyword is encoded so that an address holding "&" or "=" arrives as one field.
    Result<QString> keyword = account::formEncode(text);
    if (!keyword)
        return keyword.failure();
    return QString::fromLatin1(prefix) + keyword.value();
}

SiteQueries::SiteQueries(QString serviceHome, AddressBox* urlbox, BrowserPane* web2,
                         TabStrip* tabStrip1, QObject* parent)
    : QObject(parent), serviceHome_(std::move(serviceHome)), Urlbox(urlbox), Web2(web2),
      TabStrip1(tabStrip1)
{}

namespace {

const char* prefixOf(SiteQuery query)
{
    return query == SiteQuery::SiteInfo ? kSiteInfoPrefix : kLinksToUrlPrefix;
}

}

Status SiteQueries::mnuSnipe_Click() { return sendQuery(SiteQuery::SiteInfo, nullptr); }

Status SiteQueries::mnuLinksToURL_Click() { return sendQuery(SiteQuery::LinksToUrl, nullptr); }

Status SiteQueries::sendFor(SiteQuery query, const QString& text)
{
    return sendQuery(query, &text);
}

// Stops at the first failing step; the steps before it stay done. Without a text of its
// own, the query reads the address box at that moment.
Status SiteQueries::sendQuery(SiteQuery query, const QString* text)
{
    const Status sent = postQuery(query, text);
    // The failure names no field value; the address box's text is never logged.
    if (!sent)
        qCInfo(lcTools) << "site query dropped:" << sent.failure();
    return sent;
}

Status SiteQueries::postQuery(SiteQuery query, const QString* text)
{
    if (!Urlbox || !Web2 || !TabStrip1)
        return Status::fail(errors::InvalidArgument, QStringLiteral("The window is closing"));
    const Result<QString> body = siteQueryBody(prefixOf(query), text ? *text : Urlbox->text());
    if (!body)
        return body.status();
    QByteArray postData;
    if (Status packed = account::PackPostData(postData, body.value()); !packed)
        return packed;
    if (Status sent = Web2->Navigate2(serviceHome_ + QLatin1String(kQueryPage), 0, QString(),
                                      postData, account::formHeaderText());
        !sent)
        return sent;
    TabStrip1->selectTab(Panes::tabOf(PaneRole::Service));
    return {};
}

}
