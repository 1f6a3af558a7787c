/*
 * Serves pictures and icons from a GResource bundle compiled into the program. The bundle is
 * registered on first use, and each PNG is decoded to a pixbuf once, then cached by its resource
 * path for the rest of the run. Numbered toolbar pictures and the status globe choose their file
 * by name and by drawn scale, 1 or 2. Image widgets wrap a pixbuf in a cairo surface at that
 * scale. Icon lists gather whichever sizes load, each list built once.
 */
#include "resources/pictures.h"
#include "resources/logging.h"

#include <QByteArray>
#include <QHash>

#include <array>

extern "C" {
void corv_pictures_register_resource(void);
GResource* corv_pictures_get_resource(void);
}

namespace pictures {

namespace {

// Index 0 is picture 1, in the order of the window definition's picture list.
constexpr std::array<const char*, 11> kPictureNames = {
    "back", "forward", "links", "go", "home", "help", "print", "refresh", "globe-search",
    "siteinfo", "stop",
};
// Any scale of 2 and above draws with the @2 file, and everything else, including 0 or a negative
// value, with the @1 file; for example, scale 3 gives 2.
int drawnScale(int scale) { return scale >= 2 ? 2 : 1; }

// Decoded once; the pixbufs live as long as the program. The table is never destroyed, so
// they stay held to the very end (after static destructors have run too).
GdkPixbuf* load(const QByteArray& path)
{
    // Allocated once and never freed, so the cached pixbufs are never unreffed while the program
    // runs.
    static auto* const decoded = new QHash<QByteArray, GdkPixbuf*>;
    // A path seen before returns the same pixbuf without decoding again. A failed load is never
    // inserted, so the next call for that path tries again.
    if (GdkPixbuf* known = decoded->value(path))
        return known;
    GError* error = nullptr;
    GInputStream* stream = g_resource_open_stream(bundle(), path.constData(),
                                                  G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    // With no stream there is no pixbuf either, and error already holds the reason from the
    // lookup.
    GdkPixbuf* pixbuf = stream ? gdk_pixbuf_new_from_stream(stream, nullptr, &error) : nullptr;
    // The stream is released whether decoding succeeded or failed; the pixbuf does not need it
    // afterwards.
    if (stream)
        g_object_unref(stream);
    if (!pixbuf) {
        qCWarning(lcResources) << "picture" << path << "cannot be read:"
                               << (error ? error->message : "unknown error");
        // The error is cleared here because nothing above it reads it.
        g_clear_error(&error);
        return nullptr;
    }
    decoded->insert(path, pixbuf);
    return pixbuf;
}

GtkWidget* imageOf(GdkPixbuf* pixbuf, int scale)
{
    // A missing picture still yields an empty GtkImage, so callers can pack the result without
    // checking it.
    if (!pixbuf)
        return gtk_image_new();
    cairo_surface_t* surface =
        gdk_cairo_surface_create_from_pixbuf(pixbuf, drawnScale(scale), nullptr);
    GtkWidget* image = gtk_image_new_from_surface(surface);
    // The image keeps its own reference to the surface, so this one can be dropped at once.
    cairo_surface_destroy(surface);
    return image;
}

GList* iconList(const char* pattern, std::initializer_list<int> sizes)
{
    GList* list = nullptr;
    for (int size : sizes)
        if (GdkPixbuf* icon = load(QByteArray(pattern).replace("%1", QByteArray::number(size))))
            list = g_list_append(list, icon);
    return list;
}

}

GResource* bundle()
{
    // The lambda runs only on the first call. Registering also makes the paths reachable through
    // GLib's global resource lookup.
    static GResource* const resource = [] {
        corv_pictures_register_resource();
        return corv_pictures_get_resource();
    }();
    return resource;
}

GdkPixbuf* picture(int number, int scale)
{
    if (number < 1 || number > int(kPictureNames.size()))
        return nullptr;
    return load(QByteArray("/corvalent/pictures/") + kPictureNames[number - 1] + '@'
                + QByteArray::number(drawnScale(scale)) + ".png");
}

GdkPixbuf* statusGlobe(int scale)
{
    return load("/corvalent/pictures/status-globe@" + QByteArray::number(drawnScale(scale))
                + ".png");
}

GtkWidget* pictureImage(int number, int scale) { return imageOf(picture(number, scale), scale); }

GtkWidget* statusGlobeImage(int scale) { return imageOf(statusGlobe(scale), scale); }

GList* appIcons()
{
    // Built on the first call and kept, so every caller gets the same list. Callers must not free
    // it.
    static GList* const icons =
        iconList("/corvalent/icons/corvalent-%1.png", {16, 32, 48, 64, 128});
    return icons;
}

GList* form1Icons()
{
    // Same as the program's icons, but without the 128-pixel size.
    static GList* const icons = iconList("/corvalent/icons/form1/form1-%1.png", {16, 32, 48, 64});
    return icons;
}

}
