/*
 * Keeps a list of claimed keys in each widget's object data and checks a key against the lists of
 * the focus widget and of each widget around it. Keys are compared lowercased and with only the
 * default accelerator modifiers, so lock bits in an event's state do not spoil a match.
 */
#include "controls/keyclaims.h"

#include <utility>
#include <vector>

namespace keyclaims {
namespace {

using Claims = std::vector<std::pair<guint, GdkModifierType>>;
constexpr char kClaims[] = "corv-key-claims";

GdkModifierType relevant(GdkModifierType modifiers)
{
    return GdkModifierType(modifiers & gtk_accelerator_get_default_mod_mask());
}

}

void claim(GtkWidget* widget, guint keyval, GdkModifierType modifiers)
{
    // The list is made at the first claim and deleted with the widget; claiming a key twice only
    // adds a duplicate entry.
    auto* claims = static_cast<Claims*>(g_object_get_data(G_OBJECT(widget), kClaims));
    if (!claims) {
        claims = new Claims;
        g_object_set_data_full(G_OBJECT(widget), kClaims, claims,
                               [](gpointer data) { delete static_cast<Claims*>(data); });
    }
    claims->emplace_back(gdk_keyval_to_lower(keyval), relevant(modifiers));
}

bool isClaimed(GtkWidget* focus, guint keyval, GdkModifierType modifiers)
{
    const std::pair<guint, GdkModifierType> key{gdk_keyval_to_lower(keyval), relevant(modifiers)};
    // Walking the parents lets a container claim a key for every control inside it.
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
        if (const auto* claims = static_cast<Claims*>(g_object_get_data(G_OBJECT(w), kClaims))) {
            for (const auto& claimed : *claims)
                if (claimed == key)
                    return true;
        }
    }
    return false;
}

}
