/*
 * Builds and runs the main window. The constructor creates every control under the client widget,
 * hands panes and controls to the browsing commands, page events and site queries, then creates
 * menus, toolbars and tabs, places them, wires signals and sets the tab order, in that order,
 * since wiring needs the actions and handler objects. Form_Load, a later step, moves controls,
 * opens the start pages from the state folder and runs the login step. TabStrip1_Click shows one
 * pane with its toolbar at a time; Form_Resize sizes them from the outer window size. closeEvent
 * may refuse; once it accepts, the panes release their pages and closed() follows.
 */
#include "shell/frmweb.h"
#include "shell/logging.h"

#include "account/form1.h"
#include "account/login.h"
#include "account/scrambler.h"
#include "browsing/commands.h"
#include "browsing/pageevents.h"
#include "dialogs/sethomepageform.h"
#include "downloads/downloadswindow.h"
#include "files/textfiles.h"
#include "platform/addressbox.h"
#include "platform/browserpane.h"
#include "platform/findbar.h"
#include "platform/fittext.h"
#include "platform/lockkeys.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "platform/twips.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/printwait.h"
#include "tools/sitequeries.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>

namespace {

// Gives the pane object and its widget the same name, so a search by object name finds either of
// them.
BrowserPane* namedPane(const frmWeb::PaneFactory& make, QWidget* parent, const char* name)
{
    BrowserPane* pane = make(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->widget()->setObjectName(QString::fromLatin1(name));
    return pane;
}

// Returns the widget it names, so creating and naming fit in one member initializer.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Names a screen reader speaks where a control shows no text of its own.
void nameForScreenReaders(frmWeb& w)
{
    w.Toolbar1->setAccessibleName(QStringLiteral("Site browser toolbar"));
    w.Toolbar2->setAccessibleName(QStringLiteral("Service toolbar"));
    w.Web->widget()->setAccessibleName(QStringLiteral("Site browser pane"));
    w.Web2->widget()->setAccessibleName(QStringLiteral("Service pane"));
    // The "Address:" label sits in its own box, so it cannot label the box for them.
    w.Urlbox->setAccessibleName(QStringLiteral("Address"));
    // The inner line edit is named too, so the same name is spoken whichever of the two has the
    // focus.
    w.Urlbox->lineEdit()->setAccessibleName(QStringLiteral("Address"));
}

// Takes twips, the unit of the window definition's positions, and converts them to pixels for the
// geometry.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(twips::rect(left, top, width, height));
}

void moveTo(QWidget* w, int left, int top) { w->move(twips::toPixels(left), twips::toPixels(top)); }

// Client area of the window definition, below the menu bar.
constexpr int kClientWidth = 11775;
constexpr int kClientHeight = 9810;

}

// Members are built in their declaration order in the header, not in this list's order: client_
// comes first so every control can be its child, and the panes come before the find bars and print
// wait that take them.
frmWeb::frmWeb(files::Folders folders, QString serviceHome, PaneFactory makePane, ShellOpen& shell,
               DialogWindows& dialogs, QWidget* parent)
    : QMainWindow(parent), client_(named(new QWidget(this), "client")),
      Toolbar1(named(new Toolbar(1080, 540, client_), "Toolbar1")),
      Web(namedPane(makePane, client_, "Web")),
      StatusBar1(named(new StatusBar(this), "StatusBar1")),
      Urlbox(named(new AddressBox(client_), "Urlbox")),
      TabStrip1(named(new TabStrip(client_), "TabStrip1")),
      Toolbar2(named(new Toolbar(810, 540, client_), "Toolbar2")),
      Web2(namedPane(makePane, client_, "Web2")),
      picboxAddress(named(new QWidget(client_), "picboxAddress")),
      Label1(named(new QLabel(QStringLiteral("Address:"), picboxAddress), "Label1")),
      WebFindBar(new FindBar(Web)), Web2FindBar(new FindBar(Web2)), folders_(std::move(folders)),
      serviceHome_(std::move(serviceHome)), shell_(shell), dialogs_(dialogs),
      lockKeys_(new LockKeys(this)), downloads_(std::make_unique<DownloadsWindow>(shell)),
      printWait_(new PrintWait(this, {Web, Web2}, this))
{
    setObjectName(QStringLiteral("frmWeb"));
    setWindowTitle(QString::fromLatin1(browsing::kCaption));
    setWindowIcon(pictures::appIcon());
    setCentralWidget(client_);
    setStatusBar(StatusBar1);
    // The globe picture is made for the window's device pixel ratio as it stands at construction.
    StatusBar1->setPanelPicture(pictures::statusGlobe(devicePixelRatioF()));
    Web->setParent(this);
    Web2->setParent(this);

    // Created before the command context, which hands it on to the commands.
    siteQueries_ = new tools::SiteQueries(serviceHome_, Urlbox, Web2, TabStrip1, this);
    browsing::CommandContext context;
    context.appFolder = folders_.app;
    context.stateFolder = folders_.state;
    context.serviceHome = serviceHome_;
    context.Web = Web;
    context.Web2 = Web2;
    context.TabStrip1 = TabStrip1;
    context.Urlbox = Urlbox;
    context.WebFindBar = WebFindBar;
    context.Web2FindBar = Web2FindBar;
    context.shell = &shell_;
    context.siteQueries = siteQueries_;
    // The commands close through the window's own close(), so an exit from them passes through
    // closeEvent and its download and print checks.
    context.closeMainWindow = [this] { return close(); };
    context.closeSavePasswordDialog = [this] {
        // Only a Form1 already created is unloaded; this never creates one.
        if (Form1* dialog = dialogs_.form1IfCreated())
            dialog->unload();
    };
    commands_ = new browsing::Commands(std::move(context), this);
    // Page events write status panel 1 and the window title through these callbacks rather than
    // through the controls.
    pageEvents_ = new browsing::PageEvents(
        Web, Urlbox, [this](const QString& text) { StatusBar1->setPanelText(1, text); },
        [this](const QString& caption) { setWindowTitle(caption); }, this);

    // Menus and toolbars must exist before wireEvents connects their actions and buttons;
    // createPageKeys, called from wireEvents, needs commands_, made just above.
    createMenus();
    createToolbars();
    createTabs();
    placeControls();
    wireEvents();
    setTabOrder();
    nameForScreenReaders(*this);
    // The current lock-key states fill the status bar now; later changes arrive through
    // LockKeys::changed, connected in wireEvents.
    StatusBar1->setLockStates(lockKeys_->numLock(), lockKeys_->capsLock(), lockKeys_->insert());

    // The defined client area lies below the menu bar.
    resize(twips::toPixels(kClientWidth),
           twips::toPixels(kClientHeight) + menuBar()->sizeHint().height());
}

frmWeb::~frmWeb() = default;

void frmWeb::createMenus()
{
    // An empty shortcut, the default, leaves the action without one.
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             QKeySequence shortcut = {}) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        return a;
    };
    QMenuBar* bar = menuBar();
    mnuFile = named(bar->addMenu(QStringLiteral("&File")), "mnuFile");
    mnuPrint = item(mnuFile, "mnuPrint", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuExit = item(mnuFile, "mnuExit", "&Exit");
    mnuNavigate = named(bar->addMenu(QStringLiteral("&Navigate")), "mnuNavigate");
    mnuBack = item(mnuNavigate, "mnuBack", "&Back");
    mnuForward = item(mnuNavigate, "mnuForward", "&Forward");
    mnuStop = item(mnuNavigate, "mnuStop", "&Stop");
    mnuRefresh = item(mnuNavigate, "mnuRefresh", "&Refresh");
    mnuDuzu = item(mnuNavigate, "mnuDuzu", "&Home");
    mnuTalvern = item(mnuNavigate, "mnuTalvern", "&Corvalent");
    mnuTools = named(bar->addMenu(QStringLiteral("&Tools")), "mnuTools");
    mnuSnipe = item(mnuTools, "mnuSnipe", "&Get site info", QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuLinksToURL = item(mnuTools, "mnuLinksToURL", "&Get links to URL");
    mnuSetHomepage = item(mnuTools, "mnuSetHomepage", "&Set site browser homepage");
    mnuTalvernPassword = item(mnuTools, "mnuTalvernPassword", "&Store Corvalent password");
    // Hidden and disabled, so it is neither shown nor reachable by its menu; its slot is still
    // connected in wireEvents.
    mnuTalvernPassword->setVisible(false);
    mnuTalvernPassword->setEnabled(false);
    mnuHelp = named(bar->addMenu(QStringLiteral("&Help")), "mnuHelp");
    mnuContents = item(mnuHelp, "mnuContents", "&Contents", QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuTalvernHomepage = item(mnuHelp, "mnuTalvernHomepage", "&Corvalent FAQ");
}

void frmWeb::createToolbars()
{
    struct Button {
        const char* caption;
        const char* key;
        int picture;
        const char* tip;
    };
    // Entries run in button order; an entry with a null key becomes a separator and its other
    // fields are unused, so the site toolbar has a separator before Print.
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
    // The service toolbar has no site-info or links buttons; its separator also precedes Print.
    static const Button service[] = {
        {"&Back", "back", 1, "Back"},     {"&Forward", "forward", 2, "&Forward"},
        {"&Stop", "stop", 11, "&Stop"},   {"&Refresh", "refresh", 8, "&Refresh"},
        {"&Home", "home", 5, "&Home"},    {nullptr, nullptr, 0, nullptr},
        {"&Print", "print", 7, "&Print"}, {"&Help", "help", 6, "&Help"},
    };
    // Generic over the array type, so the one lambda takes both arrays despite their different
    // lengths.
    const auto fill = [](Toolbar* bar, const auto& buttons) {
        for (const Button& b : buttons) {
            if (!b.key)
                bar->addSeparatorButton();
            else
                bar->addButton(QString::fromLatin1(b.key), QString::fromLatin1(b.caption),
                               pictures::picture(b.picture), QString::fromLatin1(b.tip));
        }
    };
    fill(Toolbar1, site);
    fill(Toolbar2, service);
}

void frmWeb::createTabs()
{
    // Corvalent is added first and Site Browser second; TabStrip1_Click, selectTab and
    // SelectedIndex use 1 and 2 for them in that order.
    TabStrip1->addTabs(
        {{QStringLiteral("Corvalent"), QStringLiteral("Click here to go to the Corvalent service")},
         {QStringLiteral("Site Browser"), QString()}});
}

// Positions as created; Form_Load moves several, Form_Resize sizes several.
void frmWeb::placeControls()
{
    // Values are twips: left, top, width, height.
    place(Toolbar1, 0, 570, 11595, 540);
    place(Web->widget(), 0, 1440, 9495, 2000);
    place(Urlbox, 2160, 1560, 8655, 315);
    place(TabStrip1, 0, 600, 4815, 1815);
    place(Toolbar2, 0, 0, 11595, 540);
    place(Web2->widget(), 1200, 4440, 9495, 2000);
    place(picboxAddress, 120, 1080, 615, 255);
    place(Label1, 0, 0, 735, 495);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label is larger than its box and clipped by it; its text still shows whole.
    fitTextToWidth(Label1, Label1->text(), picboxAddress->width() - 1);
    // A filled background keeps what lies beneath the strip from showing through it.
    TabStrip1->setAutoFillBackground(true);
}

void frmWeb::wireEvents()
{
    // TabStrip1's Click reaches three slots, run in the order connected: this layout switch, then
    // hiding the find bars, then updatePageKeys, which by then sees the new pane in view.
    connect(TabStrip1, &TabStrip::Click, this, &frmWeb::TabStrip1_Click);
    connect(Toolbar1, &Toolbar::ButtonClick, commands_, &browsing::Commands::Toolbar1_ButtonClick);
    connect(Toolbar2, &Toolbar::ButtonClick, commands_, &browsing::Commands::Toolbar2_ButtonClick);

    connect(mnuPrint, &QAction::triggered, commands_, &browsing::Commands::mnuPrint_Click);
    connect(mnuExit, &QAction::triggered, commands_, &browsing::Commands::mnuExit_Click);
    connect(mnuBack, &QAction::triggered, commands_, &browsing::Commands::mnuBack_Click);
    connect(mnuForward, &QAction::triggered, commands_, &browsing::Commands::mnuForward_Click);
    connect(mnuStop, &QAction::triggered, commands_, &browsing::Commands::mnuStop_Click);
    connect(mnuRefresh, &QAction::triggered, commands_, &browsing::Commands::mnuRefresh_Click);
    connect(mnuDuzu, &QAction::triggered, commands_, &browsing::Commands::mnuDuzu_Click);
    connect(mnuTalvern, &QAction::triggered, commands_, &browsing::Commands::mnuTalvern_Click);
    connect(mnuContents, &QAction::triggered, commands_, &browsing::Commands::mnuContents_Click);
    connect(mnuTalvernHomepage, &QAction::triggered, commands_,
            &browsing::Commands::mnuTalvernHomepage_Click);
    connect(mnuSnipe, &QAction::triggered, siteQueries_, &tools::SiteQueries::mnuSnipe_Click);
    connect(mnuLinksToURL, &QAction::triggered, siteQueries_,
            &tools::SiteQueries::mnuLinksToURL_Click);
    connect(mnuSetHomepage, &QAction::triggered, this, &frmWeb::mnuSetHomepage_Click);
    connect(mnuTalvernPassword, &QAction::triggered, this, &frmWeb::mnuTalvernPassword_Click);

    // A handler may change the key code it is passed: a direct connection only.
    connect(Urlbox, &AddressBox::KeyPress, pageEvents_, &browsing::PageEvents::Urlbox_KeyPress,
            Qt::DirectConnection);
    connect(Web, &BrowserPane::linkHovered, pageEvents_,
            &browsing::PageEvents::Web_StatusTextChange);
    connect(Web, &BrowserPane::loadStarted, pageEvents_, &browsing::PageEvents::Web_DownloadBegin);
    connect(Web, &BrowserPane::loadFinished, pageEvents_,
            &browsing::PageEvents::Web_DownloadComplete);
    connect(Web, &BrowserPane::downloadRequested, pageEvents_,
            &browsing::PageEvents::Web_FileDownload);
    connect(Web, &BrowserPane::urlChanged, pageEvents_,
            &browsing::PageEvents::Web_NavigateComplete2);
    connect(Web, &BrowserPane::documentLoaded, pageEvents_,
            &browsing::PageEvents::Web_DocumentComplete);

    connect(Web, &BrowserPane::rendererGone, this, &frmWeb::Web_RendererGone);
    connect(Web2, &BrowserPane::rendererGone, this, &frmWeb::Web2_RendererGone);
    connect(Web2, &BrowserPane::documentLoaded, this, &frmWeb::clearWeb2RendererGone);
    // The member sites the service's pages list open in the site browser, in front.
    Web2->openWindowsOffSiteIn(Web);
    // A window opened this way switches to the Site Browser tab, tab 2.
    connect(Web, &BrowserPane::windowArrived, this, &frmWeb::Web_WindowArrived);

    connect(lockKeys_, &LockKeys::changed, StatusBar1, &StatusBar::setLockStates);

    connect(TabStrip1, &TabStrip::Click, commands_, &browsing::Commands::hideFindBars);
    for (BrowserPane* pane : {Web, Web2}) {
        // Downloads from either pane go to the one Downloads window; a refused download is
        // reported in status panel 1.
        connect(pane, &BrowserPane::downloadAccepted, downloads_.get(),
                &DownloadsWindow::addDownload);
        // With StatusBar1 as context, the connection is dropped if the status bar is destroyed
        // first.
        connect(pane, &BrowserPane::downloadRefused, StatusBar1,
                [this](const QString& text) { StatusBar1->setPanelText(1, text); });
    }

    // A handler adds to the menu before it shows: a direct connection only.
    connect(Web, &BrowserPane::contextMenuRequested, commands_,
            &browsing::Commands::Web_ContextMenu, Qt::DirectConnection);
    connect(Web2, &BrowserPane::contextMenuRequested, commands_,
            &browsing::Commands::Web2_ContextMenu, Qt::DirectConnection);

    // Needs commands_ and downloads_, both made before wireEvents runs.
    createPageKeys();
    // Whether Esc stops follows the pane in view, its loads and its find bar.
    connect(TabStrip1, &TabStrip::Click, this, &frmWeb::updatePageKeys);
    for (BrowserPane* pane : {Web, Web2}) {
        connect(pane, &BrowserPane::loadStarted, this, &frmWeb::updatePageKeys);
        connect(pane, &BrowserPane::loadFinished, this, &frmWeb::updatePageKeys);
        connect(pane, &BrowserPane::rendererGone, this, &frmWeb::updatePageKeys);
    }
    for (FindBar* bar : {WebFindBar, Web2FindBar})
        connect(bar, &FindBar::openChanged, this, &frmWeb::updatePageKeys);
}

// Keys with no menu item of their own; none takes a key the menus use. They are the
// window's while the page has the keyboard too: a page does not claim them.
void frmWeb::createPageKeys()
{
    struct Key {
        QKeyCombination key;
        std::function<void()> run;
        // When set, the key is the window's only while this holds; otherwise it reaches
        // the page or control that has the keyboard.
        std::function<bool()> applies = {};
    };
    browsing::Commands* const c = commands_;
    // Shared by several keys below: F5 and Ctrl+R both refresh, three keys go to the address box
    // and four switch panes.
    const auto refresh = [c] { c->mnuRefresh_Click(); };
    const auto addressBox = [c] { c->goToAddressBox(); };
    const auto otherPane = [c] { c->showOtherPane(); };
    const Key keys[] = {
        {Qt::CTRL | Qt::Key_F, [c] { c->findInSelectedPane(false, false); }},
        {QKeyCombination(Qt::Key_F3), [c] { c->findInSelectedPane(true, false); }},
        {Qt::SHIFT | Qt::Key_F3, [c] { c->findInSelectedPane(true, true); }},
        {Qt::CTRL | Qt::Key_Plus, [c] { c->zoomSelectedPane(1); }},
        {Qt::CTRL | Qt::Key_Equal, [c] { c->zoomSelectedPane(1); }},
        {Qt::CTRL | Qt::Key_Minus, [c] { c->zoomSelectedPane(-1); }},
        {Qt::CTRL | Qt::Key_0, [c] { c->zoomSelectedPane(0); }},
        {QKeyCombination(Qt::Key_F5), refresh},
        {Qt::CTRL | Qt::Key_R, refresh},
        {QKeyCombination(Qt::Key_Escape), [c] { c->mnuStop_Click(); },
         [c] { return c->escapeStops(); }},
        {Qt::ALT | Qt::Key_Left, [c] { c->mnuBack_Click(); }},
        {Qt::ALT | Qt::Key_Right, [c] { c->mnuForward_Click(); }},
        {Qt::CTRL | Qt::Key_L, addressBox},
        {Qt::ALT | Qt::Key_D, addressBox},
        {QKeyCombination(Qt::Key_F6), addressBox},
        {Qt::CTRL | Qt::Key_Tab, otherPane},
        // Shift+Tab arrives as Backtab from the keyboard.
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, otherPane},
        {Qt::CTRL | Qt::Key_PageDown, otherPane},
        {Qt::CTRL | Qt::Key_PageUp, otherPane},
        {QKeyCombination(Qt::Key_F1), [c] { c->mnuContents_Click(); }},
        {Qt::CTRL | Qt::Key_J, [d = downloads_.get()] { d->present(); }},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Y, [d = downloads_.get()] { d->present(); }},
    };
    // Actions of the window itself, in no menu: the menus stay as described.
    for (const Key& k : keys) {
        // Each key is an action owned by the window; WindowShortcut makes it fire while the focus
        // is anywhere inside this window.
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(k.key));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // With commands_ as context, the functor is copied into the connection and dropped along
        // with the commands object.
        connect(action, &QAction::triggered, commands_, k.run);
        // A key without a test stays enabled for good; only Esc has one, so only it is re-checked
        // later.
        if (k.applies)
            conditionalKeys_.append({action, k.applies});
    }
    // Sets Esc's first state now, before any tab click, load or find bar has triggered an update.
    updatePageKeys();
}

// A disabled action leaves its key to the control that has the keyboard.
void frmWeb::updatePageKeys()
{
    // Each test is run afresh on tab clicks, load starts and finishes, renderer loss and find-bar
    // changes.
    for (const auto& [action, applies] : conditionalKeys_)
        action->setEnabled(applies());
}

// Tab visits the controls in their defined order; a toolbar is visited button by
// button, and the status bar takes no focus. Hidden controls are passed over.
void frmWeb::setTabOrder()
{
    // A page view takes the keyboard; a pane that does not ask for it still gets its turn.
    for (QWidget* pane : {Web->widget(), Web2->widget()})
        if (pane->focusPolicy() == Qt::NoFocus)
            pane->setFocusPolicy(Qt::StrongFocus);
    QList<QWidget*> order;
    for (QWidget* button : Toolbar1->buttons())
        order << button;
    order << Web->widget() << Urlbox << TabStrip1;
    for (QWidget* button : Toolbar2->buttons())
        order << button;
    order << Web2->widget();
    // Chains neighbours pairwise: for A, B, C it sets A before B, then B before C; a list of one
    // control or none sets nothing.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void frmWeb::Form_Load()
{
    // Lowered below its siblings, so the panes and toolbars it overlaps are drawn over it.
    TabStrip1->lower();
    // Both toolbars and both panes share one place; TabStrip1_Click shows only one of each pair.
    moveTo(Toolbar1, 0, 0);
    moveTo(Toolbar2, 0, 0);
    moveTo(Web->widget(), 0, 1400);
    moveTo(Web2->widget(), 0, 1400);
    moveTo(Urlbox, 840, 1080);

    // From here each failing step is skipped and the next one runs.
    const QString initPath = files::appFile(folders_.state, QStringLiteral("setInit.txt"));
    QString startAddress;
    // On a failed read the start address stays empty and is still passed to Navigate, whose
    // refusal is only logged.
    if (Result<QString> read = ReadTextFileContents(initPath))
        startAddress = read.value();
    else
        qCInfo(lcShell) << "start: skipped reading" << initPath << read.failure();
    if (Status opened = Web2->Navigate(startAddress); !opened)
        qCInfo(lcShell) << "start: the service pane refused its start address" << opened.failure();
    // setInit.txt is rewritten with the service home after being read, so a later Form_Load starts
    // the service pane there unless the file changes again.
    if (Status written = files::writeText(serviceHome_, initPath); !written)
        qCInfo(lcShell) << "start: skipped writing" << initPath << written.failure();

    const QString homepagePath = files::appFile(folders_.state, QStringLiteral("setHomepage.txt"));
    QString homepage;
    if (Result<QString> read = ReadTextFileContents(homepagePath))
        homepage = read.value();
    else
        qCInfo(lcShell) << "start: skipped reading" << homepagePath << read.failure();
    // The homepage follows the same read-then-navigate pattern for the site-browser pane, but with
    // no write-back.
    if (Status opened = Web->Navigate(homepage); !opened)
        qCInfo(lcShell) << "start: the site-browser pane refused the homepage" << opened.failure();

    StatusBar1->setPanelText(1, QStringLiteral("Ready."));
    StatusBar1->setPanelText(2, QStringLiteral("Online."));
    // Tab 1 is Corvalent, so the service pane is the one selected at start.
    TabStrip1->selectTab(1);

    // From here a failure jumps to the final step. The login never reports one.
    account::startupLoginStep(loginContext());
    // Reached after the login step in every case, so file number 1 is not left taken once start-up
    // ends.
    if (files::FileNumbers::isTaken(1))
        files::FileNumbers::release(1);
}

void frmWeb::TabStrip1_Click()
{
    // Indices are 1-based as in createTabs; any other index leaves every control as it is.
    if (TabStrip1->SelectedIndex() == 1) {
        Toolbar2->show();
        Web2->widget()->show();
        // Label1 sits inside picboxAddress; only the label is hidden, and the box keeps its
        // visibility.
        Label1->hide();
        Web->widget()->hide();
        Toolbar1->hide();
        Urlbox->hide();
    }
    if (TabStrip1->SelectedIndex() == 2) {
        Toolbar1->show();
        Toolbar2->hide();
        Web->widget()->show();
        Label1->show();
        Urlbox->show();
        Web2->widget()->hide();
    }
}

// W and H are the window's outer size in twips, read afresh for each assignment. A
// size of zero or less cannot be applied and is skipped; the others still are.
void frmWeb::Form_Resize()
{
    const auto outerWidth = [this] { return twips::fromPixels(frameGeometry().width()); };
    const auto outerHeight = [this] { return twips::fromPixels(frameGeometry().height()); };
    const auto setWidth = [](QWidget* w, float t) {
        // The check is on the pixel count that would be applied, so a twip value that converts to
        // 0 pixels is skipped as well.
        const int px = twips::toPixels(t);
        if (px > 0)
            w->resize(px, w->height());
    };
    const auto setHeight = [](QWidget* w, float t) {
        const int px = twips::toPixels(t);
        if (px > 0)
            w->resize(w->width(), px);
    };
    // With an outer size of 12000 by 9000 twips, each pane and the tab strip become 11900 by 6710
    // twips and the address box 9000 wide; an outer height of 2290 twips or less gives zero or
    // less, and that height is skipped.
    setWidth(Web->widget(), outerWidth() - 100.0f);
    setHeight(Web->widget(), outerHeight() - 2290.0f);
    setWidth(Web2->widget(), outerWidth() - 100.0f);
    setHeight(Web2->widget(), outerHeight() - 2290.0f);
    setWidth(TabStrip1, outerWidth() - 100.0f);
    setHeight(TabStrip1, outerHeight() - 2290.0f);
    setWidth(Urlbox, outerWidth() - 3000.0f);
}

void frmWeb::showCentred()
{
    // screen() can be null; the window is then shown where it already is.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // availableGeometry leaves out taskbars and docks, so the window is centred in the usable
        // area of the screen.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

account::LoginContext frmWeb::loginContext()
{
    account::LoginContext ctx;
    ctx.stateFolder = folders_.state;
    ctx.serviceHome = serviceHome_;
    // Unscrambling goes through Form1, so the first call creates that dialog without showing it.
    ctx.unscramble = [this](const QString& text, int key) {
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

// Calls the free function of the same name with the dialog; form1() creates the dialog on first
// use.
void frmWeb::mnuTalvernPassword_Click() { ::mnuTalvernPassword_Click(dialogs_.form1()); }

void frmWeb::mnuSetHomepage_Click() { ::mnuSetHomepage_Click(dialogs_.homepageForm()); }

namespace {

// Compared by value in clearWeb2RendererGone, so the text that is set and the text that is checked
// come from one constant.
const QString kWebGone =
    QStringLiteral("The Site Browser page stopped working. Press Refresh to load it again.");
const QString kWeb2Gone =
    QStringLiteral("The Corvalent page stopped working. Press Refresh to load it again.");

}

void frmWeb::Web_RendererGone() { StatusBar1->setPanelText(1, kWebGone); }

void frmWeb::Web2_RendererGone() { StatusBar1->setPanelText(1, kWeb2Gone); }

// Tab 2 is Site Browser, so the pane the window arrived in comes into view.
void frmWeb::Web_WindowArrived() { TabStrip1->selectTab(2); }

// The service pane's page is back: its "stopped working" text goes. (The site-browser
// pane's events write their own texts.)
void frmWeb::clearWeb2RendererGone()
{
    // Only this exact text is cleared; any later message in panel 1, such as the site browser's,
    // stays.
    if (StatusBar1->panelText(1) == kWeb2Gone)
        StatusBar1->setPanelText(1, QString());
}

void frmWeb::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmWeb::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A change of window state (minimised, maximised, restored) re-runs Form_Resize too, besides
    // any resize event it brings.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

// The process goes on while a dialog stays open; the panes stop and let go of their
// pages now, so nothing keeps loading behind a closed window. A running download is
// cancelled only when the user agrees; otherwise the window stays. A print under way holds
// the close until it is over (or given up), and the window then closes by itself.
void frmWeb::closeEvent(QCloseEvent* event)
{
    // mayExit may ask the user, so it runs first; when it refuses, the print hold is not checked.
    // Either refusal ignores the event, and the window stays open.
    if (!downloads_->mayExit(this) || printWait_->holdsClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Panes are released and closed() is emitted only for an accepted close, so a refused close
    // leaves the pages loaded.
    if (event->isAccepted()) {
        Web->release();
        Web2->release();
        // The Downloads window is a separate top-level window, so it is closed here along with the
        // main one.
        downloads_->close();
        emit closed();
    }
}
