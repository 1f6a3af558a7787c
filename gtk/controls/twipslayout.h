#pragma once
// The described geometry as data. Controls sit at {left, top, width, height} in twips
// (platform/twips.h) inside a fixed layout that clips them. The main window's layout asks for
// no room of its own, so the window can be made smaller than the controls it holds; a
// dialog's asks for exactly its client area. The order they are placed in is the order they
// are stacked: the first lies behind the others. A control is never given less than the
// least it needs to draw. Resize rules size controls from the window's outer size,
// "W - 100", computed in single precision; a size that comes to zero pixels or less is
// skipped and the control keeps what it had.
#include <span>

#include <gtk/gtk.h>

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct TwipsSize {
    float width;
    float height;
};

struct ResizeRule {
    enum class Side { Width, Height };
    GtkWidget* widget;
    Side side;
    // The size is the window's outer width (for Width) or height (for Height) less this.
    float less;
};

class TwipsLayout {
public:
    // A layout that asks for no room.
    TwipsLayout();
    // A dialog's client area of that size, which the layout asks for.
    TwipsLayout(int clientWidthTwips, int clientHeightTwips);
    ~TwipsLayout();
    TwipsLayout(const TwipsLayout&) = delete;
    TwipsLayout& operator=(const TwipsLayout&) = delete;

    GtkWidget* widget() const { return fixed_; }

    // Puts the control into the layout the first time, then moves and sizes it.
    void place(GtkWidget* control, const TwipsRect& rect);
    // A text box or button of a window definition, measured for a smaller font than today's
    // desktops use: drawn without the theme's padding above and below its text, so that it
    // keeps its defined height.
    void placeCompact(GtkWidget* control, const TwipsRect& rect);
    // A label at its box, growing up to room so that its whole text shows: sideways about
    // its centre while its one line does not fit, downwards while its wrapped lines do not.
    void placeLabel(GtkWidget* label, const TwipsRect& rect, const TwipsRect& room);
    void move(GtkWidget* control, int left, int top);
    // Sends the control behind every other one.
    void lower(GtkWidget* control);
    // False when the size came to zero pixels or less and was skipped.
    bool setWidth(GtkWidget* control, float widthTwips);
    bool setHeight(GtkWidget* control, float heightTwips);
    // The rules in order, each with the size given.
    void applyResizeRules(std::span<const ResizeRule> rules, TwipsSize outer);

    // Where the control is and how large it is set to be, in twips.
    TwipsRect placement(GtkWidget* control) const;
    // The controls in stacking order, the lowest first.
    GList* controls() const;

    static GdkRectangle pixels(const TwipsRect& rect);

private:
    GtkWidget* fixed_;
};

// The window's outer size in twips: its frame, title bar and menu bar included (without a
// window manager, the window itself).
TwipsSize outerSizeTwips(GtkWindow* window);
