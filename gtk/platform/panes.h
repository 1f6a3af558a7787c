#pragma once
// The window's two panes, named by role. The tab strip numbers them: tab 1 shows the
// service pane, tab 2 the site browser. That numbering lives here and nowhere else.
class BrowserPane;

enum class PaneRole { Service, Site };

struct Panes {
    BrowserPane* service = nullptr;  // Web2, under the "Corvalent" tab
    BrowserPane* site = nullptr;     // Web, under the "Site Browser" tab

    static constexpr int tabOf(PaneRole role) { return role == PaneRole::Service ? 1 : 2; }
    // The role of a tab index, when it names one.
    static constexpr bool isTab(int index) { return index == 1 || index == 2; }
    static constexpr PaneRole roleOfTab(int index)
    {
        return index == 1 ? PaneRole::Service : PaneRole::Site;
    }
    static constexpr PaneRole other(PaneRole role)
    {
        return role == PaneRole::Service ? PaneRole::Site : PaneRole::Service;
    }

    BrowserPane* of(PaneRole role) const { return role == PaneRole::Service ? service : site; }
    // The pane a tab shows, or null for an index that names no tab.
    BrowserPane* ofTab(int index) const { return isTab(index) ? of(roleOfTab(index)) : nullptr; }
};
