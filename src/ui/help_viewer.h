#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace harvold {

// The program's help: the pages compiled into the program, a contents list, a
// full-text search, and topics opened by their context id.
class CHelpViewer : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMainWindowTopic = 1000;
    static constexpr int kInstrumentSelectionTopic = 1010;
    static constexpr int kPreferencesTopic = 1020;
    static constexpr int kCaptureTopic = 1200;

    // Shows the topic in the help window, opened over `from`'s window so that it
    // stays usable while that window is a modal dialog.
    static CHelpViewer* ShowTopic(int contextId, QWidget* from);
    // Shows the contents page with the search at hand.
    static CHelpViewer* ShowContents(QWidget* from);
    // F1 in `window` opens the topic.
    static void InstallHelpKey(QWidget* window, int contextId);

    explicit CHelpViewer(QWidget* parent = nullptr);

    // False for an unknown id; the contents page is shown then.
    bool OpenTopic(int contextId);
    void OpenContents();
    QUrl CurrentPage() const;
    QString CurrentTitle() const;

    // Pages holding every word (case ignored), as titles in contents order.
    QStringList Search(const QString& words);

  private:
    void OpenPage(const QString& file);
    void ShowSearchResults();

    QTabWidget* tabs_ = nullptr;
    QListWidget* contents_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

}  // namespace harvold
