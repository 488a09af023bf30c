/*
 * Builds the history content over a HistoryViewModel: a search field, an exclusive filter picker
 * and a clear button feed the view model. Below them, a stacked widget switches between an
 * empty-state page and a list drawn by HistoryRowDelegate over a HistoryListModel. Each
 * sectionsChanged signal from the view model runs refresh(), which re-syncs the checked filter,
 * the clear button, the empty-state wording and the shown page. A click or Space toggles a
 * record's reveal, the context menu toggles practice or deletes, and clearing everything goes
 * through a window-modal confirmation.
 */
#include "ui/history/HistoryView.h"

#include "core/history/HistoryListModel.h"
#include "core/history/HistoryViewModel.h"
#include "ui/IconCatalog.h"
#include "ui/history/HistoryRowDelegate.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavel {

namespace {

constexpr int kFilterWidth = 240;

// Adds one checkable segment per filter, using the filter's enum value as its group id, so
// idClicked and refresh() can map between buttons and filters.
QWidget *filterPicker(QButtonGroup *group, QWidget *parent)
{
    auto *picker = new QWidget(parent);
    picker->setObjectName(QStringLiteral("historyFilter"));
    picker->setFixedWidth(kFilterWidth);
    auto *layout = new QHBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const HistoryFilter filter : allHistoryFilters()) {
        auto *segment = new QPushButton(label(filter), picker);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // Tab focus only, so clicking a segment leaves keyboard focus where it was.
        segment->setFocusPolicy(Qt::TabFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(segment, static_cast<int>(filter));
        layout->addWidget(segment);
    }
    group->setExclusive(true);
    return picker;
}

// Returns the page and hands its title and message labels back through the references, so
// refresh() can rewrite them.
QWidget *emptyState(QLabel *&title, QLabel *&message, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    // Stretches above and below centre the icon and texts vertically.
    layout->addStretch();
    auto *icon = new QLabel(page);
    icon->setPixmap(IconCatalog::icon(QStringLiteral("clock.arrow.circlepath")).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    title = new QLabel(page);
    title->setObjectName(QStringLiteral("historyEmptyTitle"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    message = new QLabel(page);
    message->setObjectName(QStringLiteral("historyEmptyMessage"));
    message->setForegroundRole(QPalette::PlaceholderText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addStretch();
    return page;
}

} // namespace

HistoryView::HistoryView(HistoryViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_model(new HistoryListModel(viewModel, this))
{
    setMinimumSize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 10, 16, 10);
    toolbar->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("historySearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search translations..."));
    m_search->addAction(IconCatalog::icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    QAction *clearSearch
        = m_search->addAction(IconCatalog::icon(QStringLiteral("xmark.circle.fill")), QLineEdit::TrailingPosition);
    clearSearch->setToolTip(QStringLiteral("Clear search"));
    // The clear action starts hidden; the textChanged handler shows it only while there is text.
    clearSearch->setVisible(false);
    toolbar->addWidget(m_search, 1);
    m_filters = new QButtonGroup(this);
    toolbar->addWidget(filterPicker(m_filters, this));
    toolbar->addStretch();
    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("historyClearButton"));
    m_clearButton->setIcon(IconCatalog::icon(QStringLiteral("trash")));
    m_clearButton->setToolTip(QStringLiteral("Clear all history"));
    m_clearButton->setAccessibleName(QStringLiteral("Clear all history"));
    m_clearButton->setAutoRaise(true);
    toolbar->addWidget(m_clearButton);
    layout->addLayout(toolbar);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    m_pages = new QStackedWidget(this);
    // Page 0 is the empty state and page 1 is the list; refresh() relies on this order.
    m_pages->addWidget(emptyState(m_emptyTitle, m_emptyMessage, m_pages));
    m_list = new QListView(m_pages);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HistoryRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking lets the delegate see State_MouseOver and shade the hovered row.
    m_list->setMouseTracking(true);
    m_list->setSpacing(0);
    // Lets eventFilter catch Space on the list.
    m_list->installEventFilter(this);
    m_pages->addWidget(m_list);
    layout->addWidget(m_pages, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this, clearSearch](const QString &text) {
        clearSearch->setVisible(!text.isEmpty());
        m_viewModel.setSearchText(text);
    });
    // Clearing the field emits textChanged with empty text, so the search is reset through the
    // handler above.
    connect(clearSearch, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_filters, &QButtonGroup::idClicked, this,
            [this](int id) { m_viewModel.setSelectedFilter(static_cast<HistoryFilter>(id)); });
    connect(m_clearButton, &QToolButton::clicked, this, &HistoryView::askToClear);
    connect(m_list, &QListView::clicked, this, &HistoryView::onClicked);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &position) {
        // Header rows yield no menu, so right-clicking one does nothing.
        if (QMenu *menu = contextMenu(m_list->indexAt(position))) {
            // customContextMenuRequested gives a scroll area's position in viewport coordinates,
            // hence the mapping through the viewport.
            menu->popup(m_list->viewport()->mapToGlobal(position));
        }
    });
    connect(&m_viewModel, &HistoryViewModel::sectionsChanged, this, &HistoryView::refresh);
    // Syncs once so the view is right before any signal arrives.
    refresh();
}

void HistoryView::refresh()
{
    // Checks the segment that matches the view model's filter, so the picker also follows filter
    // changes that did not come from a click.
    if (QAbstractButton *current = m_filters->button(static_cast<int>(m_viewModel.selectedFilter()))) {
        current->setChecked(true);
    }
    // The clear button depends only on whether any translations exist, not on the current search
    // or filter.
    m_clearButton->setVisible(m_viewModel.hasTranslations());
    const bool searching = !m_viewModel.searchText().isEmpty();
    m_emptyTitle->setText(searching ? QStringLiteral("No results found") : QStringLiteral("No translations yet"));
    m_emptyMessage->setText(searching ? QStringLiteral("Try a different search term or filter.")
                                      : QStringLiteral("Your translation and verification history will appear here."));
    // No sections shows page 0 with the search-aware wording; any sections shows the list.
    m_pages->setCurrentIndex(m_viewModel.sections().isEmpty() ? 0 : 1);
}

void HistoryView::onClicked(const QModelIndex &index)
{
    // Header rows carry no record id, and an invalid index (Space with no current row) also yields
    // a null uuid; both are ignored.
    const QUuid id = index.data(HistoryListModel::RecordIdRole).toUuid();
    if (!id.isNull()) {
        m_viewModel.toggleReveal(id);
    }
}

bool HistoryView::eventFilter(QObject *watched, QEvent *event)
{
    // Space reveals a practised row, as a click does.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        onClicked(m_list->currentIndex());
        // Consuming Space stops the list from also handling the key itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QMenu *HistoryView::contextMenu(const QModelIndex &index)
{
    const QUuid id = index.data(HistoryListModel::RecordIdRole).toUuid();
    if (id.isNull()) {
        return nullptr;
    }
    auto *menu = new QMenu(this);
    // A new menu is made on each request and deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_viewModel.isPracticing(id) ? QStringLiteral("Stop Practice") : QStringLiteral("Practice"), this,
                    [this, id] { m_viewModel.togglePractice(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, id] { m_viewModel.deleteTranslation(id); });
    return menu;
}

QMessageBox *HistoryView::askToClear()
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear History"),
                                QStringLiteral("Are you sure you want to clear all translation history? This cannot "
                                               "be undone."),
                                QMessageBox::NoButton, this);
    // The box deletes itself when closed, so the returned pointer is valid only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->addButton(QMessageBox::Cancel);
    QPushButton *clearAll = box->addButton(QStringLiteral("Clear All"), QMessageBox::DestructiveRole);
    // Cancel is the default button, so pressing Enter does not clear the history.
    box->setDefaultButton(QMessageBox::Cancel);
    // Only the Clear All button clears; Cancel or closing the box leaves the history untouched.
    connect(clearAll, &QPushButton::clicked, this, [this] { m_viewModel.clearAllHistory(); });
    // open() returns at once rather than running a nested event loop as exec() would.
    box->open();
    return box;
}

} // namespace kavel
