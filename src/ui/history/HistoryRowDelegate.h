#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace kavel {

// Paints the history list: section headers, and record rows with the kind icon, the original
// text over its translation (or the practice hint), and the language pair over the time.
class HistoryRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The text of the hidden translation's place.
    static QString revealHint();

private:
    void paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintRecord(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // A symbol drawn in one colour.
    QPixmap tinted(const QString &symbol, int size, const QColor &colour, qreal devicePixelRatio) const;

    mutable QHash<QString, QPixmap> m_symbols;
};

} // namespace kavel
