/*
 * Installs a GLib structured log writer that filters records by level before GLib's default writer
 * sees them.
 */
#include "shell/quietstart.h"

#include <QtGlobal>

#include <glib.h>

namespace {

GLogWriterOutput writeOnlyCriticals(GLogLevelFlags level, const GLogField* fields, gsize count,
                                    gpointer)
{
    constexpr int kDropped =
        G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG;
    // level is a bit mask, and returning HANDLED tells GLib the record was written.
    if (level & kDropped)
        return G_LOG_WRITER_HANDLED;
    return g_log_writer_default(level, fields, count, nullptr);
}

}

void quietStart()
{
    if (qEnvironmentVariableIsSet("G_MESSAGES_DEBUG"))
        return;
    g_log_set_writer_func(writeOnlyCriticals, nullptr, nullptr);
}
