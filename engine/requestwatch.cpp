/*
 * Reports each main-frame request's address to the callback given at construction, leaving every
 * request unchanged.
 */
#include "engine/requestwatch.h"

RequestWatch::RequestWatch(Seen topLevelRequest, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), topLevelRequest_(std::move(topLevelRequest))
{}

void RequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // Subframe and subresource requests go on with no call.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        topLevelRequest_(info.requestUrl());
}
