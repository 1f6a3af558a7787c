#pragma once
// Downloads a page starts by itself: a page gets one without the user, a further one only
// after a click or a key in its pane since the last save prompt. The program's own loads
// (the address box, Home, the toolbar) count as the user's.
#include "engine/pagewidgetfilter.h"

class DownloadGate : public PageWidgetFilter {
    Q_OBJECT
public:
    using PageWidgetFilter::PageWidgetFilter;

    // The user asked for this pane's next page some other way.
    void open() { open_ = true; }
    // Whether a download may ask the user now; asking closes the gate until the user acts.
    bool pass();

protected:
    bool filterPageEvent(QEvent* event) override;

private:
    bool open_ = true;
};
