#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>

namespace kavel {

class HistoryViewModel;

// The history's sections as one flat list for an item view: a header row for each age group,
// followed by its records.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        RecordIdRole,
        OriginalTextRole,
        TranslatedTextRole,
        LanguagePairRole,
        TimeTextRole,
        // The symbol of the record's kind and shape.
        IconSymbolRole,
        IsVerificationRole,
        IsPracticingRole,
        IsRevealedRole,
        TranslationHiddenRole,
        // 0 for a section's first record, for alternating backgrounds.
        PositionInSectionRole,
    };

    explicit HistoryListModel(HistoryViewModel &viewModel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of a record, when it is listed.
    QModelIndex indexOf(const QUuid &id) const;

private:
    struct Row
    {
        qsizetype section;
        qsizetype entry; // -1 for the section's header
    };

    void rebuild();

    HistoryViewModel &m_viewModel;
    QList<Row> m_rows;
    QHash<QUuid, int> m_rowOfRecord;
};

} // namespace kavel
