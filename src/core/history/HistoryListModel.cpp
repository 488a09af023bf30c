/*
 * Flattens the view model's sections into the rows a list view reads. rebuild lays out one header
 * row per section followed by one row per entry, each Row holding a section index and an entry
 * position, and maps record ids to row numbers. sectionsChanged resets the whole model around a
 * rebuild, while rowStateChanged reports only that record's row as changed. data resolves each row
 * through sections() and entries() on every call, so the rows must be rebuilt whenever the
 * sections change.
 */
#include "core/history/HistoryListModel.h"

#include "core/history/HistoryViewModel.h"

namespace kavel {

namespace {

QString iconSymbol(const Translation &record)
{
    // Verification takes precedence over shape: a verified word shows the checkmark, not the word
    // symbol.
    if (record.category == TranslationCategory::verification) {
        return QStringLiteral("checkmark.circle");
    }
    switch (record.type()) {
    case Translation::TranslationType::word:
        return QStringLiteral("textformat");
    case Translation::TranslationType::phrase:
        return QStringLiteral("text.alignleft");
    case Translation::TranslationType::sentence:
        return QStringLiteral("text.justify");
    case Translation::TranslationType::paragraph:
        return QStringLiteral("doc.text");
    }
    Q_UNREACHABLE();
}

} // namespace

HistoryListModel::HistoryListModel(HistoryViewModel &viewModel, QObject *parent)
    : QAbstractListModel(parent)
    , m_viewModel(viewModel)
{
    connect(&m_viewModel, &HistoryViewModel::sectionsChanged, this, [this] {
        // Rows index into the view model's sections, so they are replaced between the start and
        // end of the reset, while no view reads them.
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&m_viewModel, &HistoryViewModel::rowStateChanged, this, [this](const QUuid &id) {
        if (const QModelIndex index = indexOf(id); index.isValid()) {
            Q_EMIT dataChanged(index, index);
        }
    });
    rebuild();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex &index) const
{
    // Header rows and invalid indexes are enabled but not selectable, so selection skips headers.
    if (!index.isValid() || data(index, IsHeaderRole).toBool()) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const Row &row = m_rows[index.row()];
    const HistorySection &section = m_viewModel.sections()[row.section];
    // Header rows answer only the header, display and accessible-text roles.
    if (row.entry < 0) {
        switch (role) {
        case IsHeaderRole:
            return true;
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return header(section.group);
        default:
            return {};
        }
    }
    const HistoryEntry &entry = m_viewModel.entries()[section.entries[row.entry]];
    const Translation &record = entry.record;
    switch (role) {
    case IsHeaderRole:
        return false;
    case Qt::DisplayRole:
    case OriginalTextRole:
        return record.originalText;
    case Qt::AccessibleTextRole:
        // While the translation is hidden, only the original is spoken, so the accessible text
        // never reveals what the row hides.
        return m_viewModel.isTranslationHidden(record.id)
            ? record.originalText
            : record.originalText + QStringLiteral(", ") + record.translatedText;
    case RecordIdRole:
        return record.id;
    case TranslatedTextRole:
        return record.translatedText;
    case LanguagePairRole:
        return record.languagePair();
    case TimeTextRole:
        return entry.timeText;
    case IconSymbolRole:
        return iconSymbol(record);
    case IsVerificationRole:
        return record.category == TranslationCategory::verification;
    case IsPracticingRole:
        return m_viewModel.isPracticing(record.id);
    case IsRevealedRole:
        return m_viewModel.isRevealed(record.id);
    case TranslationHiddenRole:
        return m_viewModel.isTranslationHidden(record.id);
    case PositionInSectionRole:
        return static_cast<int>(row.entry);
    default:
        return {};
    }
}

QModelIndex HistoryListModel::indexOf(const QUuid &id) const
{
    const auto it = m_rowOfRecord.constFind(id);
    // An id missing from the current rows gives an invalid index, which the rowStateChanged
    // handler ignores.
    return it == m_rowOfRecord.cend() ? QModelIndex() : index(*it);
}

void HistoryListModel::rebuild()
{
    m_rows.clear();
    m_rowOfRecord.clear();
    const QList<HistorySection> &sections = m_viewModel.sections();
    for (qsizetype s = 0; s < sections.size(); ++s) {
        m_rows.append(Row { s, -1 });
        for (qsizetype e = 0; e < sections[s].entries.size(); ++e) {
            // The row number is read before the append, so it is exactly the index this entry's
            // row receives.
            m_rowOfRecord.insert(m_viewModel.entries()[sections[s].entries[e]].record.id,
                                 static_cast<int>(m_rows.size()));
            m_rows.append(Row { s, e });
        }
    }
}

} // namespace kavel
