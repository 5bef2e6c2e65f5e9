#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <vector>

namespace PeQt {

// What the size of an item's text depends on besides its texts and font family.
struct TextSizeFields
{
    int size;
    int weight;
    bool italic;
    bool underline;
    int alignment;
    bool clipped;
    bool singleLine;
    int width;
    int height;

    bool operator==(const TextSizeFields& other) const = default;
};

// All that the size of an item's text depends on, with its hash.
struct TextSizeKey
{
    QStringView text;
    QStringView itemText;
    QStringView family;
    TextSizeFields fields;
    size_t hash = qHashMulti(0, text, itemText, family, fields.size, fields.weight, fields.italic, fields.underline,
        fields.alignment, fields.clipped, fields.singleLine, fields.width, fields.height);
};

// The sizes measured so far, in the order they were measured, with the texts of their keys side by
// side in one buffer. A document laid out again (for a printer after the preview) asks for its
// texts in the order it asked before: the entry after the last one found is tried first, so that a
// lookup reads the memory next to the one before it rather than one of thousands of scattered texts.
class TextSizeStore
{
public:
    std::optional<QSize> find(const TextSizeKey& key)
    {
        if (m_next < m_entries.size() && matches(m_entries[m_next], key))
            return m_entries[m_next++].value;
        for (auto it = m_index.constFind(key.hash); it != m_index.cend() && it.key() == key.hash; ++it) {
            if (matches(m_entries[*it], key)) {
                m_next = *it + 1;
                return m_entries[*it].value;
            }
        }
        return std::nullopt;
    }

    void insert(const TextSizeKey& key, const QSize& value)
    {
        // A document laid out again asks for all of its texts in turn: a store smaller than the
        // texts of a long printout would have dropped the first ones before they are asked for
        // again, and found none. It holds those of a printout of two to three thousand pages, in
        // some tens of MiB at most, and starts afresh, its memory given back, when that is full.
        const bool sameTexts = key.itemText == key.text;
        const qsizetype characters = key.text.size() + (sameTexts ? 0 : key.itemText.size()) + key.family.size();
        if (m_entries.size() >= maximumEntries || m_texts.size() + characters > maximumCharacters) {
            m_entries = {};
            m_index = {};
            m_texts = QString();
        }
        m_entries.push_back({ key.hash, m_texts.size(), key.text.size(), sameTexts ? -1 : key.itemText.size(),
            key.family.size(), key.fields, value });
        m_texts.append(key.text);
        if (!sameTexts)
            m_texts.append(key.itemText);
        m_texts.append(key.family);
        m_index.insert(key.hash, m_entries.size() - 1);
        m_next = m_entries.size();
    }

    // The sizes held, and the characters of their keys.
    std::size_t size() const { return m_entries.size(); }
    qsizetype characters() const { return m_texts.size(); }

    static constexpr std::size_t maximumEntries = 100000;
    static constexpr qsizetype maximumCharacters = 8 * 1024 * 1024;

private:
    struct Entry
    {
        size_t hash;
        qsizetype textStart;
        qsizetype textLength;
        // -1 where the item's text is the measured text.
        qsizetype itemTextLength;
        qsizetype familyLength;
        TextSizeFields fields;
        QSize value;
    };

    bool matches(const Entry& entry, const TextSizeKey& key) const
    {
        if (entry.hash != key.hash || !(entry.fields == key.fields) || entry.textLength != key.text.size())
            return false;
        const QStringView texts(m_texts);
        const QStringView text = texts.mid(entry.textStart, entry.textLength);
        qsizetype next = entry.textStart + entry.textLength;
        QStringView itemText = text;
        if (entry.itemTextLength >= 0) {
            itemText = texts.mid(next, entry.itemTextLength);
            next += entry.itemTextLength;
        }
        return text == key.text && itemText == key.itemText && texts.mid(next, entry.familyLength) == key.family;
    }

    std::vector<Entry> m_entries;
    QMultiHash<size_t, std::size_t> m_index;
    QString m_texts;
    std::size_t m_next = 0;
};

} // namespace PeQt
