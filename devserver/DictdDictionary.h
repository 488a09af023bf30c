#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace kavel::devserver {

// One dictionary in dictd format: a text index of head words and a plain or dictzip data file
// read by chunk, so a look-up never inflates the whole file.
class DictdDictionary
{
public:
    // basePath without extension: "/usr/share/dictd/freedict-eng-swe".
    static std::expected<std::unique_ptr<DictdDictionary>, QString> open(const QString &basePath);

    struct Entry
    {
        // The head word as the entry writes it; the index folds case.
        QString headword;
        QString text;
    };

    // Every entry for the head word, compared case-insensitively; each entry's text as stored.
    QList<Entry> entries(const QString &headword);
    qsizetype headwordCount() const { return m_index.size(); }

private:
    struct Location
    {
        quint64 offset;
        quint64 length;
    };

    DictdDictionary() = default;
    std::expected<void, QString> readIndex(const QString &path);
    std::expected<void, QString> openData(const QString &basePath);
    std::optional<QByteArray> read(quint64 offset, quint64 length);
    std::optional<QByteArray> chunk(int number);

    QHash<QString, QList<Location>> m_index;
    QFile m_file;
    const uchar *m_mapped = nullptr;
    qint64 m_mappedSize = 0;
    // dictzip layout; m_plain holds the whole text when the file is not chunked.
    bool m_chunked = false;
    QByteArray m_plain;
    quint32 m_chunkLength = 0;
    QList<quint64> m_chunkOffsets;
    QList<quint32> m_chunkSizes;
    QHash<int, QByteArray> m_chunkCache;
};

} // namespace kavel::devserver
