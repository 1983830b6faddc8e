/*
 * Shows the help pages compiled into the program's resources in a window with a Contents list, a
 * Search tab and a browser pane. The static entry points find or build one viewer per top-level
 * window through ViewerFor, open a page, then bring the window forward with Present. Every page
 * load made here goes through OpenPage, which sets the browser's source, selects the matching
 * contents row and retitles the window. Search reads each page as plain text, fills the result
 * list and keeps the words. Opening a result copies those words into highlightWords_, and
 * HighlightSearchWords marks them on whatever page the browser shows until Contents or Home clears
 * them.
 */
#include "ui/help_viewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace harvold {
namespace {

// One help page: its file under the help resource folder and the title shown in Contents and in
// the search results.
struct HelpPage {
    const char* file;
    const char* title;
};

// Contents order.
constexpr std::array<HelpPage, 16> kPages = {{
    {"index.html", "Harvold Help"},
    {"getting_started.html", "Getting started"},
    {"main_window.html", "The main window"},
    {"select_instrument.html", "Selecting the instrument"},
    {"connecting.html", "Connecting an instrument"},
    {"instruments.html", "Instrument by instrument"},
    {"transfer.html", "Transferring stored records"},
    {"logging.html", "Logging live data"},
    {"record_pause_comment.html", "Record, Pause and Comment"},
    {"capture.html", "Capturing raw data"},
    {"export.html", "Exporting data files"},
    {"review.html", "Reviewing a data file"},
    {"preferences.html", "Preferences"},
    {"graph_options.html", "Graph options"},
    {"file_formats.html", "File formats"},
    {"troubleshooting.html", "Troubleshooting"},
}};

// Maps a topic to the page it opens; a topic missing from kTopics makes OpenTopic fall back to the
// contents page.
struct TopicPage {
    HelpTopic topic;
    const char* file;
};

constexpr std::array<TopicPage, 4> kTopics = {{
    {HelpTopic::MainWindow, "main_window.html"},
    {HelpTopic::InstrumentSelection, "select_instrument.html"},
    {HelpTopic::Preferences, "preferences.html"},
    {HelpTopic::Capture, "capture.html"},
}};

// The URL form of the resource folder, for the browser; PagePlainText opens the same files through
// the ":/help/" path form.
const QString kResourceRoot = QStringLiteral("qrc:/help/");

// Gets the page text without markup by letting QTextDocument parse the HTML; a page that cannot be
// opened gives an empty string, which matches no search word.
QString PagePlainText(const char* file) {
    QFile page(QStringLiteral(":/help/") + QLatin1String(file));
    if (!page.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(page.readAll()));
    return document.toPlainText();
}

// Lower case, without spaces, hyphens and other punctuation.
QString LettersAndDigits(const QString& text) {
    // For example, "Time-Stamped Data" becomes "timestampeddata".
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            kept.append(c.toLower());
        }
    }
    return kept;
}

// One help window per parent window: a modal dialog gets its own, so that it is not
// blocked by the dialog's modality.
HelpViewer* ViewerFor(QWidget* from) {
    // QPointer becomes null once the viewer is deleted, which WA_DeleteOnClose does when it is
    // closed, so the next call builds a new one.
    static QPointer<HelpViewer> viewer;
    // The viewer is parented to the top-level window of `from`; a null `from` gives a parentless
    // window.
    QWidget* owner = from ? from->window() : nullptr;
    // When a different window asks, the old viewer is dropped along with its history and search,
    // and a new one is made over the asking window.
    if (viewer && viewer->parentWidget() != owner) {
        viewer->deleteLater();
        viewer = nullptr;
    }
    if (!viewer) {
        viewer = new HelpViewer(owner);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    return viewer;
}

// Brings an already open viewer in front of the other windows and gives it the keyboard focus, so
// it is not left hidden behind them.
HelpViewer* Present(HelpViewer* viewer) {
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

}  // namespace

HelpViewer* HelpViewer::ShowTopic(HelpTopic topic, QWidget* from) {
    HelpViewer* viewer = ViewerFor(from);
    viewer->OpenTopic(topic);
    return Present(viewer);
}

HelpViewer* HelpViewer::ShowContents(QWidget* from) {
    HelpViewer* viewer = ViewerFor(from);
    viewer->OpenContents();
    // Index 1 is the Search tab; switching to it also runs the currentChanged handler, which
    // focuses and selects the search box.
    viewer->tabs_->setCurrentIndex(1);
    viewer->searchText_->setFocus();
    return Present(viewer);
}

void HelpViewer::InstallHelpKey(QWidget* window, HelpTopic topic) {
    // HelpContents is the platform's help key, F1 on most systems; the shortcut is a child of
    // `window`, and the connection uses `window` as context, so both end with that window.
    auto* shortcut = new QShortcut(QKeySequence::HelpContents, window);
    // WindowShortcut makes the key work wherever the focus is inside `window`, not only on one
    // widget.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window,
                     [window, topic] { ShowTopic(topic, window); });
}

// Qt::Window keeps the viewer a separate top-level window even though it has a parent.
HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Harvold Help"));
    resize(900, 640);

    contents_ = new QListWidget;
    contents_->setObjectName(QStringLiteral("contents"));
    for (const HelpPage& page : kPages) {
        auto* item = new QListWidgetItem(QString::fromLatin1(page.title), contents_);
        // Each row keeps its file name under Qt::UserRole; OpenPage compares against it to select
        // the row, and the click handler opens that file.
        item->setData(Qt::UserRole, QString::fromLatin1(page.file));
    }
    const auto openFromContents = [this](QListWidgetItem* item) {
        // A page picked from Contents shows no search marks.
        highlightWords_.clear();
        OpenPage(item->data(Qt::UserRole).toString());
    };
    connect(contents_, &QListWidget::itemActivated, this, openFromContents);
    connect(contents_, &QListWidget::itemClicked, this, openFromContents);

    auto* searchPage = new QWidget;
    searchText_ = new QLineEdit;
    searchText_->setObjectName(QStringLiteral("searchText"));
    searchText_->setPlaceholderText(QStringLiteral("Words to find"));
    auto* searchButton = new QPushButton(QStringLiteral("&Search"));
    searchResults_ = new QListWidget;
    searchResults_->setObjectName(QStringLiteral("searchResults"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchText_);
    searchRow->addWidget(searchButton);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(searchResults_);
    connect(searchButton, &QPushButton::clicked, this, &HelpViewer::ShowSearchResults);
    connect(searchText_, &QLineEdit::returnPressed, this, &HelpViewer::ShowSearchResults);
    const auto openFromResults = [this](QListWidgetItem* item) {
        // Opening a result marks the words of the search that listed it; they stay marked on pages
        // later reached by links, Back and Forward, because sourceChanged highlights again.
        highlightWords_ = searchedWords_;
        OpenPage(item->data(Qt::UserRole).toString());
        HighlightSearchWords();
    };
    connect(searchResults_, &QListWidget::itemActivated, this, openFromResults);
    connect(searchResults_, &QListWidget::itemClicked, this, openFromResults);

    tabs_ = new QTabWidget;
    tabs_->addTab(contents_, QStringLiteral("&Contents"));
    tabs_->addTab(searchPage, QStringLiteral("Searc&h"));
    // Whichever way the Search tab is reached (Alt+H, a click), typing goes to the box.
    connect(tabs_, &QTabWidget::currentChanged, this, [this, searchPage](int index) {
        if (tabs_->widget(index) == searchPage) {
            searchText_->setFocus();
            searchText_->selectAll();
        }
    });
    // Escape and Ctrl+W close the help as they close other viewers.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(key, this);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }

    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("page"));
    // Links to outside URLs open in the system browser rather than in this pane.
    browser_->setOpenExternalLinks(true);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        // Runs on every source change, including Back, Forward and links inside pages, none of
        // which pass through OpenPage.
        setWindowTitle(QStringLiteral("Harvold Help - ") + browser_->documentTitle());
        HighlightSearchWords();
    });

    auto* back = NavigationButton(QStringLiteral("Back"), QStringLiteral("back"),
                                  QKeySequence::Back, QStyle::SP_ArrowBack);
    auto* forward = NavigationButton(QStringLiteral("Forward"), QStringLiteral("forward"),
                                     QKeySequence::Forward, QStyle::SP_ArrowForward);
    auto* home = NavigationButton(QStringLiteral("Home"), QStringLiteral("home"),
                                  QKeySequence(Qt::ALT | Qt::Key_Home), QStyle::SP_DirHomeIcon);
    // They stay disabled until the browser has history; backwardAvailable and forwardAvailable
    // below switch them on and off.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] {
        highlightWords_.clear();
        OpenContents();
    });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    auto* navigation = new QHBoxLayout;
    navigation->setContentsMargins(6, 6, 6, 0);
    navigation->addWidget(back);
    navigation->addWidget(forward);
    navigation->addWidget(home);
    navigation->addStretch();

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    // Only the browser gets a stretch factor, so it takes the extra width when the window grows.
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(navigation);
    layout->addWidget(splitter);

    // A new viewer shows the first page of kPages until a caller opens another.
    OpenContents();
}

bool HelpViewer::OpenTopic(HelpTopic topic) {
    // A linear scan over the mappings; the first match wins.
    for (const TopicPage& page : kTopics) {
        if (page.topic == topic) {
            OpenPage(QString::fromLatin1(page.file));
            return true;
        }
    }
    OpenContents();
    return false;
}

void HelpViewer::OpenContents() {
    // kPages[0] is the contents page, and Home leads here too.
    OpenPage(QString::fromLatin1(kPages[0].file));
}

QUrl HelpViewer::CurrentPage() const {
    return browser_->source();
}

QString HelpViewer::CurrentTitle() const {
    return browser_->documentTitle();
}

QStringList HelpViewer::Search(const QString& words) {
    searchResults_->clear();
    // For example, "  log   Pause " becomes ["log", "Pause"]. Only blanks split words, so a
    // hyphenated entry stays one word.
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // It is stored before the empty check, so searchedWords_ always holds the latest search.
    searchedWords_ = wanted;
    QStringList titles;
    // An empty or blank search lists nothing, and ShowSearchResults reports that as no page found.
    if (wanted.isEmpty()) {
        return titles;
    }
    // Every page is read from the resources again on each search; the results come out in kPages
    // order.
    for (const HelpPage& page : kPages) {
        const QString text = PagePlainText(page.file);
        const QString joined = LettersAndDigits(text);
        // Any part of a word is found, also across a space or hyphen: "timestamp"
        // finds "time-stamped", "log" finds "logging".
        const bool found =
            std::all_of(wanted.begin(), wanted.end(), [&text, &joined](const QString& word) {
                const QString letters = LettersAndDigits(word);
                // First the word as typed, with case ignored, then its letters and digits in the
                // squeezed page text. A word of punctuation only, such as "-", has no letters and
                // can only match literally.
                return text.contains(word, Qt::CaseInsensitive) ||
                       (!letters.isEmpty() && joined.contains(letters));
            });
        // A page is listed only if every word matched by one test or the other.
        if (found) {
            auto* item = new QListWidgetItem(QString::fromLatin1(page.title), searchResults_);
            item->setData(Qt::UserRole, QString::fromLatin1(page.file));
            titles.append(item->text());
        }
    }
    return titles;
}

void HelpViewer::OpenPage(const QString& file) {
    // For example, "capture.html" gives qrc:/help/capture.html.
    browser_->setSource(QUrl(kResourceRoot + file));
    // Keeps the Contents selection on the page shown; a file not in kPages selects no new row.
    for (int row = 0; row < contents_->count(); ++row) {
        if (contents_->item(row)->data(Qt::UserRole).toString() == file) {
            contents_->setCurrentRow(row);
        }
    }
    setWindowTitle(QStringLiteral("Harvold Help - ") + browser_->documentTitle());
}

void HelpViewer::OpenSearchResult(int row) {
    QListWidgetItem* item = searchResults_->item(row);
    // Rows without ItemIsEnabled, such as the no-result notice, are ignored; the null check covers
    // a row out of range.
    if (item != nullptr && (item->flags() & Qt::ItemIsEnabled) != 0) {
        // Emitting itemActivated runs the same handler as a click, so the words are marked just as
        // when a result is opened by hand.
        emit searchResults_->itemActivated(item);
    }
}

int HelpViewer::HighlightCount() const {
    // Each ExtraSelection is one marked occurrence.
    return static_cast<int>(browser_->extraSelections().size());
}

QToolButton* HelpViewer::NavigationButton(const QString& text, const QString& name,
                                          const QKeySequence& key, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setShortcut(key);
    // For example, "Home (Alt+Home)", with the key written the way the platform shows it.
    button->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
    return button;
}

// Marks every occurrence of the searched words on the page, as the search found them.
void HelpViewer::HighlightSearchWords() {
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 230, 100));
    QTextDocument* document = browser_->document();
    for (const QString& word : highlightWords_) {
        // QTextDocument::find with no flags ignores case, so "pause" also marks "Pause"; it looks
        // for the word as typed.
        QTextCursor found = document->find(word);
        while (!found.isNull()) {
            marks.append({found, format});
            // Searching on from the last match moves to the next occurrence; a null cursor ends
            // the loop.
            found = document->find(word, found);
        }
    }
    // This replaces all earlier marks, so an empty highlightWords_ clears the page.
    browser_->setExtraSelections(marks);
}

void HelpViewer::ShowSearchResults() {
    const QStringList titles = Search(searchText_->text());
    if (titles.isEmpty()) {
        // Search cleared the list first, so this notice is row 0.
        searchResults_->addItem(QStringLiteral("No page holds these words."));
        // NoItemFlags makes the notice unselectable, and OpenSearchResult skips it.
        searchResults_->item(0)->setFlags(Qt::NoItemFlags);
    }
}

}  // namespace harvold
