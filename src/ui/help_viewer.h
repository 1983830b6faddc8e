#pragma once

#include <QKeySequence>
#include <QStringList>
#include <QStyle>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QToolButton;

namespace harvold {

// The pages a window's Help button and F1 open.
enum class HelpTopic { MainWindow, InstrumentSelection, Preferences, Capture };

// The program's help: the pages compiled into the program, a contents list, a
// full-text search, and the topics the windows open.
class HelpViewer : public QWidget {
    Q_OBJECT

  public:
    // Shows the topic in the help window, opened over `from`'s window so that it
    // stays usable while that window is a modal dialog.
    static HelpViewer* ShowTopic(HelpTopic topic, QWidget* from);
    // Shows the contents page with the search at hand.
    static HelpViewer* ShowContents(QWidget* from);
    // F1 in `window` opens the topic.
    static void InstallHelpKey(QWidget* window, HelpTopic topic);

    explicit HelpViewer(QWidget* parent = nullptr);

    // False for a topic without a page; the contents page is shown then.
    bool OpenTopic(HelpTopic topic);
    void OpenContents();
    QUrl CurrentPage() const;
    QString CurrentTitle() const;

    // Pages holding every word (case ignored), as titles in contents order.
    QStringList Search(const QString& words);
    // Opens the page at `row` of the search results, with the searched words marked.
    void OpenSearchResult(int row);
    // Searched words marked on the page shown.
    int HighlightCount() const;

  private:
    void OpenPage(const QString& file);
    void ShowSearchResults();
    void HighlightSearchWords();
    QToolButton* NavigationButton(const QString& text, const QString& name, const QKeySequence& key,
                                  QStyle::StandardPixmap icon);

    QTabWidget* tabs_ = nullptr;
    QListWidget* contents_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    // The words of the last search, and those marked on the pages shown now.
    QStringList searchedWords_;
    QStringList highlightWords_;
};

}  // namespace harvold
