/*
 * Reads dictionaries in the dictd format. open first parses the text index into a map from
 * lower-cased head word to byte ranges, then memory-maps the data file, preferring a dictzip
 * .dict.dz over a plain .dict. A plain file is used in place, and a gzip file without a chunk
 * table is inflated once into m_plain. A dictzip file keeps its chunk table, so read inflates only
 * the chunks a range touches and holds them in a bounded cache. entries turns each indexed range
 * of a head word into text through read.
 */
#include "devserver/DictdDictionary.h"

#include <QFileInfo>

#include <zlib.h>

#include <array>
#include <optional>

namespace kavel::devserver {

namespace {

// dictd writes offsets and lengths as base 64 numbers with this digit order.
std::optional<quint64> decodeNumber(QByteArrayView text)
{
    // Each character is one base-64 digit, most significant first: "BA" is 1*64+0 = 64. More than
    // ten digits is refused because ten already take 60 bits, and an eleventh would overflow
    // quint64.
    static constexpr QByteArrayView digits { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/" };
    if (text.isEmpty() || text.size() > 10) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (char c : text) {
        const qsizetype digit = digits.indexOf(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 64 + static_cast<quint64>(digit);
    }
    return value;
}

quint16 littleEndian16(const uchar *p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// When the chunk cache reaches this count it is emptied wholesale rather than trimmed.
constexpr int cachedChunkLimit = 256;
constexpr uchar gzipExtraFlag = 0x04;
constexpr uchar gzipNameFlag = 0x08;
constexpr uchar gzipCommentFlag = 0x10;
constexpr uchar gzipHeaderCrcFlag = 0x02;

// windowBits picks the wrapper: 16 + MAX_WBITS for a gzip file and -MAX_WBITS for a raw deflate
// chunk. expected only sizes the first reservation, which is four times the input when expected is
// zero.
std::optional<QByteArray> inflateBytes(const uchar *data, qint64 size, int windowBits, qint64 expected)
{
    z_stream stream {};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(expected > 0 ? expected : size * 4);
    stream.next_in = const_cast<Bytef *>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::array<char, 65536> buffer {};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_SYNC_FLUSH);
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - stream.avail_out));
        // Input used up while inflate can make no progress counts as the end, so data that stops
        // without a final block still succeeds. Any other status ends the loop and yields nullopt.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            status = Z_STREAM_END;
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::expected<std::unique_ptr<DictdDictionary>, QString> DictdDictionary::open(const QString &basePath)
{
    std::unique_ptr<DictdDictionary> dictionary(new DictdDictionary);
    // The index is read first, so a missing or empty index fails before the data file is opened or
    // mapped.
    if (auto index = dictionary->readIndex(basePath + QStringLiteral(".index")); !index) {
        return std::unexpected(index.error());
    }
    if (auto data = dictionary->openData(basePath); !data) {
        return std::unexpected(data.error());
    }
    return dictionary;
}

std::expected<void, QString> DictdDictionary::readIndex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::unexpected(QStringLiteral("Cannot read ") + path);
    }
    const QByteArray text = file.readAll();
    qsizetype start = 0;
    // Each line is "headword<TAB>offset<TAB>length" with optional further fields. Lines with fewer
    // than two tabs, an undecodable number, or a header entry starting with 00database or
    // 00-database are skipped.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            end = text.size();
        }
        const QByteArrayView line(text.constData() + start, end - start);
        start = end + 1;
        const qsizetype firstTab = line.indexOf('\t');
        const qsizetype secondTab = firstTab < 0 ? -1 : line.indexOf('\t', firstTab + 1);
        if (secondTab < 0 || line.startsWith("00database") || line.startsWith("00-database")) {
            continue;
        }
        qsizetype thirdTab = line.indexOf('\t', secondTab + 1);
        if (thirdTab < 0) {
            thirdTab = line.size();
        }
        const auto offset = decodeNumber(line.sliced(firstTab + 1, secondTab - firstTab - 1));
        const auto length = decodeNumber(line.sliced(secondTab + 1, thirdTab - secondTab - 1));
        if (!offset || !length) {
            continue;
        }
        // Lower-cased keys make "House" and "house" share one list, and their locations accumulate
        // in file order.
        m_index[QString::fromUtf8(line.first(firstTab)).toLower()].append(Location { *offset, *length });
    }
    if (m_index.isEmpty()) {
        return std::unexpected(QStringLiteral("No head words in ") + path);
    }
    return {};
}

std::expected<void, QString> DictdDictionary::openData(const QString &basePath)
{
    const QString plainPath = basePath + QStringLiteral(".dict");
    const QString zippedPath = plainPath + QStringLiteral(".dz");
    const bool zipped = QFileInfo::exists(zippedPath);
    m_file.setFileName(zipped ? zippedPath : plainPath);
    if (!m_file.open(QIODevice::ReadOnly)) {
        return std::unexpected(QStringLiteral("Cannot read ") + m_file.fileName());
    }
    m_mappedSize = m_file.size();
    // fromRawData wraps the mapping without copying, and chunks are inflated straight from it, so
    // both rely on m_file staying open.
    m_mapped = m_file.map(0, m_mappedSize);
    if (!m_mapped) {
        return std::unexpected(QStringLiteral("Cannot map ") + m_file.fileName());
    }
    if (!zipped) {
        m_plain = QByteArray::fromRawData(reinterpret_cast<const char *>(m_mapped), m_mappedSize);
        return {};
    }

    const uchar *p = m_mapped;
    const qint64 size = m_mappedSize;
    // A gzip file starts with 0x1f 0x8b and method 8 (deflate). The fixed header is ten bytes, and
    // byte 3's flags announce the optional fields after it.
    if (size < 10 || p[0] != 0x1f || p[1] != 0x8b || p[2] != 8) {
        return std::unexpected(QStringLiteral("Not a gzip file: ") + m_file.fileName());
    }
    const uchar flags = p[3];
    qint64 position = 10;
    if (flags & gzipExtraFlag) {
        if (position + 2 > size) {
            return std::unexpected(QStringLiteral("Truncated header: ") + m_file.fileName());
        }
        const quint16 extraLength = littleEndian16(p + position);
        position += 2;
        const qint64 extraEnd = position + extraLength;
        if (extraEnd > size) {
            return std::unexpected(QStringLiteral("Truncated header: ") + m_file.fileName());
        }
        qint64 field = position;
        // Subfields are a two-letter id and a little-endian length followed by that many bytes. In
        // the "RA" one, after two skipped bytes come the uncompressed chunk length, the chunk
        // count and one compressed size per chunk.
        while (field + 4 <= extraEnd) {
            const quint16 fieldLength = littleEndian16(p + field + 2);
            const uchar *data = p + field + 4;
            if (p[field] == 'R' && p[field + 1] == 'A' && fieldLength >= 6 && field + 4 + fieldLength <= extraEnd) {
                m_chunkLength = littleEndian16(data + 2);
                const quint16 count = littleEndian16(data + 4);
                // Sizes are kept only when the subfield holds all of them. Otherwise m_chunkSizes
                // stays empty and the file is inflated whole as plain gzip.
                if (6 + 2 * qint64(count) <= fieldLength) {
                    for (int i = 0; i < count; ++i) {
                        m_chunkSizes.append(littleEndian16(data + 6 + 2 * i));
                    }
                }
            }
            field += 4 + fieldLength;
        }
        position = extraEnd;
    }
    for (uchar flag : { gzipNameFlag, gzipCommentFlag }) {
        if (flags & flag) {
            while (position < size && p[position] != 0) {
                ++position;
            }
            ++position;
        }
    }
    if (flags & gzipHeaderCrcFlag) {
        position += 2;
    }
    // Compressed chunks sit back to back after the header, so a header ending at 40 with sizes 100
    // and 80 gives offsets 40 and 140.
    if (m_chunkLength > 0 && !m_chunkSizes.isEmpty()) {
        quint64 offset = static_cast<quint64>(position);
        for (quint32 chunkSize : m_chunkSizes) {
            m_chunkOffsets.append(offset);
            offset += chunkSize;
        }
        if (offset > static_cast<quint64>(size)) {
            return std::unexpected(QStringLiteral("Chunk table runs past the end: ") + m_file.fileName());
        }
        m_chunked = true;
        return {};
    }
    // A plain gzip file: inflate it once.
    auto whole = inflateBytes(p, size, 16 + MAX_WBITS, 0);
    if (!whole) {
        return std::unexpected(QStringLiteral("Cannot inflate ") + m_file.fileName());
    }
    m_plain = *whole;
    return {};
}

std::optional<QByteArray> DictdDictionary::chunk(int number)
{
    if (const auto cached = m_chunkCache.constFind(number); cached != m_chunkCache.constEnd()) {
        return *cached;
    }
    if (number < 0 || number >= m_chunkSizes.size()) {
        return std::nullopt;
    }
    // Each chunk is a raw deflate stream, with room reserved for one full uncompressed chunk.
    auto inflated = inflateBytes(m_mapped + m_chunkOffsets[number], m_chunkSizes[number], -MAX_WBITS, m_chunkLength);
    if (!inflated) {
        return std::nullopt;
    }
    if (m_chunkCache.size() >= cachedChunkLimit) {
        m_chunkCache.clear();
    }
    m_chunkCache.insert(number, *inflated);
    return inflated;
}

std::optional<QByteArray> DictdDictionary::read(quint64 offset, quint64 length)
{
    if (!m_chunked) {
        if (offset + length > static_cast<quint64>(m_plain.size())) {
            return std::nullopt;
        }
        return m_plain.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
    }
    // An empty range returns early because offset + length - 1 would name the wrong chunk, or wrap
    // at offset 0.
    if (length == 0) {
        return QByteArray();
    }
    // With chunk length 58315, offset 70000 and length 100 give first = last = 1, and the range
    // starts at 70000 - 58315 = 11685 in the joined text.
    const int first = static_cast<int>(offset / m_chunkLength);
    const int last = static_cast<int>((offset + length - 1) / m_chunkLength);
    QByteArray joined;
    for (int number = first; number <= last; ++number) {
        auto piece = chunk(number);
        if (!piece) {
            return std::nullopt;
        }
        joined.append(*piece);
    }
    const quint64 start = offset - static_cast<quint64>(first) * m_chunkLength;
    // A short final chunk makes the whole range unreadable rather than truncated.
    if (start + length > static_cast<quint64>(joined.size())) {
        return std::nullopt;
    }
    return joined.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(length));
}

QList<DictdDictionary::Entry> DictdDictionary::entries(const QString &headword)
{
    QList<Entry> texts;
    const auto found = m_index.constFind(headword.toLower());
    if (found == m_index.constEnd()) {
        return texts;
    }
    // Unreadable ranges are dropped, so the result may hold fewer entries than the index lists; an
    // unknown head word gives an empty list.
    for (const Location &location : *found) {
        if (auto bytes = read(location.offset, location.length)) {
            const QString text = QString::fromUtf8(*bytes);
            // "house /haus/ ..." or just "house": the head word ends at the pronunciation.
            const QString firstLine = text.section(u'\n', 0, 0);
            const qsizetype pronunciation = firstLine.indexOf(QStringLiteral(" /"));
            texts.append(Entry { (pronunciation < 0 ? firstLine : firstLine.left(pronunciation)).trimmed(), text });
        }
    }
    return texts;
}

} // namespace kavel::devserver
