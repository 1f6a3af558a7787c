/*
 * Builds the main window: one toplevel holding two browser panes, two toolbars, a tab strip, an
 * address box, two find bars and a status bar, placed in twips on a fixed layout under a menu bar.
 * The constructor creates the controls and hands them to the command, site-query and page-event
 * objects. It then builds actions and menus, fills the toolbars, adds the tabs, places the
 * controls, wires signals and names controls for screen readers, in that order. Form_Load then
 * moves controls, loads both panes from state files and starts the login. TabStrip1_Click shows
 * the selected pane's controls. close() hides the window, releases both panes and emits closed().
 */
#include "shell/frmweb.h"
#include "shell/logging.h"

#include "account/login.h"
#include "browsing/commands.h"
#include "browsing/pageevents.h"
#include "controls/accessible.h"
#include "controls/actions.h"
#include "controls/addressboxwidget.h"
#include "controls/bringforward.h"
#include "controls/findbarwidget.h"
#include "controls/fittext.h"
#include "controls/lockkeys.h"
#include "controls/menubar.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "controls/toolbar.h"
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "downloads/downloadswindow.h"
#include "files/statefiles.h"
#include "files/textfiles.h"
#include "platform/browserpane.h"
#include "platform/twips.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/printwait.h"
#include "shell/shrinkbox.h"
#include "tools/sitequeries.h"

namespace {

// Client area of the window definition, below the menu bar.
constexpr int kClientWidth = 11775;
// Both client sizes are in twips; placeControls turns them into the window's default size in
// pixels.
constexpr int kClientHeight = 9810;

// The pane texts are compared by value later, so each one must stay different from every other
// status text.
const QString kWebGone =
    QStringLiteral("The Site Browser page stopped working. Press Refresh to load it again.");
// clearWeb2RendererGone clears panel 1 only while it still holds exactly this text.
const QString kWeb2Gone =
    QStringLiteral("The Corvalent page stopped working. Press Refresh to load it again.");

// Names the pane both as a QObject and as a GTK widget, so it can be found by the same name in
// either tree.
BrowserPane* namedPane(const frmWeb::PaneFactory& make, QObject* parent, const char* name)
{
    BrowserPane* pane = make(parent);
    pane->setObjectName(QString::fromLatin1(name));
    gtk_widget_set_name(pane->widget(), name);
    return pane;
}

// Returns the control it names, so a control can be made and named inside the constructor's
// initializer list.
template <class Control>
Control* named(Control* control, const char* name)
{
    gtk_widget_set_name(control->widget(), name);
    return control;
}

GtkWidget* namedWidget(GtkWidget* widget, const char* name)
{
    gtk_widget_set_name(widget, name);
    return widget;
}

}

// window_ takes its own reference on the new toplevel, which the destructor drops after destroying
// it. The print wait is given close() so that a close held by a print completes once the print is
// over.
frmWeb::frmWeb(files::Folders folders, QString serviceHome, PaneFactory makePane, ShellOpen& shell,
               DialogWindows& dialogs, Versions versions, QObject* parent)
    : QObject(parent),
      window_(namedWidget(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL))), "frmWeb")),
      layout_(std::make_unique<TwipsLayout>()), picbox_(std::make_unique<TwipsLayout>()),
      Toolbar1(new Toolbar(QStringLiteral("Toolbar1"), 1080, 540, this)),
      Web(namedPane(makePane, this, "Web")), StatusBar1(new StatusBar(this)),
      Urlbox(named(new AddressBoxWidget(this), "Urlbox")),
      TabStrip1(named(new TabStripWidget(this), "TabStrip1")),
      Toolbar2(new Toolbar(QStringLiteral("Toolbar2"), 810, 540, this)),
      Web2(namedPane(makePane, this, "Web2")),
      picboxAddress(namedWidget(picbox_->widget(), "picboxAddress")),
      Label1(namedWidget(gtk_label_new("Address:"), "Label1")),
      WebFindBar(new FindBarWidget(Web, this)), Web2FindBar(new FindBarWidget(Web2, this)),
      folders_(std::move(folders)), serviceHome_(std::move(serviceHome)), shell_(shell),
      dialogs_(dialogs), versions_(std::move(versions)), lockKeys_(new LockKeys(this)),
      actions_(new Actions(this)), downloads_(std::make_unique<DownloadsWindow>(shell)),
      printWait_(new PrintWait(
          window(), {Web, Web2}, [this] { close(); }, this)),
      resizeRules_{{
          {WebFindBar->area(), ResizeRule::Side::Width, 100.0f},
          {WebFindBar->area(), ResizeRule::Side::Height, 2290.0f},
          {Web2FindBar->area(), ResizeRule::Side::Width, 100.0f},
          {Web2FindBar->area(), ResizeRule::Side::Height, 2290.0f},
          {TabStrip1->widget(), ResizeRule::Side::Width, 100.0f},
          {TabStrip1->widget(), ResizeRule::Side::Height, 2290.0f},
          {Urlbox->widget(), ResizeRule::Side::Width, 3000.0f},
      }}
{
    // This fixed caption is the first one; pageEvents_ later sets the title through the callback
    // it is given.
    gtk_window_set_title(window(), browsing::kCaption);
    gtk_window_set_icon_list(window(), pictures::appIcons());
    const int scale = gtk_widget_get_scale_factor(window_);
    StatusBar1->setPanelPicture(pictures::statusGlobe(scale));

    // The site queries must exist before the command context, which keeps a pointer to them.
    siteQueries_ = new tools::SiteQueries(serviceHome_, Urlbox, Web2, TabStrip1, this);
    // The context is filled in full before it is moved into Commands, which gets every control and
    // service only through it.
    browsing::CommandContext context;
    context.appFolder = folders_.app;
    context.stateFolder = folders_.state;
    context.serviceHome = serviceHome_;
    context.panes = panes();
    context.TabStrip1 = TabStrip1;
    context.Urlbox = Urlbox;
    context.serviceFindBar = Web2FindBar;
    context.siteFindBar = WebFindBar;
    context.shell = &shell_;
    context.siteQueries = siteQueries_;
    // A command closes the window through close(), so the same download and print checks apply as
    // for the close box.
    context.closeMainWindow = [this] { return close(); };
    // Closing the save-password dialog never creates it; a dialog not yet made is left alone.
    context.closeSavePasswordDialog = [this] {
        if (Form1* dialog = dialogs_.form1IfCreated())
            dialog->unload();
    };
    commands_ = new browsing::Commands(std::move(context), this);
    // Page events write to status panel 1 and to the window title only through these two
    // callbacks.
    pageEvents_ = new browsing::PageEvents(
        Web, Urlbox, [this](const QString& text) { StatusBar1->setPanelText(1, text); },
        [this](const QString& caption) {
            gtk_window_set_title(window(), caption.toUtf8().constData());
        },
        this);

    // Actions must exist before the menu bar built with them, and placeControls packs that menu
    // bar, so this order is required.
    createActions();
    createToolbars();
    // Tab 1 is the service pane's and tab 2 the site browser's, as Panes::tabOf numbers them. The
    // second tab has no tooltip.
    TabStrip1->addTabs(
        {{QStringLiteral("Corvalent"), QStringLiteral("Click here to go to the Corvalent service")},
         {QStringLiteral("Site Browser"), QString()}});
    placeControls();
    wireEvents();
    nameForScreenReaders();
    // Seeds the status bar with the lock keys' current states; later changes arrive through the
    // changed signal wired in wireEvents.
    StatusBar1->setLockStates(lockKeys_->numLock(), lockKeys_->capsLock(), lockKeys_->insert());
}

frmWeb::~frmWeb()
{
    // GTK handlers whose data is this object are disconnected first, so destroying the window
    // cannot call back into it while it is being destroyed.
    g_signal_handlers_disconnect_by_data(window_, this);
    // The about dialog holds an extra reference as well: it is destroyed first, then that
    // reference is dropped.
    if (about_) {
        gtk_widget_destroy(about_);
        g_object_unref(about_);
    }
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

// One action per command, with every key that runs it; the menus show the described ones.
void frmWeb::createActions()
{
    // Plain pointers captured by value in the lambdas below; each object belongs to this window.
    browsing::Commands* const c = commands_;
    tools::SiteQueries* const q = siteQueries_;
    DownloadsWindow* const d = downloads_.get();
    // One row per action: its name, what it runs, its accelerators in GTK's syntax, and an
    // optional enable rule. Rows without a rule pass a default-constructed one.
    const struct {
        const char* name;
        std::function<void()> run;
        QStringList keys;
        Actions::Rule enabled = {};
    } commands[] = {
        {"mnuPrint", [c] { c->mnuPrint_Click(); }, {"<Control>p"}},
        {"mnuExit", [c] { c->mnuExit_Click(); }},
        {"mnuBack", [c] { c->mnuBack_Click(); }, {"<Alt>Left"}},
        {"mnuForward", [c] { c->mnuForward_Click(); }, {"<Alt>Right"}},
        {"mnuStop", [c] { c->mnuStop_Click(); }},
        {"mnuRefresh", [c] { c->mnuRefresh_Click(); }, {"F5", "<Control>r"}},
        {"mnuDuzu", [c] { (void)c->mnuDuzu_Click(); }},
        {"mnuTalvern", [c] { (void)c->mnuTalvern_Click(); }},
        {"mnuSnipe", [q] { (void)q->mnuSnipe_Click(); }, {"<Control>s"}},
        {"mnuLinksToURL", [q] { (void)q->mnuLinksToURL_Click(); }},
        {"mnuSetHomepage", [this] { mnuSetHomepage_Click(); }},
        // Created disabled: no menu or key reaches it.
        {"mnuTalvernPassword", [this] { mnuTalvernPassword_Click(); }, {}, [] { return false; }},
        {"mnuContents", [c] { c->mnuContents_Click(); }, {"<Control>h", "F1"}},
        {"mnuTalvernHomepage", [c] { (void)c->mnuTalvernHomepage_Click(); }},
        {"mnuAbout", [this] { mnuAbout_Click(); }},
        // Keys in no menu. Esc is the page's (or the control's with the keyboard) unless it
        // stops a load in view.
        {"stopLoading", [c] { c->mnuStop_Click(); }, {"Escape"}, [c] { return c->escapeStops(); }},
        {"find", [c] { c->findInSelectedPane(false, false); }, {"<Control>f"}},
        {"findNext", [c] { c->findInSelectedPane(true, false); }, {"F3"}},
        {"findPrevious", [c] { c->findInSelectedPane(true, true); }, {"<Shift>F3"}},
        {"zoomIn",
         [c] { c->zoomSelectedPane(1); },
         {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
        {"zoomOut", [c] { c->zoomSelectedPane(-1); }, {"<Control>minus", "<Control>KP_Subtract"}},
        {"zoomReset", [c] { c->zoomSelectedPane(0); }, {"<Control>0", "<Control>KP_0"}},
        {"addressBox", [c] { c->goToAddressBox(); }, {"<Control>l", "<Alt>d", "F6"}},
        {"otherPane",
         [c] { c->showOtherPane(); },
         {"<Control>Tab", "<Control><Shift>ISO_Left_Tab", "<Control>Page_Down",
          "<Control>Page_Up"}},
        {"downloads", [d] { d->present(); }, {"<Control>j", "<Control><Shift>y"}},
    };
    // Every action is added before the set is attached to the window, so all of their keys are in
    // place from the start.
    for (const auto& command : commands)
        actions_->add(QString::fromLatin1(command.name), this, command.run, command.keys,
                      command.enabled);
    actions_->attach(window_);

    using Row = MenuRow;
    // Each item row names the action added above that it runs; rows with no action are the menu
    // titles.
    menus_ = std::make_unique<MenuBar>(
        std::initializer_list<MenuRow>{
            {"mnuFile", "&File", nullptr},
            {"mnuPrint", "&Print", "mnuPrint"},
            {"mnuExit", "&Exit", "mnuExit"},
            {"mnuNavigate", "&Navigate", nullptr},
            {"mnuBack", "&Back", "mnuBack", Row::NoKeyShown},
            {"mnuForward", "&Forward", "mnuForward", Row::NoKeyShown},
            {"mnuStop", "&Stop", "mnuStop"},
            {"mnuRefresh", "&Refresh", "mnuRefresh", Row::NoKeyShown},
            {"mnuDuzu", "&Home", "mnuDuzu"},
            {"mnuTalvern", "&Corvalent", "mnuTalvern"},
            {"mnuTools", "&Tools", nullptr},
            {"mnuSnipe", "&Get site info", "mnuSnipe"},
            {"mnuLinksToURL", "&Get links to URL", "mnuLinksToURL"},
            {"mnuSetHomepage", "&Set site browser homepage", "mnuSetHomepage"},
            {"mnuTalvernPassword", "&Store Corvalent password", "mnuTalvernPassword", Row::Hidden},
            {"mnuHelp", "&Help", nullptr},
            {"mnuContents", "&Contents", "mnuContents"},
            {"mnuTalvernHomepage", "&Corvalent FAQ", "mnuTalvernHomepage"},
            {"mnuAbout", "&About", "mnuAbout"},
        },
        *actions_);
}

void frmWeb::createToolbars()
{
    // One toolbar button: its caption, the key that identifies it to the toolbar, its picture
    // number for pictures::picture, and its tooltip. A null key makes a separator.
    struct Button {
        const char* caption;
        const char* key;  // null: a separator
        int picture;
        const char* tip;
    };
    // The site browser's bar. Pictures 4 and 9 appear in neither bar.
    static const Button site[] = {
        {"&Back", "back", 1, "Back"},
        {"&Forward", "forward", 2, "&Forward"},
        {"&Stop", "stop", 11, "&Stop"},
        {"&Refresh", "refresh", 8, "&Refresh"},
        {"&Home", "home", 5, "&Home"},
        {"&Site Info", "snipe", 10,
         "Button will gather information from the site, such as the link title, description, "
         "and contact email. This information will be added to your account."},
        {"&Links to URL", "linksToURL", 3, "Find sites that link to the URL in the address field."},
        {nullptr, nullptr, 0, nullptr},
        {"&Print", "print", 7, "&Print"},
        {"&Help", "help", 6, "&Help"},
    };
    // The service bar has the same first five buttons, but neither of the site-query buttons.
    static const Button service[] = {
        {"&Back", "back", 1, "Back"},     {"&Forward", "forward", 2, "&Forward"},
        {"&Stop", "stop", 11, "&Stop"},   {"&Refresh", "refresh", 8, "&Refresh"},
        {"&Home", "home", 5, "&Home"},    {nullptr, nullptr, 0, nullptr},
        {"&Print", "print", 7, "&Print"}, {"&Help", "help", 6, "&Help"},
    };
    // Pictures are chosen for the scale the window has now; a later scale change does not reload
    // them.
    const int scale = gtk_widget_get_scale_factor(window_);
    // The lambda is generic, so the same code walks both arrays even though their lengths differ.
    const auto fill = [scale](Toolbar* bar, const auto& buttons) {
        for (const Button& b : buttons) {
            if (!b.key)
                bar->addSeparatorButton();
            else
                bar->addButton(QString::fromLatin1(b.key), QString::fromLatin1(b.caption),
                               pictures::picture(b.picture, scale), QString::fromLatin1(b.tip));
        }
    };
    fill(Toolbar1, site);
    fill(Toolbar2, service);
}

// The controls as created, in stacking order; Form_Load moves several, Form_Resize sizes
// several. The status bar is docked below them.
void frmWeb::placeControls()
{
    // Each control goes into its layout at a twips rectangle. The address label alone goes into
    // the address picture box rather than the main layout.
    const struct {
        TwipsLayout* in;
        GtkWidget* control;
        TwipsRect rect;
    } definition[] = {
        {layout_.get(), Toolbar1->widget(), {0, 570, 11595, 540}},
        {layout_.get(), WebFindBar->area(), {0, 1440, 9495, 2000}},
        {layout_.get(), Urlbox->widget(), {2160, 1560, 8655, 315}},
        {layout_.get(), TabStrip1->widget(), {0, 600, 4815, 1815}},
        {layout_.get(), Toolbar2->widget(), {0, 0, 11595, 540}},
        {layout_.get(), Web2FindBar->area(), {1200, 4440, 9495, 2000}},
        {layout_.get(), picboxAddress, {120, 1080, 615, 255}},
        {picbox_.get(), Label1, {0, 0, 735, 495}},
    };
    for (const auto& row : definition)
        row.in->place(row.control, row.rect);
    // The label is larger than its box and clipped by it; its text still shows whole.
    gtk_label_set_xalign(GTK_LABEL(Label1), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(Label1), 0.0f);
    // 615 twips are 41 pixels and 255 are 17, so the label text is fitted into 40 by 17 pixels,
    // one pixel narrower than its box.
    fitLabel(Label1, twips::toPixels(615) - 1, twips::toPixels(255));

    // Tab visits the controls in their defined order; hidden ones are passed over.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = nullptr;
    // Only the controls in this list take part in Tab order within the layout.
    for (GtkWidget* w : {Toolbar1->widget(), WebFindBar->area(), Urlbox->widget(),
                         TabStrip1->widget(), Toolbar2->widget(), Web2FindBar->area()})
        chain = g_list_append(chain, w);
    gtk_container_set_focus_chain(GTK_CONTAINER(layout_->widget()), chain);
    // GTK keeps its own copy of the chain, so the list is freed here.
    g_list_free(chain);
    G_GNUC_END_IGNORE_DEPRECATIONS

    GtkWidget* client = namedWidget(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "client");
    // The layout takes all spare height, and the status bar keeps its natural height at the
    // bottom.
    gtk_box_pack_start(GTK_BOX(client), layout_->widget(), TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(client), StatusBar1->widget(), FALSE, FALSE, 0);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), menus_->widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), client, TRUE, TRUE, 0);
    GtkWidget* content = shrinkBoxNew();
    gtk_container_add(GTK_CONTAINER(content), column);
    gtk_container_add(GTK_CONTAINER(window_), content);
    // This shows the children only, not the window itself; showCentred shows the window.
    gtk_widget_show_all(content);
    // The defined client area lies below the menu bar.
    int menuHeight = 0;
    // The menu bar's natural height is measured so that the layout below it gets the defined
    // client size.
    gtk_widget_get_preferred_height(menus_->widget(), nullptr, &menuHeight);
    // For example, 11775 by 9810 twips give 785 by 654 pixels; the menu bar's height is then added
    // to the 654.
    gtk_window_set_default_size(window(), twips::toPixels(kClientWidth),
                                twips::toPixels(kClientHeight) + menuHeight);
}

void frmWeb::wireEvents()
{
    // The close box calls close() and always returns TRUE, which stops GTK from destroying the
    // window. close() either hides the window or keeps it open while a download or print holds it.
    g_signal_connect_swapped(window_, "delete-event", G_CALLBACK(+[](frmWeb* w) -> gboolean {
                                 w->close();
                                 return TRUE;
                             }),
                             this);
    // A change of size or of state (minimised, maximised, restored).
    for (const char* event : {"configure-event", "window-state-event"})
        g_signal_connect_swapped(window_, event, G_CALLBACK(+[](frmWeb* w) -> gboolean {
                                     // Returning FALSE lets GTK handle the event too, so resizes
                                     // and state changes still take effect.
                                     w->Form_Resize();
                                     return FALSE;
                                 }),
                                 this);
    lockKeys_->watch(window_);
    // From here on, lock-key changes reach the status bar directly.
    connect(lockKeys_, &LockKeys::changed, StatusBar1, &StatusBar::setLockStates);

    // The two handlers are connected in this order, so on each Click the controls are switched
    // before the find bars are hidden.
    connect(TabStrip1, &TabStrip::Click, this, &frmWeb::TabStrip1_Click);
    connect(TabStrip1, &TabStrip::Click, commands_, &browsing::Commands::hideFindBars);
    connect(Toolbar1, &Toolbar::ButtonClick, commands_, &browsing::Commands::Toolbar1_ButtonClick);
    connect(Toolbar2, &Toolbar::ButtonClick, commands_, &browsing::Commands::Toolbar2_ButtonClick);
    // The address box's Enter and the site-browser pane's six events.
    pageEvents_->wireEvents();

    // Each pane's failure writes its own text to status panel 1.
    connect(Web, &BrowserPane::rendererGone, this, &frmWeb::Web_RendererGone);
    connect(Web2, &BrowserPane::rendererGone, this, &frmWeb::Web2_RendererGone);
    // A new document in the service pane clears that pane's stopped-working text, if panel 1 still
    // shows it.
    connect(Web2, &BrowserPane::documentLoaded, this, &frmWeb::clearWeb2RendererGone);
    // The member sites the service's pages list open in the site browser, in front.
    Web2->openWindowsOffSiteIn(Web);
    // A window that arrives in the site pane brings the site tab forward.
    connect(Web, &BrowserPane::windowArrived, this, &frmWeb::Web_WindowArrived);
    for (BrowserPane* pane : {Web, Web2}) {
        // Downloads from either pane go to the one downloads window, which also decides on
        // closing.
        connect(pane, &BrowserPane::downloadAccepted, downloads_.get(),
                &DownloadsWindow::addDownload);
        connect(pane, &BrowserPane::downloadRefused, StatusBar1,
                [this](const QString& text) { StatusBar1->setPanelText(1, text); });
        // A print the user asked for that was not printed says why; one printed, or given
        // up by the user, leaves the status bar as it is.
        connect(pane, &BrowserPane::printFinished, StatusBar1, [this](const QString& notPrinted) {
            // An empty text means the print was done or given up, so the panel keeps what it
            // shows.
            if (!notPrinted.isEmpty())
                StatusBar1->setPanelText(1, notPrinted);
        });
    }
    // A handler adds to the menu before it shows: a direct connection only.
    connect(Web, &BrowserPane::contextMenuRequested, commands_,
            &browsing::Commands::Web_ContextMenu, Qt::DirectConnection);
    connect(Web2, &BrowserPane::contextMenuRequested, commands_,
            &browsing::Commands::Web2_ContextMenu, Qt::DirectConnection);
}

// Names a screen reader speaks where a control shows no text of its own.
void frmWeb::nameForScreenReaders()
{
    accessible::setName(Toolbar1->widget(), QStringLiteral("Site browser toolbar"));
    accessible::setName(Toolbar2->widget(), QStringLiteral("Service toolbar"));
    accessible::setName(Web->widget(), QStringLiteral("Site browser pane"));
    accessible::setName(Web2->widget(), QStringLiteral("Service pane"));
    // The address box takes the Address label as its accessible label instead of a fixed name.
    Urlbox->setLabel(Label1);
}

void frmWeb::Form_Load()
{
    // The tab strip goes to the bottom of the stacking order, then controls move from their
    // defined places. Both toolbars go to the top, where only the selected tab's toolbar shows.
    layout_->lower(TabStrip1->widget());
    layout_->move(Toolbar1->widget(), 0, 0);
    layout_->move(Toolbar2->widget(), 0, 0);
    // Both find bars share one place; TabStrip1_Click shows only the selected pane's bar.
    layout_->move(WebFindBar->area(), 0, 1400);
    layout_->move(Web2FindBar->area(), 0, 1400);
    layout_->move(Urlbox->widget(), 840, 1080);

    // From here each failing step is skipped and the next one runs.
    const QString initPath =
        files::appFile(folders_.state, QString::fromLatin1(files::kStartAddressFile));
    // A file that cannot be read leaves the address empty, and that empty address is still passed
    // to Navigate.
    QString startAddress;
    if (Result<QString> read = ReadTextFileContents(initPath))
        startAddress = read.value();
    else
        qCInfo(lcShell) << "start: skipped reading" << initPath << read.failure();
    if (Status opened = Web2->Navigate(startAddress); !opened)
        qCInfo(lcShell) << "start: the service pane refused its start address" << opened.failure();
    // The service home is then written into the start file, so the next run starts from it
    // whatever this run read.
    if (Status written = files::writeText(serviceHome_, initPath); !written)
        qCInfo(lcShell) << "start: skipped writing" << initPath << written.failure();

    const QString homepagePath =
        files::appFile(folders_.state, QString::fromLatin1(files::kHomepageFile));
    // The homepage follows the same pattern: it stays empty when its file cannot be read.
    QString homepage;
    if (Result<QString> read = ReadTextFileContents(homepagePath))
        homepage = read.value();
    else
        qCInfo(lcShell) << "start: skipped reading" << homepagePath << read.failure();
    if (Status opened = Web->Navigate(homepage); !opened)
        qCInfo(lcShell) << "start: the site-browser pane refused the homepage" << opened.failure();

    StatusBar1->setPanelText(1, QStringLiteral("Ready."));
    StatusBar1->setPanelText(2, QStringLiteral("Online."));
    // selectTab runs Click even when the tab is already selected, so the service controls are
    // shown and the site controls hidden here.
    TabStrip1->selectTab(Panes::tabOf(PaneRole::Service));

    // From here a failure jumps to the final step. The login never reports one.
    account::startupLoginStep(loginContext());
    // File number 1 is released only while it is still taken.
    if (files::FileNumbers::isTaken(1))
        files::FileNumbers::release(1);
}

void frmWeb::TabStrip1_Click()
{
    // An index other than 1 or 2 matches neither branch and leaves the controls as they were.
    if (TabStrip1->SelectedIndex() == Panes::tabOf(PaneRole::Service)) {
        gtk_widget_show(Toolbar2->widget());
        gtk_widget_show(Web2FindBar->area());
        gtk_widget_hide(Label1);
        gtk_widget_hide(WebFindBar->area());
        gtk_widget_hide(Toolbar1->widget());
        gtk_widget_hide(Urlbox->widget());
    }
    if (TabStrip1->SelectedIndex() == Panes::tabOf(PaneRole::Site)) {
        gtk_widget_show(Toolbar1->widget());
        gtk_widget_hide(Toolbar2->widget());
        gtk_widget_show(WebFindBar->area());
        gtk_widget_show(Label1);
        gtk_widget_show(Urlbox->widget());
        gtk_widget_hide(Web2FindBar->area());
    }
}

// W and H are the window's outer size in twips. A size of zero or less cannot be applied
// and is skipped; the others still are.
void frmWeb::Form_Resize() { layout_->applyResizeRules(resizeRules_, outerSizeTwips(window())); }

void frmWeb::showCentred()
{
    // The position is set before the first show, which is when GTK places the window.
    gtk_window_set_position(window(), GTK_WIN_POS_CENTER);
    gtk_widget_show(window_);
}

// The process goes on while a dialog stays open; the panes stop and let go of their pages
// now, so nothing keeps loading behind a closed window. A running download is cancelled
// only when the user agrees; otherwise the window stays. A print under way holds the close
// until it is over (or given up), and the window then closes by itself.
bool frmWeb::close()
{
    // Either check can keep the window open. mayExit may ask the user about running downloads.
    // While a print holds the close, printWait_ calls close() again once the print is over.
    if (!downloads_->mayExit(window()) || printWait_->holdsClose())
        return false;
    // The window is hidden rather than destroyed; the destructor destroys it later. isVisible is
    // false from here on.
    gtk_widget_hide(window_);
    // An open about box is hidden together with the window.
    if (about_)
        gtk_widget_hide(about_);
    Web->release();
    Web2->release();
    downloads_->close();
    // Emitted last, after the panes and downloads have let go, so listeners find the window fully
    // closed.
    Q_EMIT closed();
    return true;
}

bool frmWeb::isVisible() const { return gtk_widget_get_visible(window_); }

account::LoginContext frmWeb::loginContext()
{
    // A new context on each call. Its callback captures this, so the context must not outlive the
    // window.
    account::LoginContext ctx;
    ctx.stateFolder = folders_.state;
    ctx.serviceHome = serviceHome_;
    ctx.unscramble = [this](const QString& text, int key) {
        // Unscrambling creates the save-password dialog when it does not exist yet, without
        // showing it.
        return dialogs_.form1().EncryptDecrypt(text, key);
    };
    ctx.Web2 = Web2;
    ctx.tabs = TabStrip1;
    return ctx;
}

void frmWeb::loadPasswordInit() { account::loadPasswordInit(loginContext()); }

Result<QString> frmWeb::ReadTextFileContents(const QString& file) { return files::readText(file); }

bool frmWeb::File_Exists(const QString& PathName, bool Directory)
{
    return files::fileExists(PathName, Directory);
}

// Each of the two menu handlers gets its dialog through DialogWindows, which creates it on first
// use.
void frmWeb::mnuTalvernPassword_Click() { ::mnuTalvernPassword_Click(dialogs_.form1()); }

void frmWeb::mnuSetHomepage_Click() { ::mnuSetHomepage_Click(dialogs_.homepageForm()); }

void frmWeb::mnuAbout_Click()
{
    // Built once on first use and kept with an extra reference; later calls only bring it forward.
    if (!about_) {
        about_ = namedWidget(GTK_WIDGET(g_object_ref(gtk_about_dialog_new())), "aboutBox");
        auto* about = GTK_ABOUT_DIALOG(about_);
        gtk_window_set_transient_for(GTK_WINDOW(about_), window());
        gtk_about_dialog_set_program_name(about, "Corvalent Browser");
        gtk_about_dialog_set_version(about, versions_.program.toUtf8().constData());
        gtk_about_dialog_set_comments(
            about, QStringLiteral("Web engine: %1").arg(versions_.engine).toUtf8().constData());
        // The icon list is smallest first, so its last entry is the largest icon that loaded, 128
        // pixels when every size is present.
        if (GList* icons = g_list_last(pictures::appIcons()))
            gtk_about_dialog_set_logo(about, GDK_PIXBUF(icons->data));
        // Closed (its button, Esc, the close box), it is kept for the next time.
        g_signal_connect(about_, "response", G_CALLBACK(gtk_widget_hide), nullptr);
        // gtk_widget_hide_on_delete hides the dialog and returns TRUE, which stops GTK from
        // destroying it.
        g_signal_connect(about_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    }
    bringForward(GTK_WINDOW(about_));
}

void frmWeb::Web_RendererGone() { StatusBar1->setPanelText(1, kWebGone); }

void frmWeb::Web2_RendererGone() { StatusBar1->setPanelText(1, kWeb2Gone); }

// selectTab runs Click, so selecting the site tab also shows the site browser's controls.
void frmWeb::Web_WindowArrived() { TabStrip1->selectTab(Panes::tabOf(PaneRole::Site)); }

// The service pane's page is back: its "stopped working" text goes. (The site-browser
// pane's events write their own texts.)
void frmWeb::clearWeb2RendererGone()
{
    // Only its own text is cleared; any other message written since then stays.
    if (StatusBar1->panelText(1) == kWeb2Gone)
        StatusBar1->setPanelText(1, QString());
}
