#pragma once
// A dialog's client area laid out as its window definition gives it: every control at
// its Left, Top, Width and Height in twips. The definitions were measured for a smaller
// font than today's desktops use, so text boxes and buttons draw with less padding to
// keep their defined height, and a label may grow beyond its box, within a room the
// window gives it, so that its whole text shows. A control is never given less than the
// least it needs to draw.
#include <gtk/gtk.h>

class TwipsLayout {
public:
    struct Box {
        int left;
        int top;
        int width;
        int height;
    };

    // A new container of the client area's size, floating until it is added to a window.
    TwipsLayout(int clientWidth, int clientHeight);

    GtkWidget* widget() const { return layout_; }

    // A text box, button or any other control, at its box.
    void place(GtkWidget* control, Box box);
    // A label at its box, growing up to room: sideways about its centre while its one
    // line does not fit, downwards while its wrapped lines do not.
    void placeLabel(GtkWidget* label, Box box, Box room);

    static GdkRectangle pixels(Box box);

private:
    GtkWidget* const layout_;
};
