#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMessageBox;
class QStackedWidget;
class QToolButton;

namespace kavel {

class HistoryListModel;
class HistoryViewModel;

// The history window's content: search, kind filter and clear button over the records grouped
// by age, or the empty state.
class HistoryView : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryView(HistoryViewModel &viewModel, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    HistoryListModel *model() const { return m_model; }
    // The record's context menu: Practice (or Stop Practice) and Delete. Null for a header row.
    QMenu *contextMenu(const QModelIndex &index);
    // Asks before clearing; shown window-modal, so the rest of the desktop stays usable.
    QMessageBox *askToClear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void onClicked(const QModelIndex &index);

    HistoryViewModel &m_viewModel;
    HistoryListModel *m_model;
    QLineEdit *m_search;
    QButtonGroup *m_filters;
    QToolButton *m_clearButton;
    QStackedWidget *m_pages;
    QLabel *m_emptyTitle;
    QLabel *m_emptyMessage;
    QListView *m_list;
};

} // namespace kavel
